/*
 * Serves host memory calls from the C heap while keeping a ledger of live blocks and their
 * requested sizes. Each callback recovers its host from the ops pointer, and the allocating ones
 * first ask whether this call must fail. Frees and moves are checked against the ledger, which
 * also feeds the leak report. The driver at the end replays an attempt, failing a later allocation
 * each time.
 */
#include "counting_host.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace zttest {

CountingHost::CountingHost() {
    rec_.ops.reserved = 0;
    rec_.ops.alloc = &Alloc;
    rec_.ops.free = &FreeFn;
    rec_.ops.realloc = &ReallocFn;
    rec_.ops.calloc = &CallocFn;
    rec_.self = this;
}

CountingHost::~CountingHost() {
    for (auto &kv : live_) std::free(kv.first);
}

// Counts toward the target only while a failure is armed. With a target of 2, the second call
// fails and the third passes, unless failFrom_ keeps it failing.
bool CountingHost::shouldFail() {
    ++allocs_;
    if (failAt_ <= 0) return false;
    ++counted_;
    bool fail = failFrom_ ? counted_ >= failAt_ : counted_ == failAt_;
    if (fail) ++failures_;
    return fail;
}

size_t CountingHost::liveBytes() const {
    size_t n = 0;
    for (auto &kv : live_) n += kv.second;
    return n;
}

std::string CountingHost::report() const {
    std::ostringstream os;
    os << live_.size() << " block(s) never freed";
    int shown = 0;
    for (auto &kv : live_) {
        if (shown++ == 8) { os << " ..."; break; }
        os << (shown == 1 ? ": " : ", ") << kv.second << " bytes";
    }
    if (badFrees_) os << "; " << badFrees_ << " bad free(s)";
    return os.str();
}

void *ZT_CALL CountingHost::Alloc(HostMemoryOps *h, int32_t size) {
    CountingHost *self = Of(h);
    if (self->shouldFail() || size < 0) return nullptr;
    // A zero size still gets a distinct block, recorded as 0 bytes.
    void *p = std::malloc(size ? static_cast<size_t>(size) : 1);
    if (p) self->live_[p] = static_cast<size_t>(size);
    return p;
}

void ZT_CALL CountingHost::FreeFn(HostMemoryOps *h, void *p) {
    CountingHost *self = Of(h);
    if (!p) return;
    ++self->frees_;
    auto it = self->live_.find(p);
    // An unknown pointer is only counted, never passed to std::free, so a double free cannot
    // corrupt the heap.
    if (it == self->live_.end()) { ++self->badFrees_; return; }
    self->live_.erase(it);
    std::free(p);
}

void *ZT_CALL CountingHost::ReallocFn(HostMemoryOps *h, void *p, int32_t size) {
    CountingHost *self = Of(h);
    if (self->shouldFail() || size < 0) return nullptr;
    if (p && !self->live_.count(p)) { ++self->badFrees_; return nullptr; }
    // Always move the block, so callers that keep a stale pointer after a Realloc are caught.
    void *q = std::malloc(size ? static_cast<size_t>(size) : 1);
    // The old block stays live and owned by the caller on failure.
    if (!q) return nullptr;
    if (p) {
        size_t old = self->live_[p];
        std::memcpy(q, p, old < static_cast<size_t>(size) ? old : static_cast<size_t>(size));
        self->live_.erase(p);
        std::free(p);
    }
    self->live_[q] = static_cast<size_t>(size);
    return q;
}

void *ZT_CALL CountingHost::CallocFn(HostMemoryOps *h, int32_t count, int32_t size) {
    CountingHost *self = Of(h);
    if (self->shouldFail() || count < 0 || size < 0) return nullptr;
    size_t n = static_cast<size_t>(count) * static_cast<size_t>(size);
    void *p = std::calloc(n ? n : 1, 1);
    if (p) self->live_[p] = n;
    return p;
}

long ForEachAllocationFailure(CountingHost &host, const std::function<void()> &attempt,
                              const std::function<void(long n)> &check) {
    long failedRuns = 0;
    for (long n = 1; n < 100000; ++n) {
        host.failAt(n);
        attempt();
        // Read before reset(), which clears the failure count and lets check allocate normally. An
        // attempt making three allocations fails for n = 1 to 3, ends at n = 4 and returns 3.
        bool sawFailure = host.failed();
        host.reset();
        check(n);
        if (!sawFailure) break;
        ++failedRuns;
    }
    return failedRuns;
}

} // namespace zttest
