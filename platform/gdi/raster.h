// A caller-owned RGB raster that brushes paint into, standing in for a device surface: the
// pattern of a brush lines up with the raster's origin, as on a device whose brush origin is 0,0.
#ifndef ZT_PLATFORM_GDI_RASTER_H
#define ZT_PLATFORM_GDI_RASTER_H

#include "platform/gdi/gdi.h"

namespace ztp::gdi {

// Three bytes per pixel (red, green, blue), rows top first, `stride` bytes apart.
struct Raster {
    uint8_t *pixels;
    int32_t width;
    int32_t height;
    int32_t stride; // at least 3 * width
};

// A rectangle in raster pixels: left and top inside, right and bottom outside.
struct Rect {
    int32_t left, top, right, bottom;
};

// Paints `rect`, clipped to the raster, with `brush`: pixel (x, y) gets the brush's colour at
// (x, y). An empty or fully clipped rectangle paints nothing and succeeds. 1, or 0 for a raster
// without pixels or a bad stride, or a handle that is no brush.
int32_t FillRect(const Raster &raster, const Rect &rect, ZTHBRUSH brush);

} // namespace ztp::gdi

#endif
