// Locale-aware formatting: FormatNumber against snprintf, and FormatDateTime with a language
// against the naive setlocale + strftime + setlocale-back round trip.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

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

// Code 85 in German (language 9) and code 93 in Japanese (Shift-JIS, language 14).
void BM_FormatDateTime(benchmark::State &state) {
    ZAPIServices *t = Table();
    if (!t) {
        state.SkipWithError("no services table");
        return;
    }
    int32_t code = static_cast<int32_t>(state.range(0));
    int32_t language = code == 85 ? 9 : 14;
    char buf[128];
    for (auto _ : state) {
        // The call takes a writable array, so each round passes a new copy of the date.
        int32_t date[9];
        std::memcpy(date, kDate, sizeof date);
        TextSpan span{buf, sizeof buf};
        t->FormatDateTime(t, date, code, 1, language, &span);
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_FormatDateTime)->Arg(85)->Arg(93);

// The naive way: switch the process's time locale, strftime, switch back, every call.
void BM_NaiveSetlocaleStrftime(benchmark::State &state) {
    int32_t code = static_cast<int32_t>(state.range(0));
    const char *locale = code == 85 ? "de_DE.UTF-8" : "ja_JP.UTF-8";
    std::tm tm{};
    tm.tm_sec = 9; tm.tm_min = 5; tm.tm_hour = 15; tm.tm_mday = 16; tm.tm_mon = 11;
    tm.tm_year = 98; tm.tm_wday = 3; tm.tm_yday = 349;
    char buf[128], pattern[64];
    for (auto _ : state) {
        // Copied into a string because a later setlocale call may overwrite the text that the
        // pointer refers to.
        std::string saved = std::setlocale(LC_TIME, nullptr);
        // Null means the locale is not installed; the current one then stays in force and nothing
        // needs restoring below.
        bool switched = std::setlocale(LC_TIME, locale) != nullptr;
        if (code == 85) {
            std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm);
        } else {
            // Two steps: snprintf inserts the era year, 98 + 1900 - 1988 = 10, and turns each %%
            // into %, leaving %-m and %-d for strftime. The result is 平成10年12月16日.
            std::snprintf(pattern, sizeof pattern, "\xE5\xB9\xB3\xE6\x88\x90%d\xE5\xB9\xB4%%-m\xE6\x9C\x88%%-d\xE6\x97\xA5",
                          tm.tm_year + 1900 - 1988);
            std::strftime(buf, sizeof buf, pattern, &tm);
        }
        if (switched) std::setlocale(LC_TIME, saved.c_str());
        benchmark::DoNotOptimize(buf);
    }
}
BENCHMARK(BM_NaiveSetlocaleStrftime)->Arg(85)->Arg(93);

} // namespace
