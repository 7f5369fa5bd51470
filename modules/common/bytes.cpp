// Reading an IOObj at absolute offsets (its offsets are signed 32-bit numbers).
#include "modules/common/bytes.h"

#include <climits>

namespace ztc {

size_t ReadAt(IOObj *io, uint64_t off, void *buf, size_t len) {
    if (!io || !io->Seek || !io->Read || len == 0) return 0;
    if (off > static_cast<uint64_t>(INT32_MAX)) return 0;
    if (io->Seek(io, static_cast<int32_t>(off), IO_SEEK_SET) != 1) return 0;
    size_t got = 0;
    auto *out = static_cast<uint8_t *>(buf);
    while (got < len) {
        size_t want = len - got;
        if (want > static_cast<size_t>(INT32_MAX)) want = INT32_MAX;
        int32_t n = io->Read(io, out + got, static_cast<int32_t>(want));
        if (n <= 0) break;
        got += static_cast<size_t>(n) > want ? want : static_cast<size_t>(n);
    }
    return got;
}

namespace {

bool ReadableAt(IOObj *io, uint64_t off) {
    uint8_t b;
    return ReadAt(io, off, &b, 1) == 1;
}

} // namespace

int64_t MeasureStream(IOObj *io) {
    if (!io || !io->Seek || !io->Read) return -1;
    if (io->Tell && io->Seek(io, 0, IO_SEEK_END) == 1) {
        int32_t t = io->Tell(io);
        if (t >= 0) return t;
    }
    // No usable Tell: the first unreadable offset, by doubling, then by halving.
    if (!ReadableAt(io, 0)) return 0;
    uint64_t lo = 0, hi = 1; // lo readable, hi unknown
    while (hi <= static_cast<uint64_t>(INT32_MAX) && ReadableAt(io, hi)) {
        lo = hi;
        hi *= 2;
    }
    if (hi > static_cast<uint64_t>(INT32_MAX)) hi = static_cast<uint64_t>(INT32_MAX) + 1;
    while (hi - lo > 1) { // lo readable, hi not
        uint64_t mid = lo + (hi - lo) / 2;
        if (ReadableAt(io, mid)) lo = mid;
        else hi = mid;
    }
    return static_cast<int64_t>(lo + 1);
}

} // namespace ztc
