// The table's locale state: the character set and language in use, today's date, the locale
// names by LanguageId and the locale texts cached behind them.
#include <cstring>
#include <ctime>

#include "locale/locale.h"
#include "platform/files.h"

namespace zt {

namespace {

struct CodePageCharset {
    int32_t codePage;
    int32_t charset;
};

const CodePageCharset kCodePageCharsets[] = {
    {874, 39},  {932, 1},   {936, 2},   {949, 4},   {950, 3},   {1250, 5},  {1251, 6},
    {1252, 7},  {1253, 8},  {1254, 9},  {1255, 10}, {1256, 11}, {1257, 12},
};

struct LanguageMap {
    int32_t primary; // Windows primary language identifier
    int32_t language;
};

// Chinese (4) is decided by the character set in use and is not in this list; every identifier
// that is not listed gives English (6).
const LanguageMap kLanguages[] = {
    {5, 3},   {6, 4},   {19, 5},  {9, 6},   {11, 7},  {12, 8},  {7, 9},   {8, 10},
    {14, 11}, {15, 12}, {16, 13}, {17, 14}, {18, 15}, {20, 16}, {21, 17}, {22, 18},
    {25, 19}, {27, 20}, {10, 21}, {29, 22}, {31, 23},
};

// Runtime locale names by LanguageId; entry 0 has none.
const char *const kLocaleNames[kLanguageCount] = {
    nullptr, "cht", "chs", "csy", "dan",       "nld", "english", "fin",
    "fra",   "deu", "ell", "hun", "isl",       "ita", "jpn",     "kor",
    "norwegian", "plk", "ptg", "rus", "sky", "esp", "sve",     "trk",
};


} // namespace

int32_t ZT_CALL SetCodePage(ZAPIServices *t, int32_t charset) {
    if (!t) return 1;
    if (charset != 0 && charset != CHARSET_UNICODE) {
        t->CharsetInUse = charset;
        return 1;
    }
    if (t->CharsetInUse != 0 && t->CharsetInUse != CHARSET_UNICODE) return 1;
    int32_t codePage = ztp::SystemAnsiCodePage();
    int32_t id = 7;
    for (const CodePageCharset &e : kCodePageCharsets)
        if (e.codePage == codePage) id = e.charset;
    t->CharsetInUse = id;
    return 1;
}

int32_t ZT_CALL SetLanguage(ZAPIServices *t, int32_t language) {
    if (!t) return 1;
    if (language != 0) {
        t->LanguageInUse = language;
        return 1;
    }
    int32_t primary = ztp::SystemPrimaryLanguage() & 0x3FF;
    int32_t id = 6;
    if (primary == 4) {
        id = t->CharsetInUse == 3 ? 1 : 2;
    } else {
        for (const LanguageMap &e : kLanguages)
            if (e.primary == primary) id = e.language;
    }
    t->LanguageInUse = id;
    return 1;
}

int32_t DaysInMonth(ZAPIServices *t, const int32_t *record, int32_t *count) {
    (void)t;
    if (!count) return 0;
    if (!record) {
        *count = 31;
        return 0;
    }
    uint32_t month = static_cast<uint32_t>(record[kMon]);
    if (month > 11) {
        *count = 31;
        return 0;
    }
    if (month == 1) {
        // Every fourth year is a leap year, centuries included; the year is widened so that no
        // years-since-1900 value overflows.
        int64_t year = static_cast<int64_t>(record[kYear]) + 1900;
        *count = year % 4 == 0 ? 29 : 28;
    } else if (month == 3 || month == 5 || month == 8 || month == 10) {
        *count = 30;
    } else {
        *count = 31;
    }
    return 1;
}

int32_t SetToday(ZAPIServices *t, const int32_t *record) {
    if (!t) return 0;
    int32_t local[kDateFields];
    if (record) {
        std::memcpy(local, record, sizeof local);
        if (!ValidateDate(t, local)) return 0;
    } else {
        std::tm tm{};
        if (!ztp::LocalTime(std::time(nullptr), &tm)) return 0;
        local[kSec] = tm.tm_sec;
        local[kMin] = tm.tm_min;
        local[kHour] = tm.tm_hour;
        local[kMday] = tm.tm_mday;
        local[kMon] = tm.tm_mon;
        local[kYear] = tm.tm_year;
        local[kWday] = tm.tm_wday;
        local[kYday] = tm.tm_yday;
        local[kIsDst] = tm.tm_isdst;
    }
    for (int i = 0; i < kDateFields; ++i) t->Today[i] = local[i];
    return 1;
}

int32_t InitLocaleNames(ZAPIServices *t) {
    ServicesState *s = State(t);
    if (!s) return 0;
    s->LocaleNames[0] = nullptr;
    for (int i = 1; i < kLanguageCount; ++i) s->LocaleNames[i] = DuplicateString(t, kLocaleNames[i]);
    return 0;
}

void ReleaseLocaleNames(ZAPIServices *t) {
    ServicesState *s = State(t);
    if (!s) return;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (s->LocaleNames[i]) Free(t, s->LocaleNames[i]);
        s->LocaleNames[i] = nullptr;
        if (s->LocaleObjects[i]) Free(t, s->LocaleObjects[i]);
        s->LocaleObjects[i] = nullptr;
    }
}

namespace {

uint8_t TextLength(const char *s) {
    size_t n = std::strlen(s);
    return static_cast<uint8_t>(n < ztp::kLocaleTextSize ? n : ztp::kLocaleTextSize - 1);
}

void MeasureTexts(LocaleCalendar *c) {
    const ztp::LocaleTexts &t = c->texts;
    for (int i = 0; i < 7; ++i) {
        c->abbrevWeekdayLen[i] = TextLength(t.abbrevWeekday[i]);
        c->weekdayLen[i] = TextLength(t.weekday[i]);
    }
    for (int i = 0; i < 12; ++i) {
        c->abbrevMonthLen[i] = TextLength(t.abbrevMonth[i]);
        c->monthLen[i] = TextLength(t.month[i]);
    }
    c->amLen = TextLength(t.am);
    c->pmLen = TextLength(t.pm);
    c->monThousandsSepLen = TextLength(t.monThousandsSep);
    c->monDecimalPointLen = TextLength(t.monDecimalPoint);
}

} // namespace

const LocaleCalendar *LoadLocaleCalendar(ZAPIServices *t, int32_t language, LocaleCalendar *scratch) {
    ServicesState *s = State(t);
    const char *name = nullptr;
    if (s && language >= 1 && language < kLanguageCount) name = s->LocaleNames[language];
    if (name && !*name) name = nullptr;
    // Everything without a usable name shares the C locale's entry 0.
    int slot = name ? language : 0;
    if (s && s->LocaleObjects[slot]) return static_cast<const LocaleCalendar *>(s->LocaleObjects[slot]);
    // A locale that is not installed caches the C texts, so it is not looked for again.
    ztp::LoadLocaleTexts(name, &scratch->texts);
    MeasureTexts(scratch);
    if (!s) return scratch;
    void *copy = Alloc(t, static_cast<int32_t>(sizeof *scratch));
    if (!copy) return scratch;
    std::memcpy(copy, scratch, sizeof *scratch);
    s->LocaleObjects[slot] = copy;
    return static_cast<const LocaleCalendar *>(copy);
}

void FillLocaleSlots(ZAPIServices *t) {
    t->SetCodePage = SetCodePage;
    t->SetLanguage = SetLanguage;
    t->FormatDateTime = FormatDateTime;
    t->FormatNumber = FormatNumber;
}

} // namespace zt
