// Services core: table creation plus destruction.
#include <benchmark/benchmark.h>

#include "ztutil.h"

namespace {

// Over the real module directory when the build has one, else over the test detector.
void BM_CreateDestroy(benchmark::State &state) {
    const char *dir = ZT_MODULE_DIR;
    ZAPIServices *probe = ZTSACreateZAPIServices(nullptr, 0, dir, nullptr);
    bool real = probe != nullptr;
    if (!real) dir = ZT_TESTMODS_DIR "detect/";
    ZTSADestroyZAPIServices(probe);
    for (auto _ : state) {
        ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, dir, nullptr);
        benchmark::DoNotOptimize(t);
        ZTSADestroyZAPIServices(t);
    }
    state.SetLabel(real ? "module directory" : "test detector");
}
BENCHMARK(BM_CreateDestroy);

} // namespace
