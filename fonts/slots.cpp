// Stores this subsystem's function slots in a new table.
#include "fonts/fonts.h"

namespace zt {

void FillFontSlots(ZAPIServices *t) {
    t->GetFontHandle = GetFontHandle;
    t->ZTSARegFont = ZTSARegFont;
    t->ZTSAGetFontName = ZTSAGetFontName;
    t->GetRegisteredFont = GetRegisteredFont;
    t->RegisterAndGetFontHandle = RegisterAndGetFontHandle;
    t->SetFontCharset = SetFontCharset;
}

} // namespace zt
