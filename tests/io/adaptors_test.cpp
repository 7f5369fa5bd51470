// The stream adaptors and IsIOObj.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "io_fixtures.h"

namespace {

// A caller's stream whose functions record what they were called with.
struct Calls {
    // Names and arguments of the calls, in the order they arrived.
    std::vector<std::string> log;
    // The record address that a callback was given, to be compared with the adaptor's own copy.
    std::vector<const void *> recs;
    // Filled by OutOpen alone, since input streams are opened without a mode.
    std::vector<std::string> modes;
};

// The callbacks find their Calls through the record's context. A copied record carries the same
// pointer, so calls through the copy land in the same log.
Calls *Of(void *ctx) { return static_cast<Calls *>(ctx); }

int32_t ZT_CALL InOpen(InputStreamRec *r) {
    Of(r->context)->log.push_back("open");
    Of(r->context)->recs.push_back(r);
    // The return values here are deliberately odd (11, -7, 1234567, 5), so a result the adaptor
    // made up, such as a plain 0 or 1, could not pass for the forwarded one.
    return 11;
}
int32_t ZT_CALL InRead(InputStreamRec *r, void *buf, int32_t n) {
    Of(r->context)->log.push_back("read " + std::to_string(n));
    Of(r->context)->recs.push_back(r);
    std::memset(buf, 'x', static_cast<size_t>(n));
    return -7; // a failure value passes through unchanged
}
// Takes the place of InRead in the caller's record once the adaptor exists. An "other" in the log
// would mean that the adaptor still looks at that record.
int32_t ZT_CALL InReadOther(InputStreamRec *r, void *, int32_t) {
    Of(r->context)->log.push_back("other");
    return 0;
}
int32_t ZT_CALL InSeek(InputStreamRec *r, int32_t off, int32_t origin) {
    Of(r->context)->log.push_back("seek " + std::to_string(off) + " " + std::to_string(origin));
    Of(r->context)->recs.push_back(r);
    return 0;
}
int32_t ZT_CALL InTell(InputStreamRec *r) {
    Of(r->context)->log.push_back("tell");
    Of(r->context)->recs.push_back(r);
    return 1234567;
}
int32_t ZT_CALL InClose(InputStreamRec *r) {
    Of(r->context)->log.push_back("close");
    Of(r->context)->recs.push_back(r);
    return 5;
}

int32_t ZT_CALL OutOpen(OutputStreamRec *r, const char *mode) {
    Of(r->context)->log.push_back("open");
    Of(r->context)->modes.push_back(mode);
    Of(r->context)->recs.push_back(r);
    return 1;
}
int32_t ZT_CALL OutWrite(OutputStreamRec *r, const void *data, int32_t n) {
    // The data has no terminator, so the string is built from exactly n bytes.
    Of(r->context)->log.push_back("write " + std::string(static_cast<const char *>(data), n));
    Of(r->context)->recs.push_back(r);
    return n;
}
// Seek, Tell and Close on the output side log the call but not the record address, so the address
// check covers Open and Write there.
int32_t ZT_CALL OutSeek(OutputStreamRec *r, int32_t off, int32_t origin) {
    Of(r->context)->log.push_back("seek " + std::to_string(off) + " " + std::to_string(origin));
    return 1;
}
int32_t ZT_CALL OutTell(OutputStreamRec *r) {
    Of(r->context)->log.push_back("tell");
    return -1;
}
int32_t ZT_CALL OutClose(OutputStreamRec *r) {
    Of(r->context)->log.push_back("close");
    return 0;
}

InputStreamRec InputRec(Calls *c) {
    InputStreamRec r{};
    r.context = c;
    // A nonzero value in a field that no callback uses lets the memcmp against the adaptor's copy
    // notice if it was left out.
    r.unused = 99;
    r.Open = InOpen;
    r.Read = InRead;
    r.Seek = InSeek;
    r.Tell = InTell;
    r.Close = InClose;
    return r;
}

OutputStreamRec OutputRec(Calls *c) {
    OutputStreamRec r{};
    r.context = c;
    r.Open = OutOpen;
    r.Write = OutWrite;
    r.Seek = OutSeek;
    r.Tell = OutTell;
    r.Close = OutClose;
    return r;
}

// Checks the fields of a fresh input adaptor first, then spoils the caller's record and shows that
// the calls still reach the callbacks with arguments and results unchanged.
TEST(InputAdaptor, ForwardsEveryCallToItsOwnCopyOfTheRecord) {
    auto t = iotest::Table();
    ASSERT_TRUE(t);
    Calls calls;
    InputStreamRec rec = InputRec(&calls);
    IOObj *o = ZTSAInputStreamToInternal(t.get(), &rec);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->kind, IOOBJ_KIND_LIVE);
    EXPECT_EQ(o->mode, IO_MODE_INPUT_STREAM);
    EXPECT_EQ(o->size, -1);
    EXPECT_EQ(o->memSize, 0);
    EXPECT_EQ(o->fileName, nullptr);
    EXPECT_EQ(o->file, nullptr);
    EXPECT_EQ(o->flags, 0u);
    EXPECT_EQ(o->owner, t.get());
    EXPECT_EQ(o->Write, nullptr);
    EXPECT_EQ(o->Reserved, nullptr);
    ASSERT_NE(o->priv, nullptr);
    // A different address with equal bytes proves a copy; keeping the caller's pointer would pass
    // the memcmp alone.
    EXPECT_NE(o->priv, static_cast<void *>(&rec));
    EXPECT_EQ(std::memcmp(o->priv, &rec, sizeof rec), 0);

    // The caller's record may change or go away; the adaptor keeps what it copied.
    rec.Read = InReadOther;
    // After this a call through the caller's record would go through a null function pointer, so
    // any use of it shows at once.
    std::memset(&rec, 0, sizeof rec);

    char buf[8];
    EXPECT_EQ(o->Open(o), 11);
    EXPECT_EQ(o->Read(o, buf, 8), -7);
    EXPECT_EQ(o->Seek(o, -3, 2), 0);
    EXPECT_EQ(o->Tell(o), 1234567);
    EXPECT_EQ(o->Close(o), 5);
    EXPECT_EQ(calls.log,
              (std::vector<std::string>{"open", "read 8", "seek -3 2", "tell", "close"}));
    // The callbacks must be handed the adaptor's copy, not the address of the cleared original.
    for (const void *r : calls.recs) EXPECT_EQ(r, o->priv);

    // The log starts afresh so that whatever Destroy adds stands right after this one "open".
    calls.log.clear();
    o->Open(o);
    o->Destroy(o); // leaves the stream as it is: no Close
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open"}));
}

TEST(OutputAdaptor, OpensWithWbEveryTimeAndHasNoRead) {
    auto t = iotest::Table();
    ASSERT_TRUE(t);
    Calls calls;
    OutputStreamRec rec = OutputRec(&calls);
    IOObj *o = ZTSAOutputStreamToInternal(t.get(), &rec);
    ASSERT_NE(o, nullptr);
    // Cleared before the first call, so the calls below can work only from the adaptor's copy.
    std::memset(&rec, 0, sizeof rec);
    EXPECT_EQ(o->mode, IO_MODE_OUTPUT_STREAM);
    EXPECT_EQ(o->size, -1);
    EXPECT_EQ(o->fileName, nullptr);
    EXPECT_EQ(o->flags, 0u);
    EXPECT_EQ(o->Read, nullptr);
    EXPECT_EQ(o->Reserved, nullptr);
    EXPECT_EQ(o->Open(o), 1);
    EXPECT_EQ(o->Write(o, "abc", 3), 3);
    EXPECT_EQ(o->Seek(o, 4, 0), 1);
    EXPECT_EQ(o->Tell(o), -1);
    EXPECT_EQ(o->Close(o), 0);
    // The object's Open takes no mode, so the adaptor supplies "wb" itself, on a reopening as well
    // as the first time.
    EXPECT_EQ(o->Open(o), 1);
    EXPECT_EQ(calls.modes, (std::vector<std::string>{"wb", "wb"}));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open", "write abc", "seek 4 0", "tell", "close",
                                                   "open"}));
    for (const void *r : calls.recs) EXPECT_EQ(r, o->priv);
    o->Destroy(o);
    // The last entry is still the second Open, so Destroy did not call Close.
    EXPECT_EQ(calls.log.back(), "open");
}

TEST(Adaptors, AllocationFailureLeavesNothingAllocated) {
    zttest::CountingHost host;
    auto t = iotest::Table(host.ops());
    ASSERT_TRUE(t);
    Calls calls;
    InputStreamRec in = InputRec(&calls);
    OutputStreamRec out = OutputRec(&calls);
    // Taken after the table is made, so that the table's own blocks do not count as left over.
    const long base = host.liveBlocks();
    for (bool input : {true, false}) {
        long failures = zttest::ForEachAllocationFailure(
            host,
            [&] {
                IOObj *o = input ? ZTSAInputStreamToInternal(t.get(), &in)
                                 : ZTSAOutputStreamToInternal(t.get(), &out);
                // Creation must fail exactly when an allocation failed: no object without its
                // record copy, and no null when memory was there.
                EXPECT_EQ(o == nullptr, host.failed());
                if (o) o->Destroy(o);
            },
            [&](long n) { EXPECT_EQ(host.liveBlocks(), base) << "failing call " << n; });
        EXPECT_EQ(failures, 2); // the object and the record copy
    }
    EXPECT_EQ(host.badFrees(), 0);
}

TEST(Adaptors, MissingTableOrRecordGivesNone) {
    auto t = iotest::Table();
    Calls calls;
    InputStreamRec in = InputRec(&calls);
    OutputStreamRec out = OutputRec(&calls);
    // Called as exported functions and not through the table, because here the table itself is the
    // missing argument.
    EXPECT_EQ(ZTSAInputStreamToInternal(nullptr, &in), nullptr);
    EXPECT_EQ(ZTSAOutputStreamToInternal(nullptr, &out), nullptr);
    EXPECT_EQ(ZTSAInputStreamToInternal(t.get(), nullptr), nullptr);
    EXPECT_EQ(ZTSAOutputStreamToInternal(t.get(), nullptr), nullptr);
}

TEST(IsIOObj, TestsTheFirstWordOnly) {
    auto t = iotest::Table();
    ASSERT_TRUE(t);
    ASSERT_NE(t->IsIOObj, nullptr);
    EXPECT_EQ(t->IsIOObj(t.get(), nullptr), 0);
    // The other words already hold 3 while the first holds 2, so the 0 expected below shows that
    // they have no say.
    int32_t words[4] = {2, 3, 3, 3};
    EXPECT_EQ(t->IsIOObj(t.get(), words), 0);
    words[0] = 3;
    EXPECT_EQ(t->IsIOObj(t.get(), words), 1); // nothing beyond the first word is looked at

    Calls calls;
    InputStreamRec in = InputRec(&calls);
    IOObj *a = t->ZTSAInputStreamToInternal(t.get(), &in);
    ASSERT_NE(a, nullptr);
    // Real objects must pass as well as the bare words above: an adaptor here, and below a support
    // file that has not been opened yet.
    EXPECT_EQ(t->IsIOObj(t.get(), a), 1);
    a->Destroy(a);

    zttest::TempDir dir;
    std::string path = dir.write("s.bin", "abc");
    IOObj *s = t->OpenSupportFile(t.get(), path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(t->IsIOObj(t.get(), s), 1);
    s->Destroy(s);
}

TEST(Adaptors, TableSlotsAreTheExports) {
    auto t = iotest::Table();
    ASSERT_TRUE(t);
    // The slots hold the exported functions themselves, so tests that call the exports directly
    // also cover calls made through the table.
    EXPECT_EQ(t->ZTSAInputStreamToInternal, &ZTSAInputStreamToInternal);
    EXPECT_EQ(t->ZTSAOutputStreamToInternal, &ZTSAOutputStreamToInternal);
    EXPECT_EQ(t->ZTSAGetSupportFileIOObj, &ZTSAGetSupportFileIOObj);
}

} // namespace
