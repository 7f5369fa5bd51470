// Pieces the fuzz targets share: an IOObj over the fuzzer's bytes, and stand-in conversions for
// a table that has no translation tables.
#ifndef ZT_FUZZ_COMMON_H
#define ZT_FUZZ_COMMON_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "ztutil.h"

namespace fuzzcommon {

// A read-only IOObj over bytes in memory; `obj` comes first, so the object is the IOObj.
struct FuzzIO {
    IOObj obj;
    const uint8_t *data;
    size_t size, pos;

    static int32_t ZT_CALL Read(IOObj *o, void *buf, int32_t n) {
        FuzzIO *f = reinterpret_cast<FuzzIO *>(o);
        if (n <= 0 || f->pos >= f->size) return 0;
        size_t k = std::min(size_t(n), f->size - f->pos);
        std::memcpy(buf, f->data + f->pos, k);
        f->pos += k;
        return int32_t(k);
    }
    static int32_t ZT_CALL Seek(IOObj *o, int32_t off, int32_t origin) {
        FuzzIO *f = reinterpret_cast<FuzzIO *>(o);
        int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(f->pos) : int64_t(f->size);
        if (base + off < 0) return 0;
        f->pos = size_t(base + off);
        return 1;
    }
    static int32_t ZT_CALL Tell(IOObj *o) { return int32_t(reinterpret_cast<FuzzIO *>(o)->pos); }

    FuzzIO(const uint8_t *bytes, size_t n) : obj{}, data(bytes), size(n), pos(0) {
        obj.kind = IOOBJ_KIND_LIVE;
        obj.Read = Read;
        obj.Seek = Seek;
        obj.Tell = Tell;
    }
    IOObj *io() { return &obj; }
};

// A ConvertCharset that makes texts grow, so that results left in the work buffer are used.
inline int32_t ZT_CALL GrowingConvert(ZAPIServices *, int32_t, const TextSpan *in, TextSpan *out,
                                      int32_t) {
    static std::string work;
    work.assign(in->ptr, size_t(in->len));
    work += work;
    if (int32_t(work.size()) > out->len)
        out->ptr = work.data();
    else
        std::memcpy(out->ptr, work.data(), work.size());
    out->len = int32_t(work.size());
    return 1;
}

// A UnicodeToCharset that keeps the low byte of every unit, as a one-byte character set would.
inline int32_t ZT_CALL LowByteToCharset(ZAPIServices *, const TextSpan *in, TextSpan *out, int32_t,
                                        int32_t) {
    int32_t n = 0;
    for (int32_t i = 0; i + 1 < in->len && n < out->len; i += 2)
        out->ptr[n++] = in->ptr[i] ? in->ptr[i] : '?';
    out->len = n;
    return 1;
}

} // namespace fuzzcommon

#endif
