// The 8 x 8 pattern bitmap of a fill description, in the platform's packed DIB layout.
#include <array>
#include <cstring>
#include <iterator>

#include "core/state.h"
#include "graphics/tiles.h"

namespace zt {

namespace {

void Put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void PutQuad(uint8_t *p, uint32_t color) { // blue, green, red, zero
    p[0] = uint8_t(color >> 16);
    p[1] = uint8_t(color >> 8);
    p[2] = uint8_t(color);
    p[3] = 0;
}

// Header of the 40-byte BITMAPINFOHEADER; everything not set here is zero.
void WriteHeader(uint8_t *dib, uint16_t bpp) {
    std::memset(dib, 0, 40);
    Put32(dib + 0, 40);
    Put32(dib + 4, 8);
    Put32(dib + 8, 8); // positive: rows are stored bottom row first
    dib[12] = 1;       // planes
    dib[14] = uint8_t(bpp);
    Put32(dib + 32, 2); // colours used
}

// A tile row spread to eight pixel bytes of 0 or 1, leftmost pixel first in memory.
constexpr std::array<std::array<uint8_t, 8>, 256> MakeSpread() {
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (int v = 0; v < 256; ++v)
        for (int x = 0; x < 8; ++x) t[v][x] = uint8_t((v >> (7 - x)) & 1);
    return t;
}
constexpr auto kSpread = MakeSpread();

uint64_t ShadingTile(int32_t percent) {
    for (const tiles::ShadingRow &r : tiles::kShading)
        if (percent >= r.atLeast) return r.tile;
    return tiles::kShading[std::size(tiles::kShading) - 1].tile;
}

uint32_t ShadingGrey(int32_t percent) {
    for (const tiles::GreyRow &r : tiles::kGreys)
        if (percent >= r.atLeast) return r.grey;
    return tiles::kGreys[std::size(tiles::kGreys) - 1].grey;
}

} // namespace

} // namespace zt

// `t` is not used: the bitmap depends on the description alone, so filters may call this without
// a table. Bytes the layout leaves unused (the padding of one-bit rows, and bytes 80-111 of a
// one-bit bitmap) are written as zero so that equal descriptions give identical bitmaps.
extern "C" ZT_EXPORT int32_t ZT_CALL ZTSAGetPatternDIB(ZAPIServices *t, FillSpec *fill,
                                                       uint8_t *dib) {
    using namespace zt;
    if (!fill || !dib) return 0;
    WriteHeader(dib, 8);

    uint64_t tile;
    bool oneBit = false;
    const int32_t type = fill->type;
    if (type == 0) {
        if (fill->color0 == 0x000000u && fill->color1 == 0xFFFFFFu) {
            // Black on white is drawn as the solid grey of the percentage, and the description
            // is rewritten to say so.
            fill->color0 = ShadingGrey(fill->percent);
            fill->color1 = 0x000000u;
            fill->percent = 100;
        }
        tile = ShadingTile(fill->percent);
    } else if (type >= tiles::kHatchFirst && type <= tiles::kHatchLast) {
        tile = tiles::kHatchTiles[type - tiles::kHatchFirst];
    } else if (type >= tiles::kOneBitFirst && type <= tiles::kOneBitLast) {
        tile = tiles::kOneBitTiles[type - tiles::kOneBitFirst];
        oneBit = true;
    } else {
        return 0;
    }

    uint8_t *pixels = dib + 48;
    std::memset(pixels, 0, 64);
    for (int stored = 0; stored < 8; ++stored) {
        // Stored row 0 is the tile's bottom row (row 7), whose byte is the lowest of the number.
        const uint8_t bits = uint8_t(tile >> (8 * stored));
        if (oneBit) {
            pixels[stored * 4] = bits;
        } else {
            std::memcpy(pixels + stored * 8, kSpread[bits].data(), 8);
        }
    }
    if (oneBit) dib[14] = 1;
    PutQuad(dib + 40, fill->color0);
    PutQuad(dib + 44, fill->color1);
    return 1;
}
