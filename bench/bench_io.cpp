// Streams and files: reading through a named input stream wrapped as an IOObj against plain
// fread, memory-backed support files against fread for small reads, and reader resolution.
// Every file is made at run time in a scratch folder and removed at exit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/mem_stream.h"
#include "ztutil.h"

namespace {

// Measures the library's IOObj readers against stdio on files generated in a scratch folder, and
// then how long ResolveReaderModule takes to find a module in a formats file. Benchmarks get their
// files from the one Scratch object, which creates them on first use, and most warm the page cache
// before timing. Services tables come from Table(), which aborts on failure, so callers use the
// result unchecked. The resolver runs share Resolve and differ in the format, kind and refinement
// they ask for.
constexpr int32_t kBlock = 4096;
constexpr size_t kBigSize = 64u << 20;
constexpr size_t kSmallSize = 60u << 10;

// The scratch folder and the files in it, made on first use.
struct Scratch {
    // Ends with a slash, so file names are appended directly.
    std::string dir;
    Scratch() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ztbench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, which is why it gets the string's own
        // writable buffer.
        if (!mkdtemp(tmpl.data())) std::abort();
        dir = tmpl + "/";
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code form does not throw on a file system error, which matters in a destructor
        // that runs at exit.
        std::filesystem::remove_all(dir, ec);
    }
    std::string Make(const std::string &name, size_t size) {
        std::string path = dir + name;
        // An existing file is returned as it is, whatever its size, so one name must always be
        // asked for with one size. big.bin is thereby written once and shared by two benchmarks.
        if (std::filesystem::exists(path)) return path;
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        std::vector<char> block(1 << 20);
        // Mixing in i / 997 keeps the bytes from simply repeating every 256. At i = 1000 the sum
        // is 31001, stored as 25.
        for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + i / 997);
        for (size_t done = 0; done < size;) {
            // The last piece may be shorter than the block: the 60 KiB file is a single write of
            // 61440 bytes.
            size_t n = std::min(block.size(), size - done);
            if (std::fwrite(block.data(), 1, n, f) != n) std::abort();
            done += n;
        }
        std::fclose(f);
        return path;
    }
    // Unlike Make, this rewrites the file on every call, so its contents follow text.
    std::string Write(const std::string &name, const std::string &text) {
        std::string path = dir + name;
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return path;
    }
};

Scratch &Files() {
    static Scratch s;
    return s;
}

ZAPIServices *Table(const char *profile = nullptr) {
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, ZT_TESTMODS_DIR "detect/", profile);
    if (!t) std::abort();
    return t;
}

// Warms the page cache so both readers start from the same place.
void Warm(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    std::vector<char> buf(1 << 20);
    while (std::fread(buf.data(), 1, buf.size(), f) > 0) {
    }
    std::fclose(f);
}

// ---- 64 MiB in 4 KiB reads ----

void BM_Fread64MiB(benchmark::State &state) {
    const std::string path = Files().Make("big.bin", kBigSize);
    Warm(path);
    std::vector<char> buf(kBlock);
    for (auto _ : state) {
        // Opening and closing are inside the loop, as they are in the stream version, so both
        // include that cost.
        std::FILE *f = std::fopen(path.c_str(), "rb");
        size_t total = 0, n;
        while ((n = std::fread(buf.data(), 1, kBlock, f)) > 0) total += n;
        std::fclose(f);
        if (total != kBigSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
}
// Wall-clock time is used so that waiting for the file system counts as well as CPU time.
BENCHMARK(BM_Fread64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NamedStreamIOObj64MiB(benchmark::State &state) {
    const std::string path = Files().Make("big.bin", kBigSize);
    Warm(path);
    ZAPIServices *t = Table();
    std::vector<char> buf(kBlock);
    for (auto _ : state) {
        InputStreamRec rec;
        // The record is set up first and the IOObj is made over it; they are undone in reverse,
        // with the IOObj closed and destroyed before the record is released.
        if (!t->InitNamedInputStream(t, path.c_str(), &rec)) std::abort();
        IOObj *o = t->ZTSAInputStreamToInternal(t, &rec);
        o->Open(o);
        size_t total = 0;
        int32_t n;
        while ((n = o->Read(o, buf.data(), kBlock)) > 0) total += static_cast<size_t>(n);
        o->Close(o);
        o->Destroy(o);
        t->ReleaseNamedInputStream(t, &rec);
        if (total != kBigSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigSize));
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_NamedStreamIOObj64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- 60 KiB in 16-byte reads ----

void BM_Fread16ByteReads(benchmark::State &state) {
    const std::string path = Files().Make("small.bin", kSmallSize);
    Warm(path);
    std::FILE *f = std::fopen(path.c_str(), "rb");
    char buf[16];
    for (auto _ : state) {
        // Rewinding instead of reopening leaves mainly the reads in the timing: 3840 reads of 16
        // bytes, then one that returns 0.
        std::fseek(f, 0, SEEK_SET);
        size_t total = 0, n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) total += n;
        benchmark::DoNotOptimize(total);
    }
    std::fclose(f);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSmallSize));
}
BENCHMARK(BM_Fread16ByteReads);

void BM_SupportFileMemory16ByteReads(benchmark::State &state) {
    const std::string path = Files().Make("small.bin", kSmallSize);
    ZAPIServices *t = Table();
    IOObj *o = t->OpenSupportFile(t, path.c_str(), "rb");
    o->Open(o);
    // The comparison is about memory-backed files, so a support file opened in another mode is
    // reported as an error.
    if (o->mode != IO_MODE_MEMORY) state.SkipWithError("not memory-backed");
    char buf[16];
    for (auto _ : state) {
        // Without this every round after the first would start at the end and read nothing.
        o->Seek(o, 0, IO_SEEK_SET);
        size_t total = 0;
        int32_t n;
        while ((n = o->Read(o, buf, sizeof buf)) > 0) total += static_cast<size_t>(n);
        benchmark::DoNotOptimize(total);
    }
    o->Destroy(o);
    ZTSADestroyZAPIServices(t);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSmallSize));
}
BENCHMARK(BM_SupportFileMemory16ByteReads);

// The same, with opening and closing the file in every round.
void BM_FreadOpenRead16ByteReads(benchmark::State &state) {
    const std::string path = Files().Make("small.bin", kSmallSize);
    Warm(path);
    char buf[16];
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        size_t total = 0, n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSmallSize));
}
BENCHMARK(BM_FreadOpenRead16ByteReads);

void BM_SupportFileOpenRead16ByteReads(benchmark::State &state) {
    const std::string path = Files().Make("small.bin", kSmallSize);
    Warm(path);
    ZAPIServices *t = Table();
    char buf[16];
    for (auto _ : state) {
        // A new object per round, so opening and destroying are timed here, to match the fopen and
        // fclose of the version above.
        IOObj *o = t->OpenSupportFile(t, path.c_str(), "rb");
        o->Open(o);
        size_t total = 0;
        int32_t n;
        while ((n = o->Read(o, buf, sizeof buf)) > 0) total += static_cast<size_t>(n);
        o->Destroy(o);
        benchmark::DoNotOptimize(total);
    }
    ZTSADestroyZAPIServices(t);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSmallSize));
}
BENCHMARK(BM_SupportFileOpenRead16ByteReads);

// ---- Reader resolution ----

// A formats file of the shape the detector's table gives: a Formats section of a few hundred
// entries, some refined by kind and version, and a font section after it.
std::string FixtureFormats() {
    std::string ini = "; reader modules by detected format\n[Formats]\n";
    // Multiples of 3 get two keys by kind, other multiples of 7 one key by kind and version, and
    // the rest a plain key. So 4 gives "4=fmt4", 297 gives "297.1" and "297.2", and 287 gives
    // "287.1.4". 21 divides by both and takes the first branch.
    for (int f = 1; f <= 300; ++f) {
        if (f % 3 == 0) {
            ini += std::to_string(f) + ".1=rd" + std::to_string(f) + "\n";
            ini += std::to_string(f) + ".2=ss" + std::to_string(f) + "\n";
        } else if (f % 7 == 0) {
            ini += std::to_string(f) + ".1.4=v" + std::to_string(f) + "sr.dll\n";
        } else {
            ini += std::to_string(f) + "=fmt" + std::to_string(f) + "\n";
        }
    }
    // A following section gives the Formats section an end that is not the end of the file.
    ini += "\n[DecorativeFontFaces]\nSymbol=1\nWingdings=1\nZapf.Dingbats=1\nWebdings=1\n";
    return ini;
}

void Resolve(benchmark::State &state, int32_t format, int32_t kind, int32_t r1,
             const std::string &shipped = "") {
    // An empty shipped path selects the generated file, which is written before the table is
    // created with it as its profile.
    const std::string ini =
        shipped.empty() ? Files().Write("formats.ini", FixtureFormats()) : shipped;
    if (!std::filesystem::exists(ini)) {
        state.SkipWithError("no formats file");
        return;
    }
    ZAPIServices *t = Table(ini.c_str());
    DetectInfo info;
    // All other fields are zero, so the lookup depends just on the three set below.
    std::memset(&info, 0, sizeof info);
    info.format = format;
    info.readerKind = kind;
    info.refinement1 = r1;
    char module[80], entry[96];
    // The benchmark's argument is the expected return value: 1 when a module should be found, 0
    // for the unlisted format.
    const int32_t expect = state.range(0);
    for (auto _ : state) {
        int32_t r = t->ResolveReaderModule(t, &info, module, sizeof module, entry, sizeof entry, 0);
        if (r != expect) state.SkipWithError("unexpected result");
        benchmark::DoNotOptimize(module);
    }
    state.SetItemsProcessed(state.iterations());
    ZTSADestroyZAPIServices(t);
}

// An early format answered by its first key; a late one after two keys; one not listed, which
// reads the whole section five times.
void BM_ResolveEarlyFirstKey(benchmark::State &s) { Resolve(s, 4, 1, 0); }
// Kind 2 of format 297 is listed as "297.2=ss297", near the end of the section.
void BM_ResolveLateSecondKey(benchmark::State &s) { Resolve(s, 297, 2, 0); }
// Format 287 has no key but "287.1.4", so it takes the kind and the refinement together to match.
void BM_ResolveLateThirdKey(benchmark::State &s) { Resolve(s, 287, 1, 4); }
// The generated formats stop at 300, so 999 matches nothing.
void BM_ResolveMissing(benchmark::State &s) { Resolve(s, 999, 1, 0); }
BENCHMARK(BM_ResolveEarlyFirstKey)->Arg(1);
BENCHMARK(BM_ResolveLateSecondKey)->Arg(1);
BENCHMARK(BM_ResolveLateThirdKey)->Arg(1);
BENCHMARK(BM_ResolveMissing)->Arg(0);

// The formats file the build ships: a Word document (third key) and PDF (first key).
void BM_ResolveShippedWord(benchmark::State &s) {
    Resolve(s, 100, 1, 8, ZT_MODULE_DIR "formats.ini");
}
void BM_ResolveShippedPdf(benchmark::State &s) { Resolve(s, 130, 1, 0, ZT_MODULE_DIR "formats.ini"); }
BENCHMARK(BM_ResolveShippedWord)->Arg(1);
BENCHMARK(BM_ResolveShippedPdf)->Arg(1);

// ---- Summary properties of a compound document by name, against the same bytes in memory ----
// The named stream keeps its own buffer and position, so the compound-file module's seeks cost
// nothing and its reads few system calls: "reads" is the read system calls per document
// (/proc/self/io syscr, which counts pread too), for the named stream and for the in-memory one.

long ReadSyscalls() {
    std::FILE *f = std::fopen("/proc/self/io", "r");
    if (!f) return -1;
    char line[128];
    long n = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "syscr: %ld", &n) == 1) break;
    std::fclose(f);
    return n;
}

using MemIO = zttest::MemStream; // the shared in-memory IOObj

const char *const kCompoundSamples[] = {"budget.xls", "letter.doc", "slides.ppt"};

void Properties(ZAPIServices *t, IOObj *o) {
    PropertyList list{};
    if (t->GetSummaryProperties(t, o, &list, 0) != 1) std::abort();
    t->GetSummaryProperties(t, o, &list, 1);
}

void BM_CompoundPropertiesByName(benchmark::State &state) {
    const std::string path = std::string(ZT_SOURCE_DIR) + "samples/" + kCompoundSamples[state.range(0)];
    Warm(path);
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
    long before = ReadSyscalls();
    for (auto _ : state) {
        InputStreamRec rec;
        if (!t->InitNamedInputStream(t, path.c_str(), &rec)) std::abort();
        IOObj *o = t->ZTSAInputStreamToInternal(t, &rec);
        o->Open(o);
        Properties(t, o);
        o->Close(o);
        o->Destroy(o);
        t->ReleaseNamedInputStream(t, &rec);
    }
    state.counters["reads"] = double(ReadSyscalls() - before) / double(state.iterations());
    state.SetLabel(kCompoundSamples[state.range(0)]);
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_CompoundPropertiesByName)->DenseRange(0, 2);

void BM_CompoundPropertiesFromMemory(benchmark::State &state) {
    const std::string path = std::string(ZT_SOURCE_DIR) + "samples/" + kCompoundSamples[state.range(0)];
    std::string bytes;
    {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        if (!f) std::abort();
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
    MemIO io(bytes);
    long before = ReadSyscalls();
    for (auto _ : state) {
        io.pos = 0;
        Properties(t, &io.obj);
    }
    state.counters["reads"] = double(ReadSyscalls() - before) / double(state.iterations());
    state.SetLabel(kCompoundSamples[state.range(0)]);
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_CompoundPropertiesFromMemory)->DenseRange(0, 2);

} // namespace
