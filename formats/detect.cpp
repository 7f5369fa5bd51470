// Placeholder until this part of the subsystem lands: its slots stay null.
#include "formats/formats.h"

namespace zt {

void FillDetectSlots(ZAPIServices *t) { (void)t; }

} // namespace zt
