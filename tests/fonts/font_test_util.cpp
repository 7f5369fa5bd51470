/*
 * Builds the tables, zero-filled font records and registry snapshots that font tests start from. A
 * snapshot copies the names, so it can still be compared after the registry has changed.
 */
#include "font_test_util.h"

#include <cstring>

namespace fonttest {

zttest::TablePtr Table(HostMemoryOps *host, const char *profile) {
    return zttest::MakeTable(host, zttest::TestModuleDir("detect"), profile);
}

LOGFONTA Record(const char *face, int32_t height, int32_t weight) {
    LOGFONTA lf = {};
    // The zeroed record keeps its last byte as terminator, however long the face is.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    return lf;
}

RegistrySnapshot Snapshot(ZAPIServices *t) {
    ServicesState *s = zt::State(t);
    RegistrySnapshot r{s->FontCount, s->FontCapacity, {}};
    for (int32_t i = 0; i < s->FontCount; ++i) r.names.emplace_back(s->FontNames[i]);
    return r;
}

} // namespace fonttest
