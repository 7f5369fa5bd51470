// Loading modules. Each call stores a code that says why it failed in errno.
#ifndef ZT_PLATFORM_DL_H
#define ZT_PLATFORM_DL_H

#include "ztutil.h"

namespace ztp {

// Loads the module at path; null on failure (errno ENOENT when no such file, otherwise the
// loader's own errno or EINVAL).
ZTHMODULE LoadModule(const char *path);
// Releases a module: 0, or -1 with errno set.
int FreeModule(ZTHMODULE module);
// Finds an entry point by name, or by ordinal (a name pointer below 0x10000: the symbol
// "zt_ordinal_N"); null with errno set when there is none.
void *FindEntry(ZTHMODULE module, const char *name);

} // namespace ztp

#endif
