// The per-table module registry.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "counting_host.h"

using namespace zttest;

namespace {

using NameFn = const char *(*)();

// Each test starts with the detector as entry 0 and a count of 1, so the first module a test
// registers is entry 1.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        t.reset(ZTSACreateZAPIServices(host.ops(), 0, PlainDir().c_str(), nullptr));
        ASSERT_TRUE(t); // the detector comes by bare name from testmods/bare
        s = t->State;
    }
    ZTHMODULE Load(const char *name, int32_t expect = 1) {
        // The handle starts as a non-null dummy. A failed load that is expected to give null must
        // therefore have stored it, not merely left the variable alone.
        ZTHMODULE h = reinterpret_cast<ZTHMODULE>(1);
        EXPECT_EQ(t->ZTSALoadLibrary(t.get(), name, &h), expect) << name;
        return h;
    }
    // Members are destroyed in reverse order, so the table goes before the host that supplied its
    // memory. The state pointer is borrowed from the table and is stale once the table is reset.
    CountingHost host;
    TablePtr t;
    ServicesState *s = nullptr;
};

TEST_F(Registry, TheDetectorIsFoundAgainInAnyLetterCase) {
    ASSERT_EQ(s->ModuleCount, 1);
    for (const char *n : {"jxad.dll", "JXAD.DLL", "JxAd.Dll"})
        EXPECT_EQ(Load(n), s->DetectorModule) << n;
    EXPECT_EQ(s->ModuleCount, 1) << "nothing new was loaded";
}

TEST_F(Registry, ModulesAreLoadedOnceAndNamedAsRequested) {
    ZTHMODULE a = Load("plainA.dll");
    ASSERT_TRUE(a);
    EXPECT_EQ(Load("PLAINA.DLL"), a);
    EXPECT_EQ(s->ModuleCount, 2);
    // The entry keeps the spelling of the first request. The upper-case request finds it without
    // adding or renaming anything.
    EXPECT_STREQ(s->Modules[1]->name, "plainA.dll");
    auto name = reinterpret_cast<NameFn>(t->ZTSAGetProcAddress(t.get(), a, "PlainName"));
    ASSERT_TRUE(name);
    EXPECT_STREQ(name(), "plainA");
}

// The exception applies to the exact lower-case name only, although lookups in the registry ignore
// case. The count stays at 1 after two such loads, while the upper-case spelling adds an entry.
TEST_F(Registry, LwpapinIsNeverRegisteredButItsOtherSpellingsAre) {
    ZTHMODULE h1 = Load("lwpapin.dll");
    ZTHMODULE h2 = Load("lwpapin.dll");
    EXPECT_TRUE(h1 && h2);
    EXPECT_EQ(s->ModuleCount, 1);
    Load("LWPAPIN.DLL");
    EXPECT_EQ(s->ModuleCount, 2);
    EXPECT_STREQ(s->Modules[1]->name, "LWPAPIN.DLL");
}

TEST_F(Registry, LongNamesAreCutSoTheSameNameLoadsAgain) {
    // The name has 65 characters and an entry keeps 49, so the cut falls just before
    // "_long_module.dll". The full name never equals the cut one, so the second request adds
    // another entry: the detector plus two makes 3.
    const char *longName = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvw_long_module.dll";
    ASSERT_GE(std::strlen(longName), 50u);
    Load(longName);
    Load(longName);
    ASSERT_EQ(s->ModuleCount, 3);
    EXPECT_EQ(std::strlen(s->Modules[1]->name), 49u);
    EXPECT_EQ(std::string(s->Modules[1]->name), std::string(longName, 49));
    EXPECT_STREQ(s->Modules[2]->name, s->Modules[1]->name);
}

TEST_F(Registry, AModuleMissingInTheDirectoryComesByItsBareName) {
    ZTHMODULE h = Load("bareonly.dll");
    ASSERT_TRUE(h);
    EXPECT_TRUE(IsMapped("bare/bareonly.dll"));
    EXPECT_STREQ(s->Modules[s->ModuleCount - 1]->name, "bareonly.dll");
}

TEST_F(Registry, GrowsInStepsOfFive) {
    EXPECT_EQ(s->ModuleCapacity, 5);
    for (const char *n : {"plainA.dll", "plainB.dll", "plainC.dll", "plainD.dll"}) Load(n);
    EXPECT_EQ(s->ModuleCount, 5);
    EXPECT_EQ(s->ModuleCapacity, 5);
    // The detector and four modules fill the first five places, so this sixth entry makes the
    // capacity grow from 5 to 10.
    Load("plainE.dll");
    EXPECT_EQ(s->ModuleCount, 6);
    EXPECT_EQ(s->ModuleCapacity, 10);
    // The loop runs to the capacity, not the count: growth allocates the entries in advance, so
    // places 6 to 9 must already point to blocks of the host.
    for (int i = 0; i < s->ModuleCapacity; ++i) EXPECT_TRUE(host.owns(s->Modules[i])) << i;
}

TEST_F(Registry, FreeLibraryLeavesEverythingAsItWas) {
    ZTHMODULE h = Load("plainB.dll");
    t->ZTSAFreeLibrary(t.get(), h);
    ZTSAFreeLibrary(t.get(), h);
    EXPECT_EQ(s->ModuleCount, 2);
    EXPECT_TRUE(IsMapped("plain/plainB.dll"));
    // The module is still registered after both calls, so the same handle comes back.
    EXPECT_EQ(Load("plainB.dll"), h);
}

TEST_F(Registry, DestructionReleasesEveryRegisteredModule) {
    // Seven modules and the detector make eight entries, so destruction is also checked for an
    // array that has grown.
    for (const char *n : {"plainA.dll", "plainB.dll", "plainC.dll", "plainD.dll", "plainE.dll",
                          "plainF.dll", "plainG.dll"})
        Load(n);
    EXPECT_TRUE(IsMapped("plain/plainG.dll"));
    t.reset();
    for (const char *f : {"plain/plainA.dll", "plain/plainD.dll", "plain/plainG.dll"})
        EXPECT_FALSE(IsMapped(f)) << f;
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

TEST_F(Registry, MissingModulesAndEntriesReportErrno) {
    errno = 0;
    ZTHMODULE h = Load("nosuch.dll", 0);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(s->ModuleCount, 1);
    ZTHMODULE a = Load("plainA.dll");
    errno = 0;
    EXPECT_EQ(t->ZTSAGetProcAddress(t.get(), a, "NoSuchEntry"), nullptr);
    EXPECT_NE(errno, 0);
}

TEST_F(Registry, OrdinalsAreFoundByNumber) {
    ZTHMODULE a = Load("plainA.dll");
    ZTHMODULE b = Load("plainB.dll");
    // ZT_ORDINAL passes a number in place of the name pointer. Only plainA has an entry 17, so the
    // same number in plainB, or 18 in plainA, must give null.
    auto f = reinterpret_cast<int (*)()>(t->ZTSAGetProcAddress(t.get(), a, ZT_ORDINAL(17)));
    ASSERT_TRUE(f);
    EXPECT_EQ(f(), 17);
    EXPECT_EQ(t->ZTSAGetProcAddress(t.get(), b, ZT_ORDINAL(17)), nullptr);
    EXPECT_EQ(t->ZTSAGetProcAddress(t.get(), a, ZT_ORDINAL(18)), nullptr);
}

TEST_F(Registry, APathThatDoesNotFitIsRefused) {
    // Directory and name together exceed the longest path the loader accepts. The request is
    // refused with its own errno value and a null handle, not cut to fit.
    std::string name(300, 'x');
    errno = 0;
    EXPECT_EQ(Load(name.c_str(), 0), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(Registry, FailedGrowthKeepsTheRegistryAndStoresTheHandle) {
    for (const char *n : {"plainA.dll", "plainB.dll", "plainC.dll", "plainD.dll"}) Load(n);
    ASSERT_EQ(s->ModuleCount, s->ModuleCapacity);
    // Failure 4, for example, comes after the new array and two entries have been made, and those
    // three blocks must be given back.
    for (long failing = 1; failing <= 6; ++failing) { // the array, then each of five entries
        host.failAt(failing);
        ZTHMODULE h = Load("plainE.dll", 0);
        // The result is 0 here although the handle is valid, so a zero result alone does not mean
        // that no module was loaded.
        EXPECT_TRUE(h) << "the module is loaded and its handle stored";
        EXPECT_EQ(s->ModuleCount, 5);
        EXPECT_EQ(s->ModuleCapacity, 5);
        host.reset();
    }
    long live = host.liveBlocks();
    // table, state, entries, array, block, dir, and the 23 locale names
    EXPECT_EQ(live, 2 + 5 + 1 + 1 + 1 + 23) << host.report();
}

TEST(RegistryWithoutTable, LoadsEveryTimeAndRegistersNothing) {
    std::string path = PlainDir() + "plainC.dll";
    ZTHMODULE h = nullptr;
    // Without a table there is no registry to search and no directory to prepend, so a full path
    // is needed here.
    EXPECT_EQ(ZTSALoadLibrary(nullptr, path.c_str(), &h), 1);
    EXPECT_TRUE(h);
    EXPECT_EQ(ZTSALoadLibrary(nullptr, "plainC.dll", &h), 0) << "no directory without a table";
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ZTSALoadLibrary(nullptr, nullptr, &h), 0);
}

} // namespace
