// Named input and output stream records, and GetStreamFileName.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "io_fixtures.h"

namespace {

using iotest::OpenDescriptors;
using zttest::FileExists;
using zttest::ReadFile;

// Each test starts with its own table and its own directory. Every service takes the table as its
// first argument as well as being called through it, and the fixture has no teardown, so a test
// must release the records it initialised before it returns.
class Named : public ::testing::Test {
protected:
    void SetUp() override {
        t = iotest::Table();
        // A fatal failure here makes gtest skip the test body, so no test goes on to call through
        // a null table.
        ASSERT_TRUE(t);
    }
    zttest::TablePtr t;
    zttest::TempDir dir;
};

TEST_F(Named, InitRejectsMissingArgumentsAndLeavesTheRecordAlone) {
    InputStreamRec in;
    OutputStreamRec out;
    // The fill gives every byte a known non-zero value, so a rejected Init that cleared or set
    // even one field would show up in the memcmp below.
    std::memset(&in, 0xAB, sizeof in);
    std::memset(&out, 0xAB, sizeof out);
    InputStreamRec inCopy = in;
    OutputStreamRec outCopy = out;
    const std::string p = dir.file("x");
    struct Case {
        ZAPIServices *table;
        // The first three cases spoil the table or the path (null table, null path, empty path)
        // and pass a real record; the last has a good path and a null record. The empty path
        // counts as missing, just like a null one.
        const char *path;
        bool rec;
    } cases[] = {{nullptr, p.c_str(), true}, {t.get(), nullptr, true}, {t.get(), "", true},
                 {t.get(), p.c_str(), false}};
    for (const Case &c : cases) {
        // The function is reached through the real table even where c.table is null; only the
        // argument is spoiled.
        EXPECT_EQ(t->InitNamedInputStream(c.table, c.path, c.rec ? &in : nullptr), 0);
        EXPECT_EQ(t->InitNamedOutputStream(c.table, c.path, c.rec ? &out : nullptr), 0);
    }
    EXPECT_EQ(std::memcmp(&in, &inCopy, sizeof in), 0);
    EXPECT_EQ(std::memcmp(&out, &outCopy, sizeof out), 0);
    // The record still holds the 0xAB pattern, so the null table has to be noticed before any
    // field is followed: the context pointer in it leads nowhere.
    EXPECT_EQ(t->ReleaseNamedInputStream(nullptr, &in), 0);
    EXPECT_EQ(t->ReleaseNamedInputStream(t.get(), nullptr), 0);
    EXPECT_EQ(t->ReleaseNamedOutputStream(nullptr, &out), 0);
    EXPECT_EQ(t->ReleaseNamedOutputStream(t.get(), nullptr), 0);
}

TEST_F(Named, InputFillsTheRecordAndReadsThroughAnAdaptor) {
    const std::string data = iotest::Pattern(10000);
    const std::string path = dir.write("in.bin", data);
    InputStreamRec rec{};
    ASSERT_EQ(t->InitNamedInputStream(t.get(), path.c_str(), &rec), 1);
    EXPECT_EQ(rec.unused, -1);
    EXPECT_NE(rec.context, nullptr);
    IOObj *o = t->ZTSAInputStreamToInternal(t.get(), &rec);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->Open(o), 1);
    // With chunks of 4096 the 10000 bytes arrive as 4096, 4096 and 1808, so the last read is a
    // short one.
    EXPECT_EQ(iotest::ReadAll(o, 4096), data);
    EXPECT_EQ(o->Tell(o), 10000);
    // From 9990 only 10 bytes are left, so the request for 16 returns 10 and the rest of tail
    // stays unset. That is why the string below is built with a length.
    EXPECT_EQ(o->Seek(o, 9990, 0), 1);
    char tail[16];
    EXPECT_EQ(o->Read(o, tail, 16), 10);
    EXPECT_EQ(std::string(tail, 10), data.substr(9990));
    // Origin 2 is the end of the file: 10000 - 5 = 9995.
    EXPECT_EQ(o->Seek(o, -5, 2), 1);
    EXPECT_EQ(o->Tell(o), 9995);
    EXPECT_EQ(o->Read(o, tail, -1), 0); // a negative count reads nothing
    EXPECT_EQ(o->Close(o), 1);
    EXPECT_EQ(o->Tell(o), -1); // closed
    // The adaptor works on the context that belongs to the record, so it is destroyed first and
    // the record released after it.
    o->Destroy(o);
    EXPECT_EQ(t->ReleaseNamedInputStream(t.get(), &rec), 1);
    EXPECT_TRUE(FileExists(path)); // an input file is never deleted
}

TEST_F(Named, MissingInputFileFailsAtOpenAndStillCounts) {
    InputStreamRec rec{};
    // Init succeeds although the file is absent: the name is not looked up until Open, which is
    // where the failure is reported.
    ASSERT_EQ(t->InitNamedInputStream(t.get(), dir.file("absent").c_str(), &rec), 1);
    char buf[4];
    EXPECT_EQ(rec.Open(&rec), 0);
    EXPECT_EQ(rec.Read(&rec, buf, 4), 0);
    EXPECT_EQ(rec.Tell(&rec), -1);
    EXPECT_EQ(rec.Seek(&rec, 0, 0), 0);
    EXPECT_EQ(rec.Close(&rec), 1);

    // The failed Open counted: once the file exists, a use nested in a failed one is not the
    // balancing one.
    ASSERT_EQ(rec.Open(&rec), 0);
    dir.write("absent", "now here");
    // The count goes 1 (failed Open), 2 (this Open), 1 (first Close, file stays open), 0 (second
    // Close, file closed). If the failed Open had not counted, the first Close would already have
    // closed the file.
    ASSERT_EQ(rec.Open(&rec), 1);
    EXPECT_EQ(rec.Close(&rec), 1);
    EXPECT_EQ(rec.Tell(&rec), 0); // still open
    EXPECT_EQ(rec.Close(&rec), 1);
    EXPECT_EQ(rec.Tell(&rec), -1);
    EXPECT_EQ(t->ReleaseNamedInputStream(t.get(), &rec), 1);
}

// Nested users share one file and also one position. The first use reads 4 bytes, the second Open
// rewinds to 0 and reads 2, so after the inner Close the outer user finds itself at 2, not at 4.
TEST_F(Named, NestedOpensShareTheFileUntilTheBalancingClose) {
    const std::string path = dir.write("in.txt", "0123456789");
    InputStreamRec rec{};
    ASSERT_EQ(t->InitNamedInputStream(t.get(), path.c_str(), &rec), 1);
    char buf[4];
    ASSERT_EQ(rec.Open(&rec), 1);
    ASSERT_EQ(rec.Read(&rec, buf, 4), 4);
    ASSERT_EQ(rec.Open(&rec), 1); // rewinds the open file
    EXPECT_EQ(rec.Tell(&rec), 0);
    ASSERT_EQ(rec.Read(&rec, buf, 2), 2);
    EXPECT_EQ(rec.Close(&rec), 1);
    EXPECT_EQ(rec.Tell(&rec), 2); // still open, where the second use left it
    EXPECT_EQ(rec.Close(&rec), 1);
    EXPECT_EQ(rec.Tell(&rec), -1); // the balancing Close closed it
    // An extra Close does not unbalance later uses.
    EXPECT_EQ(rec.Close(&rec), 1);
    ASSERT_EQ(rec.Open(&rec), 1);
    EXPECT_EQ(rec.Close(&rec), 1);
    EXPECT_EQ(rec.Tell(&rec), -1);
    EXPECT_EQ(t->ReleaseNamedInputStream(t.get(), &rec), 1);
}

TEST_F(Named, ReleaseClosesTheInputFileWhateverTheOpenCount) {
    const std::string path = dir.write("in.txt", "abc");
    const int before = OpenDescriptors();
    InputStreamRec rec{};
    ASSERT_EQ(t->InitNamedInputStream(t.get(), path.c_str(), &rec), 1);
    ASSERT_EQ(rec.Open(&rec), 1);
    ASSERT_EQ(rec.Open(&rec), 1);
    ASSERT_EQ(rec.Open(&rec), 1);
    // Three Opens cost one descriptor, since the later ones reuse the open file. Release then
    // gives it back with no Close having been called.
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(t->ReleaseNamedInputStream(t.get(), &rec), 1);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(Named, OutputWritesThroughAnAdaptor) {
    const std::string path = dir.file("out.bin");
    OutputStreamRec rec{};
    ASSERT_EQ(t->InitNamedOutputStream(t.get(), path.c_str(), &rec), 1);
    IOObj *o = t->ZTSAOutputStreamToInternal(t.get(), &rec);
    ASSERT_NE(o, nullptr);
    // The adaptor's Open takes no mode, unlike the record's own, so the adaptor has to supply one
    // that creates the file.
    ASSERT_EQ(o->Open(o), 1);
    EXPECT_EQ(o->Write(o, "hello world", 11), 11);
    EXPECT_EQ(o->Tell(o), 11);
    EXPECT_EQ(o->Seek(o, 6, 0), 1);
    // Offset 6 is the w of "hello world", so this overwrites one byte in place and the length
    // stays 11. The Open that follows would leave an empty file if it truncated again.
    EXPECT_EQ(o->Write(o, "W", 1), 1);
    EXPECT_EQ(o->Open(o), 1); // already open: nothing else happens (no truncation)
    EXPECT_EQ(o->Close(o), 1);
    EXPECT_EQ(o->Close(o), 1); // closing a closed record is fine
    EXPECT_EQ(o->Write(o, "x", 1), 0);
    EXPECT_EQ(o->Tell(o), -1);
    EXPECT_EQ(o->Seek(o, 0, 0), 0);
    o->Destroy(o);
    EXPECT_EQ(ReadFile(path), "hello World");
    EXPECT_EQ(t->ReleaseNamedOutputStream(t.get(), &rec), 1);
    // Read once more after Release, because Release is the step that may delete the file; one that
    // has been written to must survive it.
    EXPECT_EQ(ReadFile(path), "hello World");
}

// Whether the file is kept depends on a Write having been made while the record was open, not on
// the file's size: the third case leaves an empty file behind and it is kept.
TEST_F(Named, OutputFileNeverWrittenIsDeletedOnRelease) {
    struct Case {
        const char *what;
        bool writeWhileClosed;
        bool writeEmpty;
        bool kept;
    } cases[] = {{"opened and closed only", false, false, false},
                 {"a write while closed does not count", true, false, false},
                 {"a write of zero bytes counts", false, true, true}};
    for (const Case &c : cases) {
        const std::string path = dir.file(std::string("o-") + c.what);
        OutputStreamRec rec{};
        ASSERT_EQ(t->InitNamedOutputStream(t.get(), path.c_str(), &rec), 1);
        if (c.writeWhileClosed) {
            EXPECT_EQ(rec.Write(&rec, "x", 1), 0);
        }
        ASSERT_EQ(rec.Open(&rec, "wb"), 1);
        if (c.writeEmpty) {
            // Zero is the right result for zero bytes, and also what a write to a closed record
            // returns above. The return value cannot tell the two apart; only the fate of the file
            // does.
            EXPECT_EQ(rec.Write(&rec, "", 0), 0);
        }
        ASSERT_EQ(rec.Close(&rec), 1);
        // Opening with "wb" has created the file and Close leaves it there. Deletion is left to
        // Release, so the file must still exist at this point.
        EXPECT_TRUE(FileExists(path)) << c.what;
        EXPECT_EQ(t->ReleaseNamedOutputStream(t.get(), &rec), 1);
        EXPECT_EQ(FileExists(path), c.kept) << c.what;
    }
}

TEST_F(Named, OutputReleaseClosesAnOpenFile) {
    const std::string path = dir.file("open.bin");
    const int before = OpenDescriptors();
    OutputStreamRec rec{};
    ASSERT_EQ(t->InitNamedOutputStream(t.get(), path.c_str(), &rec), 1);
    ASSERT_EQ(rec.Open(&rec, "wb"), 1);
    ASSERT_EQ(rec.Write(&rec, "data", 4), 4);
    // No Close comes before this: Release has to close the file itself, and because data was
    // written it must then keep it.
    EXPECT_EQ(t->ReleaseNamedOutputStream(t.get(), &rec), 1);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(ReadFile(path), "data"); // flushed by the close
}

// A record that never created or truncated its file has nothing of ours to delete: an
// existing file named by a record that was never opened, or opened for appending, stays.
TEST_F(Named, OutputReleaseKeepsAFileItNeverCreated) {
    // The null entry stands for a record that is never opened. It needs the cast because a bare
    // nullptr and a string literal would not give the braced list one common type.
    for (const char *mode : {static_cast<const char *>(nullptr), "ab"}) {
        const std::string path = dir.write("existing.txt", "precious");
        OutputStreamRec rec{};
        ASSERT_EQ(t->InitNamedOutputStream(t.get(), path.c_str(), &rec), 1);
        if (mode) {
            ASSERT_EQ(rec.Open(&rec, mode), 1);
            ASSERT_EQ(rec.Close(&rec), 1);
        }
        EXPECT_EQ(t->ReleaseNamedOutputStream(t.get(), &rec), 1);
        EXPECT_EQ(ReadFile(path), "precious");
    }
}

TEST_F(Named, OutputOpenFailureReportsZero) {
    OutputStreamRec rec{};
    const std::string path = dir.file("no/such/dir/out.bin");
    ASSERT_EQ(t->InitNamedOutputStream(t.get(), path.c_str(), &rec), 1);
    // Init accepts the path, and Open fails because the parent directories do not exist. A null
    // mode gives the same 0, and Close and Release still return 1 with no file behind them.
    EXPECT_EQ(rec.Open(&rec, "wb"), 0);
    EXPECT_EQ(rec.Open(&rec, nullptr), 0);
    EXPECT_EQ(rec.Close(&rec), 1);
    EXPECT_EQ(t->ReleaseNamedOutputStream(t.get(), &rec), 1);
}

TEST_F(Named, AllocationFailureLeavesNothingAllocatedAndTheRecordUntouched) {
    zttest::CountingHost host;
    auto ht = iotest::Table(host.ops());
    ASSERT_TRUE(ht);
    // Taken after the table is built, so the table's own blocks belong to the base and only what a
    // run leaves behind makes a difference.
    const long base = host.liveBlocks();
    const std::string path = dir.write("in.txt", "abc");
    for (bool input : {true, false}) {
        // The body is run with a different allocation failing each time, so every step after Init
        // must cope with a null result and still release what was made before it.
        long failures = zttest::ForEachAllocationFailure(
            host,
            [&] {
                if (input) {
                    InputStreamRec rec;
                    std::memset(&rec, 0x5A, sizeof rec);
                    int32_t r = ht->InitNamedInputStream(ht.get(), path.c_str(), &rec);
                    // Only Init has run so far, so it must fail exactly when the failing
                    // allocation was one of its own. If a later one is to fail, host.failed() is
                    // still false here.
                    EXPECT_EQ(r == 0, host.failed());
                    if (r) {
                        IOObj *o = ht->ZTSAInputStreamToInternal(ht.get(), &rec);
                        if (o) {
                            // Expected to succeed even in the run where the read buffer cannot be
                            // allocated, since the stream then reads without it.
                            EXPECT_EQ(o->Open(o), 1);
                            EXPECT_EQ(iotest::ReadAll(o), "abc");
                            o->Destroy(o);
                        }
                        ht->ReleaseNamedInputStream(ht.get(), &rec);
                    } else {
                        // The record was filled with 0x5A bytes, so an untouched field reads as
                        // that byte repeated; the cast fits the pattern to the width of ZTWord.
                        EXPECT_EQ(rec.unused, static_cast<ZTWord>(0x5A5A5A5A5A5A5A5Aull));
                    }
                } else {
                    OutputStreamRec rec{};
                    int32_t r = ht->InitNamedOutputStream(ht.get(), dir.file("o").c_str(), &rec);
                    EXPECT_EQ(r == 0, host.failed());
                    if (r) {
                        IOObj *o = ht->ZTSAOutputStreamToInternal(ht.get(), &rec);
                        if (o) {
                            EXPECT_EQ(o->Open(o), 1);
                            o->Destroy(o);
                        }
                        ht->ReleaseNamedOutputStream(ht.get(), &rec);
                    } else {
                        EXPECT_EQ(rec.context, nullptr);
                    }
                }
            },
            [&](long n) {
                EXPECT_EQ(host.liveBlocks(), base) << "failing call " << n;
                EXPECT_FALSE(FileExists(dir.file("o"))); // opened, never written: deleted
            });
        // context, name, adaptor, record copy; input also its read buffer, whose failure
        // still reads the file (one system call a read)
        EXPECT_EQ(failures, input ? 5 : 4);
    }
    EXPECT_EQ(host.badFrees(), 0);
}

// ---- GetStreamFileName ----

TEST_F(Named, StreamFileNameIsThePathAsGiven) {
    dir.write("in.txt", "x");
    const std::string path = dir.path() + "./in.txt"; // kept as given, not normalised
    InputStreamRec rec{};
    ASSERT_EQ(t->InitNamedInputStream(t.get(), path.c_str(), &rec), 1);
    IOObj *o = t->ZTSAInputStreamToInternal(t.get(), &rec);
    ASSERT_NE(o, nullptr);
    char out[260];
    // With no zero byte in the buffer beforehand, the comparison below holds only if the call
    // writes its own terminator.
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(t->GetStreamFileName(t.get(), o, out), 1);
    EXPECT_EQ(std::string(out), path);
    o->Destroy(o);
    t->ReleaseNamedInputStream(t.get(), &rec);
}

TEST_F(Named, StreamFileNameOfOtherObjectsIsEmpty) {
    OutputStreamRec orec{};
    ASSERT_EQ(t->InitNamedOutputStream(t.get(), dir.file("o").c_str(), &orec), 1);
    IOObj *out = t->ZTSAOutputStreamToInternal(t.get(), &orec);
    // This record is filled in by the caller, not by InitNamedInputStream, yet it goes through the
    // same adaptor function. The call must tell the two apart, as there is no path behind this
    // one.
    InputStreamRec own{};
    own.Open = [](InputStreamRec *) -> int32_t { return 1; };
    IOObj *foreign = t->ZTSAInputStreamToInternal(t.get(), &own);
    // A memory-backed support file whose data starts like a record: its priv is file data.
    const std::string path = dir.write("s.bin", std::string(64, '\0'));
    IOObj *support = t->OpenSupportFile(t.get(), path.c_str(), "rb");
    ASSERT_TRUE(out && foreign && support);
    ASSERT_EQ(support->Open(support), 1);
    // Guards the setup: the case is only meaningful if the file really was taken into memory.
    ASSERT_EQ(support->mode, IO_MODE_MEMORY);
    for (IOObj *o : {out, foreign, support, static_cast<IOObj *>(nullptr)}) {
        // The old text shows that the buffer is emptied on failure too, even for a null object, so
        // a caller never mistakes an earlier name for a result.
        char buf[260] = "stale";
        EXPECT_EQ(t->GetStreamFileName(t.get(), o, buf), 0);
        EXPECT_STREQ(buf, "");
    }
    EXPECT_EQ(t->GetStreamFileName(t.get(), foreign, nullptr), 0);
    out->Destroy(out);
    foreign->Destroy(foreign);
    support->Destroy(support);
    t->ReleaseNamedOutputStream(t.get(), &orec);
}

TEST_F(Named, StreamFileNameFitsTwoHundredFiftyNineCharactersAtMost) {
    for (size_t len : {259u, 260u, 400u}) {
        // The slash counts towards the length, giving exactly len characters. The file need not
        // exist because the stream is never opened.
        std::string path = "/" + std::string(len - 1, 'n');
        InputStreamRec rec{};
        ASSERT_EQ(t->InitNamedInputStream(t.get(), path.c_str(), &rec), 1);
        IOObj *o = t->ZTSAInputStreamToInternal(t.get(), &rec);
        ASSERT_NE(o, nullptr);
        // 259 characters and a terminator fill 260 bytes, the size callers provide; the extra byte
        // here is beyond that.
        char out[261];
        std::memset(out, 'z', sizeof out);
        int32_t r = t->GetStreamFileName(t.get(), o, out);
        if (len <= 259) {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(std::string(out), path);
        } else {
            EXPECT_EQ(r, 0) << len;
            EXPECT_STREQ(out, "");
            EXPECT_EQ(out[1], 'z'); // nothing written beyond the terminator
        }
        o->Destroy(o);
        t->ReleaseNamedInputStream(t.get(), &rec);
    }
}

} // namespace

// ---- Reading through the stream's own buffer ----

// Reads and seeks in every pattern a reader uses, on files below, at and above the size read
// whole and across the window of larger files: the bytes are always the file's, at the
// position fseek and fread would give.
TEST_F(Named, BufferedReadsAndSeeksGiveTheFileBytes) {
    struct Step {
        int32_t seek;   // offset, or INT32_MIN for no seek
        int32_t origin;
        int32_t read;   // bytes asked for
    };
    const Step steps[] = {
        {INT32_MIN, 0, 10},   {0, SEEK_SET, 512},    {100, SEEK_CUR, 4096},
        {-600, SEEK_END, 1000}, {5, SEEK_SET, 300000}, {-3, SEEK_CUR, 7},
        {700000, SEEK_SET, 512}, {1300000, SEEK_SET, 512}, {-20, SEEK_END, 40},
        {0, SEEK_END, 8},      {10, SEEK_END, 8},    {1, SEEK_SET, 2100000},
    };
    // The sizes straddle 1 MiB by one byte, and the last one exceeds 2 MiB so that the steps at
    // 700000 and 1300000 hit real data. There the final step, from offset 1, gets 2097155 - 1 =
    // 2097154 of its 2100000 bytes.
    for (size_t size : {size_t{0}, size_t{1}, size_t{4096}, size_t{1024 * 1024},
                        size_t{1024 * 1024 + 1}, size_t{2 * 1024 * 1024 + 3}}) {
        const std::string data = iotest::Pattern(size);
        const std::string path = dir.write("big.bin", data);
        InputStreamRec rec{};
        ASSERT_EQ(t->InitNamedInputStream(t.get(), path.c_str(), &rec), 1);
        ASSERT_EQ(rec.Open(&rec), 1);
        int64_t pos = 0;
        std::string buf;
        for (const Step &s : steps) {
            if (s.seek != INT32_MIN) {
                int64_t base = s.origin == SEEK_SET ? 0 : s.origin == SEEK_CUR ? pos : int64_t(size);
                int64_t target = base + s.seek;
                EXPECT_EQ(rec.Seek(&rec, s.seek, s.origin), target >= 0 ? 1 : 0) << size;
                // pos is the model the stream is checked against. A refused Seek leaves it alone:
                // for size 1, 600 before the end is -599, so the stream must stay where it was. A
                // target past the end is accepted.
                if (target >= 0) pos = target;
            }
            EXPECT_EQ(rec.Tell(&rec), pos) << size;
            buf.assign(static_cast<size_t>(s.read), '\0');
            int32_t n = rec.Read(&rec, buf.data(), s.read);
            int64_t expect = pos >= int64_t(size) ? 0 : std::min<int64_t>(s.read, int64_t(size) - pos);
            // Fatal on a mismatch, because n is used as a length just below and a negative value
            // would turn into a huge one.
            ASSERT_EQ(n, expect) << "size " << size << " at " << pos;
            // The start is capped at the file size since substr throws when it lies beyond the
            // string, as it would after a seek past the end.
            EXPECT_EQ(buf.substr(0, static_cast<size_t>(n)), data.substr(static_cast<size_t>(std::min<int64_t>(pos, int64_t(size))), static_cast<size_t>(n)))
                << "size " << size << " at " << pos;
            pos += n;
        }
        // A Seek before the start fails and keeps the position.
        EXPECT_EQ(rec.Seek(&rec, -1, SEEK_SET), 0);
        EXPECT_EQ(rec.Tell(&rec), pos);
        // Another Open rewinds.
        ASSERT_EQ(rec.Open(&rec), 1);
        EXPECT_EQ(rec.Tell(&rec), 0);
        char head[3] = {};
        EXPECT_EQ(rec.Read(&rec, head, 3), static_cast<int32_t>(std::min<size_t>(3, size)));
        EXPECT_EQ(std::string(head, std::min<size_t>(3, size)), data.substr(0, 3));
        EXPECT_EQ(rec.Close(&rec), 1);
        EXPECT_EQ(rec.Close(&rec), 1);
        EXPECT_EQ(rec.Read(&rec, head, 3), 0); // closed
        EXPECT_EQ(t->ReleaseNamedInputStream(t.get(), &rec), 1);
    }
}

// Without memory for its buffer the stream still reads, straight from the file.
TEST_F(Named, WithoutMemoryForTheBufferReadsStillWork) {
    zttest::CountingHost host;
    auto ht = iotest::Table(host.ops());
    ASSERT_TRUE(ht);
    const std::string data = iotest::Pattern(5000);
    const std::string path = dir.write("p.bin", data);
    InputStreamRec rec{};
    ASSERT_EQ(ht->InitNamedInputStream(ht.get(), path.c_str(), &rec), 1);
    // Armed only after Init, whose own allocations must succeed. The check of host.failed() below
    // proves that Open did ask for memory and was refused.
    host.failAt(1); // the buffer, at Open
    ASSERT_EQ(rec.Open(&rec), 1);
    EXPECT_TRUE(host.failed());
    char b[100];
    ASSERT_EQ(rec.Seek(&rec, 4950, SEEK_SET), 1);
    ASSERT_EQ(rec.Read(&rec, b, 100), 50);
    EXPECT_EQ(std::string(b, 50), data.substr(4950));
    EXPECT_EQ(rec.Close(&rec), 1);
    EXPECT_EQ(ht->ReleaseNamedInputStream(ht.get(), &rec), 1);
}

// Read system calls of this process so far (pread included).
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

// A compound document read by name for its properties costs one read system call: the stream
// holds the whole (small) file after its first read and serves every seek and read from there.
TEST_F(Named, TheSummaryOfACompoundDocumentByNameIsOneRead) {
    auto rt = zttest::MakeTable(nullptr, zttest::ModuleDir());
    ASSERT_TRUE(rt);
    for (const char *name : {"letter.doc", "budget.xls", "slides.ppt"}) {
        const std::string path = std::string(ZT_SOURCE_DIR) + "samples/" + name;
        // The first pass also reads the modules from disk, so its count is not checked; only the
        // second pass measures the document alone.
        for (int pass = 0; pass < 2; ++pass) { // the first loads the modules
            InputStreamRec rec{};
            ASSERT_EQ(rt->InitNamedInputStream(rt.get(), path.c_str(), &rec), 1);
            IOObj *o = rt->ZTSAInputStreamToInternal(rt.get(), &rec);
            ASSERT_NE(o, nullptr);
            ASSERT_EQ(o->Open(o), 1);
            long before = ReadSyscalls();
            ASSERT_GE(before, 0);
            PropertyList list{};
            ASSERT_EQ(rt->GetSummaryProperties(rt.get(), o, &list, 0), 1) << name;
            // For example, if the first look gives 100, its own read makes 101 and one read of the
            // document 102. The second look gives 102, and 102 - 100 - 1 = 1.
            long reads = ReadSyscalls() - before - 1; // the look at /proc itself reads once
            // Comes after the count has been taken, so nothing this second call does can affect
            // it.
            rt->GetSummaryProperties(rt.get(), o, &list, 1);
            o->Close(o);
            o->Destroy(o);
            rt->ReleaseNamedInputStream(rt.get(), &rec);
            if (pass == 1) {
                EXPECT_EQ(reads, 1) << name;
            }
        }
    }
}
