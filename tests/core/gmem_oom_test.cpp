// Movable memory when the platform layer's own bookkeeping runs out of memory. The handle set
// allocates with operator new, which this executable replaces so that a test can make it fail.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "core/state.h"
#include "platform/gmem.h"

namespace {
int gFailNew = 0; // while non-zero, every operator new throws
}

void *operator new(std::size_t n) {
    if (gFailNew) throw std::bad_alloc();
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    return gFailNew ? nullptr : std::malloc(n ? n : 1);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(MovableMemory, BookkeepingOutOfMemoryGivesNullNotAnException) {
    MemoryOps m;
    ZTSAFilterMemToInternal(nullptr, &m, nullptr);
    ZTHGLOBAL h = reinterpret_cast<ZTHGLOBAL>(1);
    gFailNew = 1;
    EXPECT_NO_THROW(h = m.GlobalAlloc(&m, ZT_GMEM_MOVEABLE, 16));
    gFailNew = 0;
    EXPECT_EQ(h, nullptr);
    // Nothing was half made: the next request works and is released normally.
    h = m.GlobalAlloc(&m, ZT_GMEM_MOVEABLE, 16);
    ASSERT_TRUE(h);
    EXPECT_EQ(m.GlobalFree(&m, h), nullptr);
}

} // namespace
