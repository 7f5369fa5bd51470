#include "font_test_util.h"

#include <cstring>

namespace fonttest {

zttest::TablePtr Table(HostMemoryOps *host, const char *profile) {
    return zttest::MakeTable(host, zttest::TestModuleDir("detect"), profile);
}

LOGFONTA Record(const char *face, int32_t height, int32_t weight) {
    LOGFONTA lf = {};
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

// fontconfig 2.14 loses a few hundred bytes while it parses its own configuration files, once per
// process; that is not ours to free, so the leak checker is told to pass over it.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
