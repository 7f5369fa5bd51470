// Palettes of the object layer: entries in memory, nearest-colour lookup, entry access, resizing
// and the realisation flag.
#include "platform/gdi/palette.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ztp::gdi {

namespace {

// `entries` is null exactly when `count` is 0; creation and resizing both keep this.
struct Palette : Object {
    ZTPALETTEENTRY *entries; // malloc'd; null when there are none
    uint32_t count;
    bool needsRealize;
    PaletteFaultHook hook;
    void *hookContext;
};

// Reached through the object's destroy pointer when DeleteObject removes a palette; the entries go
// first because the struct holds their only pointer.
void DestroyPalette(Object *o) {
    Palette *p = static_cast<Palette *>(o);
    std::free(p->entries);
    delete p;
}

Palette *AsPalette(const void *h) { return static_cast<Palette *>(Lookup(h, Kind::Palette)); }

bool Injected(Palette *p, PaletteCall call) { return p->hook && p->hook(p->hookContext, call); }

} // namespace

ZTHPALETTE CreatePalette(const LogPalette *lp) {
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries > kMaxPaletteEntries) return nullptr;
    // The parentheses zero the members, so an empty palette has null entries and no hook is
    // installed.
    Palette *p = new (std::nothrow) Palette();
    if (!p) return nullptr;
    p->count = lp->palNumEntries;
    p->needsRealize = true;
    if (p->count) {
        p->entries = static_cast<ZTPALETTEENTRY *>(std::malloc(p->count * sizeof(ZTPALETTEENTRY)));
        if (!p->entries) {
            delete p;
            return nullptr;
        }
        std::memcpy(p->entries, lp->palPalEntry, p->count * sizeof(ZTPALETTEENTRY));
    }
    if (!Register(p, Kind::Palette, DestroyPalette)) {
        // A failed Register keeps no pointer, so the entries and the object are both freed here.
        DestroyPalette(p);
        return nullptr;
    }
    return p;
}

uint32_t GetNearestPaletteIndex(ZTHPALETTE pal, uint32_t color) {
    Palette *p = AsPalette(pal);
    if (!p || Injected(p, PaletteCall::Nearest) || p->count == 0) return kClrInvalid;
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    uint32_t best = 0;
    // The largest possible distance is 3 * 255 * 255 = 195075, so the first entry always replaces
    // this start value.
    int bestDistance = 0x7FFFFFFF;
    for (uint32_t i = 0; i < p->count; ++i) {
        const ZTPALETTEENTRY &e = p->entries[i];
        int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) { // strictly less: the first of equal distances wins
            bestDistance = d;
            best = i;
            if (d == 0) break;
        }
    }
    return best;
}

uint32_t GetPaletteEntries(ZTHPALETTE pal, uint32_t start, uint32_t n, ZTPALETTEENTRY *entries) {
    Palette *p = AsPalette(pal);
    if (!p || Injected(p, PaletteCall::GetEntries)) return 0;
    if (!entries) return p->count;
    if (start >= p->count) return 0;
    // Subtracting cannot wrap, since start is below count here, while start + n could. With 256
    // entries, start 250 and n 10, n becomes 6.
    if (n > p->count - start) n = p->count - start;
    std::memcpy(entries, p->entries + start, n * sizeof(ZTPALETTEENTRY));
    return n;
}

uint32_t SetPaletteEntries(ZTHPALETTE pal, uint32_t start, uint32_t n,
                           const ZTPALETTEENTRY *entries) {
    Palette *p = AsPalette(pal);
    // The hook is asked only once the handle and the pointer have passed, so a null `entries`
    // fails without calling it.
    if (!p || !entries || Injected(p, PaletteCall::SetEntries)) return 0;
    if (start >= p->count) return 0;
    if (n > p->count - start) n = p->count - start;
    std::memcpy(p->entries + start, entries, n * sizeof(ZTPALETTEENTRY));
    return n;
}

int32_t ResizePalette(ZTHPALETTE pal, uint32_t n) {
    Palette *p = AsPalette(pal);
    if (!p || n > kMaxPaletteEntries || Injected(p, PaletteCall::Resize)) return 0;
    if (n == p->count) return 1;
    // Zero needs its own branch: realloc to size 0 may return null, which would look like running
    // out of memory below.
    if (n == 0) {
        std::free(p->entries);
        p->entries = nullptr;
        p->count = 0;
        return 1;
    }
    auto *grown =
        static_cast<ZTPALETTEENTRY *>(std::realloc(p->entries, n * sizeof(ZTPALETTEENTRY)));
    // A failed realloc leaves the old block valid, and p->entries still points to it, so the
    // palette is unchanged.
    if (!grown) return 0;
    // Realloc leaves the added tail uninitialised. Growing from 16 to 20 entries clears the 4 that
    // start at index 16.
    if (n > p->count) std::memset(grown + p->count, 0, (n - p->count) * sizeof(ZTPALETTEENTRY));
    p->entries = grown;
    p->count = n;
    return 1;
}

int32_t UnrealizeObject(ZTHGDIOBJ obj) {
    if (Palette *p = AsPalette(obj)) {
        // An injected failure returns before the flag is set, so a realised palette stays
        // realised.
        if (Injected(p, PaletteCall::Unrealize)) return 0;
        p->needsRealize = true;
        return 1;
    }
    // Any live brush succeeds with no change of state; other kinds and dead handles give 0.
    return Lookup(obj, Kind::Brush) ? 1 : 0;
}

int32_t PaletteNeedsRealize(ZTHPALETTE pal) {
    Palette *p = AsPalette(pal);
    return p ? (p->needsRealize ? 1 : 0) : -1;
}

int32_t RealizePaletteObject(ZTHPALETTE pal) {
    Palette *p = AsPalette(pal);
    if (!p) return 0;
    p->needsRealize = false;
    return 1;
}

int32_t SetPaletteFaultHook(ZTHPALETTE pal, PaletteFaultHook hook, void *context) {
    Palette *p = AsPalette(pal);
    if (!p) return 0;
    p->hook = hook;
    // Removing the hook also drops the context, so no pointer to the caller's data is kept.
    p->hookContext = hook ? context : nullptr;
    return 1;
}

} // namespace ztp::gdi
