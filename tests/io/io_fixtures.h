// Fixtures shared by the stream and file tests.
#ifndef ZT_TESTS_IO_FIXTURES_H
#define ZT_TESTS_IO_FIXTURES_H

#include <optional>
#include <string>
#include <vector>

#include "counting_host.h"
#include "test_support.h"
#include "ztutil.h"

namespace iotest {

// Sets (or with nullopt unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
private:
    std::string name_;
    std::optional<std::string> old_;
};

// A table over the controllable test detector, the platform heap unless `host`.
zttest::TablePtr Table(HostMemoryOps *host = nullptr);

// A TMPDIR of its own, so that temporary files land where the test can see and remove them.
class TempArea {
public:
    TempArea();
    const std::string &dir() const { return dir_.path(); }
    std::vector<std::string> files() const; // names (not paths) of what the folder holds
private:
    zttest::TempDir dir_;
    ScopedEnv env_;
};

// The number of open file descriptors of this process.
int OpenDescriptors();

// A byte pattern of n bytes that differs at every offset within 251.
std::string Pattern(size_t n);

// An IOObj serving bytes from memory, with knobs for failures. Not made by the library.
struct MemorySource {
    IOObj obj{};
    std::string data;
    size_t pos = 0;
    int opens = 0;
    int closes = 0;
    int32_t openResult = 1;
    // After `failAfter` bytes, Read returns `failValue` instead of data (when failAfter >= 0).
    long failAfter = -1;
    int32_t failValue = -1;
    explicit MemorySource(std::string bytes, bool withClose = true);
};

std::string ReadAll(IOObj *o, int32_t chunk = 1000);

} // namespace iotest

#endif
