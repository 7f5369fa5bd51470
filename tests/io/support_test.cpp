// Support-file objects and companion files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>

#include "io_fixtures.h"

namespace {

using iotest::ScopedEnv;
using zttest::FileExists;
using zttest::ReadFile;

// Common ground for support-file and companion tests. The limit variable is unset for the life of
// a test, so a value in the caller's environment cannot change which files are held in memory.
class Support : public ::testing::Test {
protected:
    void SetUp() override {
        t = iotest::Table();
        ASSERT_TRUE(t);
    }
    IOObj *OpenFile(const std::string &path, const char *mode) {
        return t->OpenSupportFile(t.get(), path.c_str(), mode);
    }
    // Declared ahead of the table, so it takes effect before SetUp makes one, and the old value
    // returns last.
    ScopedEnv limit{"ZPIFMAXINMEMSIZE", std::nullopt};
    zttest::TablePtr t;
    zttest::TempDir dir;
};

TEST_F(Support, NewObjectIsUnopenedWithTheLimitInSize) {
    const std::string path = dir.write("a.bin", "abc");
    IOObj *o = OpenFile(path, "rb");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind, IOOBJ_KIND_LIVE);
    EXPECT_EQ(o->mode, IO_MODE_UNOPENED);
    // Until Open, size carries the in-memory limit (65535 by default) and not the length of the
    // file, which is 3 here.
    EXPECT_EQ(o->size, 0xFFFF);
    EXPECT_EQ(o->priv, nullptr);
    EXPECT_STREQ(o->fileName, path.c_str());
    // The object keeps its own copy of the name, so the caller's string may go away.
    EXPECT_NE(o->fileName, path.c_str());
    EXPECT_NE(o->file, nullptr);
    EXPECT_NE(o->Open, nullptr);
    EXPECT_NE(o->Destroy, nullptr);
    // Read and Close are filled in by Open, so a caller has to open the object before using them.
    // Open and Destroy are there from the start.
    EXPECT_EQ(o->Read, nullptr);
    EXPECT_EQ(o->Close, nullptr);
    EXPECT_NE(o->owner, nullptr);
    o->Destroy(o);
    EXPECT_TRUE(FileExists(path)); // a file given by path is never deleted
}

// The in-memory limit: which files, by size, mode and "ZPIFMAXINMEMSIZE", are held in memory.
TEST_F(Support, InMemoryLimit) {
    // size_after is the file's length, except that it is 0 for writing or update modes and for a
    // limit of 0. An empty file is not held in memory. Digits count up to the first other
    // character, so "100k" means 100: a file of 100 bytes is held in memory and one of 101 is not.
    // Leading blanks and a plus sign are accepted, a negative limit keeps files on disk, and a
    // number too large for the type still acts as a large limit.
    struct Case {
        std::optional<std::string> env;
        const char *mode;
        size_t length;
        int32_t mode_after;
        int32_t size_after;
    } cases[] = {
        {std::nullopt, "rb", 65535, IO_MODE_MEMORY, 65535},
        {std::nullopt, "rb", 65536, IO_MODE_FILE, 65536},
        {std::nullopt, "rb", 0, IO_MODE_FILE, 0},
        {std::nullopt, "r", 10, IO_MODE_MEMORY, 10},
        {std::nullopt, "rt", 10, IO_MODE_MEMORY, 10},
        {std::nullopt, "r+b", 10, IO_MODE_FILE, 0},
        {std::nullopt, "rb+", 10, IO_MODE_FILE, 0},
        {std::nullopt, "wb", 0, IO_MODE_FILE, 0},
        {"0", "rb", 10, IO_MODE_FILE, 0},
        {"-5", "rb", 10, IO_MODE_FILE, 10},
        {"none", "rb", 10, IO_MODE_MEMORY, 10},
        {"", "rb", 10, IO_MODE_MEMORY, 10},
        {"100k", "rb", 100, IO_MODE_MEMORY, 100},
        {"100k", "rb", 101, IO_MODE_FILE, 101},
        {"  +7", "rb", 7, IO_MODE_MEMORY, 7},
        {"200000", "rb", 70000, IO_MODE_MEMORY, 70000},
        {"99999999999999999999", "rb", 70000, IO_MODE_MEMORY, 70000},
    };
    for (const Case &c : cases) {
        // Set before the object is made, because a new object already carries the limit in its
        // size field. At the end of each round the variable goes back to the fixture's unset
        // state.
        ScopedEnv env("ZPIFMAXINMEMSIZE", c.env);
        const std::string what = std::string(c.mode) + " len " + std::to_string(c.length) +
                                 " env " + c.env.value_or("(unset)");
        const std::string data = iotest::Pattern(c.length);
        const std::string path = dir.write("f.bin", data);
        IOObj *o = OpenFile(path, c.mode);
        ASSERT_NE(o, nullptr) << what;
        ASSERT_EQ(o->Open(o), 1);
        EXPECT_EQ(o->mode, c.mode_after) << what;
        EXPECT_EQ(o->size, c.size_after) << what;
        if (c.mode_after == IO_MODE_MEMORY) {
            EXPECT_EQ(o->memSize, static_cast<int32_t>(c.length));
            // A memory-held object is read-only and shows it by having no Write.
            EXPECT_EQ(o->Write, nullptr);
            EXPECT_NE(o->priv, nullptr);
        } else {
            EXPECT_EQ(o->priv, nullptr);
            EXPECT_NE(o->Write, nullptr);
        }
        EXPECT_NE(o->Reserved, nullptr);
        // The call must do no harm: the read that follows still delivers the whole file from its
        // first byte.
        o->Reserved(o, 1, 2);
        // "wb" is left out because a file opened for writing only cannot be read back.
        if (c.mode[0] == 'r') {
            EXPECT_EQ(iotest::ReadAll(o, 4096), data) << what;
        }
        o->Destroy(o);
    }
}

TEST_F(Support, MemoryReadsStopAtTheEnd) {
    const std::string path = dir.write("m.bin", "0123456789");
    IOObj *o = OpenFile(path, "rb");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Open(o), 1);
    ASSERT_EQ(o->mode, IO_MODE_MEMORY);
    char buf[32];
    EXPECT_EQ(o->Read(o, buf, 4), 4);
    // Four of the ten bytes are gone, so a request for 100 yields the remaining 6.
    EXPECT_EQ(o->Read(o, buf, 100), 6);
    EXPECT_EQ(std::string(buf, 6), "456789");
    EXPECT_EQ(o->Read(o, buf, 100), 0);
    // A negative count is treated as nothing to read, even though the buffer is real.
    EXPECT_EQ(o->Read(o, buf, -1), 0);
    EXPECT_EQ(o->Close(o), 1);
    o->Destroy(o);
}

TEST_F(Support, MemorySeekStaysInsideTheCopy) {
    const std::string path = dir.write("m.bin", "0123456789");
    IOObj *o = OpenFile(path, "rb");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Open(o), 1);
    // Start at 3, away from both ends, so the first case really moves the position.
    ASSERT_EQ(o->Seek(o, 3, 0), 1);
    // The cases form a chain, each starting where the one before left off. From 0, (4, 1) goes to
    // 4; (-5, 1) would give -1, so it is refused and the position stays 4; (6, 1) reaches 10, the
    // end, which is allowed. Origins 3 and -1 do not exist. INT32_MAX added to 10 does not fit in
    // 32 bits and must be refused, not wrapped round.
    struct Case {
        int32_t off, origin, result, tell;
    } cases[] = {{0, 2, 1, 10},  {1, 2, 0, 10},  {-1, 0, 0, 10},  {-10, 2, 1, 0},
                 {-11, 2, 0, 0}, {4, 1, 1, 4},   {-5, 1, 0, 4},   {6, 1, 1, 10},
                 {1, 1, 0, 10},  {2, 3, 0, 10},  {2, -1, 0, 10},  {10, 0, 1, 10},
                 {INT32_MAX, 1, 0, 10}, {INT32_MIN, 2, 0, 10}, {0, 0, 1, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(o->Seek(o, c.off, c.origin), c.result) << c.off << " " << c.origin;
        // A refused Seek must leave the position alone, so Tell is checked after failures as well.
        EXPECT_EQ(o->Tell(o), c.tell) << c.off << " " << c.origin;
    }
    o->Destroy(o);
}

TEST_F(Support, FileBackedObjectsReadWriteAndSeek) {
    const std::string path = dir.file("w.bin");
    IOObj *o = OpenFile(path, "w+b");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Open(o), 1);
    EXPECT_EQ(o->mode, IO_MODE_FILE);
    // Write on a support file returns 1 for success and not the byte count, unlike Write on a
    // named output stream. Zero bytes also count as success, and a negative count gives 0.
    EXPECT_EQ(o->Write(o, "hello", 5), 1);
    EXPECT_EQ(o->Write(o, "", 0), 1);
    EXPECT_EQ(o->Write(o, "x", -1), 0);
    EXPECT_EQ(o->Tell(o), 5);
    // Besides moving the position, a seek is what the C library asks for between writing and
    // reading on a stream opened for update.
    EXPECT_EQ(o->Seek(o, 1, 0), 1);
    char buf[8];
    // From offset 1 of "hello" four bytes remain.
    EXPECT_EQ(o->Read(o, buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "ello");
    EXPECT_EQ(o->Seek(o, -2, 2), 1);
    EXPECT_EQ(o->Tell(o), 3);
    EXPECT_EQ(o->Seek(o, -1, 0), 0);
    EXPECT_EQ(o->Close(o), 1);
    EXPECT_EQ(ReadFile(path), "hello"); // Close flushes, the file stays open
    EXPECT_EQ(o->Open(o), 1);
    // The position was 3 before the Close and the second Open, so 0 shows the rewind. "w+b" did
    // not truncate again, or the file would now be empty.
    EXPECT_EQ(o->Tell(o), 0);
    o->kind = 0;
    EXPECT_EQ(o->Close(o), 0); // not a live object
    // Put back before Destroy, so that Destroy meets a live object again.
    o->kind = IOOBJ_KIND_LIVE;
    o->Destroy(o);
    EXPECT_TRUE(FileExists(path));
}

TEST_F(Support, SkipHeaderMakesPositionsLogical) {
    const std::string data = iotest::Pattern(1000);
    for (const char *env : {"65535", "0"}) { // memory-backed, then file-backed
        ScopedEnv e("ZPIFMAXINMEMSIZE", env);
        IOObj *o = OpenFile(dir.write("h.bin", data), "rb");
        ASSERT_NE(o, nullptr);
        // Set between creation and the first Open, because Open places the object at its logical
        // start.
        o->flags |= IOOBJ_SKIP_HEADER;
        ASSERT_EQ(o->Open(o), 1);
        EXPECT_EQ(o->mode, env[0] == '0' ? IO_MODE_FILE : IO_MODE_MEMORY);
        EXPECT_EQ(o->Tell(o), 0) << env;
        char buf[4];
        ASSERT_EQ(o->Read(o, buf, 4), 4);
        // The flag hides the first 128 bytes, so logical position 0 is byte 128 of the file.
        EXPECT_EQ(std::string(buf, 4), data.substr(128, 4)) << env;
        ASSERT_EQ(o->Seek(o, 10, 0), 1);
        // Logical 10 is byte 128 + 10 = 138.
        ASSERT_EQ(o->Read(o, buf, 1), 1);
        EXPECT_EQ(buf[0], data[138]) << env;
        // Origin 2 still means the real end of the file, but Tell reports it without the header:
        // 1000 - 128 = 872.
        ASSERT_EQ(o->Seek(o, 0, 2), 1);
        EXPECT_EQ(o->Tell(o), 1000 - 128) << env;
        ASSERT_EQ(o->Seek(o, -2, 1), 1); // origin 1 is not adjusted
        EXPECT_EQ(o->Tell(o), 1000 - 130) << env;
        ASSERT_EQ(o->Open(o), 1); // a second Open rewinds to the logical start
        EXPECT_EQ(o->Tell(o), 0) << env;
        o->Destroy(o);
    }
}

TEST_F(Support, SecondOpenRewindsAndChangesNothingElse) {
    const std::string data = iotest::Pattern(3000);
    IOObj *o = OpenFile(dir.write("r.bin", data), "rb");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Open(o), 1);
    // Reading half of the data first makes the rewind visible.
    std::string half(1500, '\0');
    ASSERT_EQ(o->Read(o, half.data(), 1500), 1500);
    // If the second Open loaded the file again, priv could point to another block; the same
    // address shows that the first copy is kept.
    void *copy = o->priv;
    ASSERT_EQ(o->Open(o), 1);
    EXPECT_EQ(o->mode, IO_MODE_MEMORY);
    EXPECT_EQ(o->size, 3000);
    EXPECT_EQ(o->priv, copy);
    EXPECT_EQ(o->Tell(o), 0);
    EXPECT_EQ(iotest::ReadAll(o), data);
    o->Destroy(o);
}

TEST_F(Support, AMemoryCopyNoLongerNeedsTheFile) {
    const std::string path = dir.write("gone.bin", "still here");
    // Taken before the object exists. Creating it opens the disk file, so an equal count after
    // Open means that this file was closed again.
    const int before = iotest::OpenDescriptors();
    IOObj *o = OpenFile(path, "rb");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Open(o), 1);
    EXPECT_EQ(iotest::OpenDescriptors(), before); // the disk file is closed
    // With the name gone from the disk, the bytes read below can only come from memory.
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_EQ(iotest::ReadAll(o), "still here");
    o->Destroy(o);
}

TEST_F(Support, WithoutAPathATemporaryFileLivesAsLongAsTheObject) {
    // Sends TMPDIR to a private folder, so the test can see precisely which files come and go.
    iotest::TempArea area;
    IOObj *o = t->OpenSupportFile(t.get(), nullptr, "w+b");
    ASSERT_NE(o, nullptr);
    // Copied because the object's own name goes away with Destroy and is needed afterwards.
    std::string name = o->fileName;
    // The name is zp, four uppercase hex digits and .TMP.
    EXPECT_TRUE(std::regex_match(name, std::regex(".*/zp[0-9A-F]{4}\\.TMP"))) << name;
    // rfind with start 0 matches at the very beginning or not at all, so this checks that the name
    // starts with the folder.
    EXPECT_EQ(name.rfind(area.dir(), 0), 0u);
    // The file already exists before the object is opened.
    EXPECT_TRUE(FileExists(name));
    ASSERT_EQ(o->Open(o), 1);
    EXPECT_EQ(o->Write(o, "scratch", 7), 1);
    o->Destroy(o);
    EXPECT_FALSE(FileExists(name));
    EXPECT_TRUE(area.files().empty());
}

TEST_F(Support, FailuresGiveNoneAndLeaveNothingBehind) {
    iotest::TempArea area;
    // Compared at the end, so that a failure which forgot to close its file is noticed.
    const int before = iotest::OpenDescriptors();
    EXPECT_EQ(OpenFile(dir.file("absent"), "rb"), nullptr);
    EXPECT_EQ(OpenFile(dir.file("x"), nullptr), nullptr);
    EXPECT_EQ(t->OpenSupportFile(nullptr, nullptr, "wb"), nullptr);
    // A temporary file that cannot be opened in the mode asked for is not left behind.
    EXPECT_EQ(t->OpenSupportFile(t.get(), nullptr, "bogus"), nullptr);
    EXPECT_TRUE(area.files().empty());
    {
        // Points TMPDIR at a folder that does not exist, so no temporary file can be created. The
        // inner scope then restores the area's setting.
        ScopedEnv e("TMPDIR", area.dir() + "missing/");
        EXPECT_EQ(t->OpenSupportFile(t.get(), nullptr, "wb"), nullptr);
    }
    EXPECT_EQ(iotest::OpenDescriptors(), before);
}

TEST_F(Support, AllocationFailureLeavesNothingAllocatedOrOnDisk) {
    iotest::TempArea area;
    zttest::CountingHost host;
    auto ht = iotest::Table(host.ops());
    ASSERT_TRUE(ht);
    // Taken once the table is made, so only blocks belonging to the objects are compared.
    const long base = host.liveBlocks();
    const std::string data = iotest::Pattern(5000);
    const std::string path = dir.write("s.bin", data);
    // A null path asks for a temporary file. Opened "w+b", that one is never loaded into memory,
    // which accounts for one allocation fewer.
    struct Case {
        const char *path;
        const char *mode;
        long failures; // object, owner, name, and for a small read file its memory copy
    } cases[] = {{path.c_str(), "rb", 4}, {nullptr, "w+b", 3}};
    for (const Case &c : cases) {
        long failures = zttest::ForEachAllocationFailure(
            host,
            [&] {
                IOObj *o = ht->OpenSupportFile(ht.get(), c.path, c.mode);
                // Creation may fail only through the host. The return leaves just this run, and
                // the check after it still looks for blocks and files left behind.
                if (!o) {
                    EXPECT_TRUE(host.failed());
                    return;
                }
                ASSERT_EQ(o->Open(o), 1); // never fails: without memory it stays on disk
                if (c.path) {
                    EXPECT_EQ(iotest::ReadAll(o), data);
                }
                o->Destroy(o);
            },
            [&](long n) {
                EXPECT_EQ(host.liveBlocks(), base) << "failing call " << n;
                EXPECT_TRUE(area.files().empty()) << "failing call " << n;
            });
        EXPECT_EQ(failures, c.failures);
    }
    // The memory copy failing leaves a file-backed object at the start.
    host.failAt(4);
    IOObj *o = ht->OpenSupportFile(ht.get(), path.c_str(), "rb");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Open(o), 1);
    EXPECT_TRUE(host.failed());
    EXPECT_EQ(o->mode, IO_MODE_FILE);
    // size is now the file's length, no longer the limit that a new object carries there.
    EXPECT_EQ(o->size, 5000);
    EXPECT_EQ(o->Tell(o), 0);
    o->Destroy(o);
    host.reset();
    EXPECT_EQ(host.badFrees(), 0);
}

// A file whose length, as seeking to its end tells it, is more than can be read: the memory
// load comes up short, and the object stays on disk at its start with nothing left allocated.
TEST_F(Support, AShortLoadLeavesTheObjectOnDisk) {
    const char *path = "/sys/devices/system/cpu/online"; // reports 4096 bytes, holds a few
    if (!FileExists(path)) GTEST_SKIP() << "no " << path;
    zttest::CountingHost host;
    auto ht = iotest::Table(host.ops());
    ASSERT_TRUE(ht);
    const long base = host.liveBlocks();
    IOObj *o = ht->OpenSupportFile(ht.get(), path, "rb");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Open(o), 1);
    EXPECT_EQ(o->mode, IO_MODE_FILE);
    // size keeps the length that the file claimed, even though fewer bytes can be read.
    EXPECT_EQ(o->size, 4096);
    EXPECT_EQ(o->priv, nullptr);
    EXPECT_EQ(o->Tell(o), 0);
    // Compared with a separate read of the same file, because its content depends on the machine.
    EXPECT_EQ(iotest::ReadAll(o), ReadFile(path));
    EXPECT_EQ(host.liveBlocks(), base + 3); // object, owner, name: the copy went
    o->Destroy(o);
    EXPECT_EQ(host.liveBlocks(), base);
}

// The temporary name comes through slot 22, so a host that replaces it decides the name.
TEST_F(Support, TheTemporaryNameComesThroughSlot22) {
    // Static because the replacement has to be a plain function pointer: its lambda can capture
    // nothing and reaches these by name.
    static std::string chosen, prefix;
    static int32_t capacity;
    chosen = dir.file("chosen.tmp");
    t->GetTempFileName = [](ZAPIServices *, const char *p, char *dst, int32_t len) -> int32_t {
        prefix = p;
        capacity = len;
        std::FILE *f = std::fopen(chosen.c_str(), "wb");
        std::fclose(f);
        std::strcpy(dst, chosen.c_str());
        return 1;
    };
    IOObj *o = t->OpenSupportFile(t.get(), nullptr, "wb");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(prefix, "zp");
    // The caller offers room for 259 characters and the terminator.
    EXPECT_EQ(capacity, 260);
    // The object takes the name from the buffer that the slot filled and does not build one of its
    // own.
    EXPECT_EQ(std::string(o->fileName), chosen);
    o->Destroy(o);
    EXPECT_FALSE(FileExists(chosen)); // made for the object, deleted with it
    // A host that returns 0 has no name to give, and then there is no object.
    t->GetTempFileName = [](ZAPIServices *, const char *, char *, int32_t) -> int32_t { return 0; };
    EXPECT_EQ(t->OpenSupportFile(t.get(), nullptr, "wb"), nullptr);
}

// ---- ZTSAGetSupportFileIOObj ----

class Companion : public Support {
protected:
    // The object for `name` (an input adaptor over a named stream, or a support file), asked
    // for its companion with `suffix`; the companion's file name, or "(none)".
    std::string CompanionOf(const std::string &name, const char *suffix, bool viaAdaptor) {
        std::string result = "(none)";
        IOObj *doc = nullptr;
        InputStreamRec rec{};
        if (viaAdaptor) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
            // function that returns a string.
            EXPECT_EQ(t->InitNamedInputStream(t.get(), name.c_str(), &rec), 1);
            doc = t->ZTSAInputStreamToInternal(t.get(), &rec);
        } else {
            doc = t->OpenSupportFile(t.get(), name.c_str(), "rb");
        }
        // A separate text keeps a document that failed to open apart from a companion that was not
        // found.
        if (!doc) return "(no document)";
        IOObj *c = t->ZTSAGetSupportFileIOObj(t.get(), doc, suffix);
        if (c) {
            // Copied into the result before Destroy, since the name belongs to the companion
            // object.
            result = c->fileName;
            EXPECT_EQ(c->mode, IO_MODE_UNOPENED);
            EXPECT_EQ(c->size, 0xFFFF); // opened "rb"
            c->Destroy(c);
        }
        // The document goes first and the record after it, as the adaptor's copy still points to
        // the record's context.
        doc->Destroy(doc);
        if (viaAdaptor) t->ReleaseNamedInputStream(t.get(), &rec);
        return result;
    }
};

TEST_F(Companion, ReplacesTheExtensionOfTheFileName) {
    // A folder with a dot in its name: for old.files/letter the search for an extension must not
    // go back past the slash, or the result would be old.bak.
    ASSERT_EQ(mkdir(dir.file("old.files").c_str(), 0700), 0);
    // Only the part after the last dot of the file name is replaced, so a.b.c becomes a.b.idx. A
    // name without a dot gets one, even when the suffix is empty, and the suffix may be longer
    // than the old extension.
    struct Case {
        const char *doc;
        const char *suffix;
        const char *companion;
    } cases[] = {
        {"letter.txt", "bak", "letter.bak"},
        {"old.files/letter.txt", "bak", "old.files/letter.bak"},
        {"old.files/letter", "bak", "old.files/letter.bak"},
        {"a.b.c", "idx", "a.b.idx"},
        {"dot.", "x", "dot.x"},
        {"short.t", "longer", "short.longer"},
        {"plain", "", "plain."},
    };
    for (const Case &c : cases) {
        const std::string doc = dir.write(c.doc, "document");
        // The companion has to exist, because it is opened for reading and a missing file would
        // give none.
        const std::string want = dir.write(c.companion, "companion");
        for (bool viaAdaptor : {true, false}) {
            EXPECT_EQ(CompanionOf(doc, c.suffix, viaAdaptor), want) << c.doc << " " << viaAdaptor;
        }
    }
}

TEST_F(Companion, NoNameOrNoFileGivesNone) {
    const std::string doc = dir.write("lonely.txt", "x");
    EXPECT_EQ(CompanionOf(doc, "bak", true), "(none)");
    EXPECT_EQ(CompanionOf(doc, "bak", false), "(none)");

    // A record filled in by the caller, here all zeros, carries no file name, so no companion can
    // be derived from it.
    InputStreamRec own{};
    IOObj *foreign = t->ZTSAInputStreamToInternal(t.get(), &own);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(t->ZTSAGetSupportFileIOObj(t.get(), foreign, "bak"), nullptr);
    EXPECT_EQ(t->ZTSAGetSupportFileIOObj(t.get(), nullptr, "bak"), nullptr);
    EXPECT_EQ(t->ZTSAGetSupportFileIOObj(t.get(), foreign, nullptr), nullptr);
    foreign->Destroy(foreign);
}

TEST_F(Companion, AResultLongerThan259CharactersGivesNone) {
    // Grow a directory path so that dir/<name>.txt has an exact length.
    std::string base = dir.path();
    // Adds folders of at most 50 letters, since the system limits the length of a single name.
    // From a start of 30 characters the lengths are 81, 132, 183 and, with 17 letters and a slash,
    // 201.
    while (base.size() < 200) {
        base += std::string(std::min<size_t>(50, 200 - base.size()), 'd') + "/";
        std::filesystem::create_directories(base);
    }
    auto pathOfLength = [&](size_t len) {
        // The 4 is for ".txt"; with base at 201, a length of 259 leaves 54 letters.
        return base + std::string(len - base.size() - 4, 'n') + ".txt";
    };
    for (size_t len : {258u, 259u, 260u}) {
        // dir.write takes a name relative to its folder, so the folder's own path is cut off the
        // front.
        const std::string doc = dir.write(pathOfLength(len).substr(dir.path().size()), "d");
        // Drops "txt", keeps the dot and adds four letters: lengths 258, 259 and 260 become 259,
        // 260 and 261, and only the first of these fits.
        const std::string want = doc.substr(0, doc.size() - 3) + "abcd"; // one longer
        // Written for the long names too, so that length is the only reason left for getting none.
        dir.write(want.substr(dir.path().size()), "c");
        for (bool viaAdaptor : {true, false}) {
            std::string got = CompanionOf(doc, "abcd", viaAdaptor);
            if (want.size() <= 259) {
                EXPECT_EQ(got, want) << len;
            } else {
                EXPECT_EQ(got, "(none)") << len << " " << viaAdaptor;
            }
        }
    }
}

TEST_F(Companion, AllocationFailureLeavesNothingAllocated) {
    zttest::CountingHost host;
    auto ht = iotest::Table(host.ops());
    ASSERT_TRUE(ht);
    const std::string doc = dir.write("doc.txt", "d");
    dir.write("doc.idx", "i");
    IOObj *d = ht->OpenSupportFile(ht.get(), doc.c_str(), "rb");
    ASSERT_NE(d, nullptr);
    // Taken with the document open, so its blocks belong to the base and only the companion's are
    // watched.
    const long base = host.liveBlocks();
    long failures = zttest::ForEachAllocationFailure(
        host,
        [&] {
            IOObj *c = ZTSAGetSupportFileIOObj(ht.get(), d, "idx");
            // The companion exists on disk, so memory is the only thing that can make this fail.
            EXPECT_EQ(c == nullptr, host.failed());
            if (c) c->Destroy(c);
        },
        [&](long n) { EXPECT_EQ(host.liveBlocks(), base) << "failing call " << n; });
    // Object, owner and name, as for any support file not yet opened. Working out the companion's
    // name takes no further block from the host.
    EXPECT_EQ(failures, 3);
    d->Destroy(d);
}

} // namespace
