// Shared pieces of the font tests.
#ifndef ZT_TESTS_FONTS_UTIL_H
#define ZT_TESTS_FONTS_UTIL_H

#include <string>
#include <vector>

#include "core/state.h"
#include "test_support.h"

namespace fonttest {

// A table over the controllable test detector, on the platform heap unless `host`.
zttest::TablePtr Table(HostMemoryOps *host = nullptr, const char *profile = nullptr);

LOGFONTA Record(const char *face, int32_t height = 0, int32_t weight = 0);

// What the registry holds, for before/after comparisons.
struct RegistrySnapshot {
    int32_t count, capacity;
    std::vector<std::string> names;
    bool operator==(const RegistrySnapshot &) const = default;
};
RegistrySnapshot Snapshot(ZAPIServices *t);

} // namespace fonttest

#endif
