// Detection of a document: one ZTSAAutoDetect call through a services table over the built
// module directory (the real detector), reading a sample from an in-memory IOObj.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/mem_stream.h"
#include "ztutil.h"

namespace {

std::string Sample(const char *name) {
    std::ifstream f(std::string(ZT_SOURCE_DIR) + "samples/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void BM_Detect(benchmark::State &state, const char *file) {
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
    if (!t) {
        state.SkipWithError("no services table over the module directory");
        return;
    }
    zttest::MemStream m(Sample(file));
    if (m.data.empty()) state.SkipWithError("sample missing");
    int32_t format = 0;
    for (auto _ : state) {
        DetectInfo info = zttest::FreshInfo(m.io(), t);
        benchmark::DoNotOptimize(ZTSAAutoDetect(t, &info));
        format = info.format;
    }
    state.counters["format"] = format;
    state.SetLabel(file);
    ZTSADestroyZAPIServices(t);
}

BENCHMARK_CAPTURE(BM_Detect, doc, "letter.doc")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, xls, "budget.xls")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, docx, "letter.docx")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, odt, "letter.odt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, pdf, "report.pdf")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, html, "page.html")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, txt, "notes.txt")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, png, "logo.png")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Detect, truncated, "truncated.doc")->Unit(benchmark::kMicrosecond);

} // namespace
