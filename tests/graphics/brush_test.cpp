// The platform's brushes and the raster they paint: the pattern brush's own copy of its bitmap,
// the bitmap forms it reads, alignment with the raster's origin, clipping and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/brush.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/raster.h"

namespace gdi = ztp::gdi;

namespace {

// A packed DIB. `rows` are the pixel rows top to bottom as pixel values (indexes, or colours
// with red in the lowest byte for 24 and 32 bits); stored bottom-up unless `topDown`.
std::vector<uint8_t> MakeDib(int w, int h, int bpp, const std::vector<uint32_t> &table,
                             const std::vector<std::vector<uint32_t>> &rows, bool topDown = false,
                             uint32_t used = 0xFFFFFFFF) {
    // Rows are padded to a multiple of 4 bytes. Three pixels at 24 bits are 72 bits, and (72 + 31)
    // / 32 = 3 words, so 12 bytes; three pixels at 1 bit still take 4.
    const size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
    std::vector<uint8_t> d(40 + table.size() * 4 + stride * h, 0);
    // Header fields are stored lowest byte first, whatever the byte order of the machine running
    // the test.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, uint32_t(w));
    // A negative height is how a DIB header marks rows stored from the top down.
    put32(8, uint32_t(topDown ? -h : h));
    d[12] = 1;
    d[14] = uint8_t(bpp);
    // The default value of used stands for the real table size. Another value goes into the header
    // as given, while the table in the buffer keeps its own length.
    put32(32, used == 0xFFFFFFFF ? uint32_t(table.size()) : used);
    // A table entry is stored blue, green, red, the reverse of the values used here with red in
    // the lowest byte. The fourth byte stays zero.
    for (size_t i = 0; i < table.size(); ++i) {
        d[40 + 4 * i] = uint8_t(table[i] >> 16);
        d[41 + 4 * i] = uint8_t(table[i] >> 8);
        d[42 + 4 * i] = uint8_t(table[i]);
    }
    uint8_t *bits = d.data() + 40 + table.size() * 4;
    for (int y = 0; y < h; ++y) {
        // Bottom-up storage puts the top row last: with h = 2, row 0 is written one stride into
        // the pixels and row 1 at their start.
        uint8_t *r = bits + stride * size_t(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            uint32_t v = rows[y][x];
            switch (bpp) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 0 goes to bit 7 and x = 7 to bit
                // 0. Combining with OR works because the buffer starts out zeroed.
                r[x / 8] |= uint8_t((v & 1) << (7 - x % 8));
                break;
            case 4:
                // Two pixels share a byte, the even x in the high half and the odd x in the low
                // half.
                r[x / 2] |= uint8_t((v & 15) << (x % 2 ? 0 : 4));
                break;
            case 8:
                r[x] = uint8_t(v);
                break;
            default:
                // Both 24 and 32 bits store blue first; at 32 bits the fourth byte of the pixel is
                // left at zero.
                r[x * (bpp / 8) + 0] = uint8_t(v >> 16);
                r[x * (bpp / 8) + 1] = uint8_t(v >> 8);
                r[x * (bpp / 8) + 2] = uint8_t(v);
            }
        }
    }
    return d;
}

// A pixel buffer to paint on, three bytes a pixel and rows without padding. raster() hands out a
// pointer into px, so the canvas must outlive its use and px must not be resized meanwhile. at()
// returns a pixel with red in the lowest byte, so it compares directly with brush colours, and it
// does not check its coordinates.
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int w_, int h_, uint8_t fill = 0x11) : w(w_), h(h_), px(size_t(w_) * h_ * 3, fill) {}
    gdi::Raster raster() { return {px.data(), w, h, w * 3}; }
    uint32_t at(int x, int y) const {
        const uint8_t *p = &px[(size_t(y) * w + x) * 3];
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
};

// What at() returns for a pixel that still has the default fill byte 0x11 in all three places.
constexpr uint32_t kUntouched = 0x111111;

// Each form of bitmap, as a 3 x 2 pattern (not a power of two, to catch wrapping faults),
// painted from the raster's origin: pixel (x, y) shows pattern pixel (x mod 3, y mod 2).
TEST(PatternBrush, ReadsEachBitmapFormAndTilesFromTheOrigin) {
    // D has three different bytes, so a mix-up of any two channels shows, which the pure colours
    // alone could partly hide.
    const uint32_t A = 0x0000FF, B = 0x00FF00, C = 0xFF0000, D = 0x123456;
    const std::vector<uint32_t> colours[2] = {{A, B, C}, {D, A, B}};
    struct Form {
        int bpp;
        bool topDown;
        std::vector<uint32_t> table;
        std::vector<std::vector<uint32_t>> rows;
    };
    // The 4 and 8 bit rows index the table to give A B C over D A B, the same picture that the 24
    // and 32 bit forms spell out in colours. The 1 bit forms have only A and B to choose from.
    const Form forms[] = {
        {1, false, {A, B}, {{0, 1, 0}, {1, 1, 0}}},
        {1, true, {A, B}, {{0, 1, 0}, {1, 1, 0}}},
        {4, false, {A, B, C, D}, {{0, 1, 2}, {3, 0, 1}}},
        {8, false, {A, B, C, D}, {{0, 1, 2}, {3, 0, 1}}},
        {8, true, {A, B, C, D}, {{0, 1, 2}, {3, 0, 1}}},
        {24, false, {}, {colours[0], colours[1]}},
        {32, true, {}, {colours[0], colours[1]}},
    };
    for (const Form &f : forms) {
        SCOPED_TRACE(testing::Message() << f.bpp << " bpp" << (f.topDown ? " top-down" : ""));
        std::vector<uint8_t> dib = MakeDib(3, 2, f.bpp, f.table, f.rows, f.topDown);
        ZTHBRUSH b = gdi::CreateDIBPatternBrushPt(dib.data(), gdi::kDibRgbColors);
        ASSERT_NE(b, nullptr);
        Canvas c(11, 7);
        // A rectangle away from the origin still lines up with the origin, not with its corner.
        ASSERT_EQ(gdi::FillRect(c.raster(), {2, 1, 10, 6}, b), 1);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                // The right and bottom edges are not painted: {2, 1, 10, 6} covers x 2 to 9 and y
                // 1 to 5.
                bool inside = x >= 2 && x < 10 && y >= 1 && y < 6;
                // The pattern index comes from the raster coordinates. The first painted pixel (2,
                // 1) shows rows[1][2]; a pattern starting at the rectangle's corner would show
                // rows[0][0] there.
                uint32_t v = f.rows[y % 2][x % 3];
                uint32_t want = !inside ? kUntouched : (f.bpp <= 8 ? f.table[v] : v);
                ASSERT_EQ(c.at(x, y), want) << "at " << x << "," << y;
            }
        gdi::DeleteObject(b);
    }
}

TEST(PatternBrush, KeepsItsOwnCopyOfTheBitmap) {
    std::vector<uint8_t> dib =
        MakeDib(8, 8, 1, {0x000000, 0xFFFFFF},
                std::vector<std::vector<uint32_t>>(8, {1, 0, 1, 0, 1, 0, 1, 0}));
    const std::vector<uint8_t> original = dib;
    ZTHBRUSH b = gdi::CreateDIBPatternBrushPt(dib.data(), gdi::kDibRgbColors);
    ASSERT_NE(b, nullptr);
    // Overwriting before releasing matters: freed memory may still hold the old bytes, and a brush
    // that had merely kept the pointer could then pass.
    std::fill(dib.begin(), dib.end(), 0xEE); // the caller's buffer changes, then goes
    dib.clear();
    dib.shrink_to_fit();

    size_t size = 0;
    const uint8_t *kept = gdi::BrushPatternBits(b, &size);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(size, original.size()); // header, 2 colours, 8 rows of 4 bytes
    EXPECT_EQ(0, std::memcmp(kept, original.data(), size));
    Canvas c(8, 1);
    ASSERT_EQ(gdi::FillRect(c.raster(), {0, 0, 8, 1}, b), 1);
    EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(c.at(1, 0), 0x000000u);
    gdi::DeleteObject(b);
}

TEST(PatternBrush, IndexesBeyondTheColourTableAreBlack) {
    // The table has two colours, so indexes 2 and 255 lie beyond it. The canvas starts at 0x11 in
    // each byte, so black must really have been painted.
    std::vector<uint8_t> dib = MakeDib(4, 1, 8, {0x0000FF, 0x00FF00}, {{0, 1, 2, 255}});
    ZTHBRUSH b = gdi::CreateDIBPatternBrushPt(dib.data(), gdi::kDibRgbColors);
    ASSERT_NE(b, nullptr);
    Canvas c(4, 1);
    gdi::FillRect(c.raster(), {0, 0, 4, 1}, b);
    EXPECT_EQ(c.at(0, 0), 0x0000FFu);
    EXPECT_EQ(c.at(1, 0), 0x00FF00u);
    EXPECT_EQ(c.at(2, 0), 0u);
    EXPECT_EQ(c.at(3, 0), 0u);
    gdi::DeleteObject(b);
}

TEST(PatternBrush, RefusesWhatItCannotRead) {
    const std::vector<std::vector<uint32_t>> rows(2, {0, 1});
    // Each case starts from a fresh copy of this small bitmap and overwrites the bytes of one
    // header field, so a refusal can be traced to that field.
    auto base = [&] { return MakeDib(2, 2, 1, {0, 0xFFFFFF}, rows); };
    struct Bad {
        const char *what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    // The offsets are those of the DIB header, and the bytes are lowest first: the huge width
    // reads 0x1001, which is 4097. Three colours are too many for 1 bit a pixel, which can index
    // only two.
    const Bad bad[] = {
        {"core header size", 0, {12, 0, 0, 0}},
        {"zero width", 4, {0, 0, 0, 0}},
        {"negative width", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"zero height", 8, {0, 0, 0, 0}},
        {"huge width", 4, {0x01, 0x10, 0, 0}},
        {"two planes", 12, {2, 0}},
        {"16 bits", 14, {16, 0}},
        {"run-length compressed", 16, {1, 0, 0, 0}},
        {"more colours than indexes", 32, {3, 0, 0, 0}},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        std::vector<uint8_t> dib = base();
        std::memcpy(dib.data() + b.at, b.bytes.data(), b.bytes.size());
        EXPECT_EQ(gdi::CreateDIBPatternBrushPt(dib.data(), gdi::kDibRgbColors), nullptr);
    }
    std::vector<uint8_t> good = base();
    EXPECT_EQ(gdi::CreateDIBPatternBrushPt(good.data(), gdi::kDibPalColors), nullptr);
    EXPECT_EQ(gdi::CreateDIBPatternBrushPt(nullptr, gdi::kDibRgbColors), nullptr);
    // A refusal must not leave a brush behind. The count covers the whole process, so this also
    // relies on tests run earlier having deleted their brushes.
    EXPECT_EQ(gdi::LiveCount(gdi::Kind::Brush), 0);
}

TEST(PatternBrush, FaultHookFailsCreationUntilRemoved) {
    std::vector<uint8_t> dib = MakeDib(1, 1, 24, {}, {{0x00FF00}});
    int calls = 0;
    // Returning true from the hook makes the creation fail. The lambda captures nothing so that it
    // can be passed as a plain function pointer, and it reaches the counter through the second
    // argument.
    gdi::SetBrushFaultHook(
        [](void *n) {
            ++*static_cast<int *>(n);
            return true;
        },
        &calls);
    EXPECT_EQ(gdi::CreateDIBPatternBrushPt(dib.data(), gdi::kDibRgbColors), nullptr);
    EXPECT_EQ(gdi::CreateSolidBrush(0x0000FF), nullptr);
    // The pattern and the solid creation each asked the hook once.
    EXPECT_EQ(calls, 2);
    // The hook outlives the calls it was set for and points at the local counter, so it has to be
    // removed before this test ends.
    gdi::SetBrushFaultHook(nullptr, nullptr);
    ZTHBRUSH b = gdi::CreateDIBPatternBrushPt(dib.data(), gdi::kDibRgbColors);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(calls, 2);
    gdi::DeleteObject(b);
}

TEST(Raster, FillRectClipsAndRefuses) {
    ZTHBRUSH red = gdi::CreateSolidBrush(0xAA0000FF); // the top byte is not a colour
    ASSERT_NE(red, nullptr);
    Canvas c(5, 4);
    // Partly outside on every side: only the raster is painted.
    ASSERT_EQ(gdi::FillRect(c.raster(), {-3, -2, 3, 2}, red), 1);
    ASSERT_EQ(gdi::FillRect(c.raster(), {4, 3, 100, 100}, red), 1);
    // The first rectangle is cut to x 0 to 2 and y 0 to 1, the second to the single pixel (4, 3).
    const char *want[] = {"RRR..", "RRR..", ".....", "....R"};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(c.at(x, y), want[y][x] == 'R' ? 0x0000FFu : kUntouched) << x << "," << y;

    // Empty and inverted rectangles paint nothing, and succeed.
    Canvas e(3, 3);
    EXPECT_EQ(gdi::FillRect(e.raster(), {2, 2, 2, 3}, red), 1);
    EXPECT_EQ(gdi::FillRect(e.raster(), {3, 3, 1, 1}, red), 1);
    EXPECT_EQ(gdi::FillRect(e.raster(), {10, 10, 20, 20}, red), 1);
    EXPECT_TRUE(std::all_of(e.px.begin(), e.px.end(), [](uint8_t b) { return b == 0x11; }));

    // No pixels, a stride too short for the width, or a handle that is no brush.
    EXPECT_EQ(gdi::FillRect({nullptr, 3, 3, 9}, {0, 0, 3, 3}, red), 0);
    // Three pixels need 9 bytes, so a stride of 8 would make the rows overlap.
    EXPECT_EQ(gdi::FillRect({e.px.data(), 3, 3, 8}, {0, 0, 3, 3}, red), 0);
    gdi::LogPalette lp{0x300, 1, {{1, 2, 3, 0}}};
    ZTHPALETTE pal = gdi::CreatePalette(&lp);
    // The compiler accepts a palette handle where a brush is expected, so the kind has to be
    // checked at run time.
    EXPECT_EQ(gdi::FillRect(e.raster(), {0, 0, 3, 3}, pal), 0);
    gdi::DeleteObject(pal);
    gdi::DeleteObject(red);
    EXPECT_EQ(gdi::FillRect(e.raster(), {0, 0, 3, 3}, red), 0) << "a deleted brush";
    // Looks at the canvas again after the refused calls: answering 0 also means that no pixel was
    // written.
    EXPECT_TRUE(std::all_of(e.px.begin(), e.px.end(), [](uint8_t b) { return b == 0x11; }));
}

} // namespace
