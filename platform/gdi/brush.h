// Brushes of the object layer: solid brushes and pattern brushes made from a packed
// device-independent bitmap. A pattern brush keeps its own copy of the bitmap, so the caller's
// buffer can go away or change the moment the brush exists.
#ifndef ZT_PLATFORM_GDI_BRUSH_H
#define ZT_PLATFORM_GDI_BRUSH_H

#include <cstddef>

#include "platform/gdi/gdi.h"

namespace ztp::gdi {

// Colour-table usage of CreateDIBPatternBrushPt.
inline constexpr uint32_t kDibRgbColors = 0; // the colour table holds RGBQUAD colours
inline constexpr uint32_t kDibPalColors = 1; // ... 16-bit indexes into a selected palette

// Largest pattern side the layer accepts. Pattern brushes are small tiles; the limit keeps a
// corrupt header from asking for an absurd allocation.
inline constexpr int32_t kMaxPatternSide = 4096;

// A pattern brush from a packed DIB: a 40-byte BITMAPINFOHEADER, the colour table, then the
// pixel rows (bottom row first for a positive height, top row first for a negative one), each
// row padded to 4 bytes. Uncompressed 1, 4, 8, 24 and 32 bits per pixel are understood; pixel
// indexes beyond the colour table are drawn black. Only kDibRgbColors is supported: this layer
// has no device palette to resolve indexes against, so kDibPalColors is refused. Null for a bad
// header, an unsupported form, or when out of memory.
ZTHBRUSH CreateDIBPatternBrushPt(const void *packedDib, uint32_t usage);
// A solid brush of `color` (red in the lowest byte); null when out of memory.
ZTHBRUSH CreateSolidBrush(uint32_t color);

// The brush's own copy of the packed DIB it was made from and its size in bytes; null for a
// solid brush or a handle that is no brush.
const uint8_t *BrushPatternBits(ZTHBRUSH brush, size_t *size);
// What a brush paints: a solid colour (width 0), or a width x height pattern of colours (red in
// the lowest byte), top row first. Valid while the brush lives.
struct BrushView {
    uint32_t solid;
    int32_t width;
    int32_t height;
    const uint32_t *colors;
};
// False for a handle that is no brush.
bool GetBrushView(ZTHBRUSH brush, BrushView *view);

// ---- Fault injection, for tests of the callers' failure paths. ----
// Called before every brush creation; returning true makes it fail as when out of memory.
// Process-wide, like the object table; a null hook removes it.
using BrushFaultHook = bool (*)(void *context);
void SetBrushFaultHook(BrushFaultHook hook, void *context);

} // namespace ztp::gdi

#endif
