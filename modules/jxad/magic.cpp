// libmagic for the broad identification. The compiled database takes milliseconds to load, so
// the module loads it once, on first use, and keeps it until it is unloaded; a libmagic cookie
// must not be used by two threads at once, hence the lock.
#include <magic.h>

#include <mutex>

#include "modules/jxad/detect.h"

namespace jxad {
namespace {

// No decompression (libmagic may run external programs for it), and none of the parsers that
// add nothing for documents or that we do better ourselves (compound files, ELF, tar).
constexpr int kMagicFlags = MAGIC_MIME_TYPE | MAGIC_MIME_ENCODING | MAGIC_NO_CHECK_COMPRESS |
                            MAGIC_NO_CHECK_ELF | MAGIC_NO_CHECK_CDF | MAGIC_NO_CHECK_TAR |
                            MAGIC_NO_CHECK_APPTYPE | MAGIC_NO_CHECK_TOKENS | MAGIC_NO_CHECK_JSON |
                            MAGIC_NO_CHECK_CSV;

std::mutex gLock;
magic_t gCookie = nullptr;
bool gTried = false;

magic_t Cookie() {
    if (!gTried) {
        gTried = true;
        magic_t m = magic_open(kMagicFlags);
        if (m && magic_load(m, nullptr) != 0) {
            magic_close(m);
            m = nullptr;
        }
        gCookie = m;
    }
    return gCookie;
}

__attribute__((destructor)) void CloseCookie() {
    if (gCookie) magic_close(gCookie);
    gCookie = nullptr;
}

} // namespace

MagicType MagicSniff(const uint8_t *data, size_t len) {
    MagicType t;
    if (!data || len == 0) return t;
    std::lock_guard<std::mutex> hold(gLock);
    magic_t m = Cookie();
    if (!m) return t;
    const char *r = magic_buffer(m, data, len);
    if (!r) return t;
    std::string s(r);
    size_t semi = s.find(';');
    t.mime = s.substr(0, semi);
    if (semi != std::string::npos) {
        size_t cs = s.find("charset=", semi);
        if (cs != std::string::npos) t.charset = s.substr(cs + 8);
    }
    while (!t.mime.empty() && t.mime.back() == ' ') t.mime.pop_back();
    return t;
}

} // namespace jxad
