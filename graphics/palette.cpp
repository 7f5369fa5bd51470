// Colour insertion into a caller's logical palette.
#include "core/state.h"
#include "platform/gdi/palette.h"

// `t` is not used. Each colour stands alone: any platform refusal skips just that colour.
//
// Two inputs have no sound meaning and are ignored instead of being acted on: a null count
// pointer (there is no position to append at) and a negative count (no entry can be written
// there, and resizing to it would throw the palette's entries away for nothing).
//
// A write refused after the resize leaves the palette at its new size; the entries the caller
// counts as used are untouched either way.
extern "C" ZT_EXPORT void ZT_CALL ZTSAAddColorToPalette(ZAPIServices *t, ZTHPALETTE palette,
                                                        int32_t *count, const uint32_t *colors,
                                                        int32_t n) {
    namespace gdi = ztp::gdi;
    if (!palette || n <= 0 || !colors || !count || *count < 0) return;
    bool changed = false;
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t color = colors[i] & 0xFFFFFFu;
        const uint8_t r = uint8_t(color), g = uint8_t(color >> 8), b = uint8_t(color >> 16);

        const uint32_t nearest = gdi::GetNearestPaletteIndex(palette, color);
        if (nearest == gdi::kClrInvalid) continue;
        ZTPALETTEENTRY e;
        if (gdi::GetPaletteEntries(palette, nearest, 1, &e) != 1) continue;
        if (e.peRed == r && e.peGreen == g && e.peBlue == b) continue; // already present

        const uint32_t at = static_cast<uint32_t>(*count);
        if (!gdi::ResizePalette(palette, at + 1)) continue;
        const ZTPALETTEENTRY added = {r, g, b, 0};
        if (gdi::SetPaletteEntries(palette, at, 1, &added) != 1) continue;
        ++*count;
        changed = true;
    }
    if (changed) gdi::UnrealizeObject(palette);
}
