// Reading a document through its IOObj at absolute offsets.
#include <climits>
#include <cstring>

#include "modules/jxad/detect.h"

namespace jxad {

size_t Source::ReadAt(uint64_t off, void *buf, size_t len) {
    if (!io_ || !io_->Seek || !io_->Read || len == 0) return 0;
    if (off > static_cast<uint64_t>(INT32_MAX)) return 0;
    if (io_->Seek(io_, static_cast<int32_t>(off), IO_SEEK_SET) != 1) return 0;
    size_t got = 0;
    auto *out = static_cast<uint8_t *>(buf);
    while (got < len) {
        size_t want = len - got;
        if (want > static_cast<size_t>(INT32_MAX)) want = INT32_MAX;
        int32_t n = io_->Read(io_, out + got, static_cast<int32_t>(want));
        // A stream that claims more than it was asked for is not believed beyond the request.
        if (n <= 0) break;
        got += static_cast<size_t>(n) > want ? want : static_cast<size_t>(n);
    }
    return got;
}

bool Source::ReadableAt(uint64_t off) {
    uint8_t b;
    return ReadAt(off, &b, 1) == 1;
}

uint64_t Source::Size() {
    if (sized_) return size_;
    sized_ = true;
    if (!io_ || !io_->Seek || !io_->Read) return size_ = 0;
    if (io_->Tell && io_->Seek(io_, 0, IO_SEEK_END) == 1) {
        int32_t t = io_->Tell(io_);
        if (t >= 0) return size_ = static_cast<uint64_t>(t);
    }
    // No usable Tell: find the first unreadable offset by doubling, then by halving.
    if (!ReadableAt(0)) return size_ = 0;
    uint64_t lo = 0, hi = 1; // lo readable, hi unknown
    while (hi <= static_cast<uint64_t>(INT32_MAX) && ReadableAt(hi)) {
        lo = hi;
        hi *= 2;
    }
    if (hi > static_cast<uint64_t>(INT32_MAX)) hi = static_cast<uint64_t>(INT32_MAX) + 1;
    while (hi - lo > 1) { // lo readable, hi not
        uint64_t mid = lo + (hi - lo) / 2;
        if (ReadableAt(mid)) lo = mid;
        else hi = mid;
    }
    return size_ = lo + 1;
}

} // namespace jxad
