// Pieces the fuzz targets share: an IOObj over the fuzzer's bytes (the tests' in-memory
// stream), and stand-in conversions for a table that has no translation tables.
#ifndef ZT_FUZZ_COMMON_H
#define ZT_FUZZ_COMMON_H

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/common/mem_stream.h"
#include "ztutil.h"

namespace fuzzcommon {

// The fuzzer's bytes as a stream.
struct FuzzIO : zttest::MemStream {
    FuzzIO(const uint8_t *bytes, size_t n)
        : MemStream(std::string(reinterpret_cast<const char *>(bytes), n)) {}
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
