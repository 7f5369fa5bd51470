// A small graphics object layer with the contracts of the original calls: device contexts,
// fonts, brushes and palettes are handles to tagged objects, validated on every call, so a stale
// or foreign handle is refused instead of being dereferenced.
#ifndef ZT_PLATFORM_GDI_H
#define ZT_PLATFORM_GDI_H

#include "ztutil.h"

namespace ztp::gdi {

enum class Kind : uint32_t { DC = 1, Font = 2, Brush = 3, Palette = 4 };
inline constexpr int kKinds = 5; // index by Kind

// Every object starts with this header. `destroy` releases what the kind owns and the object.
struct Object {
    uint32_t magic;
    Kind kind;
    void (*destroy)(Object *self);
};

// A device context: 96 DPI, one selected object per kind (none at first).
struct DC : Object {
    ZTHWND wnd;
    int dpi;
    Object *selected[kKinds];
};

// Adds a new object to the live set (fills magic); false when out of memory.
bool Register(Object *obj, Kind kind, void (*destroy)(Object *));
// The live object behind a handle, of the given kind; null otherwise.
Object *Lookup(const void *handle, Kind kind);
// The live object behind a handle, of any kind but DC; null otherwise.
Object *LookupAny(const void *handle);
// Number of live objects of a kind (for tests and leak checks).
int LiveCount(Kind kind);

// ---- The calls, with the original contracts. ----
ZTHDC GetDC(ZTHWND wnd);                       // a screen DC; null when out of memory
int32_t ReleaseDC(ZTHWND wnd, ZTHDC dc);       // 1, or 0 for a handle that is no DC
// Selects a font, brush or palette; the previously selected object of that kind (null when
// there was none, and null on failure).
ZTHGDIOBJ SelectObject(ZTHDC dc, ZTHGDIOBJ obj);
// Deletes a font, brush or palette: 1, or 0 for a handle that is none of them. An object still
// selected into a DC is first deselected there, so nothing is left pointing at it.
int32_t DeleteObject(ZTHGDIOBJ obj);
// The object of a kind selected into a DC, or null.
Object *Selected(ZTHDC dc, Kind kind);

// Fonts (platform/gdi/font*.cpp).
ZTHFONT CreateFontIndirectA(const LOGFONTA *lf);
int32_t GetTextFaceA(ZTHDC dc, int32_t size, char *buf);
int32_t GetTextMetricsA(ZTHDC dc, TEXTMETRICA *tm);
int32_t GetTextExtentPoint32A(ZTHDC dc, const char *text, int32_t len, ZTSIZE *size);

} // namespace ztp::gdi

#endif
