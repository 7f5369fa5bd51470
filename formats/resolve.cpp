// Placeholder until this part of the subsystem lands: its slots stay null.
#include "formats/formats.h"

namespace zt {

void FillResolveSlots(ZAPIServices *t) { (void)t; }

} // namespace zt
