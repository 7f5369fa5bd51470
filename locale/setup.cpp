// Placeholder until locale set-up lands: creation calls these, and they leave the table's
// locale words at zero.
#include "core/state.h"

namespace zt {

void FillLocaleSlots(ZAPIServices *t) { (void)t; }
int32_t ZT_CALL SetCodePage(ZAPIServices *t, int32_t charset) { return 1; }
int32_t SetToday(ZAPIServices *t, const int32_t *record) { return 0; }
int32_t InitLocaleNames(ZAPIServices *t) { return 0; }
void ReleaseLocaleNames(ZAPIServices *t) { (void)t; }

} // namespace zt
