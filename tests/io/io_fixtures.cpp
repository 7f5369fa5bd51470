/*
 * Gives the stream and file tests surroundings they control: environment variables that return to
 * their old state, a private temporary folder, a services table, and bytes served from memory with
 * failures on demand. A MemorySource hands its obj to the code under test, whose calls come back
 * through the Src functions and update the position and counters that the test then reads.
 */
#include "io_fixtures.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>

namespace iotest {

ScopedEnv::ScopedEnv(const char *name, std::optional<std::string> value) : name_(name) {
    // Copied before the change, because setenv may invalidate the pointer that getenv returned.
    if (const char *v = std::getenv(name)) old_ = v;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

zttest::TablePtr Table(HostMemoryOps *host) {
    return zttest::MakeTable(host, zttest::TestModuleDir("detect"));
}

// dir_ is declared before env_, so the folder exists before TMPDIR names it and outlives that
// setting.
TempArea::TempArea() : env_("TMPDIR", dir_.path()) {}

std::vector<std::string> TempArea::files() const {
    std::vector<std::string> out;
    for (auto &e : std::filesystem::directory_iterator(dir_.path()))
        out.push_back(e.path().filename().string());
    return out;
}

int OpenDescriptors() {
    int n = 0;
    // The listing's own descriptor is counted too, so only differences between two counts mean
    // anything.
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // The i / 251 term shifts each block: byte 0 is 0, byte 251 is 1758 % 251 = 1.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) % 251);
    return s;
}

namespace {
MemorySource *Src(IOObj *o) { return reinterpret_cast<MemorySource *>(o); }
int32_t ZT_CALL SrcOpen(IOObj *o) {
    Src(o)->opens++;
    Src(o)->pos = 0;
    return Src(o)->openResult;
}
int32_t ZT_CALL SrcRead(IOObj *o, void *buf, int32_t n) {
    MemorySource *s = Src(o);
    // With six bytes, failAfter 4 and reads of 3, the results are 3, 1, then failValue.
    if (s->failAfter >= 0 && s->pos >= static_cast<size_t>(s->failAfter)) return s->failValue;
    size_t limit = s->failAfter >= 0 ? static_cast<size_t>(s->failAfter) : s->data.size();
    size_t take = std::min(static_cast<size_t>(n), limit - std::min(limit, s->pos));
    std::memcpy(buf, s->data.data() + s->pos, take);
    s->pos += take;
    return static_cast<int32_t>(take);
}
int32_t ZT_CALL SrcClose(IOObj *o) {
    Src(o)->closes++;
    return 1;
}
} // namespace

MemorySource::MemorySource(std::string bytes, bool withClose) : data(std::move(bytes)) {
    obj.kind = IOOBJ_KIND_LIVE;
    obj.Open = SrcOpen;
    obj.Read = SrcRead;
    if (withClose) obj.Close = SrcClose;
}

std::string ReadAll(IOObj *o, int32_t chunk) {
    std::string out;
    std::vector<char> buf(static_cast<size_t>(chunk));
    for (;;) {
        int32_t n = o->Read(o, buf.data(), chunk);
        if (n <= 0) break;
        out.append(buf.data(), static_cast<size_t>(n));
    }
    return out;
}

} // namespace iotest
