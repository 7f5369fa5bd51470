// Detection through the detector module.
#include "formats/formats.h"

namespace zt {

void FillDetectSlots(ZAPIServices *t) { t->ZTSAAutoDetect = ZTSAAutoDetect; }

} // namespace zt

extern "C" ZT_EXPORT int32_t ZT_CALL ZTSAAutoDetect(ZAPIServices *t, DetectInfo *info) {
    ServicesState *s = zt::State(t);
    if (!s || !s->DetectorEntry) return 0;
    return s->DetectorEntry(info) > 0 ? 1 : 0;
}
