// The built detector module "jxad.dll", reached the way a host reaches it: through a services
// table over the module directory.
#include <gtest/gtest.h>

#include "counting_host.h"
#include "mem_stream.h"
#include "samples.h"
#include "test_support.h"

namespace {

TEST(JxadModule, TableDetectsEverySample) {
    zttest::CountingHost host;
    {
        auto t = zttest::MakeTable(host.ops());
        ASSERT_TRUE(t) << "no table over " << zttest::ModuleDir();
        for (const auto &c : zttest::kSamples) {
            zttest::MemStream m(zttest::Sample(c.file));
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
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

// Cut, empty and garbage input through the module: result 0, the record cleared, the position
// back where it was.
TEST(JxadModule, UnreadableInputThroughTheTable) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    std::string docx = zttest::Sample("letter.docx");
    std::string garbage(3000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919u) >> 3); // control bytes too: binary
    for (const std::string &bytes : {std::string(), std::string("\xd0\xcf\x11\xe0", 4),
                                     docx.substr(0, docx.size() - 30), garbage}) {
        zttest::MemStream m(bytes);
        DetectInfo info = zttest::FreshInfo(m.io(), t.get());
        info.format = 77;
        EXPECT_EQ(ZTSAAutoDetect(t.get(), &info), 0);
        EXPECT_EQ(info.format, 0);
        EXPECT_EQ(info.state, 0);
        EXPECT_EQ(m.pos, 0);
    }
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
        EXPECT_EQ(ZTSAAutoDetect(t.get(), &info), c.format ? 1 : 0) << c.file;
        EXPECT_EQ(info.format, c.format) << c.file;
        EXPECT_EQ(io->Tell(io), 0) << c.file;
        io->Close(io);
        io->Destroy(io);
        t->ReleaseNamedInputStream(t.get(), &rec);
    }
}

} // namespace
