// ztsa date: FormatDateTime in one form, or a table of every form, for a date given on the
// command line or the table's creation time, printed in UTF-8.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "text.h"
#include "ztutil.h"

namespace ztsa {

// cmd_number.cpp
ZAPIServices *MakeLocaleTable(const Options &o);

namespace {

// Indexed by LanguageId, in step with kLanguageCharsets: "jpn" is 14, and entry 14 there is 1,
// cp932. Entry 0 is only a label, as the name search starts at 1.
const char *const kLanguageNames[24] = {
    "none", "cht", "chs", "csy", "dan", "nld", "english", "fin", "fra", "deu", "ell", "hun",
    "isl",  "ita", "jpn", "kor", "norwegian", "plk", "ptg", "rus", "sky", "esp", "sve", "trk",
};

// CharsetId of each language's ANSI code page.
const int32_t kLanguageCharsets[24] = {7, 3, 2, 5, 7, 7, 7, 7, 7, 7, 8, 5,
                                       7, 7, 1, 4, 7, 5, 7, 6, 5, 7, 7, 9};

// Indexed by CharsetId; the empty entry 0 keeps the ids aligned, and the search skips it.
const char *const kCharsetNames[] = {"",       "cp932",  "cp936",  "cp950",  "cp949",
                                     "cp1250", "cp1251", "cp1252", "cp1253", "cp1254"};

bool ParseLanguage(const char *s, int32_t &out) {
    // Any 32-bit number is accepted as it stands, even one outside the name table, so later code
    // must check the range before using it as an index.
    if (ParseInt(s, INT32_MIN, INT32_MAX, out)) return true;
    for (int32_t i = 1; i < 24; ++i)
        if (!strcasecmp(s, kLanguageNames[i])) {
            out = i;
            return true;
        }
    return false;
}

bool ParseCharset(const char *s, int32_t &out) {
    if (ParseInt(s, INT32_MIN, INT32_MAX, out)) return true;
    for (int32_t i = 1; i < 10; ++i)
        if (!strcasecmp(s, kCharsetNames[i])) {
            out = i;
            return true;
        }
    return false;
}

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's civil algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count as months of the year before, which puts the leap day at the end
    // of the counted year.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years: -1 gives era -1 and year
    // 399 of that era, not era 0.
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0, and (153 * month + 2) / 5 gives the days before each: 0 for
    // March, 31 for April, 61 for May.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 is the distance from 0000-03-01 to
    // 1970-01-01. For 1970-01-01, era 4 and day 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool IsLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS into a date record with weekday and day of the year.
bool ParseDate(const char *s, int32_t r[9]) {
    int y, mo, d, h = 0, mi = 0, sec = 0, n = 0;
    // %n stores how many characters were read and does not add to the result, hence the comparison
    // with 3. The stored count then finds the time part or any trailing text.
    if (std::sscanf(s, "%d-%d-%d%n", &y, &mo, &d, &n) != 3) return false;
    if (s[n] == 'T' || s[n] == ' ') {
        int m2 = 0;
        if (std::sscanf(s + n + 1, "%d:%d:%d%n", &h, &mi, &sec, &m2) != 3) return false;
        n += 1 + m2;
    }
    if (s[n]) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays.
    if (mo < 1 || mo > 12 || d < 1 || y < -100000 || y > 100000) return false;
    int dim = kDays[mo - 1] + (mo == 2 && IsLeap(y));
    if (d > dim || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 59) return false;
    long long days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
    // The remainder is negative for dates before 1970, so 7 is added first. Sunday is 0: day 0
    // gives 4, and day -1 gives (-1 + 11) % 7 = 3, a Wednesday.
    int wday = static_cast<int>(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    int yday = static_cast<int>(days - DaysFromCivil(y, 1, 1));
    // The fields follow the order of struct tm, with month and day of the year from 0 and the year
    // less 1900. 2024-03-01 gives month 2, year 124 and day 60.
    int32_t rec[9] = {sec, mi, h, d, mo - 1, y - 1900, wday, yday, 0};
    std::memcpy(r, rec, sizeof rec);
    return true;
}

// The CharsetId the text of a code is in: the characters of the code's set, or the language's
// ANSI code page for the names of the fixed patterns.
int32_t TextCharset(int32_t code, int32_t charset, int32_t language) {
    // In this range the charset decides, not the language. Code 92 gives 2 whatever the charset,
    // and charset 4 gives 1 for codes 88 and 89.
    if (code >= 86 && code <= 93) {
        if (code == 92) return 2;
        if (charset == 2 || charset == 3) return charset;
        if (charset == 4) return (code == 88 || code == 89) ? 1 : 4;
        return 1;
    }
    // Here the language decides: cht gives cp950, chs cp936, kor cp949, and all others cp932.
    if (code >= 94 && code <= 104) {
        if (language == 1) return 3;
        if (language == 2) return 2;
        if (language == 15) return 4;
        return 1;
    }
    return language >= 1 && language <= 23 ? kLanguageCharsets[language] : 7;
}

int DateUsage() {
    std::fprintf(stderr, "usage: ztsa date [--code N] [--lang L] [--charset C] "
                         "[YYYY-MM-DD[THH:MM:SS]] | ztsa date --all [--lang L] [--charset C] [DATE]\n");
    return 2;
}

} // namespace

int CmdDate(const Options &o, int argc, char **argv) {
    bool all = false, haveDate = false, haveCode = false;
    // Language and charset 0 mean "not given", and FormatDateTime receives them in that form.
    int32_t code = 85, language = 0, charset = 0;
    int32_t date[9];
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--all")) {
            all = true;
        } else if (!std::strcmp(a, "--code") && i + 1 < argc) {
            if (!ParseInt(argv[++i], INT32_MIN, INT32_MAX, code)) {
                std::fprintf(stderr, "ztsa: bad format code '%s'\n", argv[i]);
                return 2;
            }
            haveCode = true;
        } else if (!std::strcmp(a, "--lang") && i + 1 < argc) {
            if (!ParseLanguage(argv[++i], language)) {
                std::fprintf(stderr, "ztsa: unknown language '%s' (a LanguageId, or jpn, deu, ...)\n", argv[i]);
                return 2;
            }
        } else if (!std::strcmp(a, "--charset") && i + 1 < argc) {
            if (!ParseCharset(argv[++i], charset)) {
                std::fprintf(stderr, "ztsa: unknown character set '%s' (a CharsetId, or cp932, ...)\n", argv[i]);
                return 2;
            }
        } else if (!haveDate && a[0] != '-') {
            // A second date, or an argument starting with '-' that matched no option, goes to the
            // usage message instead.
            if (!ParseDate(a, date)) {
                std::fprintf(stderr, "ztsa: bad date '%s' (YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS)\n", a);
                return 2;
            }
            haveDate = true;
        } else {
            return DateUsage();
        }
    }
    if (all && haveCode) return DateUsage();

    ZAPIServices *t = MakeLocaleTable(o);
    if (!t) return 2;
    // The values in use replace a missing option only for the heading, the error message and the
    // choice of text charset.
    int32_t lang = language ? language : static_cast<int32_t>(t->LanguageInUse);
    int32_t cs = charset ? charset : static_cast<int32_t>(t->CharsetInUse);

    auto format = [&](int32_t c, std::string &text) {
        int32_t copy[9];
        // Each call gets a fresh copy, so nothing done to the record for one code can reach the
        // next one in the --all loop.
        if (haveDate) std::memcpy(copy, date, sizeof copy);
        char buf[512];
        TextSpan span{buf, static_cast<int32_t>(sizeof buf - 1)};
        int32_t r = t->FormatDateTime(t, haveDate ? copy : nullptr, c, charset, language, &span);
        if (!r) return false;
        // The result is cut by span.len, not by a terminating zero. Code 0 is treated as 85 when
        // choosing the charset to decode from.
        text = LocaleTextToUtf8(t, std::string(buf, static_cast<size_t>(span.len)),
                                TextCharset(c == 0 ? 85 : c, cs, lang));
        return true;
    };

    int status = 0;
    std::string text;
    if (all) {
        std::printf("language %d (%s), charset %d\n", lang,
                    lang >= 0 && lang < 24 ? kLanguageNames[lang] : "no locale", cs);
        // A form without text is listed as such and leaves the status at 0; only a single
        // requested code that gives no text returns 1.
        for (int32_t c = 2; c <= 110; ++c) {
            if (format(c, text))
                std::printf("%4d  %s\n", c, text.c_str());
            else
                std::printf("%4d  (no text)\n", c);
        }
    } else if (format(code, text)) {
        std::printf("%s\n", text.c_str());
    } else {
        std::fprintf(stderr, "ztsa: format code %d gives no text for language %d\n", code, lang);
        status = 1;
    }
    ZTSADestroyZAPIServices(t);
    return status;
}

} // namespace ztsa
