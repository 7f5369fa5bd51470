// A detector module for tests: it answers what the test last told it through TestDetectorSet,
// and counts its calls.
#include <cstring>

#include "ztutil.h"

namespace {
int32_t gResult = 1;
DetectInfo gFill{};
int gCalls = 0;
DetectInfo *gLastInfo = nullptr;
} // namespace

extern "C" __attribute__((visibility("default"))) int32_t ZT_CALL jxAutoDet(DetectInfo *info) {
    ++gCalls;
    gLastInfo = info;
    if (gResult > 0 && info) {
        info->readerKind = gFill.readerKind;
        info->format = gFill.format;
        info->refinement1 = gFill.refinement1;
        info->refinement2 = gFill.refinement2;
        info->refinement3 = gFill.refinement3;
    }
    return gResult;
}

// Sets the next answers: the result, and the words copied into the record when it is > 0.
extern "C" __attribute__((visibility("default"))) void TestDetectorSet(int32_t result,
                                                                       const DetectInfo *fill) {
    gResult = result;
    if (fill) gFill = *fill;
}

extern "C" __attribute__((visibility("default"))) int TestDetectorCalls(void) { return gCalls; }
extern "C" __attribute__((visibility("default"))) DetectInfo *TestDetectorLastInfo(void) {
    return gLastInfo;
}
