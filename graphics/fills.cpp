// The fill registry: registered descriptions and their cached pattern brushes.
#include <climits>
#include <cstring>

#include "core/state.h"
#include "graphics/graphics.h"
#include "platform/gdi/brush.h"

namespace zt {

namespace {

constexpr int32_t kFillGrowth = 5;

// Grows both arrays by kFillGrowth entries. The capacity changes only when both grew, so after a
// failure the registry is as before: a first array that was new is given back, one that was only
// enlarged keeps its room to spare (shrinking it again could fail in turn).
bool GrowFills(ZAPIServices *t, ServicesState *s) {
    if (s->FillCapacity > INT32_MAX / int32_t(sizeof(FillSpec)) - kFillGrowth) return false;
    const int32_t capacity = s->FillCapacity + kFillGrowth;
    const bool fresh = s->Fills == nullptr;
    void *fills = Realloc(t, s->Fills, capacity * int32_t(sizeof(FillSpec)));
    if (!fills) return false;
    s->Fills = static_cast<FillSpec *>(fills);
    void *brushes = Realloc(t, s->FillBrushes, capacity * int32_t(sizeof(ZTHBRUSH)));
    if (!brushes) {
        if (fresh) {
            Free(t, s->Fills);
            s->Fills = nullptr;
        }
        return false;
    }
    s->FillBrushes = static_cast<ZTHBRUSH *>(brushes);
    s->FillCapacity = capacity;
    return true;
}

ZTHBRUSH RealiseThroughSlot(ZAPIServices *t, int32_t number) {
    return t->ZTSACreatePatternBrush ? t->ZTSACreatePatternBrush(t, number, 1) : nullptr;
}

} // namespace

ZTWord ZT_CALL RegisterFill(ZAPIServices *t, const FillSpec *fill, ZTHPALETTE palette,
                            int32_t *paletteCount, int32_t realise) {
    ServicesState *s = State(t);
    if (!s || !fill) return 0;
    if (palette && t->ZTSAAddColorToPalette) {
        // Colour 0, then colour 1, in one call: the palette is marked for realisation at most
        // once per registration. Known fills add their colours too, since the palette may be new.
        const uint32_t colors[2] = {fill->color0, fill->color1};
        t->ZTSAAddColorToPalette(t, palette, paletteCount, colors, 2);
    }
    const FillSpec key = *fill; // a local copy: the search need not reload through `fill`
    const FillSpec *fills = s->Fills;
    for (int32_t i = 0, n = s->FillCount; i < n; ++i) {
        if (std::memcmp(&fills[i], &key, sizeof key) != 0) continue;
        if (!realise) return i + 1;
        if (!s->FillBrushes[i]) RealiseThroughSlot(t, i + 1);
        return reinterpret_cast<ZTWord>(s->FillBrushes[i]);
    }
    if (s->FillCount == s->FillCapacity && !GrowFills(t, s)) return 0;
    s->Fills[s->FillCount] = key;
    s->FillBrushes[s->FillCount] = nullptr;
    const int32_t number = ++s->FillCount;
    if (!realise) return number;
    return reinterpret_cast<ZTWord>(RealiseThroughSlot(t, number));
}

int32_t ZT_CALL GetRegisteredFill(ZAPIServices *t, FillSpec *out, int32_t number) {
    ServicesState *s = State(t);
    if (!s || !out || number < 1 || number > s->FillCount) return 0;
    *out = s->Fills[number - 1];
    return 1;
}

} // namespace zt

extern "C" ZT_EXPORT ZTHBRUSH ZT_CALL ZTSACreatePatternBrush(ZAPIServices *t, int32_t number,
                                                             int32_t flag) {
    using namespace zt;
    ServicesState *s = State(t);
    if (!s || number < 1 || number > s->FillCount) return nullptr;
    const int32_t i = number - 1;
    if (!flag) {
        if (s->FillBrushes[i]) {
            ztp::gdi::DeleteObject(s->FillBrushes[i]);
            s->FillBrushes[i] = nullptr;
        }
        return nullptr;
    }
    if (s->FillBrushes[i]) return s->FillBrushes[i];
    // The bitmap is built from the registered record itself, so a default-coloured shading is
    // rewritten in the registry to the grey it is drawn with.
    uint8_t dib[PATTERN_DIB_SIZE];
    if (!t->ZTSAGetPatternDIB || !t->ZTSAGetPatternDIB(t, &s->Fills[i], dib)) return nullptr;
    ZTHBRUSH brush = ztp::gdi::CreateDIBPatternBrushPt(dib, ztp::gdi::kDibRgbColors);
    s->FillBrushes[i] = brush;
    return brush;
}

extern "C" ZT_EXPORT ZTHBRUSH ZT_CALL ZTSAGetPatternBrush(ZAPIServices *t, int32_t position) {
    ServicesState *s = zt::State(t);
    if (!s || position < 0 || position >= s->FillCount) return nullptr;
    return s->FillBrushes[position];
}
