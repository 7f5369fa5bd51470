// Fill registry and pattern bitmaps: the calls a filter makes for every filled shape.
#include <benchmark/benchmark.h>

#include <string>

#include "ztutil.h"

namespace {

// A table over the module directory, or over the test detector's folder when the module
// directory has no detector yet.
ZAPIServices *MakeTable() {
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
    if (!t)
        t = ZTSACreateZAPIServices(nullptr, 0, (std::string(ZT_TESTMODS_DIR) + "detect/").c_str(),
                                   nullptr);
    return t;
}

// Registering a fill that is already registered, with 200 fills in the registry: the search is
// linear, so the argument picks which of the 200 is asked for (1 first, 200 last).
void BM_RegisterFillKnown(benchmark::State &state) {
    ZAPIServices *t = MakeTable();
    if (!t) {
        state.SkipWithError("no services table");
        return;
    }
    for (int32_t i = 0; i < 200; ++i) {
        FillSpec f{1 + i % 34, i, 0x000000u + uint32_t(i), 0xFFFFFFu};
        t->RegisterFill(t, &f, nullptr, nullptr, 0);
    }
    const int32_t i = int32_t(state.range(0)) - 1;
    const FillSpec known{1 + i % 34, i, 0x000000u + uint32_t(i), 0xFFFFFFu};
    for (auto _ : state) benchmark::DoNotOptimize(t->RegisterFill(t, &known, nullptr, nullptr, 0));
    state.SetItemsProcessed(state.iterations());
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_RegisterFillKnown)->Arg(1)->Arg(100)->Arg(200);

// The same, realising: the cached brush comes back.
void BM_RegisterFillKnownRealised(benchmark::State &state) {
    ZAPIServices *t = MakeTable();
    if (!t) {
        state.SkipWithError("no services table");
        return;
    }
    for (int32_t i = 0; i < 200; ++i) {
        FillSpec f{1 + i % 34, i, uint32_t(i), 0xFFFFFFu};
        t->RegisterFill(t, &f, nullptr, nullptr, 1);
    }
    const FillSpec last{1 + 199 % 34, 199, 199u, 0xFFFFFFu};
    for (auto _ : state) benchmark::DoNotOptimize(t->RegisterFill(t, &last, nullptr, nullptr, 1));
    state.SetItemsProcessed(state.iterations());
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_RegisterFillKnownRealised);

// ZTSAGetPatternDIB by kind of tile: 0 shading, 1 black-on-white shading (rewritten to grey),
// 13 hatch, 1001 one-bit.
void BM_GetPatternDIB(benchmark::State &state) {
    const int kind = int(state.range(0));
    const FillSpec base = kind == 0   ? FillSpec{0, 50, 0x0000FF, 0xFF0000}
                          : kind == 1 ? FillSpec{0, 62, 0x000000, 0xFFFFFF}
                                      : FillSpec{kind, 0, 0x0000FF, 0xFF0000};
    uint8_t dib[PATTERN_DIB_SIZE];
    for (auto _ : state) {
        FillSpec f = base; // the call may rewrite it
        benchmark::DoNotOptimize(ZTSAGetPatternDIB(nullptr, &f, dib));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetPatternDIB)->Arg(0)->Arg(1)->Arg(13)->Arg(1001);

} // namespace
