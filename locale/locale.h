// Internal entry points of locale-aware formatting, shared by its sources and reached by tests.
#ifndef ZT_LOCALE_LOCALE_H
#define ZT_LOCALE_LOCALE_H

#include <cstdint>

#include "core/state.h"
#include "platform/locale.h"

namespace zt {

// Date record fields, in the standard library's `tm` order.
enum DateField : int {
    kSec = 0, kMin = 1, kHour = 2, kMday = 3, kMon = 4, kYear = 5, kWday = 6, kYday = 7, kIsDst = 8
};
inline constexpr int kDateFields = 9;

// Longest text FormatNumber writes, terminator included; longer texts give the empty text.
inline constexpr int kMaxNumberText = 256;

int32_t ZT_CALL SetLanguage(ZAPIServices *t, int32_t language);
// 1 when every examined field was in range; resets the fields that were not. Inline, since
// every FormatDateTime runs it on the caller's record.
inline int32_t ValidateDate(ZAPIServices *t, int32_t *record) {
    (void)t;
    if (!record) return 0;
    // The common case in one test: every field in range, the day one that every month has.
    auto over = [&](int field, uint32_t hi) {
        return static_cast<uint32_t>(static_cast<uint32_t>(record[field]) > hi);
    };
    if (!(over(kSec, 59) | over(kMin, 59) | over(kHour, 23) | over(kWday, 6) | over(kYday, 365) |
          over(kMon, 11) | static_cast<uint32_t>(static_cast<uint32_t>(record[kMday]) - 1 > 27)))
        return 1;
    int32_t ok = 1;
    auto check = [&](int field, int32_t hi, int32_t lo) {
        if (static_cast<uint32_t>(record[field]) - static_cast<uint32_t>(lo) >
            static_cast<uint32_t>(hi - lo)) {
            record[field] = 0;
            ok = 0;
        }
    };
    check(kYday, 365, 0);
    check(kMon, 11, 0);
    // The month is valid now; every fourth year is a leap year, centuries included (the year
    // widened so that no years-since-1900 value overflows).
    int32_t month = record[kMon];
    int32_t days = month == 1 ? ((static_cast<int64_t>(record[kYear]) + 1900) % 4 == 0 ? 29 : 28)
                 : (month == 3 || month == 5 || month == 8 || month == 10) ? 30 : 31;
    // A day out of range becomes 0, which is itself no valid day: the record is only made safe
    // to format, not corrected.
    check(kMday, days, 1);
    check(kWday, 6, 0);
    check(kHour, 23, 0);
    check(kMin, 59, 0);
    check(kSec, 59, 0);
    return ok;
}
// Days of the record's month through count; 0 (and 31, or nothing without count) on a bad month.
int32_t DaysInMonth(ZAPIServices *t, const int32_t *record, int32_t *count);

char *ZT_CALL FormatNumber(ZAPIServices *t, char *out, int32_t value, int32_t style,
                           int32_t *charsetOut);
int32_t ZT_CALL FormatDateTime(ZAPIServices *t, int32_t *date, int32_t code, int32_t charset,
                               int32_t language, TextSpan *result);
// FormatDateTime; with plain, every CJK pattern is filled from its template at the call, as
// the patterns made at compile time are (the tests compare the two).
int32_t FormatDateTimeBy(ZAPIServices *t, int32_t *date, int32_t code, int32_t charset,
                         int32_t language, TextSpan *result, bool plain);

// The word writers of FormatNumber (locale/words.cpp). Each replaces out with its text.
void WriteEnglishWords(ZAPIServices *t, char *out, int32_t value, bool ordinal);
void WritePositional(char *out, int32_t value, int32_t style); // styles 9-15 and 17
void WriteNativeKorean(char *out, int32_t value);              // style 16

// The calendar and monetary texts of a language, with the lengths of the names and
// designators, so that the expansion copies them without looking for their ends.
struct LocaleCalendar {
    ztp::LocaleTexts texts;
    uint8_t abbrevWeekdayLen[7], weekdayLen[7], abbrevMonthLen[12], monthLen[12], amLen, pmLen;
    uint8_t monThousandsSepLen, monDecimalPointLen;
};

// The table's cached copy for a language, made on first use, or `scratch` filled for this call
// when the cache cannot be made. Languages without a locale name (0, outside 1-23, a null or
// empty entry) and locales that are not installed give the C locale's texts.
const LocaleCalendar *LoadLocaleCalendar(ZAPIServices *t, int32_t language, LocaleCalendar *scratch);
// The table's cached copy for a language, or null when it is not made yet.
inline const LocaleCalendar *CachedCalendar(ZAPIServices *t, int32_t language) {
    ServicesState *s = State(t);
    if (!s) return nullptr;
    if (language >= 1 && language < kLanguageCount) {
        // The entry is taken before its name is tested, so that the common case does not wait
        // for the name's first character.
        void *entry = s->LocaleObjects[language];
        const char *name = s->LocaleNames[language];
        if (name && *name) return static_cast<const LocaleCalendar *>(entry);
    }
    // Everything without a usable name shares the C locale's entry 0.
    return static_cast<const LocaleCalendar *>(s->LocaleObjects[0]);
}
inline const LocaleCalendar *LocaleTextsFor(ZAPIServices *t, int32_t language,
                                            LocaleCalendar *scratch) {
    if (const LocaleCalendar *c = CachedCalendar(t, language)) return c;
    return LoadLocaleCalendar(t, language, scratch);
}

} // namespace zt

#endif
