// Small helpers shared by the tests: tables over the built module directory, scratch folders.
#ifndef ZT_TESTS_TEST_SUPPORT_H
#define ZT_TESTS_TEST_SUPPORT_H

#include <memory>
#include <string>

#include "ztutil.h"

namespace zttest {

// The module directory the build produced (modules, translation tables, formats.ini), with a
// trailing '/'.
std::string ModuleDir();
// A folder of test-only modules, testmods/SET/, with a trailing '/'.
std::string TestModuleDir(const std::string &set);

struct TableDeleter {
    void operator()(ZAPIServices *t) const { ZTSADestroyZAPIServices(t); }
};
using TablePtr = std::unique_ptr<ZAPIServices, TableDeleter>;

// A table over the real module directory (or `moduleDir`), the platform heap unless `host`.
TablePtr MakeTable(HostMemoryOps *host = nullptr, const std::string &moduleDir = ModuleDir(),
                   const char *profilePath = nullptr);

// A scratch folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; } // ends in '/'
    std::string file(const std::string &name) const { return path_ + name; }
    std::string write(const std::string &name, const std::string &bytes) const;
private:
    std::string path_;
};

std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);

} // namespace zttest

#endif
