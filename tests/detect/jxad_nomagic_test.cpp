// Without libmagic's database (MAGIC points nowhere, set before anything in the process asks
// libmagic), the detector's own checks name every sample as before.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mem_stream.h"
#include "modules/jxad/detect.h"
#include "samples.h"

namespace {

const bool kNoDatabase = [] { return setenv("MAGIC", "/nonexistent/magic.mgc", 1) == 0; }();

TEST(JxadWithoutLibmagic, OwnChecksStandIn) {
    ASSERT_TRUE(kNoDatabase);
    const char probe[] = "plain words\n";
    ASSERT_TRUE(jxad::MagicSniff(reinterpret_cast<const uint8_t *>(probe), sizeof probe - 1).mime.empty());
    for (const auto &c : zttest::kSamples) {
        zttest::MemStream m(zttest::Sample(c.file));
        DetectInfo info = zttest::FreshInfo(m.io());
        EXPECT_EQ(jxad::Detect(&info), c.format ? 1 : 0) << c.file;
        EXPECT_EQ(info.format, c.format) << c.file;
        EXPECT_EQ(info.refinement1, c.r1) << c.file;
        EXPECT_EQ(info.refinement2, c.r2) << c.file;
    }
}

TEST(JxadWithoutLibmagic, BinaryIsNotText) {
    ASSERT_TRUE(kNoDatabase);
    for (const std::string &s : {std::string("\x01\x02text", 6), std::string("ab\xc0\x80", 4),
                                 std::string("\xe2\x82", 2) + std::string(3, '\0')}) {
        zttest::MemStream m(s);
        DetectInfo info = zttest::FreshInfo(m.io());
        EXPECT_EQ(jxad::Detect(&info), 0);
    }
}

// The own text check: UTF-8 as the shared codec validates it, a character cut by the end of
// the head still being text.
TEST(JxadWithoutLibmagic, OwnTextCheck) {
    ASSERT_TRUE(kNoDatabase);
    struct Row {
        std::string bytes;
        int32_t format, encoding;
    } rows[] = {
        {"plain words\n", jxad::kText, jxad::kEncodingAscii},
        {"caf\xc3\xa9 au lait\n", jxad::kText, jxad::kEncodingUtf8},
        {"caf\xc3\xa9 \xe2\x82", jxad::kText, jxad::kEncodingUtf8}, // cut inside the euro sign
        {"a surrogate \xed\xa0\x80 here", 0, 0},
        {"overlong \xe0\x80\x80 slash", 0, 0},
        {"stray \x80 continuation", 0, 0},
    };
    for (const Row &r : rows) {
        zttest::MemStream m(r.bytes);
        DetectInfo info = zttest::FreshInfo(m.io());
        jxad::Detect(&info);
        EXPECT_EQ(info.format, r.format) << r.bytes;
        EXPECT_EQ(info.refinement1, r.encoding) << r.bytes;
    }
}

} // namespace
