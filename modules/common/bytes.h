// Byte helpers of the modules and tools: little-endian numbers from a bounded buffer, ASCII
// case-insensitive comparison, and reading an IOObj at absolute offsets, including the one way
// the modules and tools measure a stream that cannot tell its length.
#ifndef ZT_MODULES_COMMON_BYTES_H
#define ZT_MODULES_COMMON_BYTES_H

#include <cstddef>
#include <cstdint>

#include "core/bytes.h"
#include "ztutil.h"

namespace ztc {

// The little-endian readers and ASCII comparisons are the library's own (core/bytes.h, a
// header without dependencies), so that there is one copy of each.
using ztb::AsciiEqualNoCaseN;
using ztb::AsciiLower;
using ztb::Le16;
using ztb::Le32;
using ztb::Le64;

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
