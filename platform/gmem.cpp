#include "platform/gmem.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace ztp {

namespace {

struct Block {
    uint32_t magic;
    uint32_t size;
    int lockCount;
    void *data;
};

constexpr uint32_t kMagic = 0x474D454Du; // "GMEM"

// Handles are validated against the live set, so a stale or foreign handle is refused
// instead of being dereferenced; the platform calls are process-wide, hence the lock.
std::mutex gLock;
std::unordered_set<Block *> &Live() {
    static std::unordered_set<Block *> live;
    return live;
}

Block *Find(ZTHGLOBAL h) {
    Block *b = static_cast<Block *>(h);
    return (b && Live().count(b)) ? b : nullptr;
}

} // namespace

ZTHGLOBAL GlobalAlloc(uint32_t flags, uint32_t size) {
    Block *b = static_cast<Block *>(std::malloc(sizeof(Block)));
    if (!b) return nullptr;
    b->data = (flags & ZT_GMEM_ZEROINIT) ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
    if (!b->data) {
        std::free(b);
        return nullptr;
    }
    b->magic = kMagic;
    b->size = size;
    b->lockCount = 0;
    std::lock_guard<std::mutex> g(gLock);
    try {
        Live().insert(b);
    } catch (...) {
        // No room to record the handle: the block goes again, and the caller sees only null.
        std::free(b->data);
        std::free(b);
        return nullptr;
    }
    return b;
}

ZTHGLOBAL GlobalReAlloc(ZTHGLOBAL h, uint32_t size, uint32_t flags) {
    std::lock_guard<std::mutex> g(gLock);
    Block *b = Find(h);
    if (!b) return nullptr;
    // A locked fixed block may not move: only shrinking in place is possible then.
    if (b->lockCount > 0 && !(flags & ZT_GMEM_MOVEABLE) && size > b->size) return nullptr;
    void *p = std::realloc(b->data, size ? size : 1);
    if (!p) return nullptr;
    if ((flags & ZT_GMEM_ZEROINIT) && size > b->size) std::memset(static_cast<char *>(p) + b->size, 0, size - b->size);
    b->data = p;
    b->size = size;
    return b;
}

void *GlobalLock(ZTHGLOBAL h) {
    std::lock_guard<std::mutex> g(gLock);
    Block *b = Find(h);
    if (!b) return nullptr;
    ++b->lockCount;
    return b->data;
}

int32_t GlobalUnlock(ZTHGLOBAL h) {
    std::lock_guard<std::mutex> g(gLock);
    Block *b = Find(h);
    if (!b || b->lockCount == 0) return 0;
    --b->lockCount;
    return b->lockCount > 0 ? 1 : 0;
}

ZTHGLOBAL GlobalFree(ZTHGLOBAL h) {
    std::lock_guard<std::mutex> g(gLock);
    Block *b = Find(h);
    if (!b) return h;
    Live().erase(b);
    std::free(b->data);
    b->magic = 0;
    std::free(b);
    return nullptr;
}

int GlobalLockCount(ZTHGLOBAL h) {
    std::lock_guard<std::mutex> g(gLock);
    Block *b = Find(h);
    return b ? b->lockCount : -1;
}

} // namespace ztp
