// Font handles, realised once per (position, size, style byte) and kept for the table's life, and
// the character set a font record gets before it is realised.
#include <cstring>

#include "fonts/fonts.h"
#include "platform/gdi/gdi.h"

namespace zt {

namespace {

constexpr char kFallbackFace[] = "Times New Roman";
constexpr char kDecorativeSection[] = "DecorativeFontFaces";
constexpr int32_t kProfileValueSize = 64;

// Character-set bytes of font records.
constexpr uint8_t kDefaultSet = 1, kSymbolSet = 2, kShiftJis = 128, kHangul = 129, kGb2312 = 134,
                  kBig5 = 136, kGreek = 161, kTurkish = 162, kVietnamese = 163, kHebrew = 177,
                  kArabic = 178, kBaltic = 186, kRussian = 204, kThai = 222, kEastEurope = 238;

// A copy of a record's face name that is terminated even if the record's field is not.
void FaceOf(const LOGFONTA &lf, char (&out)[LF_FACESIZE]) {
    size_t n = strnlen(lf.lfFaceName, LF_FACESIZE - 1);
    std::memcpy(out, lf.lfFaceName, n);
    out[n] = '\0';
}

bool IsDecorative(ZAPIServices *t, const char *face) {
    // Slot 7 may be empty in a table whose host cleared it: then no face is decorative.
    if (!t->DuplicateString || !t->GetFormatsProfileString) return false;
    char *key = t->DuplicateString(t, face);
    if (!key) return false;
    // Profile keys cannot hold the spaces of face names; the formats file spells them as '.'.
    for (char *p = key; *p; ++p)
        if (*p == ' ') *p = '.';
    char value[kProfileValueSize];
    int32_t got = t->GetFormatsProfileString(t, kDecorativeSection, key, "", value,
                                             kProfileValueSize, 2);
    Free(t, key);
    return got != 0;
}

// The record height for a size: size × −20, a character height. A size whose height does not fit
// 32 bits is given the most negative height, which the platform refuses, rather than wrapping
// around into some unrelated size.
int32_t HeightFor(int32_t size) {
    int64_t h = int64_t{size} * -20;
    if (h < INT32_MIN || h > INT32_MAX) return INT32_MIN;
    return static_cast<int32_t>(h);
}

} // namespace

uint8_t FontCharsetFor(int32_t charsetId) {
    switch (charsetId) {
    case 1: return kShiftJis;
    case 2: return kGb2312;
    case 3: return kBig5;
    case 4: return kHangul;
    case 5: case 15: case 28: case 32: return kEastEurope;
    case 6: case 18: case 29: case 37: return kRussian;
    case 8: case 20: case 24: case 27: case 38: return kGreek;
    case 9: case 22: case 30: return kTurkish;
    case 10: case 21: case 33: return kHebrew;
    case 11: case 19: case 35: return kArabic;
    case 12: case 17: case 25: return kBaltic;
    case 13: return kVietnamese;
    case 39: return kThai;
    default: return kDefaultSet;
    }
}

void ZT_CALL SetFontCharset(ZAPIServices *t, LOGFONTA *font) {
    if (!t || !font) return;
    char face[LF_FACESIZE];
    FaceOf(*font, face);
    font->lfCharSet = IsDecorative(t, face) ? kSymbolSet
                                            : FontCharsetFor(static_cast<int32_t>(t->CharsetInUse));
}

ZTHFONT ZT_CALL GetFontHandle(ZAPIServices *t, int32_t position, int32_t size, int32_t style) {
    ServicesState *s = State(t);
    // A negative position names no font at all.
    if (!s || position < 0) return nullptr;
    if (position >= s->FontCount) {
        LOGFONTA fallback = {};
        std::strcpy(fallback.lfFaceName, kFallbackFace);
        int32_t number = t->ZTSARegFont(t, &fallback);
        // A replaced slot 18 could answer with any number: only a registered one is used.
        if (number <= 0 || number > s->FontCount) return nullptr;
        position = number - 1;
    }
    uint8_t key = static_cast<uint8_t>(style);
    for (int32_t i = 0; i < s->FontHandleCount; ++i) {
        const FontHandleEntry &e = s->FontHandles[i];
        if (e.position == position && e.size == size && e.style == key) return e.handle;
    }
    if (s->FontHandleCount == s->FontHandleCapacity) {
        int64_t wanted = int64_t{s->FontHandleCapacity} + kFontHandleGrowth;
        if (wanted * static_cast<int64_t>(sizeof(FontHandleEntry)) > INT32_MAX) return nullptr;
        void *grown = Realloc(t, s->FontHandles,
                              static_cast<int32_t>(wanted * sizeof(FontHandleEntry)));
        if (!grown) return nullptr;
        s->FontHandles = static_cast<FontHandleEntry *>(grown);
        s->FontHandleCapacity = static_cast<int32_t>(wanted);
    }
    int32_t slot = s->FontHandleCount;
    s->FontHandles[slot] = FontHandleEntry{position, size, key, nullptr};

    LOGFONTA lf = {};
    size_t n = strnlen(s->FontNames[position], LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, s->FontNames[position], n);
    lf.lfHeight = HeightFor(size);
    if (key & FONT_STYLE_BOLD) lf.lfWeight = 700;
    if (key & FONT_STYLE_ITALIC) lf.lfItalic = 1;
    if (key & FONT_STYLE_UNDERLINE) lf.lfUnderline = 1;
    if (key & FONT_STYLE_STRIKEOUT) lf.lfStrikeOut = 1;
    lf.lfQuality = 2;      // proof
    lf.lfOutPrecision = 4; // TrueType
    t->SetFontCharset(t, &lf);

    // A font the platform refuses stays cached as null, so it is not attempted again.
    ZTHFONT handle = ztp::gdi::CreateFontIndirectA(&lf);
    s->FontHandles[slot].handle = handle;
    ++s->FontHandleCount;
    return handle;
}

ZTHFONT ZT_CALL RegisterAndGetFontHandle(ZAPIServices *t, int32_t size, int32_t style,
                                         LOGFONTA *font) {
    if (!t) return nullptr;
    int32_t number = t->ZTSARegFont(t, font);
    if (number <= 0) return nullptr;
    return t->GetFontHandle(t, number - 1, size, style);
}

} // namespace zt
