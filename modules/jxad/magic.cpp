// libmagic for the broad identification: text or other data, and the text's character set.
// The library itself is loaded on first use (lazy_lib.h), so that detecting a document with a
// signature of ours never maps it; without it the answer is "unknown" and the detector's own
// text check decides. The compiled database takes milliseconds to load, so the module loads it
// once, on first use, and keeps it until it is unloaded; a libmagic cookie must not be used by
// two threads at once, hence the lock.
//
// The cookie runs without the "soft" magic: that alone tells text from binary data and names
// the character set in microseconds. The soft rules (hundreds of them for text, regular
// expressions among them) cost up to half a millisecond per document, and what they could name
// for a head with no signature of ours is a format the detector does not report.
#include <magic.h>

#include <iterator>
#include <mutex>

#include "modules/common/lazy_lib.h"
#include "modules/jxad/detect.h"

#ifndef ZT_LIBMAGIC_SONAME
#error "ZT_LIBMAGIC_SONAME names the libmagic this build was made against"
#endif

namespace jxad {
namespace {

// No decompression (libmagic may run external programs for it), and none of the parsers that
// add nothing for documents or that we do better ourselves (compound files, ELF, tar).
constexpr int kMagicFlags = MAGIC_MIME_TYPE | MAGIC_MIME_ENCODING | MAGIC_NO_CHECK_COMPRESS |
                            MAGIC_NO_CHECK_ELF | MAGIC_NO_CHECK_CDF | MAGIC_NO_CHECK_TAR |
                            MAGIC_NO_CHECK_APPTYPE | MAGIC_NO_CHECK_TOKENS | MAGIC_NO_CHECK_JSON |
                            MAGIC_NO_CHECK_CSV;

#define ZT_MAGIC_FUNCTIONS(X) X(magic_open) X(magic_load) X(magic_close) X(magic_buffer)
struct MagicApi {
#define ZT_MAGIC_SLOT(f) decltype(&::f) f;
    ZT_MAGIC_FUNCTIONS(ZT_MAGIC_SLOT)
#undef ZT_MAGIC_SLOT
};
#define ZT_MAGIC_NAME(f) #f,
constexpr const char *kMagicNames[] = {ZT_MAGIC_FUNCTIONS(ZT_MAGIC_NAME)};
#undef ZT_MAGIC_NAME

// The library and the cookie over it, in one object so that the cookie is closed before the
// library is (members go after the destructor's body).
struct Cookie {
    ztc::LazyLibrary<MagicApi, std::size(kMagicNames)> lib{ZT_LIBMAGIC_SONAME, kMagicNames};
    const MagicApi *api = nullptr;
    magic_t m = nullptr;
    bool tried = false;
    long calls = 0;
    magic_t get() {
        if (!tried) {
            tried = true;
            api = lib.Get();
            m = api ? api->magic_open(kMagicFlags | MAGIC_NO_CHECK_SOFT) : nullptr;
            if (m && api->magic_load(m, nullptr) != 0) {
                api->magic_close(m);
                m = nullptr;
            }
        }
        return m;
    }
    ~Cookie() {
        if (m) api->magic_close(m);
    }
};

std::mutex gLock;
Cookie gCookie;

} // namespace

MagicType MagicSniff(const uint8_t *data, size_t len) {
    MagicType t;
    if (!data || len == 0) return t;
    std::lock_guard<std::mutex> hold(gLock);
    magic_t m = gCookie.get();
    if (!m) return t;
    ++gCookie.calls;
    const char *r = gCookie.api->magic_buffer(m, data, len);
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
