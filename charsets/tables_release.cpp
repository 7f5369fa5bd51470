// Placeholder until the translation tables land: nothing is ever loaded, so nothing to release.
#include "core/state.h"

namespace zt {

void ReleaseTranslationTables(ZAPIServices *t) { (void)t; }

} // namespace zt
