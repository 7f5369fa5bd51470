// Creation and destruction of a services table.
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "counting_host.h"

using namespace zttest;

namespace {

// Slot numbers in the tests count pointer-sized words from the start of the table, so they depend
// on the member order of ZAPIServices. Moving a member means renumbering the lists below.
void **Slots(ZAPIServices *t) { return reinterpret_cast<void **>(t); }

TEST(Lifecycle, HostAllocatorCarriesEveryAllocationAndAllIsFreed) {
    CountingHost host;
    {
        // The inner scope ends the table's life before the live count is read. The host is
        // declared outside it because the table's releases still go through the host.
        TablePtr t = MakeTable(host.ops(), DetectDir(), "/some/formats.ini");
        ASSERT_TRUE(t);
        EXPECT_TRUE(host.owns(t.get()));
        EXPECT_TRUE(host.owns(t->State));
        EXPECT_TRUE(host.owns(t->ClientBlock));
        EXPECT_STREQ(t->State->ProfilePath, "/some/formats.ini");
        EXPECT_EQ(t->Memory.context, host.ops());
        // Table, state, client block, directory copy and path copy already make five requests, so
        // more than four must have reached the host.
        EXPECT_GT(host.allocCalls(), 4);
    }
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
    EXPECT_EQ(host.badFrees(), 0);
}

TEST(Lifecycle, EveryAllocationFailureDuringCreationReleasesEverything) {
    CountingHost host;
    // The first callback is one creation attempt and the second checks the host after the failure
    // of allocation n, so a leak is reported with the number that caused it.
    long failures = ForEachAllocationFailure(
        host,
        [&] {
            ZAPIServices *t = ZTSACreateZAPIServices(host.ops(), 0, DetectDir().c_str(), "f.ini");
            if (t) {
                // Only the optional pieces may be missing from a table that came through.
                EXPECT_TRUE(t->State);
                // Creation may survive a failed optional allocation. Such a table has to be
                // destroyed here, or its blocks would be counted as leaked by the check that
                // follows.
                ZTSADestroyZAPIServices(t);
            }
        },
        [&](long n) {
            EXPECT_EQ(host.liveBlocks(), 0) << "failing allocation " << n << ": " << host.report();
            EXPECT_EQ(host.badFrees(), 0) << "failing allocation " << n;
        });
    // The lower bound keeps the test from passing because no failure was ever provoked.
    EXPECT_GE(failures, 5);
    EXPECT_FALSE(IsMapped("detect/jxad.dll")) << "the detector must go with a failed table";
}

TEST(Lifecycle, TableAndStateAreBothAttemptedEvenWhenTheFirstFails) {
    CountingHost host;
    host.failAt(1);
    EXPECT_EQ(ZTSACreateZAPIServices(host.ops(), 0, DetectDir().c_str(), nullptr), nullptr);
    // Two calls show that the second request was made although the first had failed. The zero live
    // count below shows that the block it obtained was given back.
    EXPECT_EQ(host.allocCalls(), 2);
    EXPECT_EQ(host.liveBlocks(), 0);
}

TEST(Lifecycle, OptionalPiecesMayFailWithoutFailingCreation) {
    // The numbers follow the order in which creation allocates: 1 and 2 are the table and its
    // state, which are required, so the optional pieces begin at 3. A new allocation before or
    // among these shifts the numbers.
    struct Case {
        long failing;
        bool clientBlock, moduleDir, profile;
    } cases[] = {
        {3, false, true, true}, // the 88-byte block
        {4, true, false, true}, // the module directory copy
        {5, true, true, false}, // the formats-file path copy
    };
    for (const Case &c : cases) {
        CountingHost host;
        host.failAt(c.failing);
        ZAPIServices *t = ZTSACreateZAPIServices(host.ops(), 0, DetectDir().c_str(), "p.ini");
        // When allocation 4 fails there is no directory to search, so creation succeeds there only
        // because the detector is still found by its bare name.
        ASSERT_TRUE(t) << c.failing;
        EXPECT_EQ(t->ClientBlock != nullptr, c.clientBlock) << c.failing;
        EXPECT_EQ(t->State->ModuleDirectory != nullptr, c.moduleDir) << c.failing;
        EXPECT_EQ(t->State->ProfilePath != nullptr, c.profile) << c.failing;
        ZTSADestroyZAPIServices(t);
        EXPECT_EQ(host.liveBlocks(), 0) << host.report();
    }
}

// A name that already ends in '/' or '\' is stored as given, otherwise '/' is appended. Cutting
// the last character from DetectDir() gives the same directory without its separator.
TEST(Lifecycle, ModuleDirectoryGetsOneTrailingSeparator) {
    std::string d = DetectDir(); // ends in '/'
    std::string bare = d.substr(0, d.size() - 1);
    struct Case {
        std::string given, stored;
    } cases[] = {
        {bare, bare + "/"},
        {d, d},
        {bare + "\\", bare + "\\"},
        {"", ""},
    };
    for (const Case &c : cases) {
        TablePtr t = MakeTable(nullptr, c.given);
        ASSERT_TRUE(t) << c.given; // "" and a backslash name fall back to the bare name
        ASSERT_TRUE(t->State->ModuleDirectory);
        EXPECT_EQ(t->State->ModuleDirectory, c.stored);
    }
}

TEST(Lifecycle, WithoutModuleDirectoryTheDetectorComesByBareName) {
    // A raw pointer is used so that destruction happens at a known point and the mapping can be
    // checked right after it.
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, nullptr, nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->State->ModuleDirectory, nullptr);
    EXPECT_EQ(t->State->ProfilePath, nullptr);
    EXPECT_EQ(t->State->ModuleCount, 1);
    EXPECT_TRUE(IsMapped("bare/jxad.dll"));
    ZTSADestroyZAPIServices(t);
    EXPECT_FALSE(IsMapped("bare/jxad.dll"));
}

// A null host selects the platform heap. The caller still passes the record as first argument, so
// calling code is the same with and without a host.
TEST(Lifecycle, PlatformHeapTableHasNullContext) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Memory.context, nullptr);
    void *p = t->Memory.Alloc(&t->Memory, 16);
    EXPECT_TRUE(p);
    t->Memory.Free(&t->Memory, p);
}

TEST(Lifecycle, ReservedAndDataSlotsAreZeroAndClientBlockIsZeroed) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    // Eight single slots and the ranges of 9, 21 and 6 slots make 44 that must stay null.
    std::set<int> zero = {0, 1, 2, 6, 27, 100, 102, 103};
    for (int i = 8; i <= 16; ++i) zero.insert(i);
    for (int i = 45; i <= 65; ++i) zero.insert(i);
    for (int i = 93; i <= 98; ++i) zero.insert(i);
    for (int slot : zero) EXPECT_EQ(Slots(t.get())[slot], nullptr) << "slot " << slot;
    ASSERT_TRUE(t->ClientBlock);
    unsigned char zeros[CLIENT_BLOCK_SIZE] = {};
    EXPECT_EQ(std::memcmp(t->ClientBlock, zeros, sizeof zeros), 0);
}

TEST(Lifecycle, CoreFunctionSlotsAreFilled) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    for (int slot : {3, 4, 5, 28, 31, 32, 44, 72, 76, 77, 78, 104, 106, 107, 108, 109, 110, 111,
                     112, 113})
        EXPECT_NE(Slots(t.get())[slot], nullptr) << "slot " << slot;
    // The loop only proves that the slots are not null. These two comparisons tie a slot to the
    // exported function of the same name.
    EXPECT_EQ(t->ZTSADestroyZAPIServices, &ZTSADestroyZAPIServices);
    EXPECT_EQ(t->ZTSALoadLibrary, &ZTSALoadLibrary);
}

// Both the slots and the exported names must lead to one address. That operation leaves modules
// loaded, so a registered module goes away only when its table is destroyed.
TEST(Lifecycle, FreeLibraryAndErrorLogAreOneOperation) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    EXPECT_EQ(Slots(t.get())[5], Slots(t.get())[78]);
    EXPECT_EQ(reinterpret_cast<void *>(&ErrorLog2), reinterpret_cast<void *>(&ZTSAFreeLibrary));
}

TEST(Lifecycle, DetectorIsRegisteredAndReleasedExactlyOnce) {
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, DetectDir().c_str(), nullptr);
    ASSERT_TRUE(t);
    ServicesState *s = t->State;
    ASSERT_EQ(s->ModuleCount, 1);
    EXPECT_STREQ(s->Modules[0]->name, "jxad.dll");
    // The registry entry and DetectorModule hold the same handle from a single load, so
    // destruction must release it through one of them and not both.
    EXPECT_EQ(s->Modules[0]->handle, s->DetectorModule);
    EXPECT_TRUE(s->DetectorEntry);
    EXPECT_TRUE(IsMapped("detect/jxad.dll"));
    ZTSADestroyZAPIServices(t);
    EXPECT_FALSE(IsMapped("detect/jxad.dll"));
}

TEST(Lifecycle, DestroyingNothingDoesNothing) {
    ZTSADestroyZAPIServices(nullptr);
    ZAPIServices empty;
    std::memset(&empty, 0, sizeof empty);
    // The table is on the stack and its function slots are null, so destruction must stop at the
    // null State before it calls a slot or frees the table.
    ZTSADestroyZAPIServices(&empty); // no state: nothing to do, nothing touched
    EXPECT_EQ(empty.State, nullptr);
}

TEST(Lifecycle, TwoTablesShareNothing) {
    CountingHost a, b;
    TablePtr ta = MakeTable(a.ops(), DetectDir());
    TablePtr tb = MakeTable(b.ops(), DetectDir());
    ASSERT_TRUE(ta && tb);
    EXPECT_NE(ta->State, tb->State);
    EXPECT_TRUE(a.owns(ta->State));
    EXPECT_FALSE(a.owns(tb->State));
    // Each table holds its own load of the detector. Dropping the first table removes one
    // reference, and the file stays mapped until the second is gone.
    ta.reset();
    EXPECT_EQ(a.liveBlocks(), 0);
    EXPECT_GT(b.liveBlocks(), 0);
    EXPECT_TRUE(IsMapped("detect/jxad.dll")) << "the other table still holds the detector";
}

} // namespace
