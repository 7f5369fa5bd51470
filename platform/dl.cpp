#include "platform/dl.h"

#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>

namespace ztp {

ZTHMODULE LoadModule(const char *path) {
    if (!path || !*path) {
        errno = EINVAL;
        return nullptr;
    }
    errno = 0;
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (h) return h;
    // dlopen says why only in text; tell "no such file" apart from "not a loadable module".
    int saved = errno;
    struct stat st;
    bool hasSlash = false;
    for (const char *p = path; *p; ++p) hasSlash |= (*p == '/');
    if (hasSlash && stat(path, &st) != 0)
        errno = ENOENT;
    else if (!hasSlash && saved == 0)
        errno = ENOENT; // a bare name the loader's search path does not know
    else
        errno = saved ? saved : EINVAL;
    return nullptr;
}

int FreeModule(ZTHMODULE module) {
    if (!module) {
        errno = EINVAL;
        return -1;
    }
    if (dlclose(module) != 0) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

void *FindEntry(ZTHMODULE module, const char *name) {
    if (!module || !name) {
        errno = EINVAL;
        return nullptr;
    }
    char symbol[32];
    if (ZT_IS_ORDINAL(name)) {
        std::snprintf(symbol, sizeof symbol, "zt_ordinal_%u",
                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
        name = symbol;
    }
    dlerror();
    void *p = dlsym(module, name);
    if (!p) errno = ENOENT;
    return p;
}

} // namespace ztp
