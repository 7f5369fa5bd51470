// The detector's one export. Nothing thrown inside (std::bad_alloc from a bounded buffer) may
// cross into a host built without exceptions: it reads as "not recognised".
#include "modules/jxad/detect.h"

extern "C" __attribute__((visibility("default"))) int32_t ZT_CALL jxAutoDet(DetectInfo *info) {
    try {
        return jxad::Detect(info);
    } catch (...) {
        if (info) {
            info->state = 0;
            info->readerKind = info->format = 0;
            info->refinement1 = info->refinement2 = info->refinement3 = 0;
        }
        return 0;
    }
}
