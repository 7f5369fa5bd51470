// Summary properties of compound documents by name: InitNamedInputStream, GetSummaryProperties
// and the release of everything, per document, through a table over the build's module
// directory (so through the real "ztolefio.dll" and its compound-file reader), against
// python3-olefile's OleFileIO(path).get_metadata() over the same files, timed in the same run
// by a Python process that this program starts once, before the benchmarks.
//
// Counters: x_olefile is olefile's time per document divided by ours (the goal: 20 or more,
// and 5 or more on the worst document); stream_calls the calls on the document's IOObj (reads,
// seeks and tells together) that one GetSummaryProperties makes.
//
// The documents: every compound file among samples/ and tests/detect/fixtures/, and two larger
// ones written here with the summary streams of samples/letter.doc (a 1.4 MB workbook whose FAT
// follows its data, and a 3 MB one whose document summary stream lies in regular sectors),
// since the bundled files are all small.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "modules/common/cfb.h"
#include "tests/common/mem_stream.h"
#include "ztutil.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

void Put16(Bytes &b, uint16_t v) {
    b.push_back(char(v));
    b.push_back(char(v >> 8));
}
void Set32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

// ---- The summary streams of a bundled document, read through the modules' reader ----

void *ZT_CALL HeapAlloc(MemoryOps *, int32_t n) { return n > 0 ? std::malloc(size_t(n)) : nullptr; }
void ZT_CALL HeapFree(MemoryOps *, void *p) { std::free(p); }

// The named streams of a compound document; empty strings for those it lacks.
std::vector<Bytes> StreamsOf(const Bytes &file, const std::vector<std::string> &names) {
    MemoryOps heap{};
    heap.Alloc = HeapAlloc;
    heap.Free = HeapFree;
    zttest::MemStream io(file);
    std::vector<Bytes> out(names.size());
    ztcfb::File *f = ztcfb::Open(io.io(), &heap);
    for (size_t i = 0; f && i < names.size(); ++i) {
        if (!ztcfb::OpenStream(f, names[i].c_str())) continue;
        out[i].resize(size_t(ztcfb::StreamSize(f)));
        out[i].resize(size_t(std::max(0, ztcfb::Read(f, out[i].data(), int32_t(out[i].size())))));
    }
    ztcfb::Close(f);
    return out;
}

// ---- A version-3 compound file ----

// Streams under 4096 bytes go to the mini stream. The sectors of each stream are adjacent; the
// FAT follows all data, as writers that append their tables put it.
Bytes WriteCompound(const std::vector<std::pair<std::string, Bytes>> &streams) {
    const uint32_t ss = 512, endChain = 0xFFFFFFFE, freeSect = 0xFFFFFFFF, fatSect = 0xFFFFFFFD;
    auto sectorsFor = [&](size_t n, uint32_t unit) { return uint32_t((n + unit - 1) / unit); };
    Bytes mini;
    std::vector<uint32_t> miniFat, starts(streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
        const Bytes &d = streams[i].second;
        if (d.size() >= 4096) continue;
        uint32_t first = uint32_t(mini.size() / 64), n = sectorsFor(d.size(), 64);
        starts[i] = n ? first : endChain;
        for (uint32_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + k + 1 : endChain);
        mini += d;
        mini.resize(size_t(sectorsFor(mini.size(), 64)) * 64, '\0');
    }
    std::vector<uint32_t> fat;
    auto chain = [&](uint32_t n) {
        if (n == 0) return endChain;
        uint32_t first = uint32_t(fat.size());
        for (uint32_t k = 0; k < n; ++k) fat.push_back(k + 1 < n ? first + k + 1 : endChain);
        return first;
    };
    uint32_t dirStart = chain(sectorsFor((streams.size() + 1) * 128, ss));
    uint32_t miniFatCount = sectorsFor(miniFat.size() * 4, ss);
    uint32_t miniFatStart = chain(miniFatCount);
    uint32_t miniStart = chain(sectorsFor(mini.size(), ss));
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].second.size() >= 4096) starts[i] = chain(sectorsFor(streams[i].second.size(), ss));
    uint32_t data = uint32_t(fat.size()), fatCount = 1;
    while (fatCount * (ss / 4) < data + fatCount) ++fatCount;
    for (uint32_t i = 0; i < fatCount; ++i) fat.push_back(fatSect);
    fat.resize(size_t(fatCount) * (ss / 4), freeSect);

    Bytes out(size_t(data + fatCount + 1) * ss, '\0');
    auto at = [&](uint32_t sector) { return size_t(sector + 1) * ss; };
    out.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    Bytes h;
    Put16(h, 0x3E), Put16(h, 3), Put16(h, 0xFFFE), Put16(h, 9), Put16(h, 6);
    out.replace(24, h.size(), h);
    Set32(out, 44, fatCount), Set32(out, 48, dirStart), Set32(out, 56, 4096);
    Set32(out, 60, miniFatCount ? miniFatStart : endChain), Set32(out, 64, miniFatCount);
    Set32(out, 68, endChain), Set32(out, 72, 0);
    for (uint32_t i = 0; i < 109; ++i) Set32(out, 76 + 4 * i, i < fatCount ? data + i : freeSect);
    for (size_t i = 0; i < fat.size(); ++i) Set32(out, at(data) + 4 * i, fat[i]);
    auto entry = [&](uint32_t i, const std::string &name, int type, uint32_t right, uint32_t child,
                     uint32_t start, uint32_t size) {
        size_t e = at(dirStart) + 128 * i;
        for (size_t k = 0; k < name.size(); ++k) out[e + 2 * k] = name[k];
        out[e + 64] = char((name.size() + 1) * 2);
        out[e + 66] = char(type);
        out[e + 67] = 1; // black
        Set32(out, e + 68, freeSect), Set32(out, e + 72, right), Set32(out, e + 76, child);
        Set32(out, e + 116, start), Set32(out, e + 120, size);
    };
    for (uint32_t i = 0; i < sectorsFor((streams.size() + 1) * 128, ss) * 4; ++i)
        for (size_t k : {68, 72, 76}) Set32(out, at(dirStart) + 128 * i + k, freeSect);
    entry(0, "Root Entry", 5, freeSect, streams.empty() ? freeSect : 1,
          mini.empty() ? endChain : miniStart, uint32_t(mini.size()));
    for (uint32_t i = 0; i < streams.size(); ++i)
        entry(i + 1, streams[i].first, 2, i + 1 < streams.size() ? i + 2 : freeSect, freeSect,
              starts[i], uint32_t(streams[i].second.size()));
    for (size_t i = 0; i < miniFat.size(); ++i) Set32(out, at(miniFatStart) + 4 * i, miniFat[i]);
    for (size_t i = miniFat.size(); i < size_t(miniFatCount) * (ss / 4); ++i)
        Set32(out, at(miniFatStart) + 4 * i, freeSect);
    if (!mini.empty()) out.replace(at(miniStart), mini.size(), mini);
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].second.size() >= 4096)
            out.replace(at(starts[i]), streams[i].second.size(), streams[i].second);
    return out;
}

Bytes Filler(size_t n) {
    Bytes b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = char(i * 7 + i / 509);
    return b;
}

// ---- The documents, the module directory and the peer's figures ----

bool IsCompound(const std::string &path) {
    char sig[8] = {};
    std::ifstream(path, std::ios::binary).read(sig, 8);
    return std::memcmp(sig, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) == 0;
}

struct Corpus {
    std::string scratch;
    std::vector<std::string> docs;
    std::map<std::string, double> olefileSeconds; // per get_metadata, by path
    Corpus() {
        char tmpl[] = "/tmp/ztbenchcfbXXXXXX";
        scratch = mkdtemp(tmpl);
        for (const char *folder : {"samples", "tests/detect/fixtures"}) {
            std::error_code ec;
            for (auto &e : fs::directory_iterator(std::string(ZT_SOURCE_DIR) + folder, ec)) {
                std::string p = e.path().string();
                if (e.path().stem() == "truncated" || !IsCompound(p)) continue;
                docs.push_back(p);
            }
        }
        std::sort(docs.begin(), docs.end());
        std::ifstream in(std::string(ZT_SOURCE_DIR) + "samples/letter.doc", std::ios::binary);
        std::stringstream letter;
        letter << in.rdbuf();
        std::vector<Bytes> sets = StreamsOf(letter.str(), {"\005SummaryInformation",
                                                           "\005DocumentSummaryInformation"});
        // Bytes after the last section are no part of it: padded so, the document summary
        // stream passes the mini-stream cutoff and lies in regular sectors.
        Bytes paddedDsi = sets[1] + Bytes(6000, '\0');
        auto write = [&](const std::string &name, const Bytes &bytes) {
            std::string p = scratch + "/" + name;
            std::ofstream(p, std::ios::binary) << bytes;
            docs.push_back(p);
        };
        write("workbook-1.4MB.xls", WriteCompound({{"Workbook", Filler(1400000)},
                                                   {"\005SummaryInformation", sets[0]},
                                                   {"\005DocumentSummaryInformation", sets[1]}}));
        write("workbook-3MB-large-dsi.xls",
              WriteCompound({{"Workbook", Filler(3000000)},
                             {"\005SummaryInformation", sets[0]},
                             {"\005DocumentSummaryInformation", paddedDsi}}));
        TimeOlefile();
    }
    ~Corpus() { fs::remove_all(scratch); }

    // python3-olefile in a process of its own, each file timed over repeated calls in batches
    // of at least 50 ms; the best batch counts, as for our side the benchmark library's.
    void TimeOlefile() {
        std::string script = scratch + "/olefile_time.py";
        std::ofstream(script) << R"(import sys, time, olefile
for path in sys.argv[1:]:
    best = None
    for batch in range(5):
        n, start = 0, time.perf_counter()
        while True:
            ole = olefile.OleFileIO(path)
            ole.get_metadata()
            ole.close()
            n += 1
            spent = time.perf_counter() - start
            if spent >= 0.05:
                break
        best = spent / n if best is None else min(best, spent / n)
    print(best, path)
)";
        std::string cmd = "/usr/bin/python3 " + script;
        for (const std::string &d : docs) cmd += " '" + d + "'";
        cmd += " 2>/dev/null";
        FILE *p = popen(cmd.c_str(), "r");
        if (!p) return;
        char line[4096];
        while (std::fgets(line, sizeof line, p)) {
            double s = 0;
            char path[4000];
            if (std::sscanf(line, "%lf %3999[^\n]", &s, path) == 2) olefileSeconds[path] = s;
        }
        pclose(p);
    }
};

Corpus &TheCorpus() {
    static Corpus c;
    return c;
}

// An IOObj that counts the calls passed on to the one it wraps.
struct Counting {
    IOObj obj;
    IOObj *inner;
    long calls;
};
Counting *Of(IOObj *o) { return reinterpret_cast<Counting *>(o); }
int32_t ZT_CALL CRead(IOObj *o, void *b, int32_t n) {
    ++Of(o)->calls;
    return Of(o)->inner->Read(Of(o)->inner, b, n);
}
int32_t ZT_CALL CSeek(IOObj *o, int32_t off, int32_t origin) {
    ++Of(o)->calls;
    return Of(o)->inner->Seek(Of(o)->inner, off, origin);
}
int32_t ZT_CALL CTell(IOObj *o) {
    ++Of(o)->calls;
    return Of(o)->inner->Tell(Of(o)->inner);
}

void BM_SummaryByName(benchmark::State &state, size_t index) {
    Corpus &c = TheCorpus();
    const std::string &path = c.docs[index];
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
    if (!t) {
        state.SkipWithError("no services table over the module directory");
        return;
    }
    t->CharsetInUse = CHARSET_CP1252;
    long calls = 0;
    int32_t count = 0;
    for (auto _ : state) {
        InputStreamRec rec;
        std::memset(&rec, 0, sizeof rec);
        if (!t->InitNamedInputStream(t, path.c_str(), &rec)) {
            state.SkipWithError("cannot name the document");
            break;
        }
        IOObj *io = t->ZTSAInputStreamToInternal(t, &rec);
        io->Open(io);
        Counting counting{*io, io, 0};
        counting.obj.Read = CRead;
        counting.obj.Seek = CSeek;
        counting.obj.Tell = CTell;
        counting.obj.Open = nullptr; // the others act on the object they belong to
        counting.obj.Close = nullptr;
        counting.obj.Write = nullptr;
        counting.obj.Destroy = nullptr;
        PropertyList list{};
        int32_t ok = t->GetSummaryProperties(t, &counting.obj, &list, 0);
        count = list.count;
        calls = counting.calls;
        if (ok) t->GetSummaryProperties(t, &counting.obj, &list, 1);
        io->Close(io);
        io->Destroy(io);
        t->ReleaseNamedInputStream(t, &rec);
        if (!ok) {
            state.SkipWithError("no properties");
            break;
        }
    }
    state.counters["entries"] = count;
    state.counters["stream_calls"] = double(calls);
    auto peer = c.olefileSeconds.find(path);
    if (peer != c.olefileSeconds.end()) {
        state.counters["olefile_us"] = peer->second * 1e6;
        // Olefile's time for as many documents, over ours: the ratio.
        state.counters["x_olefile"] =
            benchmark::Counter(peer->second * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    state.SetLabel(fs::path(path).filename().string() + " (" +
                   std::to_string(fs::file_size(path)) + " bytes)");
    ZTSADestroyZAPIServices(t);
}

const bool kRegistered = [] {
    Corpus &c = TheCorpus();
    for (size_t i = 0; i < c.docs.size(); ++i)
        benchmark::RegisterBenchmark(("BM_SummaryByName/" + fs::path(c.docs[i]).filename().string()).c_str(),
                                     BM_SummaryByName, i)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    return true;
}();

} // namespace
