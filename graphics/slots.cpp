// Stores this subsystem's function slots in a new table.
#include "core/state.h"
#include "graphics/graphics.h"

namespace zt {

void FillGraphicsSlots(ZAPIServices *t) {
    t->RegisterFill = RegisterFill;
    t->GetRegisteredFill = GetRegisteredFill;
    t->ZTSAGetPatternDIB = ZTSAGetPatternDIB;
    t->ZTSAGetPatternBrush = ZTSAGetPatternBrush;
    t->ZTSACreatePatternBrush = ZTSACreatePatternBrush;
    t->ZTSAAddColorToPalette = ZTSAAddColorToPalette;
    FillDeviceSlots(t);
}

} // namespace zt
