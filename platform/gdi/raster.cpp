// Painting brushes into an RGB raster.
#include "platform/gdi/raster.h"

#include <algorithm>

#include "platform/gdi/brush.h"

namespace ztp::gdi {

int32_t FillRect(const Raster &r, const Rect &rect, ZTHBRUSH brush) {
    BrushView v;
    if (!r.pixels || r.width < 0 || r.height < 0 || r.stride / 3 < r.width) return 0;
    if (!GetBrushView(brush, &v)) return 0;
    const int32_t left = std::max(rect.left, 0), right = std::min(rect.right, r.width);
    const int32_t top = std::max(rect.top, 0), bottom = std::min(rect.bottom, r.height);
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t *p = r.pixels + static_cast<size_t>(y) * static_cast<size_t>(r.stride) +
                     static_cast<size_t>(left) * 3;
        // Device pixel (x, y) shows pattern pixel (x mod width, y mod height); coordinates are
        // never negative here, the rectangle being clipped to the raster.
        const uint32_t *row = v.width ? v.colors + static_cast<size_t>(y % v.height) * v.width
                                      : nullptr;
        for (int32_t x = left; x < right; ++x, p += 3) {
            uint32_t color = row ? row[x % v.width] : v.solid;
            p[0] = static_cast<uint8_t>(color);
            p[1] = static_cast<uint8_t>(color >> 8);
            p[2] = static_cast<uint8_t>(color >> 16);
        }
    }
    return 1;
}

} // namespace ztp::gdi
