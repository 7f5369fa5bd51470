// Detection of a document: one ZTSAAutoDetect call through a services table over the built
// module directory (the real detector), reading a sample from an in-memory IOObj; and, in the
// same run over the same bytes, the peer: libmagic's full database asked for the MIME type, as
// `file --mime-type` asks it (magic_buffer on a cookie loaded once).
#include <benchmark/benchmark.h>
#include <magic.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/common/mem_stream.h"
#include "ztutil.h"

namespace {

std::string Sample(const char *name) {
    if (std::string(name) == "gzip") {
        // Data of a kind the detector does not report: a gzip member.
        return std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x57"
                           "\x28\xcf\x2f\xca\x49\xe1\x02\x00\x2d\x3b\x08\xaf\x0c\x00\x00\x00",
                           32) +
               std::string(4000, '\x5a');
    }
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
        // A new DetectInfo for each round keeps the result of one detection from feeding the next.
        DetectInfo info = zttest::FreshInfo(m.io(), t);
        benchmark::DoNotOptimize(ZTSAAutoDetect(t, &info));
        format = info.format;
    }
    // The last format found is shown beside the time, so a changed detection result is visible in
    // the output.
    state.counters["format"] = format;
    state.SetLabel(file);
    ZTSADestroyZAPIServices(t);
}

void BM_Libmagic(benchmark::State &state, const char *file) {
    magic_t cookie = magic_open(MAGIC_MIME_TYPE);
    if (!cookie || magic_load(cookie, nullptr) != 0) {
        state.SkipWithError("no libmagic database");
        if (cookie) magic_close(cookie);
        return;
    }
    std::string bytes = Sample(file);
    // file(1) reads the first megabyte at most; the samples are smaller.
    std::string mime;
    for (auto _ : state) {
        const char *r = magic_buffer(cookie, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(r);
        if (r) mime = r;
    }
    state.SetLabel(std::string(file) + ": " + mime);
    magic_close(cookie);
}

#define ZT_DETECT_PAIR(name, file)                                                                 \
    BENCHMARK_CAPTURE(BM_Detect, name, file)->Unit(benchmark::kMicrosecond);                        \
    BENCHMARK_CAPTURE(BM_Libmagic, name, file)->Unit(benchmark::kMicrosecond)

ZT_DETECT_PAIR(doc, "letter.doc");
ZT_DETECT_PAIR(xls, "budget.xls");
ZT_DETECT_PAIR(docx, "letter.docx");
ZT_DETECT_PAIR(odt, "letter.odt");
ZT_DETECT_PAIR(pdf, "report.pdf");
ZT_DETECT_PAIR(rtf, "memo.rtf");
ZT_DETECT_PAIR(html, "page.html");
ZT_DETECT_PAIR(txt, "notes.txt");
ZT_DETECT_PAIR(png, "logo.png");
ZT_DETECT_PAIR(gzip, "gzip");
ZT_DETECT_PAIR(truncated, "truncated.doc");

} // namespace
