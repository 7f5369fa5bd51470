// The memory record, movable memory and the string copier.
#include <cstring>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "counting_host.h"
#include "platform/gmem.h"

using namespace zttest;

namespace {

TEST(Memory, HostRecordForwardsEveryWordWithTheHostFirst) {
    CountingHost host;
    MemoryOps m;
    // The record starts zeroed, so any slot or context seen below was written by the filter call
    // and not left over from the stack.
    std::memset(&m, 0, sizeof m);
    ZTSAFilterMemToInternal(nullptr, &m, host.ops());
    EXPECT_EQ(m.context, host.ops());
    void *a = m.Alloc(&m, 10);
    void *c = m.Calloc(&m, 3, 4);
    ASSERT_TRUE(a && c);
    EXPECT_TRUE(host.owns(a));
    EXPECT_TRUE(host.owns(c));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(static_cast<char *>(c)[i], 0);
    void *r = m.Realloc(&m, a, 100);
    EXPECT_TRUE(host.owns(r));
    void *fresh = m.Realloc(&m, nullptr, 8); // registries grow from a null array
    EXPECT_TRUE(host.owns(fresh));
    m.Free(&m, nullptr);
    // The block behind a now belongs to r, so only r is freed; freeing a as well would add to the
    // host's badFrees count.
    m.Free(&m, r);
    m.Free(&m, c);
    m.Free(&m, fresh);
    // Four allocating calls: Alloc, Calloc, and the two Realloc calls, one of which starts from
    // null. Freeing null must not upset the counts.
    EXPECT_EQ(host.allocCalls(), 4);
    EXPECT_EQ(host.liveBlocks(), 0);
    EXPECT_EQ(host.badFrees(), 0);
}

TEST(Memory, WithoutHostTheRecordIsThePlatformHeap) {
    MemoryOps m;
    // Filling with 0xAB makes a field that the filter forgets to set stand out: context would then
    // hold garbage instead of the null expected below.
    std::memset(&m, 0xAB, sizeof m);
    ZTSAFilterMemToInternal(nullptr, &m, nullptr);
    EXPECT_EQ(m.context, nullptr);
    char *p = static_cast<char *>(m.Calloc(&m, 4, 4));
    ASSERT_TRUE(p);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
    p = static_cast<char *>(m.Realloc(&m, p, 64));
    ASSERT_TRUE(p);
    m.Free(&m, p);
    m.Free(&m, nullptr);
    EXPECT_EQ(m.Alloc(&m, -1), nullptr) << "a negative size cannot be met";
    EXPECT_TRUE(m.GlobalAlloc && m.GlobalReAlloc && m.GlobalLock && m.GlobalUnlock && m.GlobalFree);
}

TEST(Memory, TargetTableGetsTheStringCopierOnlyWithAHost) {
    CountingHost host;
    ZAPIServices target;
    std::memset(&target, 0, sizeof target);
    MemoryOps m;
    ZTSAFilterMemToInternal(&target, &m, nullptr);
    EXPECT_EQ(target.DuplicateString, nullptr);
    ZAPIServices before = target;
    EXPECT_EQ(std::memcmp(&before, &target, sizeof target), 0);
    ZTSAFilterMemToInternal(&target, &m, host.ops());
    EXPECT_NE(target.DuplicateString, nullptr);
    // With the one expected change undone, the table must match the earlier copy byte for byte, so
    // a write to any other slot shows up here.
    target.DuplicateString = nullptr;
    EXPECT_EQ(std::memcmp(&before, &target, sizeof target), 0) << "only slot 72 changes";
}

TEST(Memory, MovableMemoryRefusesSizesWithTheTopBitSet) {
    MemoryOps m;
    ZTSAFilterMemToInternal(nullptr, &m, nullptr);
    EXPECT_EQ(m.GlobalAlloc(&m, ZT_GMEM_MOVEABLE, 0x80000000u), nullptr);
    EXPECT_EQ(m.GlobalAlloc(&m, ZT_GMEM_MOVEABLE, 0xFFFFFFFFu), nullptr);
    ZTHGLOBAL zero = m.GlobalAlloc(&m, ZT_GMEM_MOVEABLE, 0); // size 0 is passed on
    ASSERT_TRUE(zero);
    // Refusal is reported by a null result only. The old handle stays valid and owned by the
    // caller, which is why it is still freed below.
    EXPECT_EQ(m.GlobalReAlloc(&m, zero, 0x80000001u, ZT_GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(ztp::GlobalLockCount(zero), 0) << "a refused resize leaves the block alone";
    EXPECT_EQ(m.GlobalFree(&m, zero), nullptr);
}

TEST(Memory, MovableBlocksCountLocksAndKeepTheirContents) {
    MemoryOps m;
    ZTSAFilterMemToInternal(nullptr, &m, nullptr);
    ZTHGLOBAL h = m.GlobalAlloc(&m, ZT_GMEM_MOVEABLE | ZT_GMEM_ZEROINIT, 8);
    ASSERT_TRUE(h);
    char *p = static_cast<char *>(m.GlobalLock(&m, h));
    ASSERT_TRUE(p);
    EXPECT_EQ(p[7], 0);
    // Seven letters and the terminator fill the 8-byte block exactly.
    std::memcpy(p, "abcdefg", 8);
    EXPECT_TRUE(m.GlobalLock(&m, h));
    EXPECT_EQ(ztp::GlobalLockCount(h), 2);
    // Unlock returns non-zero while locks remain. Two locks are held here, so the three calls take
    // the count from 2 to 1, then to 0, where it stays.
    EXPECT_NE(m.GlobalUnlock(&m, h), 0) << "still locked once";
    EXPECT_EQ(m.GlobalUnlock(&m, h), 0);
    EXPECT_EQ(m.GlobalUnlock(&m, h), 0) << "unlocking an unlocked block changes nothing";
    ASSERT_EQ(m.GlobalReAlloc(&m, h, 4096, ZT_GMEM_MOVEABLE | ZT_GMEM_ZEROINIT), h);
    // The handle survives a resize but the address may not, so the block is locked again instead
    // of reusing the old p.
    p = static_cast<char *>(m.GlobalLock(&m, h));
    EXPECT_STREQ(p, "abcdefg");
    // Byte 4095 is the last of the grown block; the zero-init flag must also clear the part added
    // beyond the first 8 bytes.
    EXPECT_EQ(p[4095], 0);
    m.GlobalUnlock(&m, h);
    EXPECT_EQ(m.GlobalFree(&m, h), nullptr);
    EXPECT_EQ(m.GlobalFree(&m, h), h) << "a freed handle is refused, not freed twice";
    EXPECT_EQ(m.GlobalLock(&m, h), nullptr);
}

TEST(Memory, DuplicateStringCopiesWithTheTerminator) {
    // Declared before the table so that it is destroyed after it: the table's own blocks go back
    // to this host.
    CountingHost host;
    TablePtr t = MakeTable(host.ops(), DetectDir());
    ASSERT_TRUE(t);
    // The table itself lives in host memory, so the checks compare against this baseline and not
    // against zero.
    long live = host.liveBlocks();
    size_t bytes = host.liveBytes();
    char *e = t->DuplicateString(t.get(), "");
    ASSERT_TRUE(e);
    EXPECT_EQ(e[0], '\0');
    EXPECT_EQ(host.liveBytes(), bytes + 1);
    char *s = t->DuplicateString(t.get(), "filter");
    EXPECT_STREQ(s, "filter");
    EXPECT_TRUE(host.owns(s));
    t->Memory.Free(&t->Memory, e);
    t->Memory.Free(&t->Memory, s);
    EXPECT_EQ(host.liveBlocks(), live);
    // failAt restarts its count, so the very next allocating call fails, whatever was allocated
    // before.
    host.failAt(1);
    EXPECT_EQ(t->DuplicateString(t.get(), "x"), nullptr);
}

TEST(Memory, TableAllocationsGoThroughTheTableSlots) {
    // A host that replaces the Alloc slot after creation sees the library's own allocations.
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    // The replacement is a plain function pointer and cannot capture locals, so the counter and
    // the original slot are static. The counter is reset by hand because statics keep their value
    // if the test runs again.
    static int calls;
    calls = 0;
    static void *(ZT_CALL *original)(MemoryOps *, int32_t);
    original = t->Memory.Alloc;
    t->Memory.Alloc = [](MemoryOps *m, int32_t n) -> void * {
        ++calls;
        return original(m, n);
    };
    char *s = t->DuplicateString(t.get(), "abc");
    EXPECT_EQ(calls, 1);
    t->Memory.Free(&t->Memory, s);
    t->Memory.Alloc = original;
}

// The library's own frees pass null over, so that a host allocator whose free cannot take null
// never sees it; other blocks still reach the Free slot.
TEST(Memory, LibraryFreesPassNullOver) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    static int nulls, blocks;
    nulls = blocks = 0;
    static void(ZT_CALL * original)(MemoryOps *, void *);
    original = t->Memory.Free;
    t->Memory.Free = [](MemoryOps *m, void *p) {
        ++(p ? blocks : nulls);
        original(m, p);
    };
    zt::Free(t.get(), nullptr);
    // Only this 8-byte block should reach the slot, giving blocks 1 and nulls 0.
    zt::Free(t.get(), zt::Alloc(t.get(), 8));
    EXPECT_EQ(nulls, 0);
    EXPECT_EQ(blocks, 1);
    t->Memory.Free = original;
}

TEST(Memory, DestructionFreesThroughTheTablesOwnRecord) {
    // A host that replaces the Free slot may find its table from the record it is handed; every
    // release at destruction, the state's and the table's included, must hand it that record.
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    static MemoryOps *want;
    static int calls, foreign;
    static void *last[2];
    static void(ZT_CALL * original)(MemoryOps *, void *);
    want = &t->Memory;
    calls = foreign = 0;
    last[0] = last[1] = nullptr;
    original = t->Memory.Free;
    t->Memory.Free = [](MemoryOps *m, void *p) {
        ++calls;
        if (m != want) ++foreign;
        // Keeps a window of the last two pointers freed: after frees of A, B and C it holds B and
        // C.
        last[0] = last[1];
        last[1] = p;
        original(m, p);
    };
    // Ownership leaves the smart pointer here; otherwise its deleter would destroy the table a
    // second time.
    ZAPIServices *raw = t.release();
    // Read before destruction, since raw cannot be dereferenced afterwards. The checks below
    // compare only the saved addresses.
    ServicesState *state = raw->State;
    ZTSADestroyZAPIServices(raw);
    EXPECT_GT(calls, 2);
    EXPECT_EQ(foreign, 0);
    EXPECT_EQ(last[0], static_cast<void *>(state));
    // The table has to go last because the record holding the Free slot sits inside it; the state
    // goes just before.
    EXPECT_EQ(last[1], static_cast<void *>(raw));
}

} // namespace
