// Creation without a usable detector fails, and leaves nothing behind.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "counting_host.h"

using namespace zttest;

namespace {

TEST(NoDetector, CreationFailsWhenNoDetectorCanBeLoaded) {
    CountingHost host;
    TempDir empty;
    // A name in the directory and the bare name are both tried, so this test also needs a run in
    // which the bare name finds no detector.
    for (const char *dir : {empty.path().c_str(), static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(ZTSACreateZAPIServices(host.ops(), 0, dir, "f.ini"), nullptr);
        EXPECT_EQ(host.liveBlocks(), 0) << host.report();
    }
}

TEST(NoDetector, CreationFailsWhenTheDetectorLacksItsEntry) {
    CountingHost host;
    std::string dir = TestModuleDir("noentry");
    // Here the module loads and only the lookup of its entry fails, so creation has to undo the
    // load as well as its allocations.
    EXPECT_EQ(ZTSACreateZAPIServices(host.ops(), 0, dir.c_str(), nullptr), nullptr);
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
    EXPECT_FALSE(IsMapped("noentry/jxad.dll")) << "the module must be released again";
}

TEST(NoDetector, EveryAllocationFailureOnTheNoEntryPathReleasesEverything) {
    CountingHost host;
    std::string dir = TestModuleDir("noentry");
    // The result must be null on every attempt, with or without a failed allocation, because the
    // entry is missing in any case.
    ForEachAllocationFailure(
        host, [&] { EXPECT_EQ(ZTSACreateZAPIServices(host.ops(), 0, dir.c_str(), "x"), nullptr); },
        [&](long n) { EXPECT_EQ(host.liveBlocks(), 0) << n << ": " << host.report(); });
    EXPECT_FALSE(IsMapped("noentry/jxad.dll"));
}

} // namespace
