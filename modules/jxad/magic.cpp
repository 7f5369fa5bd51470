// libmagic for the broad identification: text or other data, and the text's character set.
// The compiled database takes milliseconds to load, so the module loads it once, on first use,
// and keeps it until it is unloaded; a libmagic cookie must not be used by two threads at once,
// hence the lock.
//
// The cookie runs without the "soft" magic: that alone tells text from binary data and names
// the character set in microseconds. The soft rules (hundreds of them for text, regular
// expressions among them) cost up to half a millisecond per document, and what they could name
// for a head with no signature of ours is a format the detector does not report.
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

struct Cookie {
    magic_t m = nullptr;
    bool tried = false;
    long calls = 0;
    magic_t get() {
        if (!tried) {
            tried = true;
            m = magic_open(kMagicFlags | MAGIC_NO_CHECK_SOFT);
            if (m && magic_load(m, nullptr) != 0) {
                magic_close(m);
                m = nullptr;
            }
        }
        return m;
    }
    void close() {
        if (m) magic_close(m);
        m = nullptr;
    }
};

std::mutex gLock;
Cookie gCookie;

__attribute__((destructor)) void CloseCookie() { gCookie.close(); }

} // namespace

MagicType MagicSniff(const uint8_t *data, size_t len) {
    MagicType t;
    if (!data || len == 0) return t;
    std::lock_guard<std::mutex> hold(gLock);
    magic_t m = gCookie.get();
    if (!m) return t;
    ++gCookie.calls;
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

long MagicCalls() {
    std::lock_guard<std::mutex> hold(gLock);
    return gCookie.calls;
}

} // namespace jxad
