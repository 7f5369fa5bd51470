// The PDF, RTF and HTML summary readers on documents from 64 KiB to 8 MiB whose metadata grows
// with them (long texts full of escapes, many meta elements, deep and many groups), read from
// memory through the modules' reader interface. The bytes-per-second figure must stay flat
// across the sizes: work linear in the input. Peers in the same run: qpdf opening the same PDF
// and reading its Info dictionary, and libxml2 parsing the whole HTML document into a tree.
// qpdf 11 asks which of its smart-pointer transition levels a caller is written for.
#define POINTERHOLDER_TRANSITION 4
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/common/mem_stream.h"
#include "ztutil.h"

namespace {

ZAPIServices *Table() {
    static ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
    if (!t) std::abort();
    return t;
}

ZTGetReaderInterface Entry(const char *module) {
    ZAPIServices *t = Table();
    ZTHMODULE h = nullptr;
    if (!t->ZTSALoadLibrary(t, module, &h)) std::abort();
    auto e = reinterpret_cast<ZTGetReaderInterface>(t->ZTSAGetProcAddress(t, h, ZT_ORDINAL(17)));
    if (!e) std::abort();
    return e;
}

// One whole run of a reader; aborts when the document gives nothing, so a benchmark never times
// an early failure.
void RunOnce(ZTGetReaderInterface entry, const std::string &bytes) {
    ZAPIServices *t = Table();
    ReaderInterface r;
    entry(&r);
    ZTWord rec[2] = {reinterpret_cast<ZTWord>(t), 0};
    int32_t status = 0;
    void *ctx = r.Create(0, rec, &status, 0);
    zttest::MemStream m(bytes);
    DetectInfo info{};
    if (!r.Open(ctx, m.io(), &info, 3, 0, 0, &status)) std::abort();
    SummaryInfo s{};
    if (!r.Summary(ctx, &s, 0)) std::abort();
    benchmark::DoNotOptimize(s.Title);
    r.Summary(ctx, &s, 1);
    r.Close(ctx);
}

// ---- Documents of a given size. ----

std::string Hex16(const std::string &utf16be) {
    static const char *d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : utf16be) out += d[c >> 4], out += d[c & 15];
    return out;
}

std::string Pdf(size_t size) {
    // A UTF-16BE title of about half the size, an XMP description of about a quarter (in
    // Cyrillic), and enough page objects to make up the rest.
    std::string title = "\xFE\xFF";
    while (title.size() * 2 < size / 2) title += std::string("\x04\x1F\x00 \x30\xFB\x00(", 8);
    std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                      "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:description><rdf:Alt><rdf:li xml:lang='x-default'>";
    while (xmp.size() < size / 4) xmp += "\xd0\x9f\xd1\x80\xd0\xb8 &amp; ";
    xmp += "</rdf:li></rdf:Alt></dc:description></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>", "",
        "<< /Title <" + Hex16(title) + "> /Author (Bench) /Producer (bench_summaries) >>",
        "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp + "\nendstream"};
    size_t used = 0;
    for (auto &o : objects) used += o.size() + 30;
    std::string kids;
    size_t pages = 0;
    while (used + kids.size() + pages * 60 < size) {
        kids += std::to_string(5 + pages) + " 0 R ";
        ++pages;
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    for (size_t i = 0; i < pages; ++i) objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t off : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

std::string Rtf(size_t size) {
    // A title of \uN escapes, \'hh escapes, nested formatting groups and ignorable groups,
    // then user properties, then a body the reader never reaches.
    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 Times;}}{\\info{\\title ";
    size_t half = size / 2;
    while (out.size() < half) out += "\\u1055?\\'cf\\'f0 {\\b x}{\\*\\foo y} plain ";
    out += "}{\\author A}\\nofpages3}{\\*\\userprops ";
    for (int i = 0; out.size() < size - 32; ++i)
        out += "{\\propname p" + std::to_string(i) + "}\\proptype30{\\staticval \\'e0\\u1088?}";
    out += "}\\pard Body\\par}";
    return out;
}

std::string Html(size_t size) {
    std::string out = "<!DOCTYPE html><html><head><meta charset=\"windows-1251\"><title>";
    while (out.size() < size / 4) out += "\xcf\xf0\xe8 &amp; ";
    out += "</title>";
    for (int i = 0; out.size() < size - 64; ++i)
        out += "<meta name=\"n" + std::to_string(i) + "\" content=\"\xcf\xf0\xe8\xec\xe5\xf0 &eacute;\">\n";
    out += "</head><body><p>x</p></body></html>";
    return out;
}

void Sizes(benchmark::internal::Benchmark *b) {
    for (long kib : {64L, 512L, 1024L, 4096L, 8192L}) b->Arg(kib << 10);
}

template <std::string (*Make)(size_t)> const std::string &Doc(size_t size) {
    static std::map<size_t, std::string> cache;
    auto it = cache.find(size);
    if (it == cache.end()) it = cache.emplace(size, Make(size)).first;
    return it->second;
}

void BM_PdfReader(benchmark::State &state) {
    const std::string &doc = Doc<Pdf>(size_t(state.range(0)));
    auto entry = Entry("ztpdfsa.dll");
    for (auto _ : state) RunOnce(entry, doc);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_PdfReader)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_RtfReader(benchmark::State &state) {
    const std::string &doc = Doc<Rtf>(size_t(state.range(0)));
    auto entry = Entry("ztrtfsa.dll");
    for (auto _ : state) RunOnce(entry, doc);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_RtfReader)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_HtmlReader(benchmark::State &state) {
    const std::string &doc = Doc<Html>(size_t(state.range(0)));
    auto entry = Entry("zthtmsa.dll");
    for (auto _ : state) RunOnce(entry, doc);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_HtmlReader)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Peers: qpdf opening the document from memory and decoding the Info title.
void BM_QpdfInfoPeer(benchmark::State &state) {
    const std::string &doc = Doc<Pdf>(size_t(state.range(0)));
    for (auto _ : state) {
        QPDF pdf;
        auto logger = QPDFLogger::create();
        logger->setWarn(logger->discard());
        pdf.setLogger(logger);
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("bench", doc.data(), doc.size());
        std::string title = pdf.getTrailer().getKey("/Info").getKey("/Title").getUTF8Value();
        benchmark::DoNotOptimize(title.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_QpdfInfoPeer)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// libxml2 parsing the whole document into a tree, with the same character set.
void BM_LibxmlTreePeer(benchmark::State &state) {
    const std::string &doc = Doc<Html>(size_t(state.range(0)));
    for (auto _ : state) {
        htmlDocPtr d = htmlReadMemory(doc.data(), int(doc.size()), nullptr, "windows-1251",
                                      HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        benchmark::DoNotOptimize(d);
        xmlFreeDoc(d);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_LibxmlTreePeer)->Apply(Sizes)->Unit(benchmark::kMillisecond);

} // namespace
