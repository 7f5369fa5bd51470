// Movable memory: handles to blocks that are locked to reach their address. The emulation keeps
// a lock count per block, as the original calls do.
#ifndef ZT_PLATFORM_GMEM_H
#define ZT_PLATFORM_GMEM_H

#include "ztutil.h"

namespace ztp {

ZTHGLOBAL GlobalAlloc(uint32_t flags, uint32_t size);
// Resizes the block (moving it when unlocked or when ZT_GMEM_MOVEABLE is given); the handle,
// or null with the block unchanged.
ZTHGLOBAL GlobalReAlloc(ZTHGLOBAL h, uint32_t size, uint32_t flags);
// The block's address, counting one more lock; null for a handle that is not ours.
void *GlobalLock(ZTHGLOBAL h);
// Counts one lock off; non-zero while the block stays locked, 0 once unlocked.
int32_t GlobalUnlock(ZTHGLOBAL h);
// Frees the block; null on success, the handle when it is not a live block.
ZTHGLOBAL GlobalFree(ZTHGLOBAL h);
// Lock count of a live block, or -1 (for tests).
int GlobalLockCount(ZTHGLOBAL h);

} // namespace ztp

#endif
