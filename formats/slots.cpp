// Stores the function slots of format detection and document properties in a new table.
#include "core/state.h"
#include "formats/formats.h"

namespace zt {

void FillFormatsSlots(ZAPIServices *t) {
    FillDetectSlots(t);
    FillResolveSlots(t);
    FillPropertySlots(t);
}

} // namespace zt
