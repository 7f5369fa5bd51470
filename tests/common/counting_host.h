// A host allocator for tests: counts every call, can fail the Nth allocating call, and knows
// which blocks were never freed. It is the main tool for proving that everything goes through
// the host and that no failure path leaves memory behind.
#ifndef ZT_TESTS_COUNTING_HOST_H
#define ZT_TESTS_COUNTING_HOST_H

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "ztutil.h"

namespace zttest {

class CountingHost {
public:
    CountingHost();
    ~CountingHost();
    CountingHost(const CountingHost &) = delete;
    CountingHost &operator=(const CountingHost &) = delete;

    HostMemoryOps *ops() { return &rec_.ops; }

    // Fail the Nth allocating call (alloc, calloc, realloc) from now on, counting from 1;
    // 0 never fails. Only that one call fails unless failFrom() is used.
    void failAt(long n) { failAt_ = n; failFrom_ = false; counted_ = 0; }
    // Fail the Nth allocating call and every one after it.
    void failFrom(long n) { failAt_ = n; failFrom_ = true; counted_ = 0; }
    bool failed() const { return failures_ > 0; }
    void reset() { failAt_ = 0; failFrom_ = false; counted_ = 0; failures_ = 0; }

    long allocCalls() const { return allocs_; }   // alloc + calloc + realloc calls
    long freeCalls() const { return frees_; }
    long liveBlocks() const { return static_cast<long>(live_.size()); }
    size_t liveBytes() const;
    bool owns(const void *p) const { return live_.count(const_cast<void *>(p)) != 0; }
    // The size of a live block this host handed out; 0 for any other pointer.
    size_t sizeOf(const void *p) const {
        auto it = live_.find(const_cast<void *>(p));
        return it == live_.end() ? 0 : it->second;
    }
    // Frees of pointers this host never handed out (double frees, foreign blocks).
    long badFrees() const { return badFrees_; }
    // A readable list of what was never freed, for test messages.
    std::string report() const;

private:
    struct Rec {
        HostMemoryOps ops;
        CountingHost *self;
    } rec_;
    static void *ZT_CALL Alloc(HostMemoryOps *h, int32_t size);
    static void ZT_CALL FreeFn(HostMemoryOps *h, void *p);
    static void *ZT_CALL ReallocFn(HostMemoryOps *h, void *p, int32_t size);
    static void *ZT_CALL CallocFn(HostMemoryOps *h, int32_t count, int32_t size);
    static CountingHost *Of(HostMemoryOps *h) { return reinterpret_cast<Rec *>(h)->self; }
    bool shouldFail();

    long failAt_ = 0;
    bool failFrom_ = false;
    long counted_ = 0;
    long failures_ = 0;
    long allocs_ = 0;
    long frees_ = 0;
    long badFrees_ = 0;
    std::map<void *, size_t> live_;
};

// Runs `attempt` with the Nth allocating call failing, for N = 1, 2, ... until an attempt
// completes without any injected failure; after each attempt `check` runs (typically: nothing
// left allocated). Returns the number of attempts that saw a failure.
long ForEachAllocationFailure(CountingHost &host, const std::function<void()> &attempt,
                              const std::function<void(long n)> &check);

} // namespace zttest

#endif
