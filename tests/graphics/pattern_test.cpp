// The pattern bitmap of every tile, byte for byte, and the brush each bitmap makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/brush.h"
#include "platform/gdi/raster.h"
#include "ztutil.h"

namespace {

// Red is the low byte and blue the third. Red and blue make swapped channels visible, while black
// with white is the pair that makes a shading turn into a solid grey.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kBlack = 0x000000, kWhite = 0xFFFFFF;

// Tiles as sixteen hex digits: eight rows top to bottom, the high bit the leftmost pixel.
struct TypeTile {
    int32_t type;
    // A set bit takes colour 1 and a clear bit colour 0. A row of 0F is therefore four pixels of
    // colour 0 followed by four of colour 1.
    const char *tile;
};

// Types 1 to 34, expected as bitmaps with one byte per pixel.
const TypeTile kHatch[] = {
    {1, "FFFF00FFFFFF00FF"},  {2, "BBBBBBBBBBBBBBBB"},  {3, "EE77BBDDEE77BBDD"},
    {4, "BB77EEDDBB77EEDD"},  {5, "BBBB00BBBBBB00BB"},  {6, "AA77AADDAA77AADD"},
    {7, "00FFFF0000FFFF00"},  {8, "CCCCCCCCCCCCCCCC"},  {9, "99CC663399CC6633"},
    {10, "993366CC993366CC"}, {11, "9999666699996666"}, {12, "003300CC003300CC"},
    {13, "55AA55AA55AA55AA"}, {14, "BBEEBBEEBBEEBBEE"}, {15, "FFBBFFEEFFBBFFEE"},
    {16, "EFEFEFEF00EFEFEF"}, {17, "3C99C3E7C3993C7E"}, {18, "FFFFFFFF00FFFFFF"},
    {19, "EFEFEFEFEFEFEFEF"}, {20, "9F3F7EFCF9F3E7CF"}, {21, "F9FC7E3F9FCFE7F3"},
    {22, "0F0F0F0FF0F0F0F0"}, {23, "FEFEFE00EFEFEF00"}, {24, "F3E7CF8F2772F8F9"},
    {25, "CFCFB77B787BB7CF"}, {26, "4F3F9F5FEEF5F1E6"}, {27, "C5EE5C3874EE4783"},
    {28, "EBEBEB00EB00EBEB"}, {29, "08081C3EFF3E9D8B"}, {30, "01017979797901FF"},
    {31, "CC3030CCCC0303CC"}, {32, "0181C1E1F1F9FDFF"}, {33, "FBFDFE7FBFDFEFF7"},
    {34, "DFBF7FFEFDFBF7EF"},
};

// Types 1001 to 1073, expected as bitmaps with one bit per pixel. Some tiles occur under more than
// one type, such as 1050 and 1058, and types 1064 to 1071 are solid colour 0, so equal rows are
// not mistakes to merge.
const TypeTile kOneBit[] = {
    {1001, "0000000000000000"}, {1002, "FFFFFFFFFFFFFFFF"}, {1003, "FAF5EBD7AF5FBE7D"},
    {1004, "57AE5DBA75EAD5AB"}, {1005, "DEBD7BF6EDDBB76F"}, {1006, "FEFDFBF7EFDFBF7F"},
    {1007, "EEDDBB77EEDDBB77"}, {1008, "1122448811224488"}, {1009, "5555555555555555"},
    {1010, "7777777777777777"}, {1011, "5FAFD7EBF5FA7DBE"}, {1012, "EA75BA5DAE57ABD5"},
    {1013, "6FB7DBEDF67BBDDE"}, {1014, "7FBFDFEFF7FBFDFE"}, {1015, "00FF00FF00FF00FF"},
    {1016, "00FFFFFF00FFFFFF"}, {1017, "BB55EE55BB55EE55"}, {1018, "FE7DBBD7EFD7BB7D"},
    {1019, "078BDDB870E8DD8E"}, {1020, "55FF55FF55FF55FF"}, {1021, "0077777700777777"},
    {1022, "007F7F7F7F7F7F7F"}, {1023, "55FF7FFF77FF7FFF"}, {1024, "40FF40404F4F4F4F"},
    {1025, "2200880022008800"}, {1026, "2288228822882288"}, {1027, "55AA55AA55AA55AA"},
    {1028, "77DD77DD77DD77DD"}, {1029, "7FEFFDDFFEF7BFFB"}, {1030, "77FFDDFF77FFDDFF"},
    {1031, "7FFFF7FF7FFFF7FF"}, {1032, "BF5FFFFFFBF5FFFF"}, {1033, "7FBFDFFFFDFBF7FF"},
    {1034, "7FFFFFFFFFFFFFFF"}, {1035, "4ECFFCE4273FF372"}, {1036, "007F7F7F00F7F7F7"},
    {1037, "F7E3DD3E7FFEFDFB"}, {1038, "7DBBC6BB7DFEFEFE"}, {1039, "AA5FBFBFAAF5FBFB"},
    {1040, "FC7BB7CFF3FDFEFE"}, {1041, "7F7FBEC1F7F7EB1C"}, {1042, "EFDFAB5500FDFBF7"},
    {1043, "8876707088670707"}, {1044, "FFF7EBD5AAD5EBF7"}, {1045, "0F0F0F0FF0F0F0F0"},
    {1046, "6699996666999966"}, {1047, "77EBDDBE77FF55FF"}, {1048, "DFAF77777777FAFD"},
    {1049, "F8F1E3C78F1F3E7C"}, {1050, "DDEE77BBDDEE77BB"}, {1051, "0000FFFF0000FFFF"},
    {1052, "11AA44AA11AA44AA"}, {1053, "00AA00AA00AA00AA"}, {1054, "7EBDDBE7E7DBBD7E"},
    {1055, "3333333333333333"}, {1056, "3399CC663399CC66"}, {1057, "CC993366CC993366"},
    {1058, "DDEE77BBDDEE77BB"}, {1059, "00CC003300CC0033"}, {1060, "F0F00F0FF0F00F0F"},
    {1061, "33333333CCCCCCCC"}, {1062, "FFFF00000000FFFF"}, {1063, "F0F0F0F0F0F0F0F0"},
    {1064, "0000000000000000"}, {1065, "0000000000000000"}, {1066, "0000000000000000"},
    {1067, "0000000000000000"}, {1068, "0000000000000000"}, {1069, "0000000000000000"},
    {1070, "0000000000000000"}, {1071, "0000000000000000"}, {1072, "F5FAF5FAF5FAF5FA"},
    {1073, "FFFF55AA55AAFFFF"},
};

// Shading tiles, at each threshold and just below it.
struct PercentTile {
    int32_t percent;
    const char *tile;
};
// A higher percentage means more of colour 0: 100 and above is all clear bits, 50 is half, and 4
// or less, negatives included, is all set bits. Neighbouring rows pin each step, for example 90
// still has the tile of 99 while 89 has the next one.
const PercentTile kShading[] = {
    {INT32_MAX, "0000000000000000"}, {101, "0000000000000000"},       {100, "0000000000000000"},
    {99, "0000080000000080"},        {90, "0000080000000080"},        {89, "0800020080002000"},
    {87, "0800020080002000"},        {86, "0100100001001000"},        {80, "0100100001001000"},
    {79, "0088002200880022"},        {75, "0088002200880022"},        {74, "8822882288228822"},
    {70, "8822882288228822"},        {69, "5588552255885522"},        {62, "5588552255885522"},
    {60, "5588552255885522"},        {59, "55AA55AA55AA55AA"},        {50, "55AA55AA55AA55AA"},
    {49, "AA57AA55AA75AA55"},        {40, "AA57AA55AA75AA55"},        {39, "AADDAA77AADDAA77"},
    {30, "AADDAA77AADDAA77"},        {29, "BBEEBBEEBBEEBBEE"},        {25, "BBEEBBEEBBEEBBEE"},
    {24, "FFBBFFEEFFBBFFEE"},        {20, "FFBBFFEEFFBBFFEE"},        {19, "FFFBFFBFFFFBFFBF"},
    {12, "FFFBFFBFFFFBFFBF"},        {10, "FFFBFFBFFFFBFFBF"},        {9, "FFEFFFFFFFFEFFFF"},
    {5, "FFEFFFFFFFFEFFFF"},         {4, "FFFFFFFFFFFFFFFF"},         {0, "FFFFFFFFFFFFFFFF"},
    {-1, "FFFFFFFFFFFFFFFF"},        {INT32_MIN, "FFFFFFFFFFFFFFFF"},
};

// Greys of black-on-white shadings, at each threshold and just below it.
struct PercentGrey {
    int32_t percent;
    uint32_t grey;
};
// The grey steps are finer than the tile steps. Percentages 62 and 60 share a tile in kShading but
// give 0x606060 and 0x666666 here, so the two tables cannot be derived from each other.
const PercentGrey kGreys[] = {
    {250, 0x000000}, {100, 0x000000}, {99, 0x191919},        {90, 0x191919}, {89, 0x202020},
    {87, 0x202020},  {86, 0x333333},  {80, 0x333333},        {79, 0x404040}, {75, 0x404040},
    {74, 0x4C4C4C},  {70, 0x4C4C4C},  {69, 0x606060},        {62, 0x606060}, {61, 0x666666},
    {60, 0x666666},  {59, 0x7F7F7F},  {50, 0x7F7F7F},        {49, 0x999999}, {40, 0x999999},
    {39, 0x9F9F9F},  {37, 0x9F9F9F},  {36, 0xB2B2B2},        {30, 0xB2B2B2}, {29, 0xBFBFBF},
    {25, 0xBFBFBF},  {24, 0xCCCCCC},  {20, 0xCCCCCC},        {19, 0xDFDFDF}, {12, 0xDFDFDF},
    {11, 0xE5E5E5},  {10, 0xE5E5E5},  {9, 0xF2F2F2},         {5, 0xF2F2F2},  {4, 0xFFFFFF},
    {0, 0xFFFFFF},   {-3, 0xFFFFFF},  {INT32_MIN, 0xFFFFFF},
};

// One row of the tile: row 0 is the top.
uint8_t TileRow(const char *tile, int row) {
    // Row r is the pair of digits at offset 2r. Row 2 of "FFFF00FFFFFF00FF" is "00", which gives
    // 0.
    return static_cast<uint8_t>(std::stoul(std::string(tile + 2 * row, 2), nullptr, 16));
}

// The bitmap as the layout describes it, built independently of the library.
std::vector<uint8_t> ExpectedDib(const char *tile, bool oneBit, uint32_t c0, uint32_t c1) {
    // Everything not set below is expected to be zero. A one-bit bitmap ends its pixels at byte 80
    // and an 8-bit one at byte 112, so for one-bit tiles the rest of the buffer must be cleared
    // too.
    std::vector<uint8_t> d(PATTERN_DIB_SIZE, 0);
    // Writes the low byte first whatever the byte order of the host.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
    };
    // The standard 40-byte bitmap header: its size, then width and height of 8, one plane, the
    // bits per pixel, and two colours used. The positive height means that rows are stored from
    // the bottom up.
    put32(0, 40);
    put32(4, 8);
    put32(8, 8);
    d[12] = 1;
    d[14] = oneBit ? 1 : 8;
    put32(32, 2);
    const uint32_t colors[2] = {c0, c1};
    for (int i = 0; i < 2; ++i) {
        // Colour table entries are blue, green, red and a zero byte, the reverse of the order in
        // the colour value. Red, 0x0000FF, is stored as 00 00 FF 00, and the top byte of the value
        // is dropped.
        d[40 + 4 * i] = uint8_t(colors[i] >> 16);
        d[41 + 4 * i] = uint8_t(colors[i] >> 8);
        d[42 + 4 * i] = uint8_t(colors[i]);
    }
    for (int stored = 0; stored < 8; ++stored) {
        uint8_t bits = TileRow(tile, 7 - stored); // bottom row first
        // Stored rows are padded to four bytes. A one-bit row is one byte of pixels and three
        // zeros, while an 8-bit row fills eight bytes and needs no padding: 0F becomes 0 0 0 0 1 1
        // 1 1.
        if (oneBit)
            d[48 + 4 * stored] = bits;
        else
            for (int x = 0; x < 8; ++x) d[48 + 8 * stored + x] = (bits >> (7 - x)) & 1;
    }
    return d;
}

struct Case {
    FillSpec fill;
    // The tile that the bitmap must hold after the call, which for a shading turned grey is solid
    // colour 0 and not the tile of its percentage.
    const char *tile;
    bool oneBit;
    FillSpec after; // the description as the call leaves it
};

// Gathers the four tables into one list, so that the byte comparison and the painting test cover
// the same cases.
std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const PercentTile &s : kShading) {
        // Red and blue keep the grey rewrite out of the way, so the tile itself is what gets
        // tested.
        FillSpec f{0, s.percent, kRed, kBlue};
        cases.push_back({f, s.tile, false, f});
    }
    for (const PercentGrey &g : kGreys) {
        FillSpec f{0, g.percent, kBlack, kWhite};
        // Black on white becomes a solid fill: the description changes to 100 percent with the
        // grey as colour 0 and black as colour 1. At 50 percent, colour 0 becomes 0x7F7F7F.
        cases.push_back({f, "0000000000000000", false, FillSpec{0, 100, g.grey, kBlack}});
    }
    // Hatch and one-bit tiles do not look at the percentage.
    for (const TypeTile &h : kHatch) {
        FillSpec f{h.type, 37, kRed, kBlue};
        cases.push_back({f, h.tile, false, f});
    }
    for (const TypeTile &o : kOneBit) {
        // Black with white would be rewritten for a shading. Using that pair here also shows that
        // one-bit types keep their colours.
        FillSpec f{o.type, -5, kBlack, kWhite};
        cases.push_back({f, o.tile, true, f});
    }
    return cases;
}

// Labels a failing case. The colours are left out, so a red and blue shading and a black and white
// one of equal percentage read the same.
std::string Describe(const FillSpec &f) {
    return "type " + std::to_string(f.type) + " percent " + std::to_string(f.percent);
}

TEST(PatternDib, EveryTileOfTheTablesByteForByte) {
    // Guards the tables themselves, as a lost row would otherwise just mean one tile fewer tested.
    ASSERT_EQ(std::size(kHatch), 34u);
    ASSERT_EQ(std::size(kOneBit), 73u);
    for (const Case &c : AllCases()) {
        SCOPED_TRACE(Describe(c.fill));
        // Works on a copy because the call may rewrite the description.
        FillSpec f = c.fill;
        // The filler is not zero, so a byte the call should have cleared but did not write shows
        // up as a difference.
        std::vector<uint8_t> dib(PATTERN_DIB_SIZE, 0xCD);
        ASSERT_EQ(ZTSAGetPatternDIB(nullptr, &f, dib.data()), 1);
        // Built from the colours after the call, since the colour table holds the grey and not the
        // original black and white.
        const std::vector<uint8_t> want =
            ExpectedDib(c.tile, c.oneBit, c.after.color0, c.after.color1);
        EXPECT_EQ(dib, want);
        EXPECT_EQ(0, std::memcmp(&f, &c.after, sizeof f));
    }
}

// The platform's brush made from each bitmap paints the tile, repeated from the raster's origin.
TEST(PatternDib, EveryBitmapMakesABrushThatPaintsItsTile) {
    constexpr int W = 19, H = 13; // not multiples of 8, so partial tiles show at the edges
    for (const Case &c : AllCases()) {
        SCOPED_TRACE(Describe(c.fill));
        FillSpec f = c.fill;
        uint8_t dib[PATTERN_DIB_SIZE];
        ASSERT_EQ(ZTSAGetPatternDIB(nullptr, &f, dib), 1);
        ZTHBRUSH brush = ztp::gdi::CreateDIBPatternBrushPt(dib, ztp::gdi::kDibRgbColors);
        ASSERT_NE(brush, nullptr);
        // None of the expected colours is 0x555555, so a pixel the fill missed counts as wrong.
        std::vector<uint8_t> px(W * H * 3, 0x55);
        ztp::gdi::Raster r{px.data(), W, H, W * 3};
        ASSERT_EQ(ztp::gdi::FillRect(r, {0, 0, W, H}, brush), 1);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The raster runs from the top down, so rows are taken in tile order although the
                // bitmap stores them bottom first. Pixel x 9, y 10 uses row 2 and the second bit
                // from the left.
                bool one = (TileRow(c.tile, y % 8) >> (7 - x % 8)) & 1;
                uint32_t want = one ? c.after.color1 : c.after.color0;
                const uint8_t *p = &px[(y * W + x) * 3];
                // Raster pixels hold red first, matching the low byte of the colour and opposite
                // to the bitmap's colour table. Wrong pixels are counted so that a bad tile gives
                // one failure and not hundreds.
                wrong += p[0] != uint8_t(want) || p[1] != uint8_t(want >> 8) ||
                         p[2] != uint8_t(want >> 16);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(ztp::gdi::DeleteObject(brush), 1);
    }
}

TEST(PatternDib, TypesWithoutATileGiveNothingButTheHeader) {
    // Covers the gap between the hatches and the one-bit types, the values just past 1073, and the
    // extremes. Type 0 is left out because it selects a shading.
    for (int32_t type : {35, 36, 500, 999, 1000, 1074, 1075, 5000, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(type);
        FillSpec f{type, 50, kBlack, kWhite};
        const FillSpec before = f;
        std::vector<uint8_t> dib(PATTERN_DIB_SIZE, 0xCD);
        EXPECT_EQ(ZTSAGetPatternDIB(nullptr, &f, dib.data()), 0);
        // The header is expected in its 8-bit form even for types above 1000. Only its 40 bytes
        // are compared; the colour table and pixels must keep the 0xCD filler.
        std::vector<uint8_t> header = ExpectedDib("0000000000000000", false, 0, 0);
        EXPECT_TRUE(std::equal(header.begin(), header.begin() + 40, dib.begin()));
        EXPECT_TRUE(std::all_of(dib.begin() + 40, dib.end(), [](uint8_t b) { return b == 0xCD; }));
        EXPECT_EQ(0, std::memcmp(&f, &before, sizeof f));
    }
}

TEST(PatternDib, BlackOnWhiteIsExactlyTheDefaultColours) {
    // Only colour 0 0x000000 with colour 1 0xFFFFFF is rewritten; the top byte counts too.
    const FillSpec kept[] = {
        {0, 50, kWhite, kBlack},   {0, 50, 0x01000000, kWhite}, {0, 50, kBlack, 0xFFFFFFFF},
        {0, 50, kBlack, 0xFFFFFE}, {0, 50, 0x000001, kWhite},
    };
    // The pairs are the two colours swapped, a top byte set in either one, and a difference of one
    // in either one. Each must leave the description untouched.
    for (const FillSpec &k : kept) {
        FillSpec f = k;
        uint8_t dib[PATTERN_DIB_SIZE];
        ASSERT_EQ(ZTSAGetPatternDIB(nullptr, &f, dib), 1);
        EXPECT_EQ(0, std::memcmp(&f, &k, sizeof f));
        // The 50 percent tile, not a solid fill: its bottom row AA comes first.
        EXPECT_EQ(dib[48], 1);
        // AA is 10101010, so the first two pixels differ, while a solid fill would make them
        // equal.
        EXPECT_EQ(dib[49], 0);
    }
    // The grey rewrite belongs to shadings only: black-on-white hatches stay as they are.
    FillSpec hatch{13, 50, kBlack, kWhite};
    uint8_t dib[PATTERN_DIB_SIZE];
    ASSERT_EQ(ZTSAGetPatternDIB(nullptr, &hatch, dib), 1);
    EXPECT_EQ(hatch.color1, kWhite);
}

TEST(PatternDib, NullArgumentsAreRefused) {
    // A type that has a tile, so only the null argument can cause the refusal.
    FillSpec f{1, 0, kRed, kBlue};
    uint8_t dib[PATTERN_DIB_SIZE];
    EXPECT_EQ(ZTSAGetPatternDIB(nullptr, nullptr, dib), 0);
    EXPECT_EQ(ZTSAGetPatternDIB(nullptr, &f, nullptr), 0);
}

} // namespace
