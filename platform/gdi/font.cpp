// Fonts of the object layer. A font object keeps the LOGFONTA it was made from.
#include <cstring>
#include <new>

#include "platform/gdi/gdi.h"

namespace ztp::gdi {

namespace {

struct Font : Object {
    LOGFONTA lf;
};

void DestroyFont(Object *o) { delete static_cast<Font *>(o); }

} // namespace

ZTHFONT CreateFontIndirectA(const LOGFONTA *lf) {
    if (!lf) return nullptr;
    Font *f = new (std::nothrow) Font();
    if (!f) return nullptr;
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    if (!Register(f, Kind::Font, DestroyFont)) {
        delete f;
        return nullptr;
    }
    return f;
}

int32_t GetTextFaceA(ZTHDC dc, int32_t size, char *buf) {
    Font *f = static_cast<Font *>(Selected(dc, Kind::Font));
    if (!f) return 0;
    int32_t n = static_cast<int32_t>(std::strlen(f->lf.lfFaceName));
    if (!buf || size <= 0) return n + 1;
    if (n > size - 1) n = size - 1;
    std::memcpy(buf, f->lf.lfFaceName, static_cast<size_t>(n));
    buf[n] = '\0';
    return n;
}

// Metrics and extents need a real face behind the font; until one is opened there is none.
int32_t GetTextMetricsA(ZTHDC dc, TEXTMETRICA *tm) { return 0; }
int32_t GetTextExtentPoint32A(ZTHDC dc, const char *text, int32_t len, ZTSIZE *size) { return 0; }

} // namespace ztp::gdi
