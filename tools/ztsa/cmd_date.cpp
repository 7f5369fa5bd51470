// ztsa date: FormatDateTime in one form, or a table of every form, for a date given on the
// command line or the table's creation time, printed in UTF-8.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <getopt.h>
#include <strings.h>

#include "host.h"
#include "modules/common/charset_names.h"

namespace ztsa {

namespace {

// Parses a format code, a language, a character set and an optional date, passes them to the
// services table's FormatDateTime, and prints what comes back as UTF-8. Names and dates are
// checked while the command line is read, before the table is asked for. FormatDateTime returns
// bytes without saying which character set they are in, so TextCharset works that out from the
// code, the set and the language before the conversion. The two language arrays are indexed by the
// same LanguageId and must stay in step: jpn is 14 in the first, and entry 14 of the second gives
// CharsetId 1.
const char *const kLanguageNames[24] = {
    "none", "cht", "chs", "csy", "dan", "nld", "english", "fin", "fra", "deu", "ell", "hun",
    "isl",  "ita", "jpn", "kor", "norwegian", "plk", "ptg", "rus", "sky", "esp", "sve", "trk",
};

// CharsetId of each language's ANSI code page.
const int32_t kLanguageCharsets[24] = {7, 3, 2, 5, 7, 7, 7, 7, 7, 7, 8, 5,
                                       7, 7, 1, 4, 7, 5, 7, 6, 5, 7, 7, 9};

// A number is taken as it stands, with no range check, so later uses of the value test it before
// indexing. Names match in any case; the search starts at 1, so "none" is refused as a name
// although 0 is accepted as a number.
bool ParseLanguage(const char *s, int32_t &out) {
    if (ParseInt(s, INT32_MIN, INT32_MAX, out)) return true;
    for (int32_t i = 1; i < 24; ++i)
        if (!strcasecmp(s, kLanguageNames[i])) {
            out = i;
            return true;
        }
    return false;
}

// A CharsetId, or any name or alias of one of the library's sets.
bool ParseCharset(const char *s, int32_t &out) {
    if (ParseInt(s, INT32_MIN, INT32_MAX, out)) return true;
    const ztc::CharsetInfo *c = ztc::FindCharset(s);
    // Sets outside 1 to CHARSET_COUNT have no translation tables, so a name that finds one of them
    // is refused. The range is not applied to a number given directly.
    if (!c || c->id < 1 || c->id > CHARSET_COUNT) return false;
    out = c->id;
    return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's civil algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as the end of the year before, which puts a leap day last, where
    // it shifts no other month.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are moved down first: year -1 gives era -1
    // and year 399 of that era, not era 0.
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of a year that starts in March: 1 March gives 2 / 5 = 0, 1 April gives 155 / 5 = 31.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969: era 4, year 369 of the era, day 306, so 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS into a date record with weekday and day of the year.
bool ParseDate(const char *s, int32_t r[9]) {
    int y, mo, d, h = 0, mi = 0, sec = 0, n = 0;
    // %n stores how many characters were read and is not part of the count that sscanf returns,
    // hence 3. It lets the code look at what follows the date.
    if (std::sscanf(s, "%d-%d-%d%n", &y, &mo, &d, &n) != 3) return false;
    if (s[n] == 'T' || s[n] == ' ') {
        int m2 = 0;
        if (std::sscanf(s + n + 1, "%d:%d:%d%n", &h, &mi, &sec, &m2) != 3) return false;
        n += 1 + m2;
    }
    // Anything left after the date or the time makes the whole text invalid.
    if (s[n]) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes kDays below.
    if (mo < 1 || mo > 12 || d < 1 || y < -100000 || y > 100000) return false;
    int dim = kDays[mo - 1] + (mo == 2 && IsLeap(y));
    if (d > dim || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59) return false;
    long long days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    // The remainder is negative before 1970, so 7 is added first: 1969-12-31 is day -1, (-1 + 7 +
    // 4) % 7 = 3, a Wednesday with Sunday as 0.
    int wday = static_cast<int>(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    int yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
    // Same order and bases as the first nine fields of struct tm: months from 0, years from 1900,
    // day of the year from 0.
    int32_t rec[9] = {sec, mi, h, d, mo - 1, y - 1900, wday, yday, 0};
    std::memcpy(r, rec, sizeof rec);
    return true;
}

// The CharsetId the text of a code is in: the characters of the code's set, or the language's
// ANSI code page for the names of the fixed patterns.
int32_t TextCharset(int32_t code, int32_t charset, int32_t language) {
    // These codes follow the character set, except 92, which gives 2 whatever the set. Set 4 keeps
    // its own characters but for 88 and 89.
    if (code >= 86 && code <= 93) {
        if (code == 92) return 2;
        if (charset == 2 || charset == 3) return charset;
        if (charset == 4) return (code == 88 || code == 89) ? 1 : 4;
        return 1;
    }
    if (code >= 94 && code <= 104) {
        if (language == 1) return 3;
        if (language == 2) return 2;
        if (language == 15) return 4;
        return 1;
    }
    // A language outside the array, such as a large number from --lang, falls back to 7.
    return language >= 1 && language <= 23 ? kLanguageCharsets[language] : 7;
}

const char kUsage[] =
    "usage: ztsa date [--code N] [--lang L] [--charset C] [YYYY-MM-DD[THH:MM:SS]]\n"
    "       ztsa date --all [--lang L] [--charset C] [DATE]\n"
    "\n"
    "Formats the date (default: now) in form N (default 85), or in every form 2-110. Texts are\n"
    "printed in UTF-8.\n"
    "  --code N      the format code\n"
    "  --lang L      a LanguageId or its runtime name (jpn, deu, english, ...)\n"
    "  --charset C   a CharsetId or a character-set name (cp932, shift_jis, big5, ...)\n"
    "  --all         every format code\n"
    "  --help        this text\n"
    "\n"
    "Exit status: 0, 1 when the form gives no text, 2 usage error or write error.\n";

} // namespace

int CmdDate(Host &host, int argc, char **argv) {
    static const option kOptions[] = {
        {"code", required_argument, nullptr, 'c'},
        {"lang", required_argument, nullptr, 'l'},
        {"charset", required_argument, nullptr, 's'},
        {"all", no_argument, nullptr, 'a'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::vector<std::string> keep;
    // Has to run before getopt_long, which reads an argument beginning with '-' as options;
    // ParseDate accepts negative years, as in -44-03-15.
    NegativeNumbersAsOperands(argc, argv, ",code,lang,charset,", keep);
    bool all = false, haveDate = false, haveCode = false;
    int32_t code = 85, language = 0, charset = 0;
    int32_t date[9];
    int c;
    while ((c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'c':
            if (!ParseInt(optarg, INT32_MIN, INT32_MAX, code))
                return UsageError("date", kUsage, "--code wants a whole number");
            // Needed because an explicit --code 85 looks the same as the default, and --all
            // refuses both.
            haveCode = true;
            break;
        case 'l':
            if (!ParseLanguage(optarg, language)) {
                std::fprintf(stderr, "ztsa date: unknown language '%s' (a LanguageId, or jpn, deu, ...)\n", optarg);
                return 2;
            }
            break;
        case 's':
            if (!ParseCharset(optarg, charset)) {
                std::fprintf(stderr, "ztsa date: unknown character set '%s' (a CharsetId, or cp932, ...)\n", optarg);
                return 2;
            }
            break;
        case 'a': all = true; break;
        case 'h': return Help(kUsage);
        default: return UsageError("date", kUsage);
        }
    }
    if (argc - optind > 1 || (all && haveCode)) return UsageError("date", kUsage);
    if (optind < argc) {
        if (!ParseDate(argv[optind], date)) {
            std::fprintf(stderr, "ztsa date: bad date '%s' (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n", argv[optind]);
            return 2;
        }
        haveDate = true;
    }

    ZAPIServices *t = host.Table();
    if (!t) return 2;
    // 0 means the table's current setting. The resolved values serve only the heading, the
    // messages and TextCharset; FormatDateTime still gets the values as given.
    int32_t lang = language ? language : static_cast<int32_t>(t->LanguageInUse);
    int32_t cs = charset ? charset : static_cast<int32_t>(t->CharsetInUse);

    auto format = [&](int32_t c, std::string &text) {
        // Each call gets a fresh copy, so nothing written to the record can carry over to the next
        // form under --all. Without a date the pointer is null.
        int32_t copy[9];
        if (haveDate) std::memcpy(copy, date, sizeof copy);
        char buf[512];
        TextSpan span{buf, static_cast<int32_t>(sizeof buf - 1)};
        int32_t r = t->FormatDateTime(t, haveDate ? copy : nullptr, c, charset, language, &span);
        if (!r) return false;
        // span.len held the capacity before the call and is now the length of the text. Code 0 is
        // treated as 85 when choosing the set.
        text = CharsetTextToUtf8(t, buf, static_cast<size_t>(span.len),
                                 TextCharset(c == 0 ? 85 : c, cs, lang));
        return true;
    };

    int status = 0;
    std::string text, o;
    char line[96];
    if (all) {
        std::snprintf(line, sizeof line, "language %d (%s), charset %d\n", lang,
                      lang >= 0 && lang < 24 ? kLanguageNames[lang] : "no locale", cs);
        o += line;
        for (int32_t k = 2; k <= 110; ++k) {
            std::snprintf(line, sizeof line, "%4d  ", k);
            o += line;
            o += format(k, text) ? text : std::string("(no text)");
            o += "\n";
        }
    } else if (format(code, text)) {
        o = text + "\n";
    } else {
        std::fprintf(stderr, "ztsa date: format code %d gives no text for language %d\n", code, lang);
        status = 1;
    }
    // With no text, o is empty and the status is 1; a failed write turns either status into 2.
    return Emit(o) ? status : 2;
}

} // namespace ztsa
