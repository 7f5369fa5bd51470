// Temporary names and WriteTempFile.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io_fixtures.h"

namespace {

using iotest::ScopedEnv;
using iotest::TempArea;
using zttest::FileExists;
using zttest::ReadFile;

// Members are built in declaration order and destroyed in reverse, so the order of these three
// matters: dir is placed under the old TMPDIR, area then takes over the variable, and the table is
// released first at the end. Files that must not count as temporary files go into dir, because
// many tests assert on the exact contents of area.
class Temp : public ::testing::Test {
protected:
    void SetUp() override {
        t = iotest::Table();
        // A fatal failure in SetUp keeps the test body from running, so the tests use t without
        // checking it again.
        ASSERT_TRUE(t);
    }
    zttest::TempDir dir; // made before TMPDIR changes, so it is not inside the area
    TempArea area;
    zttest::TablePtr t;
};

// The directory goes into a pattern as literal text, so its special characters need a backslash.
// In the replacement, $& stands for the matched character: "/tmp/a.b" becomes "/tmp/a\.b", whose
// dot no longer matches any character.
std::string Escape(const std::string &s) {
    return std::regex_replace(s, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

TEST_F(Temp, NameIsDirectoryPrefixAndFourHexDigitsAndTheFileIsReserved) {
    char name[260];
    ASSERT_EQ(t->GetTempFileName(t.get(), "~QTF", name, sizeof name), 1);
    // Three characters of the prefix count, so the F of "~QTF" is dropped: the number 1A2B gives
    // ~QT1A2B.TMP after the directory.
    EXPECT_TRUE(std::regex_match(name, std::regex(Escape(area.dir()) + "~QT[0-9A-F]{4}\\.TMP")))
        << name;
    struct stat st{};
    ASSERT_EQ(stat(name, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    // The mask removes the file type bits; what remains must be read and write for the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    char second[260];
    // The first file still exists, so its number is taken and the same prefix has to yield another
    // one.
    ASSERT_EQ(t->GetTempFileName(t.get(), "~QTF", second, sizeof second), 1);
    EXPECT_STRNE(name, second);
    EXPECT_EQ(area.files().size(), 2u);
}

// Two thousand names in a space of 65,536 meet taken numbers many times over; every call must
// still give a fresh name, reserved on disk.
TEST_F(Temp, TakenNamesAreSkipped) {
    std::set<std::string> names;
    for (int i = 0; i < 2000; ++i) {
        char name[260];
        ASSERT_EQ(t->GetTempFileName(t.get(), "col", name, sizeof name), 1) << i;
        // insert reports false in second for a name already in the set, which is how a repeated
        // name shows up. With numbers drawn at random, about 30 pairs among the 2000 would clash
        // (2000 * 1999 / 2 / 65536).
        EXPECT_TRUE(names.insert(name).second) << name;
    }
    EXPECT_EQ(area.files().size(), 2000u);
}

TEST_F(Temp, ShortPrefixesAreUsedWhole) {
    struct Case {
        const char *prefix;
        // Null and the empty prefix give the same bare number, and "abcdef" is cut to "abc", so at
        // most three prefix characters reach the name.
        const char *pattern;
    } cases[] = {{"zp", "zp[0-9A-F]{4}\\.TMP"}, {"", "[0-9A-F]{4}\\.TMP"},
                 {nullptr, "[0-9A-F]{4}\\.TMP"}, {"abcdef", "abc[0-9A-F]{4}\\.TMP"}};
    for (const Case &c : cases) {
        char name[260];
        ASSERT_EQ(t->GetTempFileName(t.get(), c.prefix, name, sizeof name), 1);
        EXPECT_TRUE(std::regex_match(name, std::regex(Escape(area.dir()) + c.pattern))) << name;
    }
}

TEST_F(Temp, DestinationMustHoldTheNameAndItsTerminator) {
    char probe[260];
    ASSERT_EQ(t->GetTempFileName(t.get(), "~QTF", probe, sizeof probe), 1);
    // The probe serves to learn the length. Its file must go, or the check below for an empty area
    // would find it.
    unlink(probe);
    // Names made with one prefix in one directory have equal length, and len leaves out the
    // terminator. A buffer of len bytes is therefore exactly one byte short, and len + 1 is the
    // smallest that works.
    const int32_t len = static_cast<int32_t>(std::strlen(probe));

    char small[260];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(t->GetTempFileName(t.get(), "~QTF", small, len), 0);
    EXPECT_EQ(t->GetTempFileName(t.get(), "~QTF", small, 0), 0);
    EXPECT_EQ(t->GetTempFileName(t.get(), "~QTF", small, -4), 0);
    EXPECT_EQ(t->GetTempFileName(t.get(), "~QTF", nullptr, 260), 0);
    EXPECT_TRUE(area.files().empty()); // a refused name leaves no file behind

    char big[400];
    std::memset(big, 'x', sizeof big);
    ASSERT_EQ(t->GetTempFileName(t.get(), "~QTF", big, len + 1), 1);
    EXPECT_EQ(static_cast<int32_t>(std::strlen(big)), len);
    ASSERT_EQ(t->GetTempFileName(t.get(), "~QTF", big, sizeof big), 1);
    // The fill of x shows who wrote the zeros: the call clears from the terminator at len up to
    // the last byte of the 400. The size passed must therefore be the real size of the buffer, not
    // a larger one.
    for (size_t i = static_cast<size_t>(len); i < sizeof big; ++i) ASSERT_EQ(big[i], 0) << i;
}

TEST_F(Temp, DirectoryComesFromTmpdirWithATrailingSlash) {
    zttest::TempDir other;
    // path() ends in a slash; cutting it off leaves the call to add the separator itself.
    std::string noSlash = other.path().substr(0, other.path().size() - 1);
    ScopedEnv env("TMPDIR", noSlash);
    char name[260];
    ASSERT_EQ(t->GetTempFileName(t.get(), "ab", name, sizeof name), 1);
    EXPECT_EQ(std::string(name).rfind(noSlash + "/ab", 0), 0u) << name;
    EXPECT_TRUE(FileExists(name));
}

TEST_F(Temp, WithoutTmpdirTheDirectoryIsTmp) {
    ScopedEnv env("TMPDIR", std::nullopt);
    char name[260];
    ASSERT_EQ(t->GetTempFileName(t.get(), "zt", name, sizeof name), 1);
    EXPECT_TRUE(std::regex_match(name, std::regex("/tmp/zt[0-9A-F]{4}\\.TMP"))) << name;
    // This name lies in the shared /tmp, outside area, so the test deletes it. The result 0 also
    // shows that the file was really there.
    EXPECT_EQ(unlink(name), 0);
}

TEST_F(Temp, AnOverlongDirectoryMeansTheCurrentOne) {
    zttest::TempDir cwd;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    {
        // The directory has 301 characters, more than the 260 of the name buffer. The name comes
        // back without any directory part and is therefore relative to the current directory.
        ScopedEnv env("TMPDIR", "/" + std::string(300, 'd'));
        char name[260];
        // The working directory belongs to the whole process. The checks in this block are not
        // fatal, so a failure still reaches the chdir back; a fatal one would leave later tests in
        // a directory about to disappear.
        EXPECT_EQ(t->GetTempFileName(t.get(), "cur", name, sizeof name), 1);
        EXPECT_TRUE(std::regex_match(name, std::regex("cur[0-9A-F]{4}\\.TMP"))) << name;
        EXPECT_TRUE(FileExists(cwd.path() + name));
    }
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(Temp, AnUnusableDirectoryFails) {
    ScopedEnv env("TMPDIR", area.dir() + "missing/");
    char name[260];
    // A missing directory is not a taken number: trying further numbers cannot help, so the call
    // has to give up with 0.
    EXPECT_EQ(t->GetTempFileName(t.get(), "~QTF", name, sizeof name), 0);
}

// ---- WriteTempFile ----

TEST_F(Temp, CopiesEverythingIntoANewQtfFile) {
    // The sizes cover nothing at all, a single byte, both sides of a 4096 byte edge, and a copy
    // that needs several rounds at that size (20000 is four times 4096 plus 3616).
    for (size_t size : {0u, 1u, 4096u, 4097u, 20000u}) {
        iotest::MemorySource src(iotest::Pattern(size));
        char name[260];
        ASSERT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 1) << size;
        EXPECT_TRUE(std::regex_match(name, std::regex(Escape(area.dir()) + "~QT[0-9A-F]{4}\\.TMP")));
        EXPECT_EQ(ReadFile(name), src.data) << size;
        EXPECT_EQ(src.opens, 1);
        EXPECT_EQ(src.closes, 1);
        EXPECT_EQ(unlink(name), 0); // the file is the caller's to delete
    }
    EXPECT_TRUE(area.files().empty());
}

TEST_F(Temp, FailedOpenOfTheSourceStillGivesAnEmptyFile) {
    iotest::MemorySource src("");
    src.openResult = 0;
    char name[260];
    // An Open result of 0 does not fail the call: it returns 1 and the reserved file stays, with
    // no bytes in it.
    ASSERT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 1);
    EXPECT_EQ(ReadFile(name), "");
}

TEST_F(Temp, SourceWithoutCloseIsFine) {
    // Close is optional, unlike Read, whose absence makes the call fail in MissingArgumentsFail.
    iotest::MemorySource src("data", /*withClose=*/false);
    char name[260];
    ASSERT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 1);
    EXPECT_EQ(ReadFile(name), "data");
}

TEST_F(Temp, ReadFailureRemovesTheFile) {
    struct Case {
        long after;
        // Negative values are read errors. The positive 4097 and 1048576 are refused as well: a
        // count larger than the transfer buffer would make the following write run past its end.
        int32_t value;
    } cases[] = {{0, -1}, {5000, -1}, {5000, INT32_MIN}, {0, 4097}, {100, 1 << 20}};
    for (const Case &c : cases) {
        iotest::MemorySource src(iotest::Pattern(10000));
        src.failAfter = c.after;
        src.failValue = c.value;
        char name[260] = "";
        EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 0) << c.value;
        EXPECT_EQ(src.closes, 1); // the Open is balanced on failure too
        EXPECT_TRUE(area.files().empty()) << c.value;
    }
}

TEST_F(Temp, ZeroLengthWritesToTheCallersPath) {
    // The target lies in dir, so an empty area proves that no temporary name was reserved. The old
    // content is longer than the new, so a file that was not truncated would keep a tail.
    std::string target = dir.write("mine.dat", "old content that is longer");
    iotest::MemorySource src("new");
    std::string name = target;
    EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, name.data(), 0), 1);
    EXPECT_EQ(name, target); // no new name was made
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_TRUE(area.files().empty());
    iotest::MemorySource src2("neg");
    // A negative length takes the same path as 0: the name is input and is not overwritten.
    EXPECT_EQ(t->WriteTempFile(t.get(), &src2.obj, name.data(), -3), 1);
    EXPECT_EQ(ReadFile(target), "neg");
}

TEST_F(Temp, ACallersPathThatCannotBeOpenedIsLeftAlone) {
    ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0700), 0);
    std::string name = dir.file("adir");
    iotest::MemorySource src("x");
    // A directory cannot be opened for writing. The failed call must not clean up what it did not
    // create, so the directory has to survive.
    EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, name.data(), 0), 0);
    EXPECT_TRUE(FileExists(dir.file("adir")));
    std::string missing = dir.file("no/such/file");
    EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, missing.data(), 0), 0);
    // One source serves both calls, and its count is still 0 because the destination is opened
    // before the source.
    EXPECT_EQ(src.opens, 0); // nothing was copied
}

TEST_F(Temp, ANameTooLongForTheBufferFailsWithoutAFile) {
    iotest::MemorySource src("x");
    // Eight bytes cannot hold even the file part, ~QT plus four digits plus .TMP being 11
    // characters.
    char name[8];
    EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 0);
    EXPECT_TRUE(area.files().empty());
    EXPECT_EQ(src.opens, 0);
}

TEST_F(Temp, MissingArgumentsFail) {
    iotest::MemorySource src("x");
    char name[260];
    EXPECT_EQ(t->WriteTempFile(t.get(), nullptr, name, sizeof name), 0);
    EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, nullptr, 260), 0);
    // This comes last because it changes the source that the calls above share.
    src.obj.Read = nullptr;
    EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 0);
    EXPECT_TRUE(area.files().empty());
}

// A write that falls short: the process may not grow files beyond a few bytes.
TEST_F(Temp, ShortWriteRemovesTheFile) {
    iotest::MemorySource src(iotest::Pattern(50000));
    char name[260];
    // Passing the file size limit raises SIGXFSZ, whose default action ends the process. Ignored,
    // it lets the write fail with an error the code can handle.
    auto old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Lowering the soft limit alone allows it to be raised again without privileges.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit is restored, since the limit also binds any
    // file the test run itself writes.
    int32_t r = t->WriteTempFile(t.get(), &src.obj, name, sizeof name);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, old);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(area.files().empty());
    EXPECT_EQ(src.closes, 1);
}

TEST_F(Temp, TheNameComesThroughSlot22) {
    // A lambda that captures nothing converts to a plain function pointer, and a static can be
    // used without capture. The value is assigned separately because a static initialiser runs
    // once per process.
    static std::string chosen;
    chosen = dir.file("chosen.tmp");
    t->GetTempFileName = [](ZAPIServices *, const char *prefix, char *dst,
                            int32_t len) -> int32_t {
        // The replacement refuses any other prefix or a smaller size, so success also proves which
        // arguments WriteTempFile passes on. It creates no file, which leaves that to
        // WriteTempFile.
        if (std::strcmp(prefix, "~QTF") != 0 || len < 260) return 0;
        std::strcpy(dst, chosen.c_str());
        return 1;
    };
    iotest::MemorySource src("through the table");
    char name[260];
    ASSERT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 1);
    EXPECT_EQ(std::string(name), chosen);
    EXPECT_EQ(ReadFile(chosen), "through the table");
    t->GetTempFileName = [](ZAPIServices *, const char *, char *, int32_t) -> int32_t { return 0; };
    EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 0);
}

TEST_F(Temp, AllocationFailureLeavesNoMemoryAndNoFile) {
    zttest::CountingHost host;
    auto ht = iotest::Table(host.ops());
    ASSERT_TRUE(ht);
    // Taken after the table exists, so its own blocks are part of the base and a leak shows as a
    // difference.
    const long base = host.liveBlocks();
    long failures = zttest::ForEachAllocationFailure(
        host,
        [&] {
            iotest::MemorySource src(iotest::Pattern(6000));
            char name[260];
            int32_t r = ht->WriteTempFile(ht.get(), &src.obj, name, sizeof name);
            // The call must fail exactly when an allocation did. On success the file is deleted
            // here, so that the empty area expected after each round holds for both outcomes.
            EXPECT_EQ(r == 0, host.failed());
            if (r) {
                EXPECT_EQ(ReadFile(name), src.data);
                unlink(name);
            }
        },
        [&](long n) {
            EXPECT_EQ(host.liveBlocks(), base) << "failing call " << n;
            EXPECT_TRUE(area.files().empty()) << "failing call " << n;
        });
    EXPECT_EQ(failures, 1); // the transfer buffer
}

// The file is written through the descriptor that created it. A host allocator stands in for
// whoever shares the temporary directory: while WriteTempFile takes its transfer buffer (after
// the file was made) it puts a link to a victim file in place of the new name. The data must
// not reach the victim, which an open of the name would have written.
struct SwappingHost {
    HostMemoryOps ops{};
    std::string dir, victim;
    bool swapped = false;
};
void *ZT_CALL SwapAlloc(HostMemoryOps *h, int32_t n) {
    auto *s = reinterpret_cast<SwappingHost *>(h);
    if (n == 4096 && !s->swapped) {
        for (const auto &e : std::filesystem::directory_iterator(s->dir)) {
            std::string name = e.path().filename().string();
            if (name.rfind("~QT", 0) != 0) continue;
            unlink(e.path().c_str());
            s->swapped = symlink(s->victim.c_str(), e.path().c_str()) == 0;
        }
    }
    return std::malloc(static_cast<size_t>(n));
}
void ZT_CALL SwapFree(HostMemoryOps *, void *p) { std::free(p); }
void *ZT_CALL SwapRealloc(HostMemoryOps *, void *p, int32_t n) {
    return std::realloc(p, static_cast<size_t>(n));
}
void *ZT_CALL SwapCalloc(HostMemoryOps *, int32_t c, int32_t n) {
    return std::calloc(static_cast<size_t>(c), static_cast<size_t>(n));
}

TEST_F(Temp, TheFileIsWrittenThroughItsOwnDescriptorNotByName) {
    SwappingHost host;
    host.ops = {0, SwapAlloc, SwapFree, SwapRealloc, SwapCalloc};
    host.dir = area.dir();
    host.victim = dir.write("victim.txt", "precious");
    auto ht = iotest::Table(&host.ops);
    ASSERT_TRUE(ht);
    iotest::MemorySource src("attacker wins if this lands in the victim");
    char name[260];
    ht->WriteTempFile(ht.get(), &src.obj, name, sizeof name);
    ASSERT_TRUE(host.swapped);
    EXPECT_EQ(ReadFile(host.victim), "precious");
    for (const auto &f : area.files()) unlink((area.dir() + f).c_str());
}

// A support-file object gets its Read from its first Open: WriteTempFile opens such an object
// before it reads, whether the object is held in memory, on disk, or a temporary file of its own.
TEST_F(Temp, AnUnopenedSupportFileIsOpenedAndCopied) {
    const std::string small = dir.write("small.bin", iotest::Pattern(3000));
    const std::string large = dir.write("large.bin", iotest::Pattern(70000));
    struct Case {
        const char *label;
        IOObj *obj;
        std::string expect;
    } cases[] = {
        {"memory-backed", t->OpenSupportFile(t.get(), small.c_str(), "rb"), ReadFile(small)},
        {"file-backed", t->OpenSupportFile(t.get(), large.c_str(), "rb"), ReadFile(large)},
        {"empty temporary", t->OpenSupportFile(t.get(), nullptr, "w+b"), ""},
    };
    for (const Case &c : cases) {
        ASSERT_NE(c.obj, nullptr) << c.label;
        ASSERT_EQ(c.obj->Read, nullptr) << c.label; // not yet opened
        char name[260];
        ASSERT_EQ(t->WriteTempFile(t.get(), c.obj, name, sizeof name), 1) << c.label;
        EXPECT_EQ(ReadFile(name), c.expect) << c.label;
        EXPECT_NE(c.obj->Read, nullptr) << c.label;
        unlink(name);
        c.obj->Destroy(c.obj);
    }
    EXPECT_TRUE(area.files().empty());
}

// An object that has no Read even after its Open gives no file: nothing could be copied.
TEST_F(Temp, AnObjectThatCannotBeReadGivesNoFile) {
    iotest::MemorySource src("data");
    src.obj.Read = nullptr;
    char name[260];
    EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, name, sizeof name), 0);
    EXPECT_EQ(src.opens, 1);
    EXPECT_EQ(src.closes, 1);
    EXPECT_TRUE(area.files().empty());
}

} // namespace
