// Locale queries: the system's code page and language as the user's environment gives them, and
// the calendar and monetary texts of a language, taken from the C library's locale data and
// delivered in that language's ANSI code page.
#ifndef ZT_PLATFORM_LOCALE_H
#define ZT_PLATFORM_LOCALE_H

#include <cstdint>

namespace ztp {

// The ANSI code page of the user's locale, read from the environment at each call (LC_ALL, then
// LC_CTYPE or LC_MESSAGES, then LANG): the code page that language and territory have on the
// original platform (ja 932, zh_CN 936, zh_TW 950, ko 949, cs 1250, ru 1251, ... , otherwise
// 1252). The codeset part of a locale name ("ja_JP.UTF-8") does not change it.
int32_t SystemAnsiCodePage();
// The code page a locale name ("ll", "ll_TT", "ll_TT.codeset@modifier") gives; C and POSIX 1252.
int32_t CodePageOfLocale(const char *name);
// The primary language identifier (Windows numbering: 9 English, 17 Japanese, ...) of the user's
// locale, read like SystemAnsiCodePage. C, POSIX and an empty environment give 9; a language the
// numbering does not know gives 0.
int32_t SystemPrimaryLanguage();
int32_t PrimaryLanguageOfLocale(const char *name);

// The texts that date formatting takes from a locale. Every text is zero-terminated and encoded
// in `codePage`; a text that does not fit is cut at a character boundary.
inline constexpr int kLocaleTextSize = 64;
struct LocaleTexts {
    int32_t codePage; // 0 for the C locale (plain ASCII)
    char abbrevWeekday[7][kLocaleTextSize];
    char weekday[7][kLocaleTextSize];
    char abbrevMonth[12][kLocaleTextSize];
    char month[12][kLocaleTextSize];
    char am[kLocaleTextSize];
    char pm[kLocaleTextSize];
    char monThousandsSep[kLocaleTextSize];
    char monDecimalPoint[kLocaleTextSize];
};

// Fills `out` from the locale that a runtime locale name selects ("jpn" ja_JP, "deu" de_DE,
// "english" en_US, ...; a name of the C library's own form is used as it is). Returns false, with
// the C locale's texts in `out`, when the name is null or unknown, its locale is not installed or
// its texts cannot be converted. Only locale objects are used: the process's and the thread's
// current locales are never touched.
bool LoadLocaleTexts(const char *runtimeName, LocaleTexts *out);

// The C library locale (language_TERRITORY) that a runtime locale name stands for, or null.
const char *LocaleForRuntimeName(const char *runtimeName);

} // namespace ztp

#endif
