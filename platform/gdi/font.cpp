// Fonts of the object layer. A font object keeps the LOGFONTA it was made from and the FreeType
// face that fontconfig chose for it, opened at the record's height; metrics and extents are
// answered from that face in logical units of the 96 DPI device context, which are pixels.
// Bold and italic come from the face found (fontconfig finds the real bold and italic faces);
// nothing is emboldened or slanted here, so metrics always describe the face that draws.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/gdi/font.h"
#include "platform/gdi/fontlib.h"
#include "platform/gdi/gdi.h"

namespace ztp::gdi {

namespace {

// A record of height 0 asks for the default size: 12 points at 96 DPI.
constexpr int32_t kDefaultCharHeight = 16;

struct Font : Object {
    LOGFONTA lf;
    FT_Library lib = nullptr; // one per font, so fonts share no FreeType state
    FT_Face face = nullptr;
    char *file = nullptr;
    int32_t index = 0;
    char family[LF_FACESIZE] = {};   // of the face opened
    char textFace[LF_FACESIZE] = {}; // the name the font answers to
    bool standsIn = false;
    int32_t ppemX64 = 0;
    uint8_t charset = 0; // decodes text; the record's, with "default" read as ANSI
    bool doubleByte = false;
    bool kerning = false;
    Decoder decoder;        // kept for two-byte sets, whose text is decoded at each call
    uint32_t glyph[256];    // glyph of each byte read alone (0: the face's missing glyph)
    int32_t advance[256];   // its advance in whole pixels
    TEXTMETRICA tm = {};
    // Kerning of byte pairs, direct-mapped: text repeats few pairs, and FreeType's lookup is a
    // search per pair. A key is the pair (left << 8 | right) plus one; 0 is an empty slot.
    static constexpr int kKernSlots = 512;
    int32_t kernKey[kKernSlots];
    int32_t kernPx[kKernSlots];
};

void DestroyFont(Object *o) {
    Font *f = static_cast<Font *>(o);
    if (f->face) Lib().FT_Done_Face(f->face);
    if (f->lib) Lib().FT_Done_FreeType(f->lib);
    std::free(f->file);
    delete f;
}

int32_t RoundX64(FT_Long v) { return static_cast<int32_t>((v + 32) >> 6); }

// Advances are taken unhinted and rounded to whole pixels per glyph, the way text is laid out on
// a pixel grid; kerning likewise in whole pixels per pair.
int32_t AdvancePx(FT_Face face, FT_UInt g) {
    FT_Fixed adv = 0;
    if (Lib().FT_Get_Advance(face, g, FT_LOAD_NO_HINTING, &adv)) return 0;
    return static_cast<int32_t>((adv + 0x8000) >> 16);
}

int32_t KernPx(FT_Face face, FT_UInt left, FT_UInt right) {
    FT_Vector d = {0, 0};
    if (!left || !right || Lib().FT_Get_Kerning(face, left, right, FT_KERNING_UNFITTED, &d)) return 0;
    return RoundX64(d.x);
}

// The cell of the face: its Windows ascent and descent where the OS/2 table gives them.
void Cell(FT_Face face, FT_Long *ascent, FT_Long *descent) {
    const TT_OS2 *os2 = static_cast<const TT_OS2 *>(Lib().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    } else {
        *ascent = face->ascender;
        *descent = -face->descender;
    }
}

// Negative heights are the character height (the em) in pixels, positive ones the cell height
// (ascent plus descent); a width, when given, is the average character width.
bool SetSize(FT_Face face, const LOGFONTA &lf, int32_t *ppemX64) {
    int64_t upem = face->units_per_EM;
    FT_Long ascent = 0, descent = 0;
    Cell(face, &ascent, &descent);
    int64_t cell = static_cast<int64_t>(ascent) + descent;
    if (upem <= 0 || cell <= 0) return false;
    int64_t h = lf.lfHeight;
    int64_t em;
    if (h == 0) em = int64_t{kDefaultCharHeight} * 64;
    else if (h < 0) em = -h * 64;
    else em = (h * 64 * upem + cell / 2) / cell;
    if (em < 1) em = 1;
    int64_t w = lf.lfWidth < 0 ? -int64_t{lf.lfWidth} : lf.lfWidth;
    int64_t emX = 0; // 0: as high as wide
    if (w) {
        const TT_OS2 *os2 = static_cast<const TT_OS2 *>(Lib().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        int64_t avg = (os2 && os2->version != 0xFFFFu) ? os2->xAvgCharWidth : 0;
        emX = avg > 0 ? (w * 64 * upem + avg / 2) / avg : w * 64;
        if (emX < 1) emX = 1;
    }
    if (em > int64_t{0xFFFF} * 64 || emX > int64_t{0xFFFF} * 64) return false;
    if (Lib().FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(emX), static_cast<FT_F26Dot6>(em), 72, 72))
        return false;
    *ppemX64 = static_cast<int32_t>(em);
    return true;
}

bool TryOpen(void *ctx, const char *file, int index, bool standsIn) {
    Font *f = static_cast<Font *>(ctx);
    FT_Face face = nullptr;
    if (Lib().FT_New_Face(f->lib, file, index, &face)) return false;
    int32_t ppem = 0;
    char *copy = nullptr;
    if (!FT_IS_SCALABLE(face) || !SetSize(face, f->lf, &ppem) ||
        !(copy = static_cast<char *>(std::malloc(std::strlen(file) + 1)))) {
        Lib().FT_Done_Face(face);
        return false;
    }
    std::strcpy(copy, file);
    f->face = face;
    f->file = copy;
    f->index = index;
    f->ppemX64 = ppem;
    f->standsIn = standsIn;
    return true;
}

// The byte-to-glyph map of a set. The symbol set has no code page: its bytes index the face's
// symbol map (which keeps them at U+F020..U+F0FF), or, in a face without one, Latin-1.
bool MapBytes(Font *f, const CharsetInfo &cs) {
    FT_Face face = f->face;
    if (!cs.codePage) {
        bool symbolMap = Lib().FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
        for (int b = 0; b < 256; ++b) {
            FT_UInt g = 0;
            if (symbolMap) g = Lib().FT_Get_Char_Index(face, 0xF000u | static_cast<unsigned>(b));
            if (!g) g = Lib().FT_Get_Char_Index(face, static_cast<FT_ULong>(b));
            f->glyph[b] = g;
        }
    } else {
        if (!f->decoder.Open(cs.codePage)) return false;
        for (int b = 0; b < 256; ++b) {
            uint32_t ch = f->decoder.DecodeByte(static_cast<uint8_t>(b));
            f->glyph[b] = ch == kNoChar ? 0 : Lib().FT_Get_Char_Index(face, ch);
        }
        if (!cs.doubleByte) f->decoder.Close();
    }
    for (int b = 0; b < 256; ++b) f->advance[b] = AdvancePx(face, f->glyph[b]);
    return true;
}

uint8_t PitchAndFamily(FT_Face face) {
    const TT_OS2 *os2 = static_cast<const TT_OS2 *>(Lib().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    bool valid = os2 && os2->version != 0xFFFFu;
    bool fixed = FT_IS_FIXED_WIDTH(face) || (valid && os2->panose[0] == 2 && os2->panose[3] == 9);
    // The low bits: 1 means variable pitch (the original's naming says "fixed"), 2 an outline
    // font, 4 TrueType outlines.
    uint8_t bits = static_cast<uint8_t>((fixed ? 0 : 1) | 2);
    const char *format = Lib().FT_Get_Font_Format(face);
    if (format && !std::strcmp(format, "TrueType")) bits |= 4;
    uint8_t family = 0; // don't care
    if (fixed) {
        family = 0x30; // modern
    } else if (valid && os2->panose[0] == 2) {
        family = (os2->panose[1] >= 11 && os2->panose[1] <= 15) ? 0x20 : 0x10; // swiss, roman
    } else if (valid && os2->panose[0] == 3) {
        family = 0x40; // script
    } else if (valid && (os2->panose[0] == 4 || os2->panose[0] == 5)) {
        family = 0x50; // decorative
    } else if (valid) {
        switch (os2->sFamilyClass >> 8) {
        case 1: case 2: case 3: case 4: case 5: case 7: family = 0x10; break;
        case 8: family = 0x20; break;
        case 10: family = 0x40; break;
        case 9: case 12: family = 0x50; break;
        default: break;
        }
    }
    return static_cast<uint8_t>(family | bits);
}

void FillMetrics(Font *f) {
    FT_Face face = f->face;
    FT_Fixed ys = face->size->metrics.y_scale;
    FT_Fixed xs = face->size->metrics.x_scale;
    auto Y = [ys](FT_Long v) { return RoundX64(Lib().FT_MulFix(v, ys)); };
    auto X = [xs](FT_Long v) { return RoundX64(Lib().FT_MulFix(v, xs)); };
    const TT_OS2 *os2 = static_cast<const TT_OS2 *>(Lib().FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_HoriHeader *hhea =
        static_cast<const TT_HoriHeader *>(Lib().FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    bool os2Valid = os2 && os2->version != 0xFFFFu;
    FT_Long ascent = 0, descent = 0;
    Cell(face, &ascent, &descent);
    TEXTMETRICA &tm = f->tm;
    tm.tmAscent = Y(ascent);
    tm.tmDescent = Y(descent);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    int32_t em = Y(face->units_per_EM);
    tm.tmInternalLeading = tm.tmHeight > em ? tm.tmHeight - em : 0;
    // The line gap beyond what the cell already holds over the typographic ascent and descent.
    FT_Long gap = hhea ? hhea->Line_Gap : 0;
    FT_Long typo = hhea ? hhea->Ascender - hhea->Descender : face->ascender - face->descender;
    FT_Long external = gap - ((ascent + descent) - typo);
    tm.tmExternalLeading = external > 0 ? Y(external) : 0;
    tm.tmAveCharWidth = (os2Valid && os2->xAvgCharWidth > 0) ? X(os2->xAvgCharWidth)
                                                            : f->advance[static_cast<int>('x')];
    if (tm.tmAveCharWidth < 1) tm.tmAveCharWidth = 1;
    tm.tmMaxCharWidth = X(face->max_advance_width);
    tm.tmWeight = (os2Valid && os2->usWeightClass) ? os2->usWeightClass
                  : (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    // Characters of the set that the face can draw, among the printable bytes. The default
    // character sits just below the first, where the face has nothing, so that it draws the
    // face's missing-glyph shape.
    int first = -1, last = -1;
    for (int b = 0x20; b < 256; ++b) {
        if (!f->glyph[b]) continue;
        if (first < 0) first = b;
        last = b;
    }
    if (first < 0) first = last = 0x20;
    tm.tmFirstChar = static_cast<uint8_t>(first);
    tm.tmLastChar = static_cast<uint8_t>(last);
    tm.tmDefaultChar = static_cast<uint8_t>(first - 1);
    tm.tmBreakChar = static_cast<uint8_t>(f->glyph[0x20] ? 0x20 : first);
    tm.tmItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) ? 1 : 0;
    tm.tmUnderlined = f->lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = f->lf.lfStrikeOut ? 1 : 0;
    tm.tmPitchAndFamily = PitchAndFamily(face);
    tm.tmCharSet = f->charset;
}

Font *SelectedFont(ZTHDC dc) { return static_cast<Font *>(Selected(dc, Kind::Font)); }

int32_t BytePairKern(Font *f, uint8_t left, uint8_t right) {
    int32_t pair = (left << 8 | right) + 1;
    int slot = static_cast<int>((static_cast<uint32_t>(pair) * 2654435761u) >> 23) &
               (Font::kKernSlots - 1);
    if (f->kernKey[slot] != pair) {
        f->kernKey[slot] = pair;
        f->kernPx[slot] = KernPx(f->face, f->glyph[left], f->glyph[right]);
    }
    return f->kernPx[slot];
}

struct Measure {
    Font *font;
    int64_t width;
    FT_UInt previous;
};

void MeasureChar(void *ctx, uint32_t ch) {
    Measure *m = static_cast<Measure *>(ctx);
    FT_Face face = m->font->face;
    FT_UInt g = ch == kNoChar ? 0 : Lib().FT_Get_Char_Index(face, ch);
    m->width += AdvancePx(face, g);
    if (m->font->kerning) m->width += KernPx(face, m->previous, g);
    m->previous = g;
}

} // namespace

ZTHFONT CreateFontIndirectA(const LOGFONTA *lf) {
    if (!lf || lf->lfHeight > kMaxFontHeight || lf->lfHeight < -kMaxFontHeight ||
        lf->lfWidth > kMaxFontHeight || lf->lfWidth < -kMaxFontHeight)
        return nullptr;
    if (!LoadFontLibrary()) return nullptr; // no font stack: no font, as for a face not found
    Font *f = new (std::nothrow) Font();
    if (!f) return nullptr;
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    const CharsetInfo &cs = CharsetFor(f->lf.lfCharSet);
    f->charset = cs.charset == 1 ? 0 : cs.charset;
    f->doubleByte = cs.doubleByte;
    if (Lib().FT_Init_FreeType(&f->lib)) {
        f->lib = nullptr;
        DestroyFont(f);
        return nullptr;
    }
    if (!MatchFace(f->lf, TryOpen, f) || !MapBytes(f, cs)) {
        DestroyFont(f);
        return nullptr;
    }
    f->kerning = FT_HAS_KERNING(f->face);
    std::strncpy(f->family, f->face->family_name ? f->face->family_name : "", LF_FACESIZE - 1);
    // A face that stands in for the named one (a metric-compatible substitute) answers to that
    // name, so callers see the face they asked for; any other face gives its own.
    std::memcpy(f->textFace, f->standsIn ? f->lf.lfFaceName : f->family, LF_FACESIZE);
    FillMetrics(f);
    if (!Register(f, Kind::Font, DestroyFont)) {
        DestroyFont(f);
        return nullptr;
    }
    return f;
}

int32_t GetTextFaceA(ZTHDC dc, int32_t size, char *buf) {
    Font *f = SelectedFont(dc);
    if (!f) return 0;
    int32_t n = static_cast<int32_t>(std::strlen(f->textFace));
    // Without a buffer the answer is the room needed, terminator included; with one, the
    // number of characters copied, terminator not counted.
    if (!buf) return n + 1;
    if (size <= 0) return 0;
    if (n > size - 1) n = size - 1;
    std::memcpy(buf, f->textFace, static_cast<size_t>(n));
    buf[n] = '\0';
    return n;
}

int32_t GetTextMetricsA(ZTHDC dc, TEXTMETRICA *tm) {
    Font *f = SelectedFont(dc);
    if (!f || !tm) return 0;
    *tm = f->tm;
    return 1;
}

int32_t GetTextExtentPoint32A(ZTHDC dc, const char *text, int32_t len, ZTSIZE *size) {
    Font *f = SelectedFont(dc);
    if (!f || !size || len < 0 || (len > 0 && !text)) return 0;
    Measure m = {f, 0, 0};
    if (f->doubleByte) {
        if (!f->decoder.Decode(text, len, MeasureChar, &m)) return 0;
    } else {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
        for (int32_t i = 0; i < len; ++i) m.width += f->advance[p[i]];
        if (f->kerning)
            for (int32_t i = 1; i < len; ++i) m.width += BytePairKern(f, p[i - 1], p[i]);
    }
    // A width beyond the 32-bit range (billions of pixels) is given as the largest there is.
    if (m.width > INT32_MAX) m.width = INT32_MAX;
    if (m.width < INT32_MIN) m.width = INT32_MIN;
    size->cx = static_cast<int32_t>(m.width);
    size->cy = f->tm.tmHeight;
    return 1;
}

bool GetFontInfo(ZTHFONT font, FontInfo *out) {
    Font *f = static_cast<Font *>(Lookup(font, Kind::Font));
    if (!f || !out) return false;
    out->record = &f->lf;
    out->file = f->file;
    out->index = f->index;
    out->family = f->family;
    out->textFace = f->textFace;
    out->ppemX64 = f->ppemX64;
    out->charset = f->charset;
    return true;
}

} // namespace ztp::gdi
