// Font handles and text measurement: a cache hit of GetFontHandle, the first realisation of a font
// (registry, face matching, FreeType), and the extent of a 60-character Latin line.
#include <benchmark/benchmark.h>
#include <cstring>

#include "ztutil.h"

namespace {

ZAPIServices *NewTable() {
    return ZTSACreateZAPIServices(nullptr, 0, ZT_TESTMODS_DIR "detect/", nullptr);
}

void BM_GetFontHandleCacheHit(benchmark::State &state) {
    ZAPIServices *t = NewTable();
    if (!t) {
        state.SkipWithError("no services table");
        return;
    }
    // A cache of realistic size: a few faces at several sizes and styles, the wanted one last.
    const char *faces[] = {"Arial", "Times New Roman", "Courier New", "Symbol"};
    for (const char *face : faces) {
        LOGFONTA lf = {};
        std::strcpy(lf.lfFaceName, face);
        t->ZTSARegFont(t, &lf);
    }
    for (int32_t p = 0; p < 4; ++p)
        for (int32_t size = 8; size < 13; ++size) t->GetFontHandle(t, p, size, p & 3);
    for (auto _ : state) benchmark::DoNotOptimize(t->GetFontHandle(t, 3, 12, 3));
    state.SetItemsProcessed(state.iterations());
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_GetFontHandleCacheHit);

// Each iteration asks a fresh size, so every call is a cache miss that realises a font; tables are
// renewed (untimed) before the cache gets long enough to slow the search.
void BM_FirstRealisation(benchmark::State &state) {
    ZAPIServices *t = NewTable();
    int32_t size = 0;
    for (auto _ : state) {
        if (size == 200) {
            state.PauseTiming();
            ZTSADestroyZAPIServices(t);
            t = NewTable();
            size = 0;
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(t->GetFontHandle(t, 0, ++size, 0));
    }
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_FirstRealisation)->Unit(benchmark::kMicrosecond);

void BM_TextExtentLatinLine(benchmark::State &state) {
    ZAPIServices *t = NewTable();
    ZTHFONT font = t->GetFontHandle(t, 0, 12, 0);
    ZTHDC dc = t->GetDC(t, nullptr);
    t->SelectObject(t, dc, font);
    const char line[] = "The quick brown fox jumps over the lazy dog, AVAST! To Wa Yo";
    static_assert(sizeof line - 1 == 60);
    ZTSIZE size;
    for (auto _ : state) {
        t->GetTextExtentPoint32(t, dc, line, 60, &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations());
    t->ReleaseDC(t, nullptr, dc);
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_TextExtentLatinLine);

void BM_TextExtentShiftJisLine(benchmark::State &state) {
    ZAPIServices *t = NewTable();
    t->CharsetInUse = 1;
    ZTHFONT font = t->GetFontHandle(t, 0, 12, 0);
    ZTHDC dc = t->GetDC(t, nullptr);
    t->SelectObject(t, dc, font);
    // 30 two-byte characters (日本語のテキスト...), 60 bytes.
    char line[61];
    const char pair[][3] = {"\x93\xfa", "\x96\x7b", "\x8c\xea", "\x82\xcc", "\x83\x65", "\x83\x4c"};
    for (int i = 0; i < 30; ++i) std::memcpy(line + 2 * i, pair[i % 6], 2);
    ZTSIZE size;
    for (auto _ : state) {
        t->GetTextExtentPoint32(t, dc, line, 60, &size);
        benchmark::DoNotOptimize(size);
    }
    state.SetItemsProcessed(state.iterations());
    t->ReleaseDC(t, nullptr, dc);
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_TextExtentShiftJisLine);

} // namespace
