// The built detector module "jxad.dll", reached the way a host reaches it: through a services
// table over the module directory.
#include <gtest/gtest.h>

#include "counting_host.h"
#include "mem_stream.h"
#include "samples.h"
#include "test_support.h"

namespace {

// Both tests run the detector over zttest::kSamples and compare its answer with the expected
// values stored there. One calls the table's slot on bytes in memory, under a host that counts
// allocations; the other opens real files through the table's named-stream functions, whose order
// is init, wrap, Open, detect, Close, Destroy, release.
TEST(JxadModule, TableDetectsEverySample) {
    zttest::CountingHost host;
    {
        auto t = zttest::MakeTable(host.ops());
        ASSERT_TRUE(t) << "no table over " << zttest::ModuleDir();
        for (const auto &c : zttest::kSamples) {
            zttest::MemStream m(zttest::Sample(c.file));
            // Starting at 2 rather than 0 lets the last check tell a restored position from a
            // stream merely rewound.
            m.pos = 2;
            DetectInfo info = zttest::FreshInfo(m.io(), t.get());
            EXPECT_EQ(t->ZTSAAutoDetect(t.get(), &info), c.format ? 1 : 0) << c.file;
            EXPECT_EQ(info.format, c.format) << c.file;
            EXPECT_EQ(info.readerKind, c.kind) << c.file;
            EXPECT_EQ(info.refinement1, c.r1) << c.file;
            EXPECT_EQ(info.refinement2, c.r2) << c.file;
            EXPECT_EQ(info.refinement3, c.r3) << c.file;
            EXPECT_EQ(m.pos, 2) << c.file;
        }
    }
    // The inner block has ended t's life, so blocks a living table may keep are not counted here.
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

// The whole host path: a named input stream, wrapped as an IOObj, opened, detected.
TEST(JxadModule, NamedFilesThroughTheTable) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->InitNamedInputStream && t->ZTSAInputStreamToInternal && t->ReleaseNamedInputStream);
    for (const auto &c : zttest::kSamples) {
        InputStreamRec rec{};
        ASSERT_EQ(t->InitNamedInputStream(t.get(), zttest::SamplePath(c.file).c_str(), &rec), 1);
        IOObj *io = t->ZTSAInputStreamToInternal(t.get(), &rec);
        ASSERT_TRUE(io);
        ASSERT_EQ(io->Open(io), 1) << c.file;
        DetectInfo info = zttest::FreshInfo(io, t.get());
        // This calls the free function, not the table's slot as above.
        EXPECT_EQ(ZTSAAutoDetect(t.get(), &info), c.format ? 1 : 0) << c.file;
        EXPECT_EQ(info.format, c.format) << c.file;
        EXPECT_EQ(io->Tell(io), 0) << c.file;
        io->Close(io);
        io->Destroy(io);
        t->ReleaseNamedInputStream(t.get(), &rec);
    }
}

} // namespace
