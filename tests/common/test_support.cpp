/*
 * Gives tests their module paths, owned service tables, scratch folders and whole-file reads. A
 * scratch folder exists from construction to destruction, and files are written by name beneath
 * it.
 */
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zttest {

std::string ModuleDir() { return ZT_MODULE_DIR; }
std::string TestModuleDir(const std::string &set) { return std::string(ZT_TESTMODS_DIR) + set + "/"; }

TablePtr MakeTable(HostMemoryOps *host, const std::string &moduleDir, const char *profilePath) {
    return TablePtr(ZTSACreateZAPIServices(host, 0, moduleDir.c_str(), profilePath));
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zttest-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so tmpl holds the real folder name afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const {
    std::string p = file(name);
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream os;
    os << f.rdbuf();
    return os.str();
}

bool FileExists(const std::string &path) { return std::filesystem::exists(path); }

} // namespace zttest
