// Creation and destruction of a services table. The order of both is fixed: hosts and filters
// observe it through their allocators and through the modules they see loaded and released.
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "platform/dl.h"
#include "platform/gdi/gdi.h"

namespace zt {

namespace {

// Releases what a failed creation acquired, in the order creation's failure path gives.
void FailCreation(MemoryOps *mem, ZAPIServices *t, ServicesState *s, bool zeroed) {
    if (t && s && zeroed) {
        ReleaseModuleRegistry(t);
        Free(t, s->ModuleDirectory);
        Free(t, s->ProfilePath);
    }
    void *block = (t && zeroed) ? t->ClientBlock : nullptr;
    if (s) mem->Free(mem, s);
    if (block) mem->Free(mem, block);
    if (t) mem->Free(mem, t);
}

char *CopyModuleDirectory(ZAPIServices *t, const char *dir) {
    size_t n = std::strlen(dir);
    char *copy = static_cast<char *>(Alloc(t, static_cast<int32_t>(n + 2)));
    if (!copy) return nullptr;
    if (n == 0 || dir[n - 1] == '/' || dir[n - 1] == '\\') {
        std::memcpy(copy, dir, n + 1);
    } else {
        // Modules and data are found by appending a file name, so the directory always ends in
        // a separator; on this platform that is '/'.
        std::memcpy(copy, dir, n);
        copy[n] = '/';
        copy[n + 1] = '\0';
    }
    return copy;
}

} // namespace

} // namespace zt

extern "C" ZT_EXPORT ZAPIServices *ZT_CALL ZTSACreateZAPIServices(HostMemoryOps *host,
                                                                  ZTWord reserved,
                                                                  const char *moduleDir,
                                                                  const char *profilePath) {
    using namespace zt;
    MemoryOps mem;
    std::memset(&mem, 0, sizeof mem);
    ZTSAFilterMemToInternal(nullptr, &mem, host);

    // Both are attempted even when the first fails, as hosts counting their calls expect.
    ZAPIServices *t = static_cast<ZAPIServices *>(mem.Alloc(&mem, sizeof(ZAPIServices)));
    ServicesState *s = static_cast<ServicesState *>(mem.Alloc(&mem, sizeof(ServicesState)));
    if (!t || !s) {
        FailCreation(&mem, t, s, false);
        return nullptr;
    }
    std::memset(t, 0, sizeof *t);
    std::memset(s, 0, sizeof *s);
    t->State = s;
    t->Memory = mem;

    void *block = Alloc(t, CLIENT_BLOCK_SIZE);
    if (block) {
        std::memset(block, 0, CLIENT_BLOCK_SIZE);
        t->ClientBlock = block;
    }
    if (moduleDir) s->ModuleDirectory = CopyModuleDirectory(t, moduleDir);
    if (profilePath) s->ProfilePath = DuplicateString(t, profilePath);

    if (!ZTSALoadLibrary(t, "jxad.dll", &s->DetectorModule)) {
        // Loaded but not registered (the registry could not grow): nothing would ever release
        // it, so it goes now and creation fails like any other out-of-memory case.
        if (s->DetectorModule) ztp::FreeModule(s->DetectorModule);
        FailCreation(&mem, t, s, true);
        return nullptr;
    }
    s->DetectorEntry =
        reinterpret_cast<ZTDetectorEntry>(ZTSAGetProcAddress(t, s->DetectorModule, "jxAutoDet"));
    if (!s->DetectorEntry) {
        FailCreation(&mem, t, s, true);
        return nullptr;
    }

    FillCoreSlots(t);
    FillIoSlots(t);
    FillFormatsSlots(t);
    FillFontSlots(t);
    FillGraphicsSlots(t);
    FillCharsetSlots(t);
    FillLocaleSlots(t);

    SetCodePage(t, 0);
    if (t->SetLanguage) t->SetLanguage(t, 0);
    SetToday(t, nullptr);
    InitLocaleNames(t);
    return t;
}

extern "C" ZT_EXPORT void ZT_CALL ZTSADestroyZAPIServices(ZAPIServices *t) {
    using namespace zt;
    if (!t || !t->State) return;
    ServicesState *s = t->State;

    if (t->ClientBlock) Free(t, t->ClientBlock);
    ReleaseModuleRegistry(t);
    ReleaseTranslationTables(t);
    if (s->ConvBuf) Free(t, s->ConvBuf);
    ReleaseLocaleNames(t);

    for (int32_t i = 0; i < s->FontCount; ++i) Free(t, s->FontNames[i]);
    FreeSlot(t, s->FontNames);
    for (int32_t i = 0; i < s->FontHandleCount; ++i)
        if (s->FontHandles[i].handle) ztp::gdi::DeleteObject(s->FontHandles[i].handle);
    FreeSlot(t, s->FontHandles);
    if (s->FontRecords) Free(t, s->FontRecords);

    if (s->Fills) Free(t, s->Fills);
    if (s->FillBrushes) {
        for (int32_t i = 0; i < s->FillCount; ++i)
            if (s->FillBrushes[i]) ztp::gdi::DeleteObject(s->FillBrushes[i]);
        Free(t, s->FillBrushes);
    }

    if (s->ModuleDirectory) Free(t, s->ModuleDirectory);
    if (s->ProfilePath) Free(t, s->ProfilePath);

    // Both go through the table's own record, as every release does: a host's Free may find
    // its table from that address. The slot is read before the table it lives in goes.
    auto freeFn = t->Memory.Free;
    freeFn(&t->Memory, s);
    freeFn(&t->Memory, t);
}
