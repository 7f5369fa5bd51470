// Summary properties: GetSummaryProperties per document on compound .doc/.xls documents, and
// whole-process runs of `ztsa props` over a folder of 200 copies against python3-olefile's
// metadata reading of the same files. Then crafted documents of 100 KB to 10 MB whose id/offset
// pairs all point at one 16 KB text: the time per megabyte stays flat when the work is linear in
// the document (olefile, which copies the text for every pair, is timed beside them where it
// finishes in reasonable time).
//
// The documents are the bundled samples (samples/*.doc, samples/*.xls) when there are any,
// otherwise compound files written here with full property sets.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/mem_stream.h"
#include "ztutil.h"

namespace fs = std::filesystem;

namespace {

// ---- A compound document written here when there are no samples. ----

using Bytes = std::string;
// Builds a small compound document byte by byte when no samples exist, then times property reading
// inside this process and as whole commands. Str, I4, Section and PropertySet produce the property
// streams, and Compound lays them out in a file. Documents chooses the samples or the generated
// file, which BM_GetSummaryProperties reads from memory through a FileIO and Folder copies 200
// times for the command runs. Everything written lives in the folder of the one Scratch object,
// which is removed at exit.
void Put16(Bytes &b, uint16_t v) { b.push_back(char(v)), b.push_back(char(v >> 8)); }
void Put32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
}
// Overwrites four bytes, low byte first, and does not grow the buffer; the caller must already
// have reserved them.
void Set32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

// The stored length counts the final zero but not the padding to a multiple of four. "Bob Editor"
// is stored with length 11, giving 19 bytes, padded to 20.
Bytes Str(const std::string &s) {
    Bytes b;
    Put32(b, 30);
    Put32(b, uint32_t(s.size() + 1));
    b += s;
    b.push_back('\0');
    while (b.size() % 4) b.push_back('\0');
    return b;
}
Bytes I4(uint32_t type, uint32_t v) {
    Bytes b;
    Put32(b, type);
    Put32(b, v);
    return b;
}

// Offsets count from the start of the section, past the size, the count and 8 bytes per pair. With
// three properties head is 32: an I4 value sits at 32, the next value at 40. Values must be
// multiples of four bytes long, as Str and I4 make them, to keep the following ones aligned.
Bytes Section(const std::vector<std::pair<uint32_t, Bytes>> &props) {
    Bytes pairs, body;
    uint32_t head = 8 + 8 * uint32_t(props.size());
    for (auto &[id, v] : props) {
        Put32(pairs, id);
        Put32(pairs, head + uint32_t(body.size()));
        body += v;
    }
    Bytes s;
    Put32(s, head + uint32_t(body.size()));
    Put32(s, uint32_t(props.size()));
    return s + pairs + body;
}

Bytes PropertySet(const std::vector<Bytes> &sections) {
    Bytes b;
    Put16(b, 0xFFFE);
    Put16(b, 0);
    Put32(b, 0x20006);
    b.append(16, '\0');
    Put32(b, uint32_t(sections.size()));
    size_t at = b.size();
    // The table is reserved first because a section's offset is known just when it is appended.
    // The header takes 28 bytes, so with two sections the first begins at 28 + 40 = 68.
    b.append(20 * sections.size(), '\0');
    for (size_t i = 0; i < sections.size(); ++i) {
        Set32(b, at + 20 * i + 16, uint32_t(b.size()));
        b += sections[i];
    }
    return b;
}

// A version-3 compound file with the given streams (each under 4096 bytes: all in the mini
// stream) plus one 20 KB "WordDocument" stream in regular sectors.
Bytes Compound(const std::vector<std::pair<std::string, Bytes>> &small) {
    // Sector size, then the FAT marks for the end of a chain and for a free sector.
    const uint32_t ss = 512, end = 0xFFFFFFFE, freeS = 0xFFFFFFFF;
    Bytes mini;
    std::vector<uint32_t> starts, miniFat;
    for (auto &s : small) {
        // Mini sectors are 64 bytes: a 100-byte stream takes two. Mini FAT links are indexes into
        // the mini stream, not file sectors.
        uint32_t first = uint32_t(mini.size() / 64), n = uint32_t((s.second.size() + 63) / 64);
        starts.push_back(first);
        for (uint32_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + k + 1 : end);
        mini += s.second;
        // Padding to 64 makes the next stream begin on a mini sector boundary, which the division
        // for first relies on.
        mini.resize((mini.size() + 63) / 64 * 64, '\0');
    }
    // 20000 bytes are above the 4096 limit set in the header, so this stream has its own chain of
    // 40 regular sectors.
    Bytes word(20000, 'w');
    // One 128-byte entry for each small stream, plus the root and WordDocument, rounded up to
    // whole sectors.
    uint32_t nDir = uint32_t((small.size() + 2) * 128 + ss - 1) / ss;
    uint32_t nMiniFat = uint32_t((miniFat.size() * 4 + ss - 1) / ss);
    uint32_t nMini = uint32_t((mini.size() + ss - 1) / ss), nWord = uint32_t((word.size() + ss - 1) / ss);
    uint32_t total = 1 + nDir + nMiniFat + nMini + nWord; // one FAT sector suffices here
    // One 512-byte FAT sector holds 128 entries, so total must not exceed 128; chain would
    // otherwise write past the vector.
    std::vector<uint32_t> fat(128, freeS);
    // Sector 0 holds the FAT itself and is marked as such, so chains are handed out from sector 1.
    fat[0] = 0xFFFFFFFD;
    uint32_t next = 1;
    // Takes n consecutive sectors, links each to the next and returns the first. With next at 1,
    // chain(3) sets entries 1, 2 and 3 to 2, 3 and end, and returns 1.
    auto chain = [&](uint32_t n) {
        uint32_t first = next;
        for (uint32_t k = 0; k < n; ++k, ++next) fat[next] = k + 1 < n ? next + 1 : end;
        return first;
    };
    // The calls run from left to right, which fixes the file's order: directory, mini FAT, mini
    // stream, WordDocument.
    uint32_t dir = chain(nDir), mf = chain(nMiniFat), ms = chain(nMini), ws = chain(nWord);
    Bytes out(size_t(total + 1) * ss, '\0');
    const char sig[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    out.replace(0, 8, sig, 8);
    Bytes h;
    // Version 3, the byte-order mark, and the sector sizes as powers of two: 9 for 512 bytes and 6
    // for 64. They must agree with the sizes used above.
    Put16(h, 0x3E), Put16(h, 3), Put16(h, 0xFFFE), Put16(h, 9), Put16(h, 6);
    out.replace(24, h.size(), h);
    Set32(out, 44, 1), Set32(out, 48, dir), Set32(out, 56, 4096), Set32(out, 60, mf);
    Set32(out, 64, nMiniFat), Set32(out, 68, end), Set32(out, 72, 0);
    // The header lists up to 109 FAT sectors; the first slot names sector 0 and the rest are free.
    for (int i = 0; i < 109; ++i) Set32(out, 76 + 4 * i, i == 0 ? 0 : freeS);
    // The header fills the first 512 bytes, so sector 0 starts at 512.
    auto sec = [&](uint32_t s) { return size_t(s + 1) * ss; };
    for (size_t i = 0; i < 128; ++i) Set32(out, sec(0) + 4 * i, fat[i]);
    auto entry = [&](uint32_t i, const std::string &name, int type, uint32_t right, uint32_t child,
                     uint32_t start, uint32_t size) {
        size_t at = sec(dir) + 128 * i;
        // The buffer is zeroed, so writing every second byte gives UTF-16LE for these ASCII names.
        // The length field counts bytes with the terminator: 22 for "Root Entry".
        for (size_t k = 0; k < name.size(); ++k) out[at + 2 * k] = name[k];
        out[at + 64] = char((name.size() + 1) * 2);
        out[at + 66] = char(type);
        Set32(out, at + 68, freeS), Set32(out, at + 72, right), Set32(out, at + 76, child);
        Set32(out, at + 116, start), Set32(out, at + 120, size);
    };
    // Every directory slot gets free links first, four slots to a sector, so unused ones do not
    // point at entry 0. The entry calls afterwards overwrite the slots in use.
    for (uint32_t i = 0; i < nDir * 4; ++i)
        Set32(out, sec(dir) + 128 * i + 68, freeS), Set32(out, sec(dir) + 128 * i + 72, freeS),
            Set32(out, sec(dir) + 128 * i + 76, freeS);
    // The root entry's start and size describe the mini stream, and its child is entry 1.
    entry(0, "Root Entry", 5, freeS, 1, ms, uint32_t(mini.size()));
    // Siblings are linked through the right-hand link alone. With two small streams entry 1 leads
    // to 2 and 2 to 3, the WordDocument entry, where the chain ends.
    for (uint32_t i = 0; i < small.size(); ++i)
        entry(i + 1, small[i].first, 2, i + 2, freeS, starts[i], uint32_t(small[i].second.size()));
    entry(uint32_t(small.size() + 1), "WordDocument", 2, freeS, freeS, ws, uint32_t(word.size()));
    for (size_t i = 0; i < miniFat.size(); ++i) Set32(out, sec(mf) + 4 * i, miniFat[i]);
    out.replace(sec(ms), mini.size(), mini);
    out.replace(sec(ws), word.size(), word);
    return out;
}

Bytes GeneratedDocument() {
    // Property 12 is a 12-byte value: I4 writes the type and a zero low half, and the four added
    // bytes form the high half.
    Bytes si = PropertySet({Section({{1, I4(2, 1252)},
                                     {2, Str("Quarterly report")},
                                     {3, Str("Finance")},
                                     {4, Str("Ann Author")},
                                     {5, Str("q3 money")},
                                     {8, Str("Bob Editor")},
                                     {9, Str("7")},
                                     {12, I4(64, 0) + Bytes(4, '\x01')},
                                     {14, I4(3, 3)},
                                     {15, I4(3, 1234)},
                                     {18, Str("Writer")}})});
    // The second section is empty, just 8 bytes of size and count, so the set still has two
    // entries in its section table.
    Bytes dsi = PropertySet({Section({{1, I4(2, 1252)}, {2, Str("Reports")}, {15, Str("Example Ltd")}}),
                             Section({})});
    return Compound({{"\005SummaryInformation", si}, {"\005DocumentSummaryInformation", dsi}});
}

// ---- The documents and the module directory. ----

std::vector<std::string> Documents(const std::string &scratch) {
    std::vector<std::string> docs;
    std::error_code ec;
    // With an error code a missing samples folder gives an empty range instead of an exception,
    // and the generated document is used.
    for (auto &e : fs::directory_iterator(std::string(ZT_SOURCE_DIR) + "samples", ec)) {
        std::string ext = e.path().extension().string();
        // truncated.doc is the damaged sample: it has no properties to read.
        if ((ext == ".doc" || ext == ".xls") && e.path().stem() != "truncated")
            docs.push_back(e.path().string());
    }
    if (docs.empty()) {
        std::string p = scratch + "/generated.doc";
        std::ofstream(p, std::ios::binary) << GeneratedDocument();
        docs.push_back(p);
    }
    // Directory order is unspecified; sorting makes an index mean the same document from run to
    // run.
    std::sort(docs.begin(), docs.end());
    return docs;
}

struct Scratch {
    std::string dir;
    std::string modules; // the build's module directory, with a detector
    Scratch() {
        char tmpl[] = "/tmp/ztbenchXXXXXX";
        dir = mkdtemp(tmpl);
        modules = ZT_MODULE_DIR;
        if (!fs::exists(modules + "jxad.dll")) {
            // No detector built yet: a directory of links to the modules and the test detector.
            modules = dir + "/modules/";
            fs::create_directories(modules);
            for (auto &e : fs::directory_iterator(ZT_MODULE_DIR))
                fs::create_symlink(e.path(), modules + e.path().filename().string());
            fs::create_symlink(std::string(ZT_TESTMODS_DIR) + "detect/jxad.dll", modules + "jxad.dll");
        }
    }
    ~Scratch() { fs::remove_all(dir); }
};

Scratch &TheScratch() {
    static Scratch s;
    return s;
}

void BM_GetSummaryProperties(benchmark::State &state) {
    Scratch &s = TheScratch();
    std::vector<std::string> docs = Documents(s.dir);
    const std::string &path = docs[size_t(state.range(0)) % docs.size()];
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    Bytes data = ss.str();
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, s.modules.c_str(), nullptr);
    if (!t) {
        state.SkipWithError("no services table");
        return;
    }
    t->CharsetInUse = 7;
    zttest::MemStream io(data);
    int64_t props = 0;
    for (auto _ : state) {
        PropertyList list{};
        if (!t->GetSummaryProperties(t, &io.obj, &list, 0)) {
            state.SkipWithError("no properties");
            break;
        }
        props += list.count;
        t->GetSummaryProperties(t, &io.obj, &list, 1);
    }
    state.SetLabel(fs::path(path).filename().string());
    state.counters["docs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_GetSummaryProperties)->DenseRange(0, 3);

// ---- Whole processes over 200 copies. ----

const char *kOlefileScript = R"(import sys, os, olefile
n = 0
for root, dirs, files in os.walk(sys.argv[1]):
    for f in sorted(files):
        p = os.path.join(root, f)
        if olefile.isOleFile(p):
            ole = olefile.OleFileIO(p)
            m = ole.get_metadata()
            n += 1 if m.title is not None or m.author is not None else 0
            ole.close()
print(n)
)";

std::string Python() {
    // A candidate counts if it can import olefile; system returns 0 just when that command
    // succeeds. An empty result means neither can.
    for (const char *p : {"python3", "/usr/bin/python3"}) {
        std::string cmd = std::string(p) + " -c 'import olefile' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) return p;
    }
    return "";
}

std::string Folder() {
    Scratch &s = TheScratch();
    std::string folder = s.dir + "/copies";
    if (!fs::exists(folder)) {
        fs::create_directories(folder);
        std::vector<std::string> docs = Documents(s.dir);
        for (int i = 0; i < 200; ++i) {
            // Documents are used in turn: with three, copies 0, 3 and 6 come from the first. The
            // number in the name keeps copies of one document apart.
            const std::string &d = docs[size_t(i) % docs.size()];
            fs::copy_file(d, folder + "/copy" + std::to_string(i) + fs::path(d).extension().string());
        }
    }
    return folder;
}

// Other work on the machine only ever adds time, so the best run is reported beside the mean.
void RunProcess(benchmark::State &state, const std::string &cmd) {
    double best = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = std::system(cmd.c_str());
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) {
            state.SkipWithError(("command failed: " + cmd).c_str());
            break;
        }
        double secs = std::chrono::duration<double>(t1 - t0).count();
        best = std::min(best, secs);
        // The work happens in a child process, so the measured wall time is supplied by hand; the
        // benchmarks using this must be registered with UseManualTime.
        state.SetIterationTime(secs);
    }
    state.counters["best_ms"] = best * 1000;
}

// The same runs over an empty folder give each program's start-up cost, so the cost per file
// is (run over 200 - run over none) / 200.
std::string EmptyFolder() {
    std::string folder = TheScratch().dir + "/none";
    fs::create_directories(folder);
    return folder;
}

void BM_ZtsaProps(benchmark::State &state) {
    std::string folder = state.range(0) ? Folder() : EmptyFolder();
    // The program is expected one level above the module directory, and paths are quoted for the
    // shell. The module path comes from Scratch, so it may be the folder of links.
    std::string cmd = "'" + std::string(ZT_MODULE_DIR) + "../ztsa' --modules '" + TheScratch().modules +
                      "' props -r '" + folder + "' >/dev/null";
    RunProcess(state, cmd);
}
// The argument merely chooses between the empty and the full folder; the number of copies is fixed
// in Folder, so 200 must be kept in step with it.
BENCHMARK(BM_ZtsaProps)->Arg(0)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OlefileMetadata(benchmark::State &state) {
    std::string py = Python();
    if (py.empty()) {
        state.SkipWithError("python3-olefile is not installed");
        return;
    }
    std::string folder = state.range(0) ? Folder() : EmptyFolder();
    std::string script = TheScratch().dir + "/meta.py";
    // The temporary stream closes at the end of this statement, so the script is completely
    // written before Python starts.
    std::ofstream(script) << kOlefileScript;
    RunProcess(state, py + " '" + script + "' '" + folder + "' >/dev/null");
}
BENCHMARK(BM_OlefileMetadata)->Arg(0)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- Crafted documents: many pairs at one long text. ----

// A version-4 compound file (4096-byte sectors) with one stream of at least 4096 bytes, so that
// it lies in regular sectors; the FAT needs no DIFAT below some 400 MB.
Bytes LargeCompound(const std::string &name, const Bytes &data) {
    const uint32_t ss = 4096, per = ss / 4, end = 0xFFFFFFFE, freeS = 0xFFFFFFFF;
    uint32_t n = uint32_t((data.size() + ss - 1) / ss);
    uint32_t fat = 1;
    while (uint64_t(fat) * per < uint64_t(fat) + 1 + n) ++fat;
    std::vector<uint32_t> table(size_t(fat) * per, freeS);
    for (uint32_t i = 0; i < fat; ++i) table[i] = 0xFFFFFFFD;
    uint32_t dir = fat;
    table[dir] = end;
    uint32_t first = dir + 1;
    for (uint32_t k = 0; k < n; ++k) table[first + k] = k + 1 < n ? first + k + 1 : end;
    Bytes out(size_t(first + n + 1) * ss, '\0');
    out.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    Bytes h;
    Put16(h, 0x3E), Put16(h, 4), Put16(h, 0xFFFE), Put16(h, 12), Put16(h, 6);
    out.replace(24, h.size(), h);
    Set32(out, 40, 1), Set32(out, 44, fat), Set32(out, 48, dir), Set32(out, 56, 4096);
    Set32(out, 60, end), Set32(out, 64, 0), Set32(out, 68, end), Set32(out, 72, 0);
    for (uint32_t i = 0; i < 109; ++i) Set32(out, 76 + 4 * i, i < fat ? i : freeS);
    auto sec = [&](uint32_t s) { return size_t(s + 1) * ss; };
    for (size_t i = 0; i < table.size(); ++i) Set32(out, sec(uint32_t(i / per)) + 4 * (i % per), table[i]);
    for (uint32_t i = 0; i < ss / 128; ++i)
        for (int k : {68, 72, 76}) Set32(out, sec(dir) + 128 * i + size_t(k), freeS);
    auto entry = [&](uint32_t i, const std::string &nm, int type, uint32_t child, uint32_t start,
                     uint32_t size) {
        size_t at = sec(dir) + 128 * i;
        for (size_t k = 0; k < nm.size(); ++k) out[at + 2 * k] = nm[k];
        out[at + 64] = char((nm.size() + 1) * 2);
        out[at + 66] = char(type);
        Set32(out, at + 76, child), Set32(out, at + 116, start), Set32(out, at + 120, size);
    };
    entry(0, "Root Entry", 5, 1, end, 0);
    entry(1, name, 2, freeS, first, uint32_t(data.size()));
    out.replace(sec(first), data.size(), data);
    return out;
}

// A summary stream of about `bytes` bytes: one 16 KB text and as many pairs as fill the rest,
// their ids cycling through the 19 summary properties.
Bytes ManyPairsDocument(size_t bytes) {
    const std::string text(16384, 't');
    uint32_t pairs = uint32_t((bytes - std::min(bytes, text.size() + 64)) / 8);
    Bytes value = Str(text);
    uint32_t head = 8 + 8 * pairs;
    Bytes section;
    Put32(section, head + uint32_t(value.size()));
    Put32(section, pairs);
    for (uint32_t i = 0; i < pairs; ++i) Put32(section, 1 + i % 19), Put32(section, head);
    section += value;
    return LargeCompound("\005SummaryInformation", PropertySet({section}));
}

const Bytes &CraftedDocument(size_t bytes) {
    static std::map<size_t, Bytes> made;
    Bytes &d = made[bytes];
    if (d.empty()) d = ManyPairsDocument(bytes);
    return d;
}

void BM_ManyPairsAtOneText(benchmark::State &state) {
    const Bytes &data = CraftedDocument(size_t(state.range(0)));
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, TheScratch().modules.c_str(), nullptr);
    if (!t) {
        state.SkipWithError("no services table");
        return;
    }
    t->CharsetInUse = 7;
    zttest::MemStream io(data);
    for (auto _ : state) {
        PropertyList list{};
        if (!t->GetSummaryProperties(t, &io.obj, &list, 0)) {
            state.SkipWithError("no properties");
            break;
        }
        t->GetSummaryProperties(t, &io.obj, &list, 1);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // Seconds per megabyte: flat across the sizes when the work is linear.
    state.counters["s/MB"] = benchmark::Counter(double(state.iterations()) * double(data.size()) / 1e6,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ZTSADestroyZAPIServices(t);
}
BENCHMARK(BM_ManyPairsAtOneText)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// olefile's reading of the same documents, in one interpreter run per document (its start-up
// measured apart by the empty run): getproperties slices the text out for every pair.
void BM_OlefileManyPairs(benchmark::State &state) {
    std::string py = Python();
    if (py.empty()) {
        state.SkipWithError("python3-olefile is not installed");
        return;
    }
    std::string path = TheScratch().dir + "/pairs" + std::to_string(state.range(0)) + ".doc";
    if (state.range(0)) {
        if (!fs::exists(path)) std::ofstream(path, std::ios::binary) << CraftedDocument(size_t(state.range(0)));
    } else {
        path = "";
    }
    std::string script = TheScratch().dir + "/pairs.py";
    std::ofstream(script) << "import sys, olefile\n"
                             "if sys.argv[1]:\n"
                             "    olefile.OleFileIO(sys.argv[1]).getproperties('\\x05SummaryInformation')\n";
    RunProcess(state, py + " '" + script + "' '" + path + "' >/dev/null");
    state.counters["MB"] = double(state.range(0)) / 1e6;
}
BENCHMARK(BM_OlefileManyPairs)->Arg(0)->Arg(100 << 10)->Arg(1 << 20)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
