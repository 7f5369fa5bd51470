// FormatDateTime: a date record as text in one of 109 forms. Pattern codes fill a strftime-like
// pattern (for the CJK codes built from a template and the double-byte characters of a code
// page) and expand it with the library's own expander, which takes the names of months and
// weekdays, the AM/PM designators and the monetary separators from the language's locale texts.
// Nothing here switches a locale: the texts come from per-table locale objects, so the calling
// thread and every other thread keep the locale they had.
#include <cstring>

#include "locale/locale.h"

namespace zt {

namespace {

// ---- Fixed patterns -------------------------------------------------------------------------

const char *const kPatterns[86] = {
    nullptr, nullptr,
    "%p%I:%M:%S",              // 2
    "%#I:%M %p",               // 3
    "%p%I:%M",                 // 4
    "%I:%M %p",                // 5
    "%p%#I:%M%S",              // 6
    "%#I:%M:%S %p",            // 7
    "%p%I:%M:%S",              // 8
    "%I:%M:%S %p",             // 9
    "%#H:%M",                  // 10
    "%H:%M",                   // 11
    "%M:%S",                   // 12
    "%#H:%M:%S",               // 13
    "%H:%M:%S",                // 14
    "%m/%d",                   // 15
    "%m/%#d/%y",               // 16
    "%m/%d/%y",                // 17
    "%m/%d/%Y",                // 18
    "%d/%m",                   // 19
    "%d/%m/%y",                // 20
    "%d/%m/%y %#H:%M",         // 21
    "%d/%m %p%#I:%M",          // 22
    "%d/%m %#I:%M %p",         // 23
    "%d/%m %p%I:%M",           // 24
    "%d/%m %I:%M %p",          // 25
    "%d/%m/%y %p%#I:%M",       // 26
    "%d/%m/%y %#I:%M %p",      // 27
    "%d/%m/%y %p%#I:%M:%S",    // 28
    "%d/%m/%y %#I:%M:%S %p",   // 29
    "%d/%m/%y %p%#I:%M:%S",    // 30
    "%d/%m/%y %#I:%M:%S %p",   // 31
    "%y/%m/%d %p %I:%M:%S",    // 32
    "%y/%m/%d %I:%M:%S %p",    // 33
    "%#m/%#d/%y %#H:%M",       // 34
    "%#m/%#d/%y %p%#I:%M",     // 35
    "%#m/%#d/%y %#I:%M %p",    // 36
    "%m/%d %p%I:%M",           // 37
    "%m/%d %I:%M %p",          // 38
    "%m%d/%y %p%I:%M:%S",      // 39
    "%m/%d/%y %I:%M:%S %p",    // 40
    "%#m/%#d",                 // 41
    "%y/%#m",                  // 42
    "%y/%m",                   // 43
    "%y/%#m/%#d",              // 44
    "%y/%m/%d",                // 45
    "%Y/%m/%d",                // 46
    "%d-%m-%y",                // 47
    "%m-%d",                   // 48
    "%m-%y",                   // 49
    "%y-%m-%d",                // 50
    "%Y-%m-%d",                // 51
    "%Y-%m-%d-%H:%M:%S",       // 52
    "%y.%#m.%#d",              // 53
    "%y.%m.%d",                // 54
    "%#m.%#d",                 // 55
    "%m.%d",                   // 56
    "%d-%b",                   // 57
    "%#d-%b-%y",               // 58
    "%d-%b-%y",                // 59
    "%d-%b-%Y",                // 60
    "%b",                      // 61
    "%b-%y",                   // 62
    "%b-%Y",                   // 63
    "%b-%d-%Y",                // 64
    "%b %y",                   // 65
    "%b, %y",                  // 66
    "%B",                      // 67
    "%B-%y",                   // 68
    "%B %y",                   // 69
    "%B, %y",                  // 70
    "%B-%Y",                   // 71
    "%B %Y",                   // 72
    "%B, %Y",                  // 73
    "%b %#d, %Y",              // 74
    "%#d %b, %Y",              // 75
    "%Y %b %#d",               // 76
    "%B %#d, %Y",              // 77
    "%B, %Y",                  // 78
    "%Y %B %#d",               // 79
    "%a",                      // 80
    "%A",                      // 81
    "%a, %b %#d, %Y",          // 82
    "%A, %B %#d, %Y",          // 83
    "%A, %#d %B, %Y",          // 84
    "%a %b %d %H:%M:%S %Y",    // 85
};

const char *const kPatterns105[4] = {
    "%h:%M:%S%p",  // 105
    "%#h:%M:%S%p", // 106
    "%h:%M%p",     // 107
    "%#h:%M%p",    // 108
};

// ---- Double-byte characters of the CJK codes ------------------------------------------------

enum CharSet { kShiftJisSet, kGbSet, kBig5Set, kKoreanSet };
enum Meaning { kYearChar, kMonthChar, kDayChar, kHourChar, kMinuteChar, kSecondChar };

// Lead byte first.
constexpr unsigned char kChars[4][6][2] = {
    // Shift-JIS: 年 月 日 時 分 秒
    {{0x94, 0x4E}, {0x8C, 0x8E}, {0x93, 0xFA}, {0x8E, 0x9E}, {0x95, 0xAA}, {0x95, 0x62}},
    // GB 2312: 年 月 日 时 分 秒
    {{0xC4, 0xEA}, {0xD4, 0xC2}, {0xC8, 0xD5}, {0xCA, 0xB1}, {0xB7, 0xD6}, {0xC3, 0xEB}},
    // Big5: 年 月 日 時 分 秒
    {{0xA6, 0x7E}, {0xA4, 0xEB}, {0xA4, 0xE9}, {0xAE, 0xC9}, {0xA4, 0xC0}, {0xAC, 0xED}},
    // Code page 949: 년 월 일 시 분 초
    {{0xB3, 0xE2}, {0xBF, 0xF9}, {0xC0, 0xCF}, {0xBD, 0xC3}, {0xBA, 0xD0}, {0xC3, 0xCA}},
};
// Hanja of code page 949 for codes 91 and 93: 年 月 日
constexpr unsigned char kHanja[3][2] = {{0xD2, 0xB4}, {0xEA, 0xC5}, {0xEC, 0xED}};
// 上 午 / 下 午 (morning, afternoon) in GB 2312 and in Big5.
constexpr unsigned char kGbMorning[4] = {0xC9, 0xCF, 0xCE, 0xE7};
constexpr unsigned char kGbAfternoon[4] = {0xCF, 0xC2, 0xCE, 0xE7};
constexpr unsigned char kBig5Morning[4] = {0xA4, 0x57, 0xA4, 0xC8};
constexpr unsigned char kBig5Afternoon[4] = {0xA4, 0x55, 0xA4, 0xC8};
// Japanese era names (Shift-JIS): 明治 大正 昭和 平成 令和
constexpr unsigned char kEraNames[5][4] = {{0x96, 0xBE, 0x8E, 0xA1}, {0x91, 0xE5, 0x90, 0xB3},
                                       {0x8F, 0xBA, 0x98, 0x61}, {0x95, 0xBD, 0x90, 0xAC},
                                       {0x97, 0xDF, 0x98, 0x61}};
// Republic of China calendar (Big5): 中 華 民 國 元 前
constexpr unsigned char kRocZhong[2] = {0xA4, 0xA4}, kRocHua[2] = {0xB5, 0xD8}, kRocMin[2] = {0xA5, 0xC1},
                    kRocGuo[2] = {0xB0, 0xEA}, kRocYuan[2] = {0xA4, 0xB8}, kRocQian[2] = {0xAB, 0x65};

// Templates of codes 94-104 by code and set (Big5, GB 2312, Korean, Shift-JIS).
struct TimeTemplate {
    const char *big5, *gb, *korean, *shiftJis;
    bool word; // the Big5 and GB 2312 templates start with the morning/afternoon word
    bool hour, minute, second;
};
constexpr TimeTemplate kTimeTemplates[11] = {
    // 94
    {"%%H%c%c%%M%c%c%%S%c%c", "%%H%c%c%%M%c%c%%S%c%c", "%%H%c%c%%M%c%c%%S%c%c",
     "%%H%c%c%%M%c%c%%S%c%c", false, true, true, true},
    // 95
    {"%%H%c%c %%#M%c%c %%#S%c%c", "%%H%c%c%%#M%c%c%%#S%c%c", "%%H%c%c %%#M%c%c %%#S%c%c",
     "%%H%c%c%%#M%c%c%%#S%c%c", false, true, true, true},
    // 96
    {"%%#H%c%c%%M%c%c%%S%c%c", "%%#H%c%c%%M%c%c%%S%c%c", "%%#H%c%c %%M%c%c %%S%c%c",
     "%%#H%c%c%%M%c%c%%S%c%c", false, true, true, true},
    // 97
    {"%%H%c%c%%M%c%c", "%%H%c%c%%M%c%c", "%%H%c%c%%M%c%c", "%%H%c%c%%M%c%c", false, true, true, false},
    // 98
    {"%%H%c%c%%#M%c%c", "%%H%c%c%%#M%c%c", "%%H%c%c %%#M%c%c", "%%H%c%c%%#M%c%c", false, true, true, false},
    // 99
    {"%%#H%c%c%%M%c%c", "%%#H%c%c%%M%c%c", "%%#H%c%c %%M%c%c", "%%#H%c%c%%M%c%c", false, true, true, false},
    // 100
    {"%%M%c%c%%S%c%c", "%%M%c%c%%S%c%c", "%%M%c%c%%S%c%c", "%%M%c%c%%S%c%c", false, false, true, true},
    // 101
    {"%c%c%c%c%%#I%c%c%%M%c%c%%S%c%c", "%c%c%c%c%%#I%c%c%%M%c%c%%S%c%c",
     "%%p%%#I%c%c%%M%c%c%%S%c%c", "%%p%%#I%c%c%%M%c%c%%S%c%c", true, true, true, true},
    // 102
    {"%c%c%c%c%%I%c%c%%M%c%c%%S%c%c", "%c%c%c%c%%I%c%c%%M%c%c%%S%c%c",
     "%%p%%h%c%c%%M%c%c%%S%c%c", "%%p%%I%c%c%%M%c%c%%S%c%c", true, true, true, true},
    // 103
    {"%c%c%c%c%%#I%c%c%%M%c%c", "%c%c%c%c%%#I%c%c%%M%c%c", "%%p%%#I%c%c%%M%c%c",
     "%%p%%#I%c%c%%M%c%c", true, true, true, false},
    // 104
    {"%c%c%c%c%%I%c%c%%M%c%c", "%c%c%c%c%%I%c%c%%M%c%c", "%%p%%h%c%c%%M%c%c",
     "%%p%%I%c%c%%M%c%c", true, true, true, false},
};

// ---- Template filling -----------------------------------------------------------------------

// A text under construction in a fixed buffer; `overflow` once anything did not fit. The
// text is written without its terminator, which end() writes: there is always room for it,
// since a piece is taken only while it leaves one byte free.
struct Text {
    char *buf;
    size_t cap; // bytes, terminator included
    size_t n = 0;
    bool overflow = false;

    Text(char *b, size_t c) : buf(b), cap(c) {}
    void put(const char *s, size_t len) {
        if (overflow) return;
        if (cap == 0 || len > cap - 1 - n) {
            overflow = true;
            return;
        }
        std::memcpy(buf + n, s, len);
        n += len;
    }
    void put(const char *s) { put(s, std::strlen(s)); }
    void put(char c) {
        if (n + 1 < cap) {
            buf[n++] = c;
        } else {
            overflow = true;
        }
    }
    void bytes(const unsigned char *b, size_t len) { put(reinterpret_cast<const char *>(b), len); }
    // Decimal, zero-padded to `width` digits after any minus sign (like "%0*lld" for the
    // widths used here, 0 and 2), without the cost of a printf.
    __attribute__((noinline)) void number(int64_t v, int width) {
        if (v >= 0 && v < 100 && n + 3 < cap) {
            // The common case, a day, hour or minute: one or two digits.
            if (v >= 10 || width == 2) buf[n++] = static_cast<char>('0' + v / 10);
            buf[n++] = static_cast<char>('0' + v % 10);
            return;
        }
        char tmp[24];
        char *end = tmp + sizeof tmp, *p = end;
        uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        while (end - p < width - (v < 0 ? 1 : 0)) *--p = '0';
        if (v < 0) *--p = '-';
        put(p, static_cast<size_t>(end - p));
    }
    // Terminates the text (the empty text after an overflow).
    void end() {
        if (cap == 0) return;
        if (overflow) n = 0;
        buf[n] = '\0';
    }
};

// One argument of a template: a byte for "%c", an integer for "%d", a string for "%s".
struct Arg {
    enum Kind { kByte, kInt, kStr } kind;
    int64_t i;
    const char *s;
    // Left unset: an argument list only ever reads the arguments it was given.
    Arg() = default;
    Arg(unsigned char b) : kind(kByte), i(b), s(nullptr) {}
    Arg(int64_t v) : kind(kInt), i(v), s(nullptr) {}
    Arg(const char *v) : kind(kStr), i(0), s(v) {}
};

// Fills a sprintf-style template ("%c", "%d", "%s", "%%") from args in order. False when the
// result does not fit or the arguments do not match the template. As in Expand, the writing
// position lives in locals.
bool FillTemplate(Text &out, const char *tmpl, const Arg *args, size_t count) {
    if (out.overflow || out.cap == 0) {
        out.overflow = true;
        return false;
    }
    char *w = out.buf + out.n;
    char *const e = out.buf + out.cap - 1;
    size_t next = 0;
    bool ok = true;
    for (const char *p = tmpl; *p && ok; ++p) {
        char c = *p;
        if (c == '%') {
            c = *++p;
            if (c != '%') {
                if (next >= count) return false;
                const Arg &a = args[next++];
                if (c == 'c' && a.kind == Arg::kByte) {
                    c = static_cast<char>(a.i);
                } else if (c == 'd' && a.kind == Arg::kInt) {
                    out.n = static_cast<size_t>(w - out.buf);
                    out.number(a.i, 0);
                    w = out.buf + out.n;
                    ok = !out.overflow;
                    continue;
                } else if (c == 's' && a.kind == Arg::kStr) {
                    for (const char *q = a.s; *q && ok; ++q) {
                        if (w == e) ok = false;
                        else *w++ = *q;
                    }
                    continue;
                } else {
                    return false;
                }
            }
        }
        if (w == e) ok = false;
        else *w++ = c;
    }
    out.n = static_cast<size_t>(w - out.buf);
    if (!ok) out.overflow = true;
    out.end();
    return next == count && !out.overflow;
}

// Collects template arguments: characters as their two bytes, lead byte first.
struct Args {
    Arg a[24];
    size_t n;
    // User-provided, so that Args() does not zero the whole array first.
    Args() : n(0) {}
    Args &ch(const unsigned char *c) { return bytes(c, 2); }
    Args &bytes(const unsigned char *c, size_t len) {
        for (size_t i = 0; i < len && n < 24; ++i) a[n++] = Arg(c[i]);
        return *this;
    }
    Args &num(int64_t v) {
        if (n < 24) a[n++] = Arg(v);
        return *this;
    }
    Args &str(const char *s) {
        if (n < 24) a[n++] = Arg(s);
        return *this;
    }
};

bool Fill(Text &out, const char *tmpl, const Args &args) {
    return FillTemplate(out, tmpl, args.a, args.n);
}

// ---- Pattern expansion ----------------------------------------------------------------------

// Copies len bytes (at most 63, a locale text) with moves of 8, 4 or 1 bytes that may overlap.
inline void CopySmall(char *d, const char *s, size_t len) {
    if (len >= 8) {
        size_t i = 0;
        for (; i + 8 <= len; i += 8) std::memcpy(d + i, s + i, 8);
        if (i < len) std::memcpy(d + len - 8, s + len - 8, 8);
    } else if (len >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + len - 4, s + len - 4, 4);
    } else {
        for (size_t i = 0; i < len; ++i) d[i] = s[i];
    }
}

int64_t Mod(int64_t v, int64_t m) { return ((v % m) + m) % m; }

// Expands a pattern into out like strftime with the "#" flag (no leading zeros). Every character
// that is not a conversion is copied unchanged, double-byte characters included.
//
// The writing position and its limit live in locals rather than in `out`: a store through a
// char pointer may alias anything, so a position kept in the record would be reloaded after
// every byte.
void Expand(Text &out, const char *pattern, const int32_t *r, const LocaleCalendar &cal) {
    const ztp::LocaleTexts &lt = cal.texts;
    if (out.overflow) return;
    if (out.cap == 0) {
        out.overflow = true;
        return;
    }
    char *w = out.buf + out.n;
    char *const e = out.buf + out.cap - 1; // the terminator's place
    bool full = false;
    // A text of known length: copied by a few moves that may overlap, or not at all when it
    // does not fit (the expansion is then given up as a whole).
    auto text = [&](const char *s, size_t len) __attribute__((always_inline)) {
        if (static_cast<size_t>(e - w) < len) {
            full = true;
            return;
        }
        CopySmall(w, s, len);
        w += len;
    };
    auto name = [&](const char (*names)[ztp::kLocaleTextSize], const uint8_t *lens, int32_t index,
                    int32_t count) __attribute__((always_inline)) {
        // Only the table's Today can hold such fields (a caller's record is validated first).
        if (index < 0 || index >= count) text("?", 1);
        else text(names[index], lens[index]);
    };
    // Numbers of one or two digits (all but years) are written here; longer ones by the record.
    auto num = [&](int64_t v, int width) __attribute__((always_inline)) {
        if (v >= 0 && v < 100 && e - w >= 2) {
            if (v >= 10 || width == 2) *w++ = static_cast<char>('0' + v / 10);
            *w++ = static_cast<char>('0' + v % 10);
            return;
        }
        out.n = static_cast<size_t>(w - out.buf);
        out.number(v, width);
        w = out.buf + out.n;
        full = out.overflow;
    };
    const char *p = pattern;
    while (!full) {
        char c = *p;
        if (!c) break;
        if (c != '%') {
            if (w == e) {
                full = true;
                break;
            }
            *w++ = c;
            ++p;
            continue;
        }
        const char *start = p;
        bool alt = false;
        if (p[1] == '#') {
            alt = true;
            ++p;
        }
        c = p[1];
        if (!c) {
            // A lone '%' (or "%#") at the end is kept as it is.
            for (const char *q = start; q <= p && !full; ++q) {
                if (w == e) full = true;
                else *w++ = *q;
            }
            break;
        }
        p += 2;
        int width = alt ? 0 : 2;
        switch (c) {
        case 'a': name(lt.abbrevWeekday, cal.abbrevWeekdayLen, r[kWday], 7); break;
        case 'A': name(lt.weekday, cal.weekdayLen, r[kWday], 7); break;
        case 'b': name(lt.abbrevMonth, cal.abbrevMonthLen, r[kMon], 12); break;
        case 'B': name(lt.month, cal.monthLen, r[kMon], 12); break;
        case 'p':
            if (r[kHour] < 12) text(lt.am, cal.amLen);
            else text(lt.pm, cal.pmLen);
            break;
        case 'd': num(r[kMday], width); break;
        case 'H': num(r[kHour], width); break;
        case 'I':
        case 'h': {
            int64_t h = Mod(r[kHour], 12);
            num(h == 0 ? 12 : h, width);
            break;
        }
        case 'm': num(static_cast<int64_t>(r[kMon]) + 1, width); break;
        case 'M': num(r[kMin], width); break;
        case 'S': num(r[kSec], width); break;
        case 'y': num(Mod(static_cast<int64_t>(r[kYear]) + 1900, 100), width); break;
        case 'Y': num(static_cast<int64_t>(r[kYear]) + 1900, 0); break;
        case '%':
            if (w == e) full = true;
            else *w++ = '%';
            break;
        default:
            // Not ours: kept as it is.
            for (const char *q = start; q < p && !full; ++q) {
                if (w == e) full = true;
                else *w++ = *q;
            }
            break;
        }
    }
    out.n = static_cast<size_t>(w - out.buf);
    if (full) out.overflow = true;
}

// ---- The CJK codes --------------------------------------------------------------------------

CharSet SetForCharset(int32_t charset) {
    switch (charset) {
    case 2: return kGbSet;
    case 3: return kBig5Set;
    case 4: return kKoreanSet;
    default: return kShiftJisSet;
    }
}

CharSet SetForLanguage(int32_t language) {
    switch (language) {
    case 2: return kGbSet;
    case 1: return kBig5Set;
    case 15: return kKoreanSet;
    default: return kShiftJisSet;
    }
}

// Writes a number through the table's FormatNumber into buf (zero-filled first; large enough
// for any value of the digit and numeral styles used here).
constexpr size_t kNumberBuf = 32;
void NumberText(ZAPIServices *t, char *buf, int32_t value, int32_t style) {
    std::memset(buf, 0, kNumberBuf);
    int32_t ignored = 0;
    if (t && t->FormatNumber)
        t->FormatNumber(t, buf, value, style, &ignored);
    else
        FormatNumber(t, buf, value, style, &ignored);
    buf[kNumberBuf - 1] = '\0';
}

// Republic of China calendar, codes 91 and 93 (full: with 中華 before 民國).
bool RocPattern(Text &out, int64_t year, bool full) {
    if (year <= 1899) return Fill(out, "%%Y/%%m/%%d", Args());
    const unsigned char(*y)[2] = &kChars[kBig5Set][kYearChar];
    Args a;
    if (full) a.ch(kRocZhong).ch(kRocHua);
    a.ch(kRocMin).ch(kRocGuo);
    int64_t n = year - 1911;
    const char *tmpl;
    if (n == 1) {
        a.ch(kRocYuan).ch(*y);
        tmpl = full ? "%c%c%c%c%c%c%c%c%c%c%c%c%%#m%c%c%%#d%c%c" : "%c%c%c%c%c%c%c%c%%#m%c%c%%#d%c%c";
    } else if (n > 1) {
        a.num(n).ch(*y);
        tmpl = full ? "%c%c%c%c%c%c%c%c%d%c%c%%#m%c%c%%#d%c%c" : "%c%c%c%c%d%c%c%%#m%c%c%%#d%c%c";
    } else {
        // The calendar has no year 0: 1911 is the first year before it (民國前1年).
        a.ch(kRocQian).num(1912 - year).ch(*y);
        tmpl = full ? "%c%c%c%c%c%c%c%c%c%c%d%c%c%%#m%c%c%%#d%c%c"
                    : "%c%c%c%c%c%c%d%c%c%%#m%c%c%%#d%c%c";
    }
    a.ch(kChars[kBig5Set][kMonthChar]).ch(kChars[kBig5Set][kDayChar]);
    return Fill(out, tmpl, a);
}

// The Japanese era of a date from 1900 on (0 Meiji ... 4 Reiwa) and the year within it.
void EraOf(int64_t year, int64_t month, int64_t day, int *era, int64_t *eraYear) {
    if (year < 1912 || (year == 1912 && (month < 7 || (month == 7 && day <= 29)))) {
        *era = 0;
        *eraYear = year - 1867;
    } else if (year < 1926 || (year == 1926 && (month < 12 || (month == 12 && day <= 24)))) {
        *era = 1;
        *eraYear = year - 1911;
    } else if (year < 1989 || (year == 1989 && month == 1 && day <= 7)) {
        *era = 2;
        *eraYear = year - 1925;
    } else if (year < 2019 || (year == 2019 && month < 5)) {
        *era = 3;
        *eraYear = year - 1988;
    } else {
        // Reiwa began on 1 May 2019.
        *era = 4;
        *eraYear = year - 2018;
    }
}

// Japanese eras, codes 91 (letters) and 93 (names).
bool EraPattern(Text &out, const int32_t *r, int64_t year, bool names) {
    int64_t month = static_cast<int64_t>(r[kMon]) + 1, day = r[kMday];
    if (year <= 1899) {
        if (!names) return Fill(out, "%%Y/%%m/%%d", Args());
        return Fill(out, "%d/%d/%d", Args().num(year).num(month).num(day));
    }
    int era;
    int64_t eraYear;
    EraOf(year, month, day, &era, &eraYear);
    if (!names) {
        static const char *const kLetterTemplates[5] = {"M%d.%%m.%%d", "T%d.%%m.%%d", "S%d.%%m.%%d",
                                                        "H%d.%%m.%%d", "R%d.%%m.%%d"};
        return Fill(out, kLetterTemplates[era], Args().num(eraYear));
    }
    const unsigned char(*c)[2] = kChars[kShiftJisSet];
    return Fill(out, "%c%c%c%c%d%c%c%%#m%c%c%%#d%c%c",
                Args().bytes(kEraNames[era], 4).num(eraYear).ch(c[kYearChar]).ch(c[kMonthChar]).ch(c[kDayChar]));
}

// ---- Patterns of the CJK codes made at compile time ------------------------------------------

// Most CJK codes give the same pattern on every call for a set (and, for the morning and
// afternoon words, a half of the day): those patterns are filled from their templates once, by
// the compiler, and a call only expands one. Codes whose pattern depends on the date (eras,
// the Republic of China years, the numerals of 92 and 93) and the direct codes are filled per
// call. An empty pattern marks those.
struct StaticPattern {
    char s[48];
};

constexpr StaticPattern FillStatic(const char *tmpl, const unsigned char *const *chars, int count) {
    StaticPattern r{};
    int n = 0, next = 0;
    for (const char *p = tmpl; *p; ++p) {
        if (*p == '%' && p[1] == '%') {
            r.s[n++] = '%';
            ++p;
        } else if (*p == '%' && p[1] == 'c') {
            // The characters come as pairs of bytes, lead byte first.
            r.s[n++] = static_cast<char>(chars[next / 2][next % 2]);
            ++next;
            ++p;
        } else {
            r.s[n++] = *p;
        }
    }
    if (next != 2 * count) r.s[0] = '\0'; // the template and its characters disagree
    return r;
}

constexpr StaticPattern MakeStatic(int32_t code, CharSet set, bool afternoon) {
    const unsigned char *c[6] = {};
    const unsigned char(*k)[2] = kChars[set];
    if (code >= 94) {
        const TimeTemplate &tt = kTimeTemplates[code - 94];
        const char *tmpl = set == kBig5Set ? tt.big5 : set == kGbSet ? tt.gb
                         : set == kKoreanSet ? tt.korean : tt.shiftJis;
        int n = 0;
        if (tt.word && (set == kBig5Set || set == kGbSet)) {
            const unsigned char *word = set == kBig5Set ? (afternoon ? kBig5Afternoon : kBig5Morning)
                                                        : (afternoon ? kGbAfternoon : kGbMorning);
            c[n++] = word;
            c[n++] = word + 2;
        }
        if (tt.hour) c[n++] = k[kHourChar];
        if (tt.minute) c[n++] = k[kMinuteChar];
        if (tt.second) c[n++] = k[kSecondChar];
        return FillStatic(tmpl, c, n);
    }
    c[0] = k[kYearChar];
    c[1] = k[kMonthChar];
    c[2] = k[kDayChar];
    switch (code) {
    case 86: return FillStatic("%%Y%c%c %%#m%c%c %%#d%c%c %%A", c, 3);
    case 87:
        return FillStatic(set == kKoreanSet ? "%%Y%c%c %%#m%c%c %%#d%c%c" : "%%Y%c%c%%#m%c%c%%#d%c%c", c, 3);
    case 90: return FillStatic("%%#y%c%c %%#m%c%c %%#d%c%c", c, 3);
    case 91:
        if (set == kGbSet) return FillStatic("%%Y%c%c%%#m%c%c", c, 2);
        if (set == kKoreanSet) {
            c[0] = kHanja[0];
            c[1] = kHanja[1];
            c[2] = kHanja[2];
            return FillStatic("%%Y%c%c %%#m%c%c %%#d%c%c", c, 3);
        }
        return StaticPattern{};
    default: return StaticPattern{};
    }
}

struct StaticPatterns {
    StaticPattern p[19][4][2]; // code - 86, set, afternoon
};
constexpr StaticPatterns MakeStaticPatterns() {
    StaticPatterns r{};
    for (int code = 86; code <= 104; ++code)
        for (int set = 0; set < 4; ++set)
            for (int pm = 0; pm < 2; ++pm)
                r.p[code - 86][set][pm] = MakeStatic(code, static_cast<CharSet>(set), pm != 0);
    return r;
}
constexpr StaticPatterns kStaticPatterns = MakeStaticPatterns();

// A writer over a buffer with the position in locals of the caller's frame (see Expand).
struct Writer {
    char *w;
    char *e; // the terminator's place
    bool full = false;
    void put(char c) {
        if (w == e) full = true;
        else *w++ = c;
    }
    void bytes(const unsigned char *b, int n) {
        for (int i = 0; i < n; ++i) put(static_cast<char>(b[i]));
    }
    // As Text::number.
    void dec(int64_t v, int width) {
        if (v >= 0 && v < 100 && e - w >= 2) {
            if (v >= 10 || width == 2) *w++ = static_cast<char>('0' + v / 10);
            *w++ = static_cast<char>('0' + v % 10);
            return;
        }
        char tmp[24];
        char *end = tmp + sizeof tmp, *p = end;
        uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        while (end - p < width - (v < 0 ? 1 : 0)) *--p = '0';
        if (v < 0) *--p = '-';
        while (p < end) put(*p++);
    }
};

// The finished text of the CJK codes that are numbers and fixed characters only, as expanding
// their filled template gives it: the direct codes 88 and 89, and 92 outside GB 2312; codes 91
// and 93 in Shift-JIS (eras) and Big5 (Republic of China years) from 1900 on. False for every
// other case, which takes the template path.
bool DirectCjk(Writer &o, int32_t code, const int32_t *r, CharSet set) {
    int64_t year = static_cast<int64_t>(r[kYear]) + 1900;
    int64_t month = static_cast<int64_t>(r[kMon]) + 1;
    int64_t day = r[kMday];
    switch (code) {
    case 88:
    case 89:
    case 92: {
        if (code == 92 && set == kGbSet) return false;
        // Korean has no row in 88 and 89 (the Shift-JIS characters); 92 always has GB 2312's.
        const unsigned char(*d)[2] =
            kChars[code == 92 ? kGbSet : set == kKoreanSet ? kShiftJisSet : set];
        if (code == 89) {
            o.dec(month, 0);
            o.bytes(d[kMonthChar], 2);
            o.dec(day, 0);
            o.bytes(d[kDayChar], 2);
        } else {
            o.dec(year, 0);
            o.bytes(d[kYearChar], 2);
            o.dec(month, 0);
            o.bytes(d[kMonthChar], 2);
        }
        return true;
    }
    case 91:
    case 93: {
        if (year <= 1899 || (set != kShiftJisSet && set != kBig5Set)) return false;
        bool names = code == 93;
        if (set == kBig5Set) {
            if (names) {
                o.bytes(kRocZhong, 2);
                o.bytes(kRocHua, 2);
            }
            o.bytes(kRocMin, 2);
            o.bytes(kRocGuo, 2);
            int64_t n = year - 1911;
            if (n == 1) {
                o.bytes(kRocYuan, 2);
            } else if (n > 1) {
                o.dec(n, 0);
            } else {
                o.bytes(kRocQian, 2);
                o.dec(1912 - year, 0);
            }
            const unsigned char(*c)[2] = kChars[kBig5Set];
            o.bytes(c[kYearChar], 2);
            o.dec(month, 0);
            o.bytes(c[kMonthChar], 2);
            o.dec(day, 0);
            o.bytes(c[kDayChar], 2);
            return true;
        }
        int era;
        int64_t eraYear;
        EraOf(year, month, day, &era, &eraYear);
        if (!names) {
            o.put("MTSHR"[era]);
            o.dec(eraYear, 0);
            o.put('.');
            o.dec(month, 2);
            o.put('.');
            o.dec(day, 2);
            return true;
        }
        const unsigned char(*c)[2] = kChars[kShiftJisSet];
        o.bytes(kEraNames[era], 4);
        o.dec(eraYear, 0);
        o.bytes(c[kYearChar], 2);
        o.dec(month, 0);
        o.bytes(c[kMonthChar], 2);
        o.dec(day, 0);
        o.bytes(c[kDayChar], 2);
        return true;
    }
    default: return false;
    }
}

// The pattern (or, for 88, 89 and 92, the finished text) of codes 86-104. False when it cannot
// be built (it does not fit).
bool CjkText(ZAPIServices *t, Text &out, int32_t code, const int32_t *r, int32_t charset,
             int32_t language) {
    int64_t year = static_cast<int64_t>(r[kYear]) + 1900;
    int64_t month = static_cast<int64_t>(r[kMon]) + 1;
    int64_t day = r[kMday];
    if (code >= 94) {
        CharSet set = SetForLanguage(language);
        const TimeTemplate &tt = kTimeTemplates[code - 94];
        const char *tmpl = set == kBig5Set ? tt.big5 : set == kGbSet ? tt.gb
                         : set == kKoreanSet ? tt.korean : tt.shiftJis;
        const unsigned char(*c)[2] = kChars[set];
        Args a;
        if (tt.word && (set == kBig5Set || set == kGbSet)) {
            bool morning = r[kHour] < 12;
            if (set == kBig5Set)
                a.bytes(morning ? kBig5Morning : kBig5Afternoon, 4);
            else
                a.bytes(morning ? kGbMorning : kGbAfternoon, 4);
        }
        if (tt.hour) a.ch(c[kHourChar]);
        if (tt.minute) a.ch(c[kMinuteChar]);
        if (tt.second) a.ch(c[kSecondChar]);
        return Fill(out, tmpl, a);
    }

    CharSet set = SetForCharset(charset);
    const unsigned char(*c)[2] = kChars[set];
    switch (code) {
    case 86:
        return Fill(out, "%%Y%c%c %%#m%c%c %%#d%c%c %%A",
                    Args().ch(c[kYearChar]).ch(c[kMonthChar]).ch(c[kDayChar]));
    case 87:
        return Fill(out, set == kKoreanSet ? "%%Y%c%c %%#m%c%c %%#d%c%c" : "%%Y%c%c%%#m%c%c%%#d%c%c",
                    Args().ch(c[kYearChar]).ch(c[kMonthChar]).ch(c[kDayChar]));
    case 88:
    case 89: {
        // Korean has no row here: it gets the Shift-JIS characters.
        const unsigned char(*d)[2] = kChars[set == kKoreanSet ? kShiftJisSet : set];
        if (code == 88)
            return Fill(out, "%d%c%c%d%c%c", Args().num(year).ch(d[kYearChar]).num(month).ch(d[kMonthChar]));
        return Fill(out, "%d%c%c%d%c%c", Args().num(month).ch(d[kMonthChar]).num(day).ch(d[kDayChar]));
    }
    case 90:
        return Fill(out, "%%#y%c%c %%#m%c%c %%#d%c%c",
                    Args().ch(c[kYearChar]).ch(c[kMonthChar]).ch(c[kDayChar]));
    case 91:
        switch (set) {
        case kGbSet:
            return Fill(out, "%%Y%c%c%%#m%c%c", Args().ch(c[kYearChar]).ch(c[kMonthChar]));
        case kKoreanSet:
            return Fill(out, "%%Y%c%c %%#m%c%c %%#d%c%c",
                        Args().ch(kHanja[0]).ch(kHanja[1]).ch(kHanja[2]));
        case kBig5Set: return RocPattern(out, year, false);
        default: return EraPattern(out, r, year, false);
        }
    case 92: {
        const unsigned char(*g)[2] = kChars[kGbSet];
        if (set != kGbSet)
            return Fill(out, "%d%c%c%d%c%c", Args().num(year).ch(g[kYearChar]).num(month).ch(g[kMonthChar]));
        char y[kNumberBuf], m[kNumberBuf];
        // FormatNumber takes 32 bits; a year beyond them wraps as it would on the original.
        NumberText(t, y, static_cast<int32_t>(static_cast<uint32_t>(r[kYear]) + 1900u), 21);
        NumberText(t, m, static_cast<int32_t>(month), 13);
        return Fill(out, "%s%c%c %s%c%c", Args().str(y).ch(g[kYearChar]).str(m).ch(g[kMonthChar]));
    }
    case 93:
        switch (set) {
        case kGbSet:
        case kKoreanSet: {
            char y[kNumberBuf], m[kNumberBuf], d[kNumberBuf];
            bool gb = set == kGbSet;
            NumberText(t, y, static_cast<int32_t>(static_cast<uint32_t>(r[kYear]) + 1900u), gb ? 21 : 23);
            NumberText(t, m, static_cast<int32_t>(month), gb ? 13 : 17);
            NumberText(t, d, static_cast<int32_t>(day), gb ? 13 : 17);
            const unsigned char *cy = gb ? c[kYearChar] : kHanja[0];
            const unsigned char *cm = gb ? c[kMonthChar] : kHanja[1];
            const unsigned char *cd = gb ? c[kDayChar] : kHanja[2];
            return Fill(out, "%s%c%c %s%c%c %s%c%c", Args().str(y).ch(cy).str(m).ch(cm).str(d).ch(cd));
        }
        case kBig5Set: return RocPattern(out, year, true);
        default: return EraPattern(out, r, year, true);
        }
    default: return false;
    }
}

// A finished text that must fit whole: the buffer is cleared first and the text is terminated
// only when it is shorter than the buffer.
int32_t DirectResult(const char *text, size_t len, TextSpan *result) {
    if (len > static_cast<size_t>(result->len)) {
        result->ptr[0] = '\0';
        result->len = static_cast<int32_t>(len);
        return 0;
    }
    std::memset(result->ptr, 0, static_cast<size_t>(result->len));
    std::memcpy(result->ptr, text, len);
    result->len = static_cast<int32_t>(len);
    return 1;
}

} // namespace

namespace {

// The last steps, apart so that the locale texts can come from the table's cache without a
// scratch copy in the frame of every call: only a call that must load them has one.
__attribute__((always_inline)) inline int32_t ExpandInto(const char *pattern, const int32_t *r,
                                                          const LocaleCalendar &cal,
                                                          TextSpan *result) {
    Text out(result->ptr, static_cast<size_t>(result->len));
    Expand(out, pattern, r, cal);
    out.end();
    if (out.overflow) {
        // An expansion that does not fit leaves the empty text rather than a cut-off one.
        result->ptr[0] = '\0';
        result->len = 0;
        return 1;
    }
    result->len = static_cast<int32_t>(out.n);
    return 1;
}

__attribute__((noinline)) int32_t ExpandUncached(ZAPIServices *t, const char *pattern,
                                                 const int32_t *r, int32_t language,
                                                 TextSpan *result) {
    LocaleCalendar scratch;
    return ExpandInto(pattern, r, *LocaleTextsFor(t, language, &scratch), result);
}

int32_t Monetary(const LocaleCalendar *cal, int32_t code, TextSpan *result) {
    const char *text = code == 109 ? cal->texts.monThousandsSep : cal->texts.monDecimalPoint;
    size_t len = code == 109 ? cal->monThousandsSepLen : cal->monDecimalPointLen;
    if (len == 0) {
        text = code == 109 ? "," : ".";
        len = 1;
    }
    // A direct result: the whole buffer cleared, then the text, when it fits.
    if (len > static_cast<size_t>(result->len)) {
        result->ptr[0] = '\0';
        result->len = static_cast<int32_t>(len);
        return 0;
    }
    std::memset(result->ptr, 0, static_cast<size_t>(result->len));
    CopySmall(result->ptr, text, len);
    result->len = static_cast<int32_t>(len);
    return 1;
}

__attribute__((noinline)) int32_t MonetaryUncached(ZAPIServices *t, int32_t code,
                                                   int32_t language, TextSpan *result) {
    LocaleCalendar scratch;
    return Monetary(LocaleTextsFor(t, language, &scratch), code, result);
}

template <bool plain>
__attribute__((always_inline)) inline int32_t Format(ZAPIServices *t, int32_t *date, int32_t code,
                                                      int32_t charset, int32_t language,
                                                      TextSpan *result) {
    if (!t) return 0;
    int32_t r[kDateFields];
    if (date) {
        ValidateDate(t, date); // corrects the caller's record; the verdict is not used
        std::memcpy(r, date, sizeof r);
    } else {
        for (int i = 0; i < kDateFields; ++i) r[i] = static_cast<int32_t>(t->Today[i]);
    }
    if (charset == 0) charset = static_cast<int32_t>(t->CharsetInUse);
    if (language == 0) language = static_cast<int32_t>(t->LanguageInUse);
    if (code == 0) {
        if (language != 6) return 0;
        code = 85;
    }
    if (!result || !result->ptr || result->len < 1) return 0;
    if (code < 2 || code > 110) return 0;

    if (code == 109 || code == 110) {
        const LocaleCalendar *cal = CachedCalendar(t, language);
        if (!cal) return MonetaryUncached(t, code, language, result);
        return Monetary(cal, code, result);
    }

    char built[256];
    Text b(built, sizeof built);
    const char *pattern = nullptr;
    if (code <= 85) {
        pattern = kPatterns[code];
    } else if (code >= 105) {
        pattern = kPatterns105[code - 105];
    } else if (const char *fixed = plain ? nullptr
                                          : kStaticPatterns
                                                .p[code - 86][code >= 94 ? SetForLanguage(language)
                                                                         : SetForCharset(charset)]
                                                  [r[kHour] >= 12]
                                                .s;
               fixed && *fixed) {
        pattern = fixed;
    } else if (CharSet set = code >= 94 ? SetForLanguage(language) : SetForCharset(charset);
               !plain && (code == 88 || code == 89 || code == 91 || code == 92 || code == 93)) {
        bool direct = code == 88 || code == 89 || code == 92;
        // The direct codes are built in the work buffer and delivered whole; 91 and 93 are
        // their finished expansion, written into the caller's buffer.
        char *dst = direct ? built : result->ptr;
        size_t cap = direct ? sizeof built : static_cast<size_t>(result->len);
        Writer o{dst, dst + cap - 1};
        if (DirectCjk(o, code, r, set)) {
            size_t n = static_cast<size_t>(o.w - dst);
            if (direct && o.full) {
                result->ptr[0] = '\0';
                return 0;
            }
            if (direct) return DirectResult(built, n, result);
            if (o.full) n = 0; // an expansion that does not fit leaves the empty text
            dst[n] = '\0';
            result->len = static_cast<int32_t>(n);
            return 1;
        }
        if (!CjkText(t, b, code, r, charset, language)) {
            result->ptr[0] = '\0';
            if (direct) return 0;
            result->len = 0;
            return 1;
        }
        if (direct) return DirectResult(built, b.n, result);
        pattern = built;
    } else {
        if (!CjkText(t, b, code, r, charset, language)) {
            // Nothing the templates produce comes near the work buffer; an expansion that
            // cannot be built leaves the empty text.
            if (code == 88 || code == 89 || code == 92) {
                result->ptr[0] = '\0';
                return 0;
            }
            result->ptr[0] = '\0';
            result->len = 0;
            return 1;
        }
        if (code == 88 || code == 89 || code == 92) return DirectResult(built, b.n, result);
        pattern = built;
    }

    const LocaleCalendar *cal = CachedCalendar(t, language);
    if (!cal) return ExpandUncached(t, pattern, r, language, result);
    return ExpandInto(pattern, r, *cal, result);
}

} // namespace

int32_t FormatDateTimeBy(ZAPIServices *t, int32_t *date, int32_t code, int32_t charset,
                         int32_t language, TextSpan *result, bool plain) {
    return plain ? Format<true>(t, date, code, charset, language, result)
                 : Format<false>(t, date, code, charset, language, result);
}

int32_t ZT_CALL FormatDateTime(ZAPIServices *t, int32_t *date, int32_t code, int32_t charset,
                               int32_t language, TextSpan *result) {
    return Format<false>(t, date, code, charset, language, result);
}

} // namespace zt
