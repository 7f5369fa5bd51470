// Locale-aware formatting: FormatNumber against snprintf, and FormatDateTime for every format
// code against strftime_l with a locale made once, in the same run (names date/CODE/IMPL;
// bench/ratios.py gives the ratios).
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <time.h>
#include <string>
#include <langinfo.h>
#include <locale.h>

#include "ztutil.h"

namespace {

// Formats sixteen fixed numbers and one fixed date through a services table, and does comparable
// work with snprintf and strftime. The table is created once, on first use, and shared; if neither
// directory yields one, null is remembered and the table-based benchmarks report an error. The
// benchmark arguments select the number style or date code, and the code in turn selects the
// language or locale.
ZAPIServices *Table() {
    static ZAPIServices *t = [] {
        // The test detector is enough for a table; the real module directory may have it too.
        ZAPIServices *p = ZTSACreateZAPIServices(nullptr, 0, ZT_TESTMODS_DIR "detect/", nullptr);
        if (!p) p = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
        return p;
    }();
    return t;
}

// Exactly 16 entries, because the loops pick one with i++ & 15; index 16 wraps to 0. A different
// count needs a different mask.
const int32_t kValues[16] = {1, 7, 12, 99, 100, 101, 999, 1000, 1998, 2024, 3999, 12345,
                             20005, 40000, 65535, 54321};

void BM_FormatNumber(benchmark::State &state) {
    ZAPIServices *t = Table();
    if (!t) {
        state.SkipWithError("no services table");
        return;
    }
    int32_t style = static_cast<int32_t>(state.range(0));
    char buf[256];
    int32_t charset;
    size_t i = 0;
    for (auto _ : state) {
        t->FormatNumber(t, buf, kValues[i++ & 15], style, &charset);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_FormatNumber)->Arg(6)->Arg(13)->Arg(3);

void BM_SnprintfLd(benchmark::State &state) {
    char buf[256];
    size_t i = 0;
    for (auto _ : state) {
        std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(kValues[i++ & 15]));
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_SnprintfLd);

// Fields in the order of struct tm: 15:05:09 on 16 December 1998, a Wednesday, day 349 counted
// from 0. The strftime version sets the same moment, so change both together.
const int32_t kDate[9] = {9, 5, 15, 16, 11, 98, 3, 349, 0};

// What strftime_l is given for each format code, with a locale made once (newlocale): the
// code's pattern in glibc's spelling ("%-d" for the runtime's "%#d", "%I" for its "%h"); for
// the CJK codes the pattern the library builds for 16 December 1998 15:05:09 in Japanese, with
// the characters in UTF-8 and the era year already worked out, so the peer only expands.
std::string PeerPattern(int code) {
    static const char *const kCjk[19] = {
        "%Y年 %-m月 %-d日 %A", "%Y年%-m月%-d日", "%Y年%-m月", "%-m月%-d日", "%-y年 %-m月 %-d日",
        "H10.%m.%d", "%Y年%-m月", "平成10年%-m月%-d日", "%H時%M分%S秒", "%H時%-M分%-S秒",
        "%-H時%M分%S秒", "%H時%M分", "%H時%-M分", "%-H時%M分", "%M分%S秒", "%p%-I時%M分%S秒",
        "%p%I時%M分%S秒", "%p%-I時%M分", "%p%I時%M分"};
    if (code >= 86 && code <= 104) return kCjk[code - 86];
    ZAPIServices *t = Table();
    (void)t;
    // The fixed patterns, as the library documents them.
    static const char *const kFixed[] = {
        nullptr, nullptr, "%p%I:%M:%S", "%#I:%M %p", "%p%I:%M", "%I:%M %p", "%p%#I:%M%S",
        "%#I:%M:%S %p", "%p%I:%M:%S", "%I:%M:%S %p", "%#H:%M", "%H:%M", "%M:%S", "%#H:%M:%S",
        "%H:%M:%S", "%m/%d", "%m/%#d/%y", "%m/%d/%y", "%m/%d/%Y", "%d/%m", "%d/%m/%y",
        "%d/%m/%y %#H:%M", "%d/%m %p%#I:%M", "%d/%m %#I:%M %p", "%d/%m %p%I:%M", "%d/%m %I:%M %p",
        "%d/%m/%y %p%#I:%M", "%d/%m/%y %#I:%M %p", "%d/%m/%y %p%#I:%M:%S",
        "%d/%m/%y %#I:%M:%S %p", "%d/%m/%y %p%#I:%M:%S", "%d/%m/%y %#I:%M:%S %p",
        "%y/%m/%d %p %I:%M:%S", "%y/%m/%d %I:%M:%S %p", "%#m/%#d/%y %#H:%M",
        "%#m/%#d/%y %p%#I:%M", "%#m/%#d/%y %#I:%M %p", "%m/%d %p%I:%M", "%m/%d %I:%M %p",
        "%m%d/%y %p%I:%M:%S", "%m/%d/%y %I:%M:%S %p", "%#m/%#d", "%y/%#m", "%y/%m", "%y/%#m/%#d",
        "%y/%m/%d", "%Y/%m/%d", "%d-%m-%y", "%m-%d", "%m-%y", "%y-%m-%d", "%Y-%m-%d",
        "%Y-%m-%d-%H:%M:%S", "%y.%#m.%#d", "%y.%m.%d", "%#m.%#d", "%m.%d", "%d-%b", "%#d-%b-%y",
        "%d-%b-%y", "%d-%b-%Y", "%b", "%b-%y", "%b-%Y", "%b-%d-%Y", "%b %y", "%b, %y", "%B",
        "%B-%y", "%B %y", "%B, %y", "%B-%Y", "%B %Y", "%B, %Y", "%b %#d, %Y", "%#d %b, %Y",
        "%Y %b %#d", "%B %#d, %Y", "%B, %Y", "%Y %B %#d", "%a", "%A", "%a, %b %#d, %Y",
        "%A, %B %#d, %Y", "%A, %#d %B, %Y", "%a %b %d %H:%M:%S %Y"};
    static const char *const k105[4] = {"%h:%M:%S%p", "%#h:%M:%S%p", "%h:%M%p", "%#h:%M%p"};
    std::string p = code <= 85 ? kFixed[code] : k105[code - 105];
    std::string g;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == '#') {
            g += "%-";
            ++i;
        } else if (p[i] == '%' && i + 1 < p.size() && p[i + 1] == 'h') {
            g += "%I";
            ++i;
        } else {
            g += p[i];
        }
    }
    return g;
}

// FormatDateTime for one code: codes 2-85 and 105-110 in German (language 9), the CJK codes in
// Japanese (language 14, Shift-JIS).
void DateLibrary(benchmark::State &state, int code) {
    ZAPIServices *t = Table();
    if (!t) {
        state.SkipWithError("no services table");
        return;
    }
    int32_t language = code >= 86 && code <= 104 ? 14 : 9;
    char buf[128];
    for (auto _ : state) {
        int32_t date[9];
        std::memcpy(date, kDate, sizeof date);
        TextSpan span{buf, sizeof buf};
        t->FormatDateTime(t, date, code, CHARSET_CP932, language, &span);
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    }
}

// The peer: strftime_l (codes 109 and 110: nl_langinfo_l) with a locale made once.
void DateStrftime(benchmark::State &state, int code) {
    const char *name = code >= 86 && code <= 104 ? "ja_JP.UTF-8" : "de_DE.UTF-8";
    locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (!loc) {
        state.SkipWithError("locale not installed");
        return;
    }
    std::tm tm{};
    tm.tm_sec = 9; tm.tm_min = 5; tm.tm_hour = 15; tm.tm_mday = 16; tm.tm_mon = 11;
    tm.tm_year = 98; tm.tm_wday = 3; tm.tm_yday = 349;
    std::string pattern = code >= 109 ? std::string() : PeerPattern(code);
    char buf[128];
    for (auto _ : state) {
        if (code >= 109) {
            const char *s = nl_langinfo_l(code == 109 ? __MON_THOUSANDS_SEP : __MON_DECIMAL_POINT, loc);
            std::strncpy(buf, s, sizeof buf - 1);
        } else {
            std::tm copy = tm;
            strftime_l(buf, sizeof buf, pattern.c_str(), &copy, loc);
        }
        benchmark::DoNotOptimize(buf);
        benchmark::ClobberMemory();
    }
    freelocale(loc);
}

const int kRegistered = [] {
    for (int code = 2; code <= 110; ++code) {
        std::string base = "date/" + std::to_string(code) + "/";
        benchmark::RegisterBenchmark((base + "ztutil").c_str(), DateLibrary, code);
        benchmark::RegisterBenchmark((base + "strftime_l").c_str(), DateStrftime, code);
    }
    return 0;
}();

} // namespace
