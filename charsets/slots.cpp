// Stores this subsystem's function slots in a new table.
#include "core/state.h"

namespace zt {

void FillCharsetSlots(ZAPIServices *t) {
    (void)t; // nothing of this subsystem is built yet: its slots stay null
}

} // namespace zt
