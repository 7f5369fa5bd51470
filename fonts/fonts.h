// The font subsystem's operations as the rest of the library reaches them (the two exported ones,
// ZTSARegFont and ZTSAGetFontName, are declared in the public header).
#ifndef ZT_FONTS_FONTS_H
#define ZT_FONTS_FONTS_H

#include <cstdint>

#include "core/state.h"

namespace zt {

inline constexpr int32_t kFontGrowth = 10;       // registry entries added at a time
inline constexpr int32_t kFontHandleGrowth = 10; // cache entries added at a time

// Slot 20: copies the record registered at a zero-based position; 1, or 0 outside the registry.
int32_t ZT_CALL GetRegisteredFont(ZAPIServices *t, int32_t position, LOGFONTA *out);
// Slot 17: the cached font for a position, a size and style flags (FONT_STYLE_*).
ZTHFONT ZT_CALL GetFontHandle(ZAPIServices *t, int32_t position, int32_t size, int32_t style);
// Slot 21: registers through slot 18, then asks slot 17.
ZTHFONT ZT_CALL RegisterAndGetFontHandle(ZAPIServices *t, int32_t size, int32_t style,
                                         LOGFONTA *font);
// Slot 105: the record's character-set byte, from the decorative faces or CharsetInUse.
void ZT_CALL SetFontCharset(ZAPIServices *t, LOGFONTA *font);
// The character-set byte of a font for a CharsetId (1 "default" for ids without one).
uint8_t FontCharsetFor(int32_t charsetId);

} // namespace zt

#endif
