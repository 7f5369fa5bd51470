// ztsa pattern: draws fill patterns as PNG pictures, one pattern tiled over 64 x 64 pixels or
// every pattern of the library on a labelled contact sheet. The bitmaps come from
// ZTSAGetPatternDIB and are tiled here from their published 8 x 8 bitmap layout, as a device
// paints a pattern brush: aligned to the picture's origin.
#include <dlfcn.h>
#include <png.h>

#include <csetjmp>
#include <type_traits>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <getopt.h>

#include "host.h"

namespace ztsa {

namespace {

// Asks the library for a pattern's 8 x 8 bitmap, tiles it into an in-memory RGB picture, enlarges
// that and writes it as a PNG. CmdPattern chooses between DrawOne for a single type and DrawSheet
// for the contact sheet, and both go through PaintPattern, Picture and WritePng. The library may
// rewrite the fill description it is given, so callers pass a copy and keep the request for labels
// and comparison. Colours travel as one integer with red lowest and are split into bytes only
// inside Picture and the hex helpers.
constexpr int kPictureSide = 64; // pattern pixels of a single-pattern picture
constexpr int kPictureScale = 8; // screen pixels per pattern pixel

// Colours as the fill descriptions hold them: red in the lowest byte.
constexpr uint32_t Rgb(int r, int g, int b) {
    // Each component must be 0 to 255, or it would spill into its neighbour. Rgb(24, 44, 120)
    // gives 0x782C18, which Hex6 prints as 182C78.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

// ---- An RGB picture with the few drawing operations the pictures need ----

class Picture {
public:
    // The size is computed from the parameters in size_t, three bytes per pixel, so a large sheet
    // doesn't overflow int.
    Picture(int w, int h, uint32_t background) : w_(w), h_(h), px_(size_t(w) * h * 3) {
        Fill(0, 0, w, h, background);
    }
    int width() const { return w_; }
    int height() const { return h_; }

    // Pixels outside the picture are dropped here, and the other drawing methods all end in Set,
    // so text or frames may run over an edge without a check of their own.
    void Set(int x, int y, uint32_t c) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        // Rows follow each other without padding: in a picture 64 wide, pixel (2, 1) starts at
        // byte (64 + 2) * 3 = 198.
        uint8_t *p = &px_[(size_t(y) * w_ + x) * 3];
        p[0] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c >> 16);
    }
    // Unlike Set this has no range check, so the caller must stay inside the picture. The top byte
    // of the result is 0.
    uint32_t Get(int x, int y) const {
        const uint8_t *p = &px_[(size_t(y) * w_ + x) * 3];
        return Rgb(p[0], p[1], p[2]);
    }
    void Fill(int x, int y, int w, int h, uint32_t c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, c);
    }
    // The border is one pixel thick and lies inside the given rectangle.
    void Frame(int x, int y, int w, int h, uint32_t c) {
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    // Copies `src` enlarged `scale` times with its top-left corner at (x, y).
    void Blit(const Picture &src, int x, int y, int scale) {
        // Each source pixel becomes a square of scale by scale: at scale 8, source pixel (1, 0)
        // covers columns 8 to 15 from x. src is read while this picture is written, so the two
        // must be different pictures.
        for (int j = 0; j < src.h_; ++j)
            for (int i = 0; i < src.w_; ++i)
                Fill(x + i * scale, y + j * scale, scale, scale, src.Get(i, j));
    }

    // On false, *error holds the message to show; on success it is left alone. error must not be
    // null.
    bool WritePng(const std::string &path, std::string *error) const;

private:
    int w_, h_;
    // Red, green and blue bytes, rows from the top down, which is the layout libpng takes for
    // 8-bit RGB, so WritePng hands out pointers into it without converting.
    std::vector<uint8_t> px_;
};

// libpng, reached at run time: only `ztsa pattern` writes pictures, so no other command loads it.
struct Png {
    // Null until Load succeeds in opening the library. The function pointers have no value before
    // Load and may be used only when it returned true.
    void *lib = nullptr;
    decltype(&png_create_write_struct) create_write_struct;
    decltype(&png_create_info_struct) create_info_struct;
    decltype(&png_destroy_write_struct) destroy_write_struct;
    decltype(&png_set_longjmp_fn) set_longjmp_fn;
    decltype(&png_init_io) init_io;
    decltype(&png_set_IHDR) set_IHDR;
    decltype(&png_write_info) write_info;
    decltype(&png_write_image) write_image;
    decltype(&png_write_end) write_end;

    bool Load() {
        lib = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        bool ok = true;
        auto get = [&](auto &fn, const char *name) {
            // The pointer type comes from the member that is passed in, so each symbol gets the
            // signature that png.h declares for it. The name must still match the member by hand.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            // One missing symbol makes ok false for good, and the later lookups can't set it back.
            ok = ok && fn;
        };
        get(create_write_struct, "png_create_write_struct");
        get(create_info_struct, "png_create_info_struct");
        get(destroy_write_struct, "png_destroy_write_struct");
        get(set_longjmp_fn, "png_set_longjmp_fn");
        get(init_io, "png_init_io");
        get(set_IHDR, "png_set_IHDR");
        get(write_info, "png_write_info");
        get(write_image, "png_write_image");
        get(write_end, "png_write_end");
        return ok;
    }
    // This also covers a Load that opened the library but missed a symbol. The object must outlive
    // every call through its pointers.
    ~Png() {
        if (lib) dlclose(lib);
    }
};

bool Picture::WritePng(const std::string &path, std::string *error) const {
    // Declared first and so destroyed last, which keeps libpng loaded until the function returns.
    Png lib;
    if (!lib.Load()) {
        *error = "cannot write '" + path + "': libpng16.so.16 is not available";
        return false;
    }
    // Opening truncates a file of that name, so an earlier picture is gone even if the encoding
    // fails later.
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // libpng compares this header version with the loaded library and returns null when they are
    // incompatible. With null error handlers it uses its own, which print a message and jump back
    // to the setjmp below.
    png_structp png = lib.create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? lib.create_info_struct(png) : nullptr;
    if (!png || !info) {
        // info is null on both ways into this branch, so only the write structure may need
        // freeing.
        lib.destroy_write_struct(&png, nullptr);
        std::fclose(f);
        *error = "out of memory";
        return false;
    }
    // rows is built before setjmp because a jump out of libpng runs no destructors; a vector
    // created after that point could leak its memory. The const_cast is there for libpng's
    // parameter type; writing only reads the rows.
    std::vector<png_bytep> rows(h_);
    for (int y = 0; y < h_; ++y) rows[y] = const_cast<png_bytep>(&px_[size_t(y) * w_ * 3]);
    // This is what the png_jmpbuf macro does, spelled out because the function is reached through
    // a pointer. A libpng error in the calls below lands here with a nonzero value. png, info and
    // f are not changed after this point, so they are still valid to clean up with.
    if (setjmp(*lib.set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
        lib.destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(path.c_str()); // no half-written picture left behind
        *error = "cannot write '" + path + "': PNG encoding failed";
        return false;
    }
    // The order is libpng's: the output file, the header fields, the header chunks, the rows, then
    // the end chunk.
    lib.init_io(png, f);
    lib.set_IHDR(png, info, png_uint_32(w_), png_uint_32(h_), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib.write_info(png, info);
    lib.write_image(png, rows.data());
    lib.write_end(png, nullptr);
    lib.destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show up here. The
    // picture counts as written only when the close succeeds.
    if (std::fclose(f) != 0) {
        std::remove(path.c_str());
        *error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

// ---- A 5 x 7 bitmap font for the labels ----

struct Glyph {
    char c;
    uint8_t rows[7]; // five bits per row, the high bit leftmost
};

// clang-format off
constexpr Glyph kFont[] = {
    {'0', {0x0E,0x11,0x13,0x15,0x19,0x11,0x0E}}, {'1', {0x04,0x0C,0x04,0x04,0x04,0x04,0x0E}},
    {'2', {0x0E,0x11,0x01,0x02,0x04,0x08,0x1F}}, {'3', {0x1F,0x02,0x04,0x02,0x01,0x11,0x0E}},
    {'4', {0x02,0x06,0x0A,0x12,0x1F,0x02,0x02}}, {'5', {0x1F,0x10,0x1E,0x01,0x01,0x11,0x0E}},
    {'6', {0x06,0x08,0x10,0x1E,0x11,0x11,0x0E}}, {'7', {0x1F,0x01,0x02,0x04,0x08,0x08,0x08}},
    {'8', {0x0E,0x11,0x11,0x0E,0x11,0x11,0x0E}}, {'9', {0x0E,0x11,0x11,0x0F,0x01,0x02,0x0C}},
    {'A', {0x0E,0x11,0x11,0x11,0x1F,0x11,0x11}}, {'B', {0x1E,0x11,0x11,0x1E,0x11,0x11,0x1E}},
    {'C', {0x0E,0x11,0x10,0x10,0x10,0x11,0x0E}}, {'D', {0x1C,0x12,0x11,0x11,0x11,0x12,0x1C}},
    {'E', {0x1F,0x10,0x10,0x1E,0x10,0x10,0x1F}}, {'F', {0x1F,0x10,0x10,0x1E,0x10,0x10,0x10}},
    {'G', {0x0E,0x11,0x10,0x17,0x11,0x11,0x0F}}, {'H', {0x11,0x11,0x11,0x1F,0x11,0x11,0x11}},
    {'I', {0x0E,0x04,0x04,0x04,0x04,0x04,0x0E}}, {'J', {0x07,0x02,0x02,0x02,0x02,0x12,0x0C}},
    {'K', {0x11,0x12,0x14,0x18,0x14,0x12,0x11}}, {'L', {0x10,0x10,0x10,0x10,0x10,0x10,0x1F}},
    {'M', {0x11,0x1B,0x15,0x15,0x11,0x11,0x11}}, {'N', {0x11,0x11,0x19,0x15,0x13,0x11,0x11}},
    {'O', {0x0E,0x11,0x11,0x11,0x11,0x11,0x0E}}, {'P', {0x1E,0x11,0x11,0x1E,0x10,0x10,0x10}},
    {'Q', {0x0E,0x11,0x11,0x11,0x15,0x12,0x0D}}, {'R', {0x1E,0x11,0x11,0x1E,0x14,0x12,0x11}},
    {'S', {0x0F,0x10,0x10,0x0E,0x01,0x01,0x1E}}, {'T', {0x1F,0x04,0x04,0x04,0x04,0x04,0x04}},
    {'U', {0x11,0x11,0x11,0x11,0x11,0x11,0x0E}}, {'V', {0x11,0x11,0x11,0x11,0x11,0x0A,0x04}},
    {'W', {0x11,0x11,0x11,0x15,0x15,0x15,0x0A}}, {'X', {0x11,0x11,0x0A,0x04,0x0A,0x11,0x11}},
    {'Y', {0x11,0x11,0x11,0x0A,0x04,0x04,0x04}}, {'Z', {0x1F,0x01,0x02,0x04,0x08,0x10,0x1F}},
    {'%', {0x18,0x19,0x02,0x04,0x08,0x13,0x03}}, {'-', {0x00,0x00,0x00,0x1F,0x00,0x00,0x00}},
    {'(', {0x02,0x04,0x08,0x08,0x08,0x04,0x02}}, {')', {0x08,0x04,0x02,0x02,0x02,0x04,0x08}},
    {',', {0x00,0x00,0x00,0x00,0x0C,0x04,0x08}}, {'.', {0x00,0x00,0x00,0x00,0x00,0x0C,0x0C}},
    {'/', {0x00,0x01,0x02,0x04,0x08,0x10,0x00}}, {':', {0x00,0x0C,0x0C,0x00,0x0C,0x0C,0x00}},
    {'=', {0x00,0x00,0x1F,0x00,0x1F,0x00,0x00}}, {'#', {0x0A,0x0A,0x1F,0x0A,0x1F,0x0A,0x0A}},
};
// clang-format on

const Glyph *FindGlyph(char c) {
    // The table holds capitals only, so lower-case letters are drawn as capitals.
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph &g : kFont)
        if (g.c == c) return &g;
    return nullptr; // drawn as a space
}

// Glyph cells are 6 x 9 font pixels: 5 x 7 and a gap.
int TextWidth(const std::string &s, int scale) {
    // The gap after the last character isn't counted, so centred labels sit exactly: "25%" at
    // scale 2 is (3 * 6 - 1) * 2 = 34 pixels wide.
    return s.empty() ? 0 : (int(s.size()) * 6 - 1) * scale;
}
constexpr int TextHeight(int scale) { return 7 * scale; }

// (x, y) is the top-left corner of the first character. Only set bits are painted, so the
// background shows through.
void DrawText(Picture &p, int x, int y, const std::string &s, int scale, uint32_t color) {
    for (char c : s) {
        if (const Glyph *g = FindGlyph(c))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (0x10 >> col))
                        p.Fill(x + col * scale, y + row * scale, scale, scale, color);
        // The position moves on for characters without a glyph too, which is what makes them
        // spaces and keeps TextWidth right for them.
        x += 6 * scale;
    }
}

// ---- Patterns ----

// Paints the fill's pattern over the picture, aligned to the picture's origin. False when the
// type has no pattern.
bool PaintPattern(FillSpec *fill, Picture &out) {
    // fill isn't const because the library may change its colours while it makes the bitmap;
    // callers that need the original must pass a copy.
    uint8_t dib[PATTERN_DIB_SIZE];
    if (!ZTSAGetPatternDIB(nullptr, fill, dib)) return false;
    // A 40-byte header (bits per pixel at 14), two colour entries (blue, green, red, 0), then
    // eight rows bottom first: one byte per pixel, or one bit per pixel in 4-byte rows.
    int bits = dib[14] | dib[15] << 8;
    uint32_t colours[2];
    // The colour entries store blue first, so the bytes are read at offsets 2, 1 and 0 to give Rgb
    // its red, green and blue.
    for (int k = 0; k < 2; ++k) colours[k] = Rgb(dib[40 + 4 * k + 2], dib[40 + 4 * k + 1], dib[40 + 4 * k]);
    // The pixels start after the 40-byte header and two entries of 4 bytes: 40 + 8 = 48.
    const uint8_t *pixels = dib + 48;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // Bottom-first storage turns the row round: y 0 reads row 7, y 7 reads row 0, and y 8
            // starts over at row 7.
            int row = 7 - y % 8, col = x % 8;
            // With one bit per pixel the leftmost pixel is the high bit, so column 0 shifts by 7.
            // With a byte per pixel its lowest bit is used. Either way the result is 0 or 1 and
            // fits colours.
            int bit = bits == 1 ? (pixels[row * 4] >> (7 - col)) & 1 : pixels[row * 8 + col] & 1;
            out.Set(x, y, colours[bit]);
        }
    return true;
}

std::string Hex6(uint32_t colorref) { // as RRGGBB, the way people write colours
    char buf[8];
    // Each component is masked to two digits, so six digits and the terminator always fit the
    // buffer. The top byte is ignored.
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", colorref & 0xFF, (colorref >> 8) & 0xFF,
                  (colorref >> 16) & 0xFF);
    return buf;
}

bool ParseHex6(const std::string &s, uint32_t *colorref) {
    std::string h = (!s.empty() && s[0] == '#') ? s.substr(1) : s;
    // The digits are checked before strtoul, which would also take a sign, leading spaces or a 0x
    // prefix: "0x12AB" has six characters but is refused for its x.
    if (h.size() != 6 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // The text has red first, so red is in the high byte of v: 182C78 gives 0x18, 0x2C and 0x78,
    // which Rgb stores in the opposite order.
    unsigned long v = std::strtoul(h.c_str(), nullptr, 16);
    *colorref = Rgb(int(v >> 16) & 0xFF, int(v >> 8) & 0xFF, int(v) & 0xFF);
    return true;
}

bool ParseColors(const char *arg, uint32_t *c0, uint32_t *c1) {
    std::string s = arg;
    size_t comma = s.find(',');
    // The split is at the first comma; a second one ends up in the right-hand part and makes
    // ParseHex6 fail. c0 may already be written when c1 is refused, so neither is to be used after
    // a false result.
    return comma != std::string::npos && ParseHex6(s.substr(0, comma), c0) &&
           ParseHex6(s.substr(comma + 1), c1);
}

// The bits per pixel of a type's bitmap: the hatch tiles have 8, the one-bit tiles 1.
const char *KindOf(int32_t type) {
    // Type 0 is named without asking the library. A type without a bitmap would come out as hatch,
    // so this is meant for types that have already been painted.
    if (type == 0) return "shading";
    FillSpec f{type, 0, 0, 0xFFFFFF};
    uint8_t dib[PATTERN_DIB_SIZE];
    return ZTSAGetPatternDIB(nullptr, &f, dib) && dib[14] == 1 ? "one-bit" : "hatch";
}

const char kUsage[] =
    "usage: ztsa pattern TYPE [--percent P] [--colors RRGGBB,RRGGBB] [--out FILE.png]\n"
    "       ztsa pattern --sheet FILE.png\n"
    "\n"
    "Draws a fill pattern as a filter gets it (the bitmap of ZTSAGetPatternDIB), tiled over\n"
    "64 x 64 pixels and enlarged to 512 x 512: TYPE 0 is a shading chosen by --percent, 1-34\n"
    "hatch tiles, 1001-1073 one-bit tiles. --colors gives colour 0 (where a tile bit is 0) and\n"
    "colour 1; the picture goes to --out, else pattern-TYPE.png. --sheet draws every pattern on one labelled contact sheet.\n"
    "  --help   this text\n"
    "\n"
    "Exit status: 0, 1 when TYPE has no pattern, 2 usage error or write error.\n";

// ---- ztsa pattern TYPE ----

int DrawOne(const FillSpec &asked, const std::string &out) {
    // The library works on this copy, so asked still holds the request for the messages and the
    // comparison below.
    FillSpec fill = asked;
    Picture tile(kPictureSide, kPictureSide, 0);
    // The pattern is painted before a file is opened, so a type without a tile leaves no file
    // behind.
    if (!PaintPattern(&fill, tile)) {
        std::fprintf(stderr,
                     "ztsa: pattern type %d has no tile (types are 0, 1-34 and 1001-1073)\n",
                     asked.type);
        return 1;
    }
    Picture big(kPictureSide * kPictureScale, kPictureSide * kPictureScale, 0);
    big.Blit(tile, 0, 0, kPictureScale);
    std::string error;
    if (!big.WritePng(out, &error)) {
        std::fprintf(stderr, "ztsa: %s\n", error.c_str());
        return 2;
    }

    if (asked.type == 0)
        std::printf("pattern 0: shading %d%%", asked.percent);
    else
        std::printf("pattern %d: %s tile", asked.type, KindOf(asked.type));
    std::printf(", colour 0 %s (bits 0), colour 1 %s (bits 1)\n", Hex6(asked.color0).c_str(),
                Hex6(asked.color1).c_str());
    // A difference means that the library replaced the colours, which is how the solid grey is
    // noticed. The line above shows the colours asked for, this one the grey that was drawn.
    if (std::memcmp(&fill, &asked, sizeof fill) != 0)
        std::printf("black on white shading drawn as solid grey %s\n", Hex6(fill.color0).c_str());
    // The tile as text: '#' for colour 0 (the ink when colour 0 is the darker), '.' for colour 1.
    for (int y = 0; y < 8; ++y) {
        // The top left 8 x 8 pixels of the unscaled picture are one whole tile, since the tiling
        // starts at the origin.
        std::printf("  ");
        for (int x = 0; x < 8; ++x)
            std::putchar(tile.Get(x, y) == (fill.color0 & 0xFFFFFF) ? '#' : '.');
        std::putchar('\n');
    }
    std::printf("wrote %s (%d x %d)\n", out.c_str(), big.width(), big.height());
    return 0;
}

// ---- ztsa pattern --sheet ----

constexpr uint32_t kPaper = Rgb(255, 255, 255), kInk = Rgb(24, 44, 120);
constexpr uint32_t kText = Rgb(30, 30, 30), kSubtle = Rgb(110, 110, 110),
                   kFrameColour = Rgb(150, 150, 150);
constexpr int kColumns = 18;
constexpr int kSwatchPixels = 24; // pattern pixels per swatch side: three tiles
constexpr int kSwatchScale = 3;
// 24 pattern pixels at scale 3 make a swatch 72 screen pixels wide.
constexpr int kSwatch = kSwatchPixels * kSwatchScale;
// A cell is 90 x 120. The 48 pixels under a swatch hold a 6 pixel gap, a 14 pixel label, a 5 pixel
// gap and a 14 pixel note, which leaves 9 before the next row.
constexpr int kCellW = kSwatch + 18, kCellH = kSwatch + 48;
constexpr int kMargin = 24;

struct Swatch {
    // The fill as requested. It is copied before painting, so the colours here remain the original
    // ones.
    FillSpec fill;
    // label is drawn under the swatch and note under the label; an empty note is skipped.
    std::string label, note;
};

struct Section {
    std::string title;
    std::vector<Swatch> swatches;
};

// The sections of the sheet, found by asking the library: a shading swatch wherever the tile
// changes with the percentage, a grey wherever the default-coloured shading's grey changes, and
// every type that has a bitmap, split by its bits per pixel.
std::vector<Section> SheetSections() {
    std::vector<Section> sections;
    Section shading{"SHADING - TYPE 0 BY PERCENTAGE", {}};
    Section greys{"TYPE 0 IN BLACK ON WHITE - DRAWN AS SOLID GREY", {}};
    uint8_t last[PATTERN_DIB_SIZE] = {}, dib[PATTERN_DIB_SIZE];
    // A colour of 24 bits can't equal this value, so the first grey always counts as a change.
    uint32_t lastGrey = 0xFFFFFFFFu;
    for (int32_t p = 0; p <= 100; ++p) {
        FillSpec f{0, p, kInk, kPaper};
        // At 0 percent last is still all zero and no real tile, so the first one is taken without
        // comparing. After that a swatch is added only when the bitmap changes, and its label is
        // the lowest percentage of the run that shares the tile.
        if (ZTSAGetPatternDIB(nullptr, &f, dib) && (p == 0 || std::memcmp(dib, last, sizeof dib))) {
            shading.swatches.push_back({{0, p, kInk, kPaper}, std::to_string(p) + "%", ""});
            std::memcpy(last, dib, sizeof dib);
        }
        FillSpec g{0, p, 0x000000, 0xFFFFFF};
        if (ZTSAGetPatternDIB(nullptr, &g, dib) && g.color0 != lastGrey) {
            // The swatch gets fresh black and white, not g, whose color0 may by now be the grey;
            // that grey becomes the note.
            greys.swatches.push_back({{0, p, 0x000000, 0xFFFFFF}, std::to_string(p) + "%", Hex6(g.color0)});
            lastGrey = g.color0;
        }
    }
    // The percentages were walked upwards, and the sheet shows the highest first.
    std::reverse(shading.swatches.begin(), shading.swatches.end());
    std::reverse(greys.swatches.begin(), greys.swatches.end());
    sections.push_back(shading);
    sections.push_back(greys);
    Section hatch{"", {}}, oneBit{"", {}};
    int32_t hatchRange[2] = {0, 0}, oneBitRange[2] = {0, 0};
    // Types are found by trial, so one above 2000 would need a higher limit to appear on the
    // sheet.
    for (int32_t t = 1; t <= 2000; ++t) {
        FillSpec f{t, 0, kInk, kPaper};
        if (!ZTSAGetPatternDIB(nullptr, &f, dib)) continue;
        bool one = dib[14] == 1;
        Section &s = one ? oneBit : hatch;
        int32_t *range = one ? oneBitRange : hatchRange;
        // Types start at 1, so 0 marks a range that has no first type yet. The title shows the
        // first and last type found and says nothing of gaps between them.
        if (!range[0]) range[0] = t;
        range[1] = t;
        s.swatches.push_back({{t, 0, kInk, kPaper}, std::to_string(t), ""});
    }
    hatch.title = "HATCH - TYPES " + std::to_string(hatchRange[0]) + "-" + std::to_string(hatchRange[1]);
    oneBit.title = "ONE-BIT - TYPES " + std::to_string(oneBitRange[0]) + "-" + std::to_string(oneBitRange[1]);
    sections.push_back(hatch);
    sections.push_back(oneBit);
    return sections;
}

int DrawSheet(const std::string &out) {
    const std::vector<Section> sections = SheetSections();
    // 21 + 14 + 14 + 20 = 69 pixels for the heading and the line below it. The drawing code
    // further down advances y by the same amounts, and the two must change together.
    const int titleH = TextHeight(3) + 14 + TextHeight(2) + 20;
    const int headerH = TextHeight(2) + 14;
    int height = kMargin + titleH;
    // Rows are rounded up: 34 swatches in 18 columns give (34 + 17) / 18 = 2 rows, so the section
    // takes 28 + 240 + 18 = 286 pixels.
    for (const Section &s : sections)
        height += headerH + int((s.swatches.size() + kColumns - 1) / kColumns) * kCellH + 18;
    height += kMargin;
    const int width = 2 * kMargin + kColumns * kCellW;

    Picture sheet(width, height, kPaper);
    int y = kMargin;
    DrawText(sheet, kMargin, y, "FILL PATTERNS", 3, kText);
    y += TextHeight(3) + 14;
    DrawText(sheet, kMargin, y,
             "COLOUR 0 = INK WHERE A TILE BIT IS 0, COLOUR 1 = PAPER WHERE IT IS 1", 2, kSubtle);
    y += TextHeight(2) + 20;

    int drawn = 0;
    for (const Section &s : sections) {
        DrawText(sheet, kMargin, y, s.title, 2, kText);
        y += headerH;
        for (size_t i = 0; i < s.swatches.size(); ++i) {
            // The swatch is centred in its cell with (90 - 72) / 2 = 9 pixels on each side. Index
            // 18 wraps to column 0 of the second row.
            const int x0 = kMargin + int(i % kColumns) * kCellW + (kCellW - kSwatch) / 2;
            const int y0 = y + int(i / kColumns) * kCellH;
            // A copy, because sections is const and painting may rewrite the colours.
            FillSpec fill = s.swatches[i].fill;
            Picture swatch(kSwatchPixels, kSwatchPixels, kPaper);
            if (!PaintPattern(&fill, swatch)) {
                std::fprintf(stderr, "ztsa: pattern type %d could not be drawn\n", fill.type);
                // Leaving here writes no file, since the sheet is saved only after all swatches
                // are drawn.
                return 2;
            }
            sheet.Blit(swatch, x0, y0, kSwatchScale);
            // The frame is one pixel larger on each side, so it surrounds the swatch without
            // covering pattern pixels.
            sheet.Frame(x0 - 1, y0 - 1, kSwatch + 2, kSwatch + 2, kFrameColour);
            const std::string &label = s.swatches[i].label;
            const int cx = x0 + kSwatch / 2;
            DrawText(sheet, cx - TextWidth(label, 2) / 2, y0 + kSwatch + 6, label, 2, kText);
            const std::string &note = s.swatches[i].note;
            if (!note.empty())
                DrawText(sheet, cx - TextWidth(note, 2) / 2, y0 + kSwatch + 6 + TextHeight(2) + 5,
                         note, 2, kSubtle);
            ++drawn;
        }
        // The same expression as in the height sum above; if the two differ, the last section is
        // cut off or leaves a gap.
        y += int((s.swatches.size() + kColumns - 1) / kColumns) * kCellH + 18;
    }

    std::string error;
    if (!sheet.WritePng(out, &error)) {
        std::fprintf(stderr, "ztsa: %s\n", error.c_str());
        return 2;
    }
    std::printf("wrote %s: %d patterns (%d x %d)\n", out.c_str(), drawn, width, height);
    return 0;
}

} // namespace

// The host goes unused because the patterns are fetched with a null table.
int CmdPattern(Host &, int argc, char **argv) {
    static const option kOptions[] = {
        {"sheet", required_argument, nullptr, 'S'},
        {"out", required_argument, nullptr, 'o'},
        {"percent", required_argument, nullptr, 'p'},
        {"colors", required_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::vector<std::string> keep;
    // The list names the four options that take an argument, so that their values aren't mistaken
    // for operands; a new option with an argument belongs here as well. It runs before
    // getopt_long, which would otherwise take a negative TYPE for an option.
    NegativeNumbersAsOperands(argc, argv, ",percent,sheet,out,colors,", keep);
    std::string sheet, out;
    // Defaults for a single picture: 50 percent, black for colour 0 and white for colour 1. The
    // type is replaced by the operand below.
    FillSpec fill{0, 50, 0x000000, 0xFFFFFF};
    bool havePercent = false;
    int c;
    while ((c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'S': sheet = optarg; break;
        case 'o': out = optarg; break;
        case 'p':
            if (!ParseInt(optarg, INT32_MIN, INT32_MAX, fill.percent)) {
                std::fprintf(stderr, "ztsa pattern: --percent needs a whole number, not '%s'\n", optarg);
                return 2;
            }
            havePercent = true;
            break;
        case 'c':
            if (!ParseColors(optarg, &fill.color0, &fill.color1)) {
                std::fprintf(stderr, "ztsa pattern: --colors needs RRGGBB,RRGGBB, not '%s'\n", optarg);
                return 2;
            }
            break;
        case 'h': return Help(kUsage);
        default: return UsageError("pattern", kUsage);
        }
    }
    int operands = argc - optind;
    if (!sheet.empty()) {
        // The sheet chooses its own types and percentages and has its own file name, so an
        // operand, --out or --percent next to it is an error.
        if (operands || !out.empty() || havePercent) return UsageError("pattern", kUsage);
        return DrawSheet(sheet);
    }
    // Any 32-bit number passes here; whether the type exists is for the library to say, and
    // DrawOne returns 1 when it doesn't.
    if (operands != 1 || !ParseInt(argv[optind], INT32_MIN, INT32_MAX, fill.type))
        return UsageError("pattern", kUsage);
    if (out.empty()) out = "pattern-" + std::to_string(fill.type) + ".png";
    return DrawOne(fill, out);
}

} // namespace ztsa
