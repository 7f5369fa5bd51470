// Brushes of the object layer. A pattern brush keeps the packed DIB it was made from (byte for
// byte) and the pattern decoded to colours, top row first, ready to paint.
#include "platform/gdi/brush.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/bytes.h"

namespace ztp::gdi {

namespace {

struct Brush : Object {
    uint32_t solid; // the colour of a solid brush
    int32_t width;  // 0 for a solid brush
    int32_t height;
    uint32_t *colors; // width * height colours, top row first
    uint8_t *dib;     // the packed DIB as given
    size_t dibSize;
};

void DestroyBrush(Object *o) {
    Brush *b = static_cast<Brush *>(o);
    std::free(b->colors);
    std::free(b->dib);
    delete b;
}

std::atomic<BrushFaultHook> gHook{nullptr};
std::atomic<void *> gHookContext{nullptr};

bool Injected() {
    BrushFaultHook hook = gHook.load();
    return hook && hook(gHookContext.load());
}

using ztb::Le16;
using ztb::Le32;

// An RGBQUAD (blue, green, red, reserved) as a colour with red in the lowest byte.
uint32_t Quad(const uint8_t *q) {
    return uint32_t(q[2]) | uint32_t(q[1]) << 8 | uint32_t(q[0]) << 16;
}

// Where the parts of a packed DIB lie, from its header; false for anything not understood.
struct DibLayout {
    int32_t width, height; // height > 0
    bool topDown;
    uint32_t bpp;
    uint32_t tableEntries; // entries present in the colour table
    size_t tableOffset, bitsOffset, stride, size;
};

bool ReadLayout(const uint8_t *d, DibLayout *l) {
    uint32_t headerSize = Le32(d);
    if (headerSize != 40 && headerSize != 108 && headerSize != 124) return false;
    int32_t width = static_cast<int32_t>(Le32(d + 4));
    int32_t height = static_cast<int32_t>(Le32(d + 8));
    uint16_t planes = Le16(d + 12), bpp = Le16(d + 14);
    uint32_t compression = Le32(d + 16), used = Le32(d + 32);
    if (planes != 1 || compression != 0) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    if (width <= 0 || width > kMaxPatternSide) return false;
    if (height == 0 || height < -kMaxPatternSide || height > kMaxPatternSide) return false;
    uint32_t maxEntries = bpp <= 8 ? (1u << bpp) : 256u;
    if (used > maxEntries) return false;
    l->width = width;
    l->topDown = height < 0;
    l->height = height < 0 ? -height : height;
    l->bpp = bpp;
    l->tableEntries = used ? used : (bpp <= 8 ? maxEntries : 0);
    l->tableOffset = headerSize;
    l->bitsOffset = headerSize + size_t(l->tableEntries) * 4;
    l->stride = ((size_t(width) * bpp + 31) / 32) * 4;
    l->size = l->bitsOffset + l->stride * size_t(l->height);
    return true;
}

uint32_t PixelColor(const uint8_t *d, const DibLayout &l, int32_t x, int32_t row) {
    const uint8_t *r = d + l.bitsOffset + l.stride * size_t(row);
    uint32_t index;
    switch (l.bpp) {
    case 1:
        index = (r[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        index = (r[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
        break;
    case 8:
        index = r[x];
        break;
    case 24:
        return Quad(r + size_t(x) * 3);
    default:
        return Quad(r + size_t(x) * 4);
    }
    return index < l.tableEntries ? Quad(d + l.tableOffset + size_t(index) * 4) : 0;
}

ZTHBRUSH Keep(Brush *b) {
    if (!Register(b, Kind::Brush, DestroyBrush)) {
        DestroyBrush(b);
        return nullptr;
    }
    return b;
}

} // namespace

ZTHBRUSH CreateDIBPatternBrushPt(const void *packedDib, uint32_t usage) {
    if (!packedDib || usage != kDibRgbColors) return nullptr;
    const uint8_t *d = static_cast<const uint8_t *>(packedDib);
    DibLayout l;
    if (!ReadLayout(d, &l) || Injected()) return nullptr;
    Brush *b = new (std::nothrow) Brush();
    if (!b) return nullptr;
    b->width = l.width;
    b->height = l.height;
    b->dibSize = l.size;
    b->dib = static_cast<uint8_t *>(std::malloc(l.size));
    b->colors =
        static_cast<uint32_t *>(std::malloc(size_t(l.width) * size_t(l.height) * sizeof(uint32_t)));
    if (!b->dib || !b->colors) {
        DestroyBrush(b);
        return nullptr;
    }
    std::memcpy(b->dib, d, l.size);
    for (int32_t y = 0; y < l.height; ++y) {
        int32_t row = l.topDown ? y : l.height - 1 - y; // stored row that shows as line y
        for (int32_t x = 0; x < l.width; ++x)
            b->colors[size_t(y) * size_t(l.width) + size_t(x)] = PixelColor(b->dib, l, x, row);
    }
    return Keep(b);
}

ZTHBRUSH CreateSolidBrush(uint32_t color) {
    if (Injected()) return nullptr;
    Brush *b = new (std::nothrow) Brush();
    if (!b) return nullptr;
    b->solid = color & 0xFFFFFFu;
    return Keep(b);
}

const uint8_t *BrushPatternBits(ZTHBRUSH brush, size_t *size) {
    Brush *b = static_cast<Brush *>(Lookup(brush, Kind::Brush));
    if (!b || !b->dib) return nullptr;
    if (size) *size = b->dibSize;
    return b->dib;
}

bool GetBrushView(ZTHBRUSH brush, BrushView *view) {
    Brush *b = static_cast<Brush *>(Lookup(brush, Kind::Brush));
    if (!b) return false;
    *view = BrushView{b->solid, b->width, b->height, b->colors};
    return true;
}

void SetBrushFaultHook(BrushFaultHook hook, void *context) {
    gHookContext.store(context);
    gHook.store(hook);
}

} // namespace ztp::gdi
