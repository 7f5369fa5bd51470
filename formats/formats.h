// Internal entry points of format detection, reader resolution and document properties.
#ifndef ZT_FORMATS_FORMATS_H
#define ZT_FORMATS_FORMATS_H

#include "core/state.h"

namespace zt {

void FillDetectSlots(ZAPIServices *t);   // formats/detect.cpp: slot 28
void FillResolveSlots(ZAPIServices *t);  // formats/resolve.cpp: slots 7 and 66
void FillPropertySlots(ZAPIServices *t); // formats/properties.cpp: slots 67 and 92

// Frees everything a property list owns and leaves it empty; always 1 (formats/detect.cpp).
int32_t ZT_CALL ReleasePropertyList(ZAPIServices *t, PropertyList *list);

} // namespace zt

#endif
