// Fonts of the graphics object layer: the pieces behind CreateFontIndirectA (face matching through
// fontconfig, the code page a character-set byte stands for) and a query for tools and tests.
// A font object holds a FreeType face and a converter, so it is used by one thread at a time, as
// the table that owns it is.
#ifndef ZT_PLATFORM_GDI_FONT_H
#define ZT_PLATFORM_GDI_FONT_H

#include <cstdint>

#include "ztutil.h"

namespace ztp::gdi {

// What a live font was realised from. The strings belong to the font and live as long as it.
struct FontInfo {
    const LOGFONTA *record; // the record the font was created from
    const char *file;   // the font file FreeType opened
    int32_t index;      // face index within that file
    const char *family; // the family name of the face opened
    const char *textFace; // what GetTextFaceA gives
    int32_t ppemX64;    // the em size in 1/64 pixels that the face was opened at
    uint8_t charset;    // the character set whose code page decodes text (after defaulting)
};
// False for a handle that is no live font.
bool GetFontInfo(ZTHFONT font, FontInfo *out);

// Heights beyond this many logical units (either sign) are refused: no document asks for them, and
// FreeType's fixed-point metrics stop being exact well before its own limit.
inline constexpr int32_t kMaxFontHeight = 32767;

// ---- Character sets (font_charset.cpp) ----

inline constexpr uint32_t kNoChar = 0xFFFFFFFFu; // a byte or sequence that decodes to nothing

struct CharsetInfo {
    uint8_t charset;        // the character-set byte
    const char *codePage;   // iconv name of the code page; null for the symbol set
    const char *lang;       // fontconfig language that prefers faces for it; null for none
    const uint32_t *sample; // characters a face must have to serve the set, 0-terminated
    bool doubleByte;        // the code page has two-byte characters
};
// The description of a character-set byte; unknown bytes are read as the ANSI set.
const CharsetInfo &CharsetFor(uint8_t charset);

// A decoder from one code page to Unicode scalar values.
class Decoder {
public:
    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
    // False when the platform has no converter for the code page.
    bool Open(const char *codePage);
    void Close();
    // The character of one byte alone; kNoChar for a lead byte or an unmapped byte.
    uint32_t DecodeByte(uint8_t b);
    // Decodes `len` bytes, calling `sink(ctx, ch)` for every character; a byte that starts no
    // valid character gives kNoChar and decoding goes on after it. False if the converter fails
    // in a way that is not about the input.
    bool Decode(const char *text, int32_t len, void (*sink)(void *ctx, uint32_t ch), void *ctx);

private:
    void *cd_ = nullptr; // iconv_t; null while closed
};

// ---- Face matching (font_match.cpp) ----

// Offers fontconfig's candidates for a font record, best first, to `tryFace` until it accepts one:
// first those that cover the record's character set (its sample characters), then the rest. The
// file string is valid only during the call. `standsIn` tells that the candidate is the named face
// itself or a metric-compatible stand-in that fontconfig binds to that name. False when no
// candidate was accepted.
bool MatchFace(const LOGFONTA &lf,
               bool (*tryFace)(void *ctx, const char *file, int index, bool standsIn), void *ctx);

} // namespace ztp::gdi

#endif
