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
// 1 when every examined field was in range; resets the fields that were not.
int32_t ValidateDate(ZAPIServices *t, int32_t *record);
// Days of the record's month through count; 0 (and 31, or nothing without count) on a bad month.
int32_t DaysInMonth(ZAPIServices *t, const int32_t *record, int32_t *count);

char *ZT_CALL FormatNumber(ZAPIServices *t, char *out, int32_t value, int32_t style,
                           int32_t *charsetOut);
int32_t ZT_CALL FormatDateTime(ZAPIServices *t, int32_t *date, int32_t code, int32_t charset,
                               int32_t language, TextSpan *result);

// The word writers of FormatNumber (locale/words.cpp). Each replaces out with its text.
void WriteEnglishWords(ZAPIServices *t, char *out, int32_t value, bool ordinal);
void WritePositional(char *out, int32_t value, int32_t style); // styles 9-15 and 17
void WriteNativeKorean(char *out, int32_t value);              // style 16

// The calendar and monetary texts of a language: the table's cached copy, made on first use,
// or `scratch` filled for this call when the cache cannot be made. Languages without a locale
// name (0, outside 1-23, a null or empty entry) and locales that are not installed give the C
// locale's texts.
const ztp::LocaleTexts *LocaleTextsFor(ZAPIServices *t, int32_t language,
                                       ztp::LocaleTexts *scratch);

} // namespace zt

#endif
