// The private state behind a services table (slot 99), and the internal entry points through which
// the subsystems meet. Only library code includes this header.
#ifndef ZT_CORE_STATE_H
#define ZT_CORE_STATE_H

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "ztutil.h"

namespace zt {
using ::ServicesState;

inline constexpr int kModuleNameSize = 50;   // 49 characters and a terminator
inline constexpr int kPathSize = 260;        // 259 characters and a terminator
inline constexpr int kTranslationTables = 56;
inline constexpr int kLanguageCount = 24;    // LanguageId 0..23

struct ModuleEntry {
    ZTHMODULE handle;
    char name[kModuleNameSize]; // the name as the caller passed it, cut to 49 characters
};

// One translation-table file (".xtu" to Unicode, ".utx" from Unicode), loaded on demand.
struct TranslationTable {
    std::FILE *file;        // open "rb" while loaded; pages are read from it on demand
    int32_t tried;          // 1 once an open was attempted; a missing or malformed file is not
                            // tried again, a load that ran out of memory is
    uint8_t *header;        // owned copy of the 40-byte header
    uint32_t leadRanges[2]; // u16 low | u16 high << 16, per range record; 0 when absent
    uint32_t *pageOffsets;  // 256 file offsets by key byte; 0 = no page
    uint8_t **pages;        // 256 loaded pages by key byte, as charsets/charsets.h lays them out
};

struct FontHandleEntry {
    int32_t position; // zero-based font position
    int32_t size;
    uint8_t style;    // style flags, compared as one byte
    ZTHFONT handle;   // null when the platform refused the font
};

} // namespace zt

// The table's private state (slot 99). Declared at global scope because the public header names
// it there, opaque.
struct ServicesState {
    int32_t ModuleCount;
    int32_t ModuleCapacity;
    zt::ModuleEntry **Modules;

    int32_t FillCount;
    int32_t FillCapacity;
    FillSpec *Fills;
    ZTHBRUSH *FillBrushes;

    int32_t FontCount;
    int32_t FontCapacity;
    char **FontNames;
    LOGFONTA *FontRecords;

    int32_t FontHandleCount;
    int32_t FontHandleCapacity;
    zt::FontHandleEntry *FontHandles;

    ZTDetectorEntry DetectorEntry;
    ZTHMODULE DetectorModule;

    zt::TranslationTable FromUnicodeTables[zt::kTranslationTables];
    zt::TranslationTable ToUnicodeTables[zt::kTranslationTables];

    char *ModuleDirectory; // ends in a separator
    char *ProfilePath;

    char *LocaleNames[zt::kLanguageCount];

    char *ConvBuf;
    int32_t ConvBufSize;

    // The locale texts behind LocaleNames (ztp::LocaleTexts, from the table's Alloc), made once
    // per language on first use and released with the names; entry 0 holds the C locale's.
    // Formatting reads them instead of switching any locale.
    void *LocaleObjects[zt::kLanguageCount];
};

namespace zt {
using ::ServicesState;

inline ServicesState *State(ZAPIServices *t) { return t ? t->State : nullptr; }

// Allocation through the table's own slots, so a host that replaces a slot changes the
// library's allocations too.
inline void *Alloc(ZAPIServices *t, int32_t n) { return t->Memory.Alloc(&t->Memory, n); }
// Null is passed over here, so that no host allocator sees it needlessly.
inline void Free(ZAPIServices *t, void *p) {
    if (p) t->Memory.Free(&t->Memory, p);
}
// Hands p to the Free slot even when it is null, for the releases whose interface says they
// hand over an array that may never have been allocated (a property list's entries, the font
// arrays at destruction): a host that replaced the slot sees those calls.
inline void FreeSlot(ZAPIServices *t, void *p) { t->Memory.Free(&t->Memory, p); }
inline void *Realloc(ZAPIServices *t, void *p, int32_t n) {
    return t->Memory.Realloc(&t->Memory, p, n);
}
inline void *Calloc(ZAPIServices *t, int32_t c, int32_t n) {
    return t->Memory.Calloc(&t->Memory, c, n);
}

// ---- Slot filling: each subsystem stores its own function slots at creation. ----
void FillCoreSlots(ZAPIServices *t);     // core/
void FillIoSlots(ZAPIServices *t);       // io/
void FillFormatsSlots(ZAPIServices *t);  // formats/
void FillFontSlots(ZAPIServices *t);     // fonts/
void FillGraphicsSlots(ZAPIServices *t); // graphics/
void FillCharsetSlots(ZAPIServices *t);  // charsets/
void FillLocaleSlots(ZAPIServices *t);   // locale/

// ---- Set-up and release steps that creation and destruction run. ----
// locale/: creation steps after the slots are filled.
int32_t ZT_CALL SetCodePage(ZAPIServices *t, int32_t charset);
int32_t SetToday(ZAPIServices *t, const int32_t *record);
int32_t InitLocaleNames(ZAPIServices *t);
void ReleaseLocaleNames(ZAPIServices *t); // names and the locale objects behind them
// charsets/: every loaded translation table of both directions.
void ReleaseTranslationTables(ZAPIServices *t);

// ---- Internal operations shared between subsystems. ----
// core/memory.cpp
char *ZT_CALL DuplicateString(ZAPIServices *t, const char *s);
// core/files.cpp: the internal file primitives; `context` is the table's FileContext, ignored.
int FileAccess(const char *path, int mode, ZTWord context);
// Opens a regular file only, without waiting on the name, close-on-exec (ztp::OpenRegularFile).
std::FILE *FileOpen(const char *path, const char *mode, ZTWord context);
// Opens whatever the name is (a host's output may be a pipe), close-on-exec.
std::FILE *FileOpenOutput(const char *path, const char *mode, ZTWord context);
int FileClose(std::FILE *f); // 0, or -1 with errno set
int FileRemove(const char *path, ZTWord context);
// core/small.cpp: the date and time stamps of a given broken-down time.
char *FormatDateStamp(const std::tm &tm, char *buf);
char *FormatTimeStamp(const std::tm &tm, char *buf);
// core/modules.cpp
void ReleaseModuleRegistry(ZAPIServices *t);

} // namespace zt

#endif
