// ztsa pattern, run as a program: the pictures it writes, read back, and its exit statuses.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Pixels lie row after row from the top, three bytes each (red, green, blue) with no padding
// between rows, so rgb holds width * height * 3 bytes. at() does no range check.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t at(int x, int y) const { // as RRGGBB
        // The size_t cast keeps the product out of int arithmetic. In a 512-wide picture, pixel
        // (1, 1) starts at byte (512 + 1) * 3 = 1539.
        const uint8_t *p = &rgb[(size_t(y) * width + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// Uses libpng's simplified interface in two steps: the first reads the header, the second converts
// the pixels to the format set in between. False means that img may be only partly filled.
bool ReadPng(const std::string &path, Image *img) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str())) return false;
    pi.format = PNG_FORMAT_RGB;
    img->width = int(pi.width);
    img->height = int(pi.height);
    // PNG_IMAGE_SIZE depends on pi.format, so the format has to be set first. 512 by 512 in RGB
    // comes to 786432 bytes.
    img->rgb.resize(PNG_IMAGE_SIZE(pi));
    bool ok = png_image_finish_read(&pi, nullptr, img->rgb.data(), 0, nullptr) != 0;
    png_image_free(&pi);
    return ok;
}

// Runs ztsa with the arguments; the exit status (output to a file in `dir`).
int Ztsa(const zttest::TempDir &dir, const std::string &args) {
    // The shell splits args, so callers must put single quotes around the paths they pass in it.
    std::string cmd = std::string("'") + ZTSA_PATH + "' " + args + " >'" + dir.file("out.txt") +
                      "' 2>'" + dir.file("err.txt") + "'";
    int rc = std::system(cmd.c_str());
    // A run ended by a signal gives -1, which no real exit status (0 to 255) can equal.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(ZtsaPattern, WritesTheTileRepeatedAndEnlarged) {
    zttest::TempDir dir;
    const std::string png = dir.file("p.png");
    ASSERT_EQ(Ztsa(dir, "pattern 1061 --colors FF0000,0000FF --out '" + png + "'"), 0)
        << zttest::ReadFile(dir.file("err.txt"));
    Image img;
    ASSERT_TRUE(ReadPng(png, &img));
    ASSERT_EQ(img.width, 512);
    ASSERT_EQ(img.height, 512);
    // Tile 33333333CCCCCCCC: rows 0-3 are 00110011, rows 4-7 11001100; 8 screen pixels each.
    int wrong = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // For x = 16, y = 0: px is 2, the row is 0x33 (00110011) and bit 7 - 2 = 5 is set, so
            // the second colour, 0000FF, is expected.
            int px = (x / 8) % 8, py = (y / 8) % 8;
            uint8_t row = py < 4 ? 0x33 : 0xCC;
            bool one = (row >> (7 - px)) & 1;
            // Counting the mismatches gives one failure message instead of up to 262144.
            wrong += img.at(x, y) != (one ? 0x0000FFu : 0xFF0000u);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_NE(zttest::ReadFile(dir.file("out.txt")).find("1061"), std::string::npos);
}

TEST(ZtsaPattern, DefaultShadingIsDrawnAsItsGrey) {
    zttest::TempDir dir;
    const std::string png = dir.file("g.png");
    ASSERT_EQ(Ztsa(dir, "pattern 0 --percent 62 --out '" + png + "'"), 0);
    Image img;
    ASSERT_TRUE(ReadPng(png, &img));
    EXPECT_EQ(img.at(0, 0), 0x606060u);
    EXPECT_EQ(img.at(511, 300), 0x606060u);
    EXPECT_NE(zttest::ReadFile(dir.file("out.txt")).find("606060"), std::string::npos);
}

TEST(ZtsaPattern, SheetShowsEveryPattern) {
    zttest::TempDir dir;
    const std::string png = dir.file("sheet.png");
    ASSERT_EQ(Ztsa(dir, "pattern --sheet '" + png + "'"), 0)
        << zttest::ReadFile(dir.file("err.txt"));
    Image img;
    ASSERT_TRUE(ReadPng(png, &img));
    EXPECT_GT(img.width, 1000);
    EXPECT_GT(img.height, 800);
    // 15 shadings, 18 greys, 34 hatches, 73 one-bit tiles.
    EXPECT_NE(zttest::ReadFile(dir.file("out.txt")).find("140 patterns"), std::string::npos);
}

TEST(ZtsaPattern, ExitStatuses) {
    zttest::TempDir dir;
    const std::string out = " --out '" + dir.file("x.png") + "'";
    // Status 1 is for a well-formed number that names no pattern; -1 below is read as such a
    // number and not as an option. Status 2 is for a bad command line or an output that cannot be
    // written.
    EXPECT_EQ(Ztsa(dir, "pattern 35" + out), 1) << "no such pattern";
    EXPECT_EQ(Ztsa(dir, "pattern -1" + out), 1);
    EXPECT_FALSE(zttest::FileExists(dir.file("x.png")));
    EXPECT_EQ(Ztsa(dir, "pattern"), 2);
    EXPECT_EQ(Ztsa(dir, "pattern 1 2" + out), 2);
    EXPECT_EQ(Ztsa(dir, "pattern x" + out), 2);
    EXPECT_EQ(Ztsa(dir, "pattern 1 --percent 5x" + out), 2);
    EXPECT_EQ(Ztsa(dir, "pattern 1 --colors FF0000" + out), 2);
    EXPECT_EQ(Ztsa(dir, "pattern 1 --colors FF0000,12345G" + out), 2);
    EXPECT_EQ(Ztsa(dir, "pattern 1 --bogus" + out), 2);
    EXPECT_EQ(Ztsa(dir, "pattern --sheet '" + dir.file("s.png") + "' 3"), 2);
    // Each run overwrites err.txt, so the message looked for below comes from this last run.
    EXPECT_EQ(Ztsa(dir, "pattern 1 --out '" + dir.file("missing/x.png") + "'"), 2);
    EXPECT_NE(zttest::ReadFile(dir.file("err.txt")).find("cannot write"), std::string::npos);
}

} // namespace
