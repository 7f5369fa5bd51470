// The memory interface: a ten-word record over the host's allocator or the platform heap.
#include <cstdlib>
#include <cstring>

#include "core/state.h"
#include "platform/gmem.h"

namespace zt {

namespace {

// Host variant: word 0 holds the host record, and each word forwards with it first.
HostMemoryOps *Host(MemoryOps *m) { return static_cast<HostMemoryOps *>(m->context); }
void *ZT_CALL HostAlloc(MemoryOps *m, int32_t size) { return Host(m)->alloc(Host(m), size); }
void ZT_CALL HostFree(MemoryOps *m, void *p) { Host(m)->free(Host(m), p); }
void *ZT_CALL HostRealloc(MemoryOps *m, void *p, int32_t size) {
    return Host(m)->realloc(Host(m), p, size);
}
void *ZT_CALL HostCalloc(MemoryOps *m, int32_t count, int32_t size) {
    return Host(m)->calloc(Host(m), count, size);
}

// Platform heap variant. Sizes arrive as signed 32-bit words; a negative one cannot be met.
void *ZT_CALL HeapAlloc(MemoryOps *, int32_t size) {
    return size < 0 ? nullptr : std::malloc(static_cast<size_t>(size));
}
void ZT_CALL HeapFree(MemoryOps *, void *p) { std::free(p); }
void *ZT_CALL HeapRealloc(MemoryOps *, void *p, int32_t size) {
    return size < 0 ? nullptr : std::realloc(p, static_cast<size_t>(size));
}
void *ZT_CALL HeapCalloc(MemoryOps *, int32_t count, int32_t size) {
    if (count < 0 || size < 0) return nullptr;
    return std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

// Movable memory, both variants. A size with its top bit set never reaches the platform.
ZTHGLOBAL ZT_CALL WrapGlobalAlloc(MemoryOps *, uint32_t flags, uint32_t size) {
    if (size & 0x80000000u) return nullptr;
    return ztp::GlobalAlloc(flags, size);
}
ZTHGLOBAL ZT_CALL WrapGlobalReAlloc(MemoryOps *, ZTHGLOBAL h, uint32_t size, uint32_t flags) {
    if (size & 0x80000000u) return nullptr;
    return ztp::GlobalReAlloc(h, size, flags);
}
void *ZT_CALL WrapGlobalLock(MemoryOps *, ZTHGLOBAL h) { return ztp::GlobalLock(h); }
int32_t ZT_CALL WrapGlobalUnlock(MemoryOps *, ZTHGLOBAL h) { return ztp::GlobalUnlock(h); }
ZTHGLOBAL ZT_CALL WrapGlobalFree(MemoryOps *, ZTHGLOBAL h) { return ztp::GlobalFree(h); }

} // namespace

char *ZT_CALL DuplicateString(ZAPIServices *t, const char *s) {
    size_t n = std::strlen(s);
    char *copy = static_cast<char *>(Alloc(t, static_cast<int32_t>(n + 1)));
    if (copy) std::memcpy(copy, s, n + 1);
    return copy;
}

} // namespace zt

extern "C" ZT_EXPORT void ZT_CALL ZTSAFilterMemToInternal(ZAPIServices *target, MemoryOps *ops,
                                                          HostMemoryOps *host) {
    if (!ops) return;
    if (host) {
        ops->context = host;
        ops->Alloc = zt::HostAlloc;
        ops->Free = zt::HostFree;
        ops->Realloc = zt::HostRealloc;
        ops->Calloc = zt::HostCalloc;
    } else {
        ops->context = nullptr;
        ops->Alloc = zt::HeapAlloc;
        ops->Free = zt::HeapFree;
        ops->Realloc = zt::HeapRealloc;
        ops->Calloc = zt::HeapCalloc;
    }
    ops->GlobalAlloc = zt::WrapGlobalAlloc;
    ops->GlobalReAlloc = zt::WrapGlobalReAlloc;
    ops->GlobalLock = zt::WrapGlobalLock;
    ops->GlobalUnlock = zt::WrapGlobalUnlock;
    ops->GlobalFree = zt::WrapGlobalFree;
    if (host && target) target->DuplicateString = zt::DuplicateString;
}
