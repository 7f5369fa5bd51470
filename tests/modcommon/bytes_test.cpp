// The byte helpers of the modules: reads at absolute offsets bounded by the caller's buffer,
// and the one way a stream that cannot tell its length is measured.
#include <gtest/gtest.h>

#include <string>

#include "mem_stream.h"
#include "modules/common/bytes.h"

namespace {

using zttest::MemStream;

TEST(ModBytes, LittleEndianNumbers) {
    const uint8_t b[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(ztc::Le16(b), 0x0201u);
    EXPECT_EQ(ztc::Le32(b), 0x04030201u);
    EXPECT_EQ(ztc::Le64(b), 0x8807060504030201ull);
}

TEST(ModBytes, ReadAtIsBoundedAndFollowsShortReads) {
    MemStream m(std::string("0123456789"));
    m.chunk = 3; // reads come in pieces
    char buf[16] = {};
    EXPECT_EQ(ztc::ReadAt(m.io(), 2, buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "23456");
    EXPECT_EQ(ztc::ReadAt(m.io(), 8, buf, 5), 2u) << "fewer at the end";
    EXPECT_EQ(ztc::ReadAt(m.io(), 20, buf, 5), 0u);
    EXPECT_EQ(ztc::ReadAt(m.io(), uint64_t(1) << 31, buf, 5), 0u) << "beyond a 32-bit offset";
    EXPECT_EQ(ztc::ReadAt(m.io(), 0, buf, 0), 0u);
    MemStream noSeek(std::string("abc"), true, false);
    EXPECT_EQ(ztc::ReadAt(noSeek.io(), 0, buf, 3), 0u);
    EXPECT_EQ(noSeek.reads, 0);
    MemStream failing(std::string("abc"));
    failing.failReads = true;
    EXPECT_EQ(ztc::ReadAt(failing.io(), 0, buf, 3), 0u);
}

// A stream that claims more than it was asked for is believed only up to the request.
TEST(ModBytes, ReadAtDoesNotBelieveAnOverlongRead) {
    MemStream m(std::string(64, 'x'));
    m.obj.Read = [](IOObj *, void *buf, int32_t n) -> int32_t {
        static_cast<char *>(buf)[0] = 'y';
        return n + 100;
    };
    char buf[4];
    EXPECT_EQ(ztc::ReadAt(m.io(), 0, buf, sizeof buf), sizeof buf);
}

TEST(ModBytes, MeasureWithAndWithoutTell) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{2}, size_t{511}, size_t{512}, size_t{70001}}) {
        MemStream told(std::string(size, 'a'));
        EXPECT_EQ(ztc::MeasureStream(told.io()), int64_t(size));
        EXPECT_EQ(told.reads, 0) << "Tell answers without reading";
        MemStream probed(std::string(size, 'a'), /*withTell=*/false);
        EXPECT_EQ(ztc::MeasureStream(probed.io()), int64_t(size)) << size;
        EXPECT_LE(probed.reads, 2 * 17 + 2) << "doubling, then halving";
    }
    // A Tell that fails: the stream is probed instead.
    MemStream lying(std::string(300, 'a'));
    lying.fakeTell = true;
    lying.tellResult = -1;
    EXPECT_EQ(ztc::MeasureStream(lying.io()), 300);
    MemStream noSeek(std::string(10, 'a'), true, false);
    EXPECT_EQ(ztc::MeasureStream(noSeek.io()), -1);
    EXPECT_EQ(ztc::MeasureStream(nullptr), -1);
}

TEST(ModBytes, AsciiComparisonFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(ztc::AsciiEqualNoCaseN("WordDocument", "worddocument", 12));
    EXPECT_FALSE(ztc::AsciiEqualNoCaseN("\xC4", "\xE4", 1));
}

} // namespace
