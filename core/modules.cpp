// The per-table module registry: every module loaded through a table is loaded once and
// released exactly once, when the table is destroyed.
#include <cerrno>
#include <cstring>

#include "core/bytes.h"
#include "core/state.h"
#include "platform/dl.h"

namespace zt {

namespace {

constexpr int kGrowth = 5;

// Adds an entry; 1, or 0 with the registry unchanged when it cannot grow.
int AddEntry(ZAPIServices *t, ZTHMODULE handle, const char *name) {
    ServicesState *s = t->State;
    if (s->ModuleCount == s->ModuleCapacity) {
        int32_t newCap = s->ModuleCapacity + kGrowth;
        ModuleEntry **grown;
        if (s->ModuleCapacity == 0)
            grown = static_cast<ModuleEntry **>(Alloc(t, newCap * static_cast<int32_t>(sizeof(ModuleEntry *))));
        else
            grown = static_cast<ModuleEntry **>(
                Realloc(t, s->Modules, newCap * static_cast<int32_t>(sizeof(ModuleEntry *))));
        if (!grown) return 0;
        s->Modules = grown;
        for (int32_t i = s->ModuleCapacity; i < newCap; ++i) grown[i] = nullptr;
        for (int32_t i = s->ModuleCapacity; i < newCap; ++i) {
            grown[i] = static_cast<ModuleEntry *>(Alloc(t, sizeof(ModuleEntry)));
            if (!grown[i]) {
                // Keep the previous capacity: the entries made so far go again.
                for (int32_t j = s->ModuleCapacity; j < i; ++j) {
                    Free(t, grown[j]);
                    grown[j] = nullptr;
                }
                return 0;
            }
        }
        s->ModuleCapacity = newCap;
    }
    ModuleEntry *e = s->Modules[s->ModuleCount];
    e->handle = handle;
    std::strncpy(e->name, name, kModuleNameSize - 1);
    e->name[kModuleNameSize - 1] = '\0';
    ++s->ModuleCount;
    return 1;
}

} // namespace

void ReleaseModuleRegistry(ZAPIServices *t) {
    ServicesState *s = t->State;
    for (int32_t i = 0; i < s->ModuleCount; ++i) ztp::FreeModule(s->Modules[i]->handle);
    if (s->Modules)
        for (int32_t i = 0; i < s->ModuleCapacity; ++i) Free(t, s->Modules[i]);
    Free(t, s->Modules);
    s->Modules = nullptr;
    s->ModuleCount = s->ModuleCapacity = 0;
}

} // namespace zt

extern "C" ZT_EXPORT int32_t ZT_CALL ZTSALoadLibrary(ZAPIServices *t, const char *name,
                                                     ZTHMODULE *out) {
    if (out) *out = nullptr;
    if (!name) {
        errno = EINVAL;
        return 0;
    }
    zt::ServicesState *s = zt::State(t);
    // "lwpapin.dll" keeps its own life: it is loaded anew on every request and never released.
    bool registered = s && std::strcmp(name, "lwpapin.dll") != 0;
    if (registered) {
        for (int32_t i = 0; i < s->ModuleCount; ++i) {
            if (ztb::AsciiEqualNoCase(s->Modules[i]->name, name)) {
                if (out) *out = s->Modules[i]->handle;
                return 1;
            }
        }
    }
    const char *dir = s ? s->ModuleDirectory : nullptr;
    ZTHMODULE h = nullptr;
    if (dir) {
        char path[zt::kPathSize];
        size_t dl = std::strlen(dir), nl = std::strlen(name);
        if (dl + nl >= sizeof path) {
            // Directory and name together do not fit the path buffer: the load is refused
            // rather than cut to some other file's name.
            errno = ENAMETOOLONG;
            return 0;
        }
        std::memcpy(path, dir, dl);
        std::memcpy(path + dl, name, nl + 1);
        h = ztp::LoadModule(path);
        if (!h) h = ztp::LoadModule(name);
    } else {
        h = ztp::LoadModule(name);
    }
    if (out) *out = h;
    if (!h) return 0;
    return registered ? zt::AddEntry(t, h, name) : 1;
}

extern "C" ZT_EXPORT void *ZT_CALL ZTSAGetProcAddress(ZAPIServices *t, ZTHMODULE module,
                                                      const char *name) {
    return ztp::FindEntry(module, name);
}

// Modules live until their table is destroyed, so a release request is accepted and ignored.
// The logging sink is the same do-nothing operation, exported under its own name.
extern "C" ZT_EXPORT void ZT_CALL ZTSAFreeLibrary(ZAPIServices *t, ZTHMODULE module) {}
extern "C" ZT_EXPORT void ZT_CALL ErrorLog2(ZAPIServices *t, void *ignored)
    __attribute__((alias("ZTSAFreeLibrary")));
