// Byte helpers of the modules and tools: little-endian numbers from a bounded buffer, ASCII
// case-insensitive comparison, and reading an IOObj at absolute offsets, including the one way
// the modules measure a stream that cannot tell its length.
#ifndef ZT_MODULES_COMMON_BYTES_H
#define ZT_MODULES_COMMON_BYTES_H

#include <cstddef>
#include <cstdint>

#include "ztutil.h"

namespace ztc {

// Numbers assembled from their bytes, first byte lowest, whatever the host's byte order.
inline uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Le64(const uint8_t *p) {
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
// Equal without regard to the case of ASCII letters (other bytes compare as they are).
bool AsciiEqualNoCase(const char *a, const char *b, size_t n);

// Bytes read at absolute offset `off` into buf: fewer at the end of the stream, 0 when the
// offset cannot be reached or the stream has no Seek or Read. A stream that claims to have
// delivered more than was asked is believed only up to the request.
size_t ReadAt(IOObj *io, uint64_t off, void *buf, size_t len);

// The stream's length: Seek to the end and Tell where the stream can; otherwise the first
// offset at which no byte can be read, found by doubling and then halving probing reads. -1
// when the stream cannot be read at all (no Seek or no Read). The position is left anywhere.
int64_t MeasureStream(IOObj *io);

} // namespace ztc

#endif
