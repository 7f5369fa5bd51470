// Helpers for the services-core tests.
#ifndef ZT_TESTS_CORE_SUPPORT_H
#define ZT_TESTS_CORE_SUPPORT_H

#include <fstream>
#include <string>

#include "core/state.h"
#include "test_support.h"

namespace zttest {

// Whether a file is mapped into this process: how a test sees a module loaded or released.
inline bool IsMapped(const std::string &fileName) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= fileName.size() &&
            line.compare(line.size() - fileName.size(), fileName.size(), fileName) == 0)
            return true;
    return false;
}

inline std::string DetectDir() { return TestModuleDir("detect"); }
inline std::string PlainDir() { return TestModuleDir("plain"); }

} // namespace zttest

#endif
