// The compound-file reader of the modules (modules/common/cfb.h, served by "ztolefio.dll" and
// used by the detector): well-formed containers of both versions, every malformed kind it must
// refuse, allocation only through the given MemoryOps, the same results whether the container
// is held whole or read sector by sector, few reads of the stream, and agreement with an
// independent reader (python3-olefile).
#include <cstring>
#include <filesystem>

#include "fixture.h"
#include "modules/common/cfb.h"

using namespace proptest;

namespace {

Bytes Pattern(size_t n, int seed) {
    Bytes b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = char((i * 131 + seed * 7 + i / 251) & 0xFF);
    return b;
}

std::vector<std::pair<std::string, Bytes>> SampleStreams() {
    return {{"small", Pattern(100, 1)},
            {"\005SummaryInformation", Pattern(700, 2)},
            {"exact64", Pattern(64, 3)},
            {"large", Pattern(9000, 4)},
            {"cutoff", Pattern(4096, 5)},
            {"empty", Bytes()}};
}

// The two ways of reading: the container held whole, and sector by sector.
constexpr uint32_t kWhole = ztcfb::kWholeFileLimit, kBySector = 0;

struct Opened {
    zttest::TablePtr table = zttest::MakeTable();
    MemIO io;
    ztcfb::File *f;
    explicit Opened(Bytes b, uint32_t whole = kWhole)
        : io(std::move(b)), f(ztcfb::Open(io.io(), &table->Memory, whole)) {}
    ~Opened() { ztcfb::Close(f); }
};

Bytes ReadAll(ztcfb::File *f) {
    Bytes out;
    char buf[777];
    int32_t n;
    while ((n = ztcfb::Read(f, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    return out;
}

uint32_t Get32(const Bytes &b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

} // namespace

TEST(PropsCfb, ReadsEveryStreamOfBothVersions) {
    for (int version : {3, 4}) {
        for (uint32_t extra : {0u, 120u}) { // 120 extra FAT sectors need DIFAT sectors
            CfbOptions o;
            o.version = version;
            o.extraFatSectors = extra;
            for (uint32_t whole : {kWhole, kBySector}) {
                Opened d(WriteCfb(SampleStreams(), o), whole);
                ASSERT_NE(d.f, nullptr) << "version " << version << " extra " << extra;
                EXPECT_EQ(ztcfb::MajorVersion(d.f), version);
                for (auto &[name, bytes] : SampleStreams()) {
                    ASSERT_EQ(ztcfb::OpenStream(d.f, name.c_str()), 1) << name;
                    EXPECT_EQ(ztcfb::StreamSize(d.f), int32_t(bytes.size()));
                    EXPECT_EQ(ReadAll(d.f), bytes) << name << " v" << version << " whole " << whole;
                    ztcfb::CloseStream(d.f);
                }
            }
        }
    }
}

TEST(PropsCfb, SeekTellAndShortReads) {
    Opened d(WriteCfb(SampleStreams()));
    ASSERT_NE(d.f, nullptr);
    ASSERT_TRUE(ztcfb::OpenStream(d.f, "LARGE")); // names compare without regard to case
    Bytes large = Pattern(9000, 4);
    EXPECT_EQ(ztcfb::Seek(d.f, 5000, 0), 5000);
    EXPECT_EQ(ztcfb::Seek(d.f, 10, 1), 5010);
    EXPECT_EQ(ztcfb::Tell(d.f), 5010);
    char buf[20];
    ASSERT_EQ(ztcfb::Read(d.f, buf, 20), 20);
    EXPECT_EQ(Bytes(buf, 20), large.substr(5010, 20));
    EXPECT_EQ(ztcfb::Seek(d.f, 9001, 0), -1);
    EXPECT_EQ(ztcfb::Seek(d.f, -1, 0), -1);
    EXPECT_EQ(ztcfb::Seek(d.f, 0, 2), -1);
    EXPECT_EQ(ztcfb::Tell(d.f), 5030) << "a failed seek keeps the position";
    EXPECT_EQ(ztcfb::Seek(d.f, 8995, 0), 8995);
    EXPECT_EQ(ztcfb::Read(d.f, buf, 20), 5);
    EXPECT_EQ(ztcfb::Read(d.f, buf, 20), 0);
    EXPECT_EQ(ztcfb::OpenStream(d.f, "missing"), 0);
    EXPECT_EQ(ztcfb::Tell(d.f), -1);
    EXPECT_EQ(ztcfb::Read(d.f, buf, 4), 0);
    EXPECT_EQ(ztcfb::OpenStream(d.f, "Root Entry"), 0) << "the root is no stream";
}

TEST(PropsCfb, RefusesMalformedContainers) {
    const Bytes good = WriteCfb(SampleStreams());
    // Offsets in this layout: FAT sector 0 at 512, directory in sector 1 at 1024.
    const uint32_t dirStart = Get32(good, 48);
    ASSERT_EQ(dirStart, 1u);
    auto fatEntry = [&](uint32_t s) { return 512 + 4 * size_t(s); };
    auto dirEntry = [&](uint32_t i) { return 1024 + 128 * size_t(i); };
    uint32_t largeStart = Get32(good, dirEntry(4) + 116);
    struct Case {
        const char *what;
        std::function<void(Bytes &)> damage;
        bool opens;        // Open still succeeds
        const char *stream; // then this stream must fail to open
    } cases[] = {
        {"bad signature", [](Bytes &b) { b[0] = 'X'; }, false, nullptr},
        {"bad byte order", [](Bytes &b) { b[28] = 0; }, false, nullptr},
        {"sector shift 10", [](Bytes &b) { b[30] = 10; }, false, nullptr},
        {"v4 with 512-byte sectors", [](Bytes &b) { b[26] = 4; }, false, nullptr},
        {"mini cutoff 8192", [](Bytes &b) { Set32(b, 56, 8192); }, false, nullptr},
        {"no FAT sectors", [](Bytes &b) { Set32(b, 44, 0); }, false, nullptr},
        {"huge FAT count", [](Bytes &b) { Set32(b, 44, 0x7FFFFFFF); }, false, nullptr},
        {"FAT sector beyond the file", [](Bytes &b) { Set32(b, 76, 100000); }, false, nullptr},
        {"FAT sector number is a marker", [](Bytes &b) { Set32(b, 76, 0xFFFFFFFE); }, false, nullptr},
        {"directory chain loops", [&](Bytes &b) { Set32(b, fatEntry(dirStart), dirStart); }, false, nullptr},
        {"directory starts out of range", [](Bytes &b) { Set32(b, 48, 5000000); }, false, nullptr},
        {"first entry not a root", [&](Bytes &b) { b[dirEntry(0) + 66] = 1; }, false, nullptr},
        {"stream chain loops", [&](Bytes &b) { Set32(b, fatEntry(largeStart + 3), largeStart); }, true, "large"},
        {"stream chain ends early", [&](Bytes &b) { Set32(b, fatEntry(largeStart + 3), 0xFFFFFFFE); }, true, "large"},
        {"stream chain leaves the FAT", [&](Bytes &b) { Set32(b, fatEntry(largeStart + 3), 0x00FFFFFF); }, true, "large"},
        {"stream size over 2 GiB", [&](Bytes &b) { Set32(b, dirEntry(4) + 120, 0x90000000u); }, true, "large"},
        {"mini sector beyond the mini stream", [&](Bytes &b) { Set32(b, dirEntry(1) + 116, 5000); }, true, "small"},
        {"mini stream chain broken", [&](Bytes &b) { Set32(b, dirEntry(0) + 116, 0xFFFFFFFE); }, true, "small"},
        {"name length odd", [&](Bytes &b) { b[dirEntry(1) + 64] = 11; }, true, "small"},
    };
    for (const Case &c : cases)
      for (uint32_t whole : {kWhole, kBySector}) {
        Bytes b = good;
        c.damage(b);
        Opened d(b, whole);
        EXPECT_EQ(d.f != nullptr, c.opens) << c.what;
        if (d.f && c.stream) {
            EXPECT_EQ(ztcfb::OpenStream(d.f, c.stream), 0) << c.what;
        }
        if (d.f) {
            EXPECT_EQ(ztcfb::OpenStream(d.f, "cutoff"), 1) << c.what << ": other streams stay readable";
        }
        if (d.f && std::strcmp(c.what, "mini stream chain broken") == 0) {
            EXPECT_EQ(ztcfb::OpenStream(d.f, "exact64"), 0) << "a broken mini stream stays broken";
        }
    }
}

// Memory that comes back full of end-of-chain markers, as a reused heap block may: a FAT
// sector numbered FREESECT must be refused as out of range, not read from whatever the
// one-sector cache happens to hold before its first use.
struct MarkerFilledMemory {
    MemoryOps ops;
    MemoryOps *inner;
    explicit MarkerFilledMemory(MemoryOps *in) : ops(*in), inner(in) {
        ops.Alloc = [](MemoryOps *m, int32_t n) -> void * {
            MemoryOps *in = reinterpret_cast<MarkerFilledMemory *>(m)->inner;
            uint8_t *p = static_cast<uint8_t *>(in->Alloc(in, n));
            for (int32_t i = 0; p && i < n; ++i) p[i] = (i & 3) == 0 ? 0xFE : 0xFF;
            return p;
        };
        ops.Free = [](MemoryOps *m, void *p) {
            MemoryOps *in = reinterpret_cast<MarkerFilledMemory *>(m)->inner;
            in->Free(in, p);
        };
    }
};

TEST(PropsCfb, FreeSectorAsFatSectorIsRefused) {
    zttest::TablePtr t = zttest::MakeTable();
    ASSERT_TRUE(t);
    MarkerFilledMemory mem(&t->Memory);
    {
        MemIO io(WriteCfb(SampleStreams()));
        ztcfb::File *f = ztcfb::Open(io.io(), &mem.ops);
        ASSERT_NE(f, nullptr) << "the allocator alone changes nothing";
        ztcfb::Close(f);
    }
    for (uint32_t marker : {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu}) {
        Bytes b = WriteCfb(SampleStreams());
        Set32(b, 76, marker); // the header's first DIFAT slot: the only FAT sector
        MemIO io(b);
        ztcfb::File *f = ztcfb::Open(io.io(), &mem.ops);
        EXPECT_EQ(f, nullptr) << std::hex << marker;
        ztcfb::Close(f);
    }
}

TEST(PropsCfb, SiblingCyclesAndTruncationEnd) {
    Bytes b = WriteCfb(SampleStreams());
    // Entry 3's right sibling points back at entry 1: the search must still end.
    Set32(b, 1024 + 128 * 3 + 72, 1);
    {
        Opened d(b);
        ASSERT_NE(d.f, nullptr);
        EXPECT_EQ(ztcfb::OpenStream(d.f, "empty"), 0);
        EXPECT_EQ(ztcfb::OpenStream(d.f, "exact64"), 1);
    }
    // Every truncation either refuses the file or leaves reads short; none crashes. Held
    // whole or not, the verdicts and the bytes are the same.
    const Bytes good = WriteCfb(SampleStreams());
    for (size_t cut = 0; cut < good.size(); cut += 97) {
        Opened whole(good.substr(0, cut), kWhole), bySector(good.substr(0, cut), kBySector);
        ASSERT_EQ(whole.f != nullptr, bySector.f != nullptr) << cut;
        if (!whole.f) continue;
        for (auto &[name, bytes] : SampleStreams()) {
            int32_t opened = ztcfb::OpenStream(whole.f, name.c_str());
            ASSERT_EQ(opened, ztcfb::OpenStream(bySector.f, name.c_str())) << name << " cut " << cut;
            if (opened) {
                Bytes got = ReadAll(whole.f);
                EXPECT_LE(got.size(), bytes.size());
                EXPECT_EQ(got, ReadAll(bySector.f)) << name << " cut " << cut;
            }
        }
    }
}

TEST(PropsCfb, AllocatesOnlyThroughItsMemoryOpsAndFreesEverything) {
    zttest::CountingHost host;
    zttest::TablePtr t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    const Bytes file = WriteCfb(SampleStreams());
    long before = host.liveBlocks();
    for (uint32_t whole : {kWhole, kBySector}) {
        long failures = zttest::ForEachAllocationFailure(
            host,
            [&] {
                MemIO io(file);
                ztcfb::File *f = ztcfb::Open(io.io(), &t->Memory, whole);
                if (!f) return;
                for (auto &[name, bytes] : SampleStreams())
                    if (ztcfb::OpenStream(f, name.c_str())) {
                        EXPECT_EQ(ReadAll(f), bytes);
                    }
                ztcfb::Close(f);
            },
            [&](long n) { EXPECT_EQ(host.liveBlocks(), before) << "attempt " << n << "\n" << host.report(); });
        EXPECT_GT(failures, 3);
    }
}

TEST(PropsCfb, ModuleEntryFillsTheInterface) {
    zttest::TablePtr t = zttest::MakeTable();
    auto get = ModuleFn<ZTGetOLEInterface>(t.get(), "ztolefio.dll", "GetOLEInterface");
    ASSERT_NE(get, nullptr) << "the build's module directory has ztolefio.dll";
    OLEInterface ole;
    std::memset(&ole, 0xAB, sizeof ole);
    get(&ole);
    EXPECT_EQ(ole.slot1, nullptr);
    EXPECT_EQ(ole.slot7, nullptr);
    MemIO io(WriteCfb(SampleStreams()));
    void *h = ole.Open(io.io(), &t->Memory);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(ole.OpenStream(h, "\005SummaryInformation"), 1);
    EXPECT_EQ(ole.Seek(h, 10, 0), 10);
    char buf[4];
    EXPECT_EQ(ole.Read(h, buf, 4), 4);
    EXPECT_EQ(ole.Tell(h), 14);
    EXPECT_EQ(Bytes(buf, 4), Pattern(700, 2).substr(10, 4));
    ole.CloseStream(h, "\005SummaryInformation");
    ole.Close(h);
    MemIO plain(Bytes(600, 'x'));
    EXPECT_EQ(ole.Open(plain.io(), &t->Memory), nullptr);
}

std::string Hex(const Bytes &b) {
    static const char *d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : b) {
        h.push_back(d[c >> 4]);
        h.push_back(d[c & 15]);
    }
    return h;
}

// Every stream of the root storage, as "namehex size datahex" lines in name order: the same
// text from olefile and from our reader.
const char *kOlefileListing = R"(import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
for e in sorted((e for e in ole.listdir() if len(e) == 1), key=lambda e: e[0].encode('latin-1').hex()):
    data = ole.openstream(e).read()
    print('/'.join(e).encode('latin-1').hex(), len(data), data.hex())
)";

// The streams of the root storage: the tree below the root's child, through left and right.
std::vector<int32_t> RootStreams(ztcfb::File *f) {
    std::vector<int32_t> out, stack;
    std::vector<bool> seen(size_t(ztcfb::EntryCount(f)), false);
    ztcfb::EntryInfo root;
    ztcfb::GetEntry(f, 0, &root);
    stack.push_back(int32_t(root.child));
    while (!stack.empty()) {
        int32_t i = stack.back();
        stack.pop_back();
        ztcfb::EntryInfo e;
        if (i < 0 || i >= ztcfb::EntryCount(f) || seen[size_t(i)] || !ztcfb::GetEntry(f, i, &e)) continue;
        seen[size_t(i)] = true;
        if (e.type == 2) out.push_back(i);
        stack.push_back(int32_t(e.left));
        stack.push_back(int32_t(e.right));
    }
    return out;
}

std::string OurListing(const Bytes &file) {
    Opened d(file);
    if (!d.f) return "not a compound file";
    std::vector<std::string> lines;
    for (int32_t i : RootStreams(d.f)) {
        ztcfb::EntryInfo e;
        if (!ztcfb::GetEntry(d.f, i, &e)) continue;
        if (!ztcfb::OpenStream(d.f, e.name)) return std::string("cannot open ") + e.name;
        Bytes data = ReadAll(d.f);
        lines.push_back(Hex(e.name) + " " + std::to_string(data.size()) + " " + Hex(data) + "\n");
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (auto &l : lines) out += l;
    return out;
}

TEST(PropsCfb, AgreesWithOlefile) {
    ASSERT_TRUE(HavePythonOlefile()) << "python3-olefile (scripts/setup.sh installs it)";
    zttest::TempDir dir;
    for (int version : {3, 4}) {
        CfbOptions o;
        o.version = version;
        o.extraFatSectors = version == 3 ? 120 : 0;
        Bytes file = WriteCfb(SampleStreams(), o);
        std::string path = dir.write("v" + std::to_string(version) + ".cfb", file);
        EXPECT_EQ(OurListing(file), RunPython(kOlefileListing, path)) << "version " << version;
    }
    // And every compound document the project has: the samples and the detector's fixtures.
    int compared = 0;
    for (const std::string &folder : {std::string(ZT_SOURCE_DIR) + "samples/",
                                      std::string(ZT_SOURCE_DIR) + "tests/detect/fixtures/"}) {
        std::error_code ec;
        for (auto &entry : std::filesystem::directory_iterator(folder, ec)) {
            std::string path = entry.path().string();
            Bytes bytes = zttest::ReadFile(path);
            if (bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) continue;
            std::string theirs = RunPython(kOlefileListing, path);
            if (theirs.empty()) continue; // olefile refuses it too (e.g. the truncated sample)
            EXPECT_EQ(OurListing(bytes), theirs) << path;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3);
}

// Without Tell the reader measures the file: it still reads a good file, and tables the file
// cannot hold are refused as with a stream that tells its size.
TEST(PropsCfb, StreamsThatCannotTellTheirSize) {
    zttest::TablePtr t = zttest::MakeTable();
    Bytes good = WriteCfb(SampleStreams());
    {
        MemIO io(good, /*withTell=*/false);
        ztcfb::File *f = ztcfb::Open(io.io(), &t->Memory);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ztcfb::OpenStream(f, "large"), 1);
        EXPECT_EQ(ReadAll(f), Pattern(9000, 4));
        ztcfb::Close(f);
    }
    // 109 FAT sectors, all of them sector 0: more FAT than the file has bytes.
    Bytes hostile = good;
    Set32(hostile, 44, 109);
    for (uint32_t i = 0; i < 109; ++i) Set32(hostile, 76 + 4 * i, 0);
    for (bool tell : {true, false}) {
        MemIO io(hostile, tell);
        EXPECT_EQ(ztcfb::Open(io.io(), &t->Memory), nullptr) << "tell " << tell;
    }
}

// The calls a container costs on the document's stream (reads, seeks and tells together). A
// small container is read whole at Open; a larger one keeps its FAT, directory, mini FAT and
// mini stream after the first use and reads adjacent sectors in one call, so a document costs a
// dozen calls or fewer, whatever its streams ask for afterwards.
TEST(PropsCfb, ReadsTheDocumentInFewCalls) {
    auto calls = [](const MemIO &io) { return io.reads + io.seeks + io.tells; };
    auto streams = SampleStreams();
    const Bytes small = WriteCfb(streams);
    ASSERT_LE(small.size(), ztcfb::kWholeFileLimit);
    auto withBig = streams;
    withBig.push_back({"big", Pattern(ztcfb::kWholeFileLimit + 300000, 6)});
    const Bytes large = WriteCfb(withBig);
    for (const Bytes *file : {&small, &large}) {
        Opened d(*file);
        ASSERT_NE(d.f, nullptr);
        for (int pass = 0; pass < 2; ++pass)
            for (auto &[name, bytes] : streams) {
                ASSERT_EQ(ztcfb::OpenStream(d.f, name.c_str()), 1) << name;
                // As the property-set reader goes: small reads, seeks here and there.
                char word[4];
                for (int32_t at = 0; at + 4 <= int32_t(bytes.size()); at += 52) {
                    ASSERT_EQ(ztcfb::Seek(d.f, at, 0), at);
                    ASSERT_EQ(ztcfb::Read(d.f, word, 4), 4);
                    ASSERT_EQ(Bytes(word, 4), bytes.substr(size_t(at), 4));
                }
            }
        EXPECT_LE(calls(d.io), 12) << file->size() << " bytes";
        if (file == &large) {
            long before = calls(d.io);
            ASSERT_EQ(ztcfb::OpenStream(d.f, "big"), 1);
            Bytes all(withBig.back().second.size(), '\0');
            ASSERT_EQ(ztcfb::Read(d.f, all.data(), int32_t(all.size())), int32_t(all.size()));
            EXPECT_EQ(all, withBig.back().second);
            EXPECT_LE(calls(d.io) - before, 4) << "its sectors lie one after another";
        }
    }
    // Without the memory to hold a small container whole, it is read block by block.
    zttest::CountingHost host;
    zttest::TablePtr t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    host.failAt(2); // the reader's record comes first, then the image
    MemIO io(small);
    ztcfb::File *f = ztcfb::Open(io.io(), &t->Memory);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(host.failed());
    ASSERT_EQ(ztcfb::OpenStream(f, "large"), 1);
    EXPECT_EQ(ReadAll(f), Pattern(9000, 4));
    ztcfb::Close(f);
}
