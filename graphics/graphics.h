// Slots of the fill subsystem that are not exported by name.
#ifndef ZT_GRAPHICS_GRAPHICS_H
#define ZT_GRAPHICS_GRAPHICS_H

#include "ztutil.h"

namespace zt {

// Slot 79: the fill number (realise 0) or the fill's brush (realise != 0); 0 on failure.
ZTWord ZT_CALL RegisterFill(ZAPIServices *t, const FillSpec *fill, ZTHPALETTE palette,
                            int32_t *paletteCount, int32_t realise);
// Slot 80: copies fill `number` (1-based) out; 1, or 0 outside the registry.
int32_t ZT_CALL GetRegisteredFill(ZAPIServices *t, FillSpec *out, int32_t number);

// Slots 106-113, the device-context pass-throughs (device.cpp).
void FillDeviceSlots(ZAPIServices *t);

} // namespace zt

#endif
