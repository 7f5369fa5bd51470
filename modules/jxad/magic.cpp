// libmagic for the broad identification. The compiled database takes milliseconds to load, so
// the module loads it once, on first use, and keeps it until it is unloaded; a libmagic cookie
// must not be used by two threads at once, hence the lock.
//
// Two cookies: one without the "soft" magic tells text from binary data and names the text's
// character set in microseconds; the full one names binary data. Text is not given to the full
// cookie: its hundreds of text rules (regular expressions among them) cost half a millisecond
// per document and add nothing that the markup checks of head.cpp do not see.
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
    int flags;
    magic_t m = nullptr;
    bool tried = false;
    magic_t get() {
        if (!tried) {
            tried = true;
            m = magic_open(flags);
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
Cookie gFull{kMagicFlags};
Cookie gQuick{kMagicFlags | MAGIC_NO_CHECK_SOFT};

__attribute__((destructor)) void CloseCookies() {
    gFull.close();
    gQuick.close();
}

} // namespace

MagicType MagicSniff(const uint8_t *data, size_t len, bool full) {
    MagicType t;
    if (!data || len == 0) return t;
    std::lock_guard<std::mutex> hold(gLock);
    magic_t m = full ? gFull.get() : gQuick.get();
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
