// Logical palettes of the object layer, with the platform calls' usual contracts. A palette holds
// its entries in memory; "realising" it is only a flag here, since there is no hardware palette.
#ifndef ZT_PLATFORM_GDI_PALETTE_H
#define ZT_PLATFORM_GDI_PALETTE_H

#include "platform/gdi/gdi.h"

namespace ztp::gdi {

// Largest palette the layer makes or resizes to, the customary limit for a logical palette. It
// also keeps a caller's entry count from turning into an unbounded allocation.
inline constexpr uint32_t kMaxPaletteEntries = 1024;

// The failure value of GetNearestPaletteIndex.
inline constexpr uint32_t kClrInvalid = 0xFFFFFFFFu;

// LOGPALETTE: version 0x300, the number of entries, then the entries.
struct LogPalette {
    uint16_t palVersion;
    uint16_t palNumEntries;
    ZTPALETTEENTRY palPalEntry[1]; // palNumEntries of them
};

// A palette of `lp->palNumEntries` entries (0 is allowed: such a palette has no nearest colour);
// null for a bad record or when out of memory.
ZTHPALETTE CreatePalette(const LogPalette *lp);
// Index of the entry with the least squared RGB distance to `color` (red in the lowest byte;
// the top byte is ignored), the first such on ties; kClrInvalid for an empty palette or a
// handle that is no palette.
uint32_t GetNearestPaletteIndex(ZTHPALETTE pal, uint32_t color);
// Copies up to `n` entries from `start`; the number copied, 0 when `start` is outside the palette.
// With `entries` null: the palette's number of entries.
uint32_t GetPaletteEntries(ZTHPALETTE pal, uint32_t start, uint32_t n, ZTPALETTEENTRY *entries);
// Overwrites up to `n` entries from `start`; the number written, 0 when `start` is outside.
uint32_t SetPaletteEntries(ZTHPALETTE pal, uint32_t start, uint32_t n,
                           const ZTPALETTEENTRY *entries);
// Makes the palette `n` entries long: entries beyond the old end are black with flags 0, entries
// beyond the new end are dropped. 1, or 0 (palette unchanged) for a bad handle, more than
// kMaxPaletteEntries or out of memory.
int32_t ResizePalette(ZTHPALETTE pal, uint32_t n);
// For a palette: marks it to be realised again as if it never had been. For a brush: nothing to
// reset here (brush origins are not tracked), and it succeeds. 1, or 0 for any other handle.
int32_t UnrealizeObject(ZTHGDIOBJ obj);
// 1 while the palette has not been realised since it was made or last unrealised, else 0;
// -1 for a handle that is no palette.
int32_t PaletteNeedsRealize(ZTHPALETTE pal);
// Marks the palette realised (what selecting it into a device and realising would do); 1 or 0.
int32_t RealizePaletteObject(ZTHPALETTE pal);

// ---- Fault injection, for tests of the callers' failure paths. ----
enum class PaletteCall { Nearest, GetEntries, SetEntries, Resize, Unrealize };
// Called before each of the calls above on this palette, after the handle has been validated;
// returning true makes that call fail as the platform reports a failure, with nothing changed.
using PaletteFaultHook = bool (*)(void *context, PaletteCall call);
// Installs (or with a null hook removes) the palette's hook; 1, or 0 for a handle that is no
// palette.
int32_t SetPaletteFaultHook(ZTHPALETTE pal, PaletteFaultHook hook, void *context);

} // namespace ztp::gdi

#endif
