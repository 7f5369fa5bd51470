// Face matching: a font record's face name, weight, slant and character set become a fontconfig
// pattern, and fontconfig's ordering (with its aliases, so that "Times New Roman" finds a
// metric-compatible face when the real one is absent) gives the candidates.
#include <cstring>

#include "platform/gdi/font.h"
#include "platform/gdi/fontlib.h"

namespace ztp::gdi {

namespace {

// The generic family that the record's pitch and family byte asks for, as fontconfig names it.
const char *GenericFamily(uint8_t pitchAndFamily) {
    if ((pitchAndFamily & 0x03) == 1) return "monospace"; // fixed pitch
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return "serif";      // roman
    case 0x20: return "sans-serif"; // swiss
    case 0x30: return "monospace";  // modern
    case 0x40: return "cursive";    // script
    case 0x50: return "fantasy";    // decorative
    default: return nullptr;        // don't care
    }
}

bool Covers(FcPattern *font, const uint32_t *sample) {
    if (!sample[0]) return true;
    FcCharSet *cs = nullptr;
    if (Lib().FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
    for (const uint32_t *c = sample; *c; ++c)
        if (!Lib().FcCharSetHasChar(cs, *c)) return false;
    return true;
}

// Whether the font is the face the pattern names or one that fontconfig binds strongly to that name
// (a metric-compatible stand-in such as Liberation Serif for Times New Roman), rather than a
// generic fallback, which fontconfig binds weakly.
bool StandsIn(FcPattern *pattern, FcPattern *font) {
    FcValue want;
    FcValueBinding binding;
    for (int i = 0; Lib().FcPatternGetWithBinding(pattern, FC_FAMILY, i, &want, &binding) == FcResultMatch;
         ++i) {
        if (binding == FcValueBindingWeak || want.type != FcTypeString) continue;
        FcChar8 *have = nullptr;
        for (int j = 0; Lib().FcPatternGetString(font, FC_FAMILY, j, &have) == FcResultMatch; ++j)
            if (!Lib().FcStrCmpIgnoreCase(have, want.u.s)) return true;
    }
    return false;
}

bool Scalable(FcPattern *font) {
    FcBool b = FcFalse;
    return Lib().FcPatternGetBool(font, FC_SCALABLE, 0, &b) == FcResultMatch && b;
}

struct Utf8 {
    char text[(LF_FACESIZE - 1) * 4 + 1];
    size_t len;
};

void AppendUtf8(void *ctx, uint32_t ch) {
    Utf8 *u = static_cast<Utf8 *>(ctx);
    if (ch == kNoChar || ch == 0 || ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) return;
    if (u->len + 4 >= sizeof u->text) return;
    char *p = u->text + u->len;
    if (ch < 0x80) {
        *p++ = static_cast<char>(ch);
    } else if (ch < 0x800) {
        *p++ = static_cast<char>(0xC0 | (ch >> 6));
        *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (ch >> 12));
        *p++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (ch >> 18));
        *p++ = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (ch & 0x3F));
    }
    u->len = static_cast<size_t>(p - u->text);
}

// fontconfig names faces in UTF-8, documents in their own code page (a Japanese document names
// its faces in Shift-JIS): the record's face is read in the code page of its character set, or as
// Latin-1 where that set has none. Each byte gives at most one character, so the buffer holds any
// 31-byte name.
void FaceUtf8(const LOGFONTA &lf, Utf8 *out) {
    size_t n = strnlen(lf.lfFaceName, LF_FACESIZE - 1);
    out->len = 0;
    Decoder decoder;
    if (!decoder.Open(CharsetFor(lf.lfCharSet).codePage) ||
        !decoder.Decode(lf.lfFaceName, static_cast<int32_t>(n), AppendUtf8, out)) {
        out->len = 0;
        for (size_t i = 0; i < n; ++i)
            AppendUtf8(out, static_cast<uint8_t>(lf.lfFaceName[i]));
    }
    out->text[out->len] = '\0';
}

// The pattern for a record; `named` tells whether it names a face (beside a generic family).
FcPattern *BuildPattern(const LOGFONTA &lf, bool *named) {
    FcPattern *pat = Lib().FcPatternCreate();
    if (!pat) return nullptr;
    Utf8 faceUtf8;
    FaceUtf8(lf, &faceUtf8);
    const char *face = faceUtf8.text;
    *named = face[0] != '\0';
    const CharsetInfo &cs = CharsetFor(lf.lfCharSet);
    const char *generic = GenericFamily(lf.lfPitchAndFamily);
    int weight = lf.lfWeight <= 0 ? 400 : (lf.lfWeight > 1000 ? 1000 : lf.lfWeight);
    bool ok = true;
    if (face[0])
        ok = ok && Lib().FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(face));
    if (generic)
        ok = ok && Lib().FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8 *>(generic));
    ok = ok && Lib().FcPatternAddInteger(pat, FC_WEIGHT, Lib().FcWeightFromOpenType(weight));
    ok = ok && Lib().FcPatternAddInteger(pat, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (cs.lang)
        ok = ok && Lib().FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8 *>(cs.lang));
    ok = ok && Lib().FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    ok = ok && Lib().FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    if (!ok) {
        Lib().FcPatternDestroy(pat);
        return nullptr;
    }
    Lib().FcDefaultSubstitute(pat);
    return pat;
}

} // namespace

bool MatchFace(const LOGFONTA &lf,
               bool (*tryFace)(void *ctx, const char *file, int index, bool standsIn), void *ctx) {
    bool named = false;
    FcPattern *pat = BuildPattern(lf, &named);
    if (!pat) return false;
    FcResult result = FcResultNoMatch;
    FcFontSet *set = Lib().FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
    if (!set) {
        Lib().FcPatternDestroy(pat);
        return false;
    }
    const uint32_t *sample = CharsetFor(lf.lfCharSet).sample;
    bool accepted = false;
    // Faces that can show the character set come first, in fontconfig's order; only when none
    // of them opens does a face without it serve.
    for (int pass = 0; pass < 2 && !accepted; ++pass) {
        for (int i = 0; i < set->nfont && !accepted; ++i) {
            FcPattern *font = set->fonts[i];
            if (!Scalable(font) || Covers(font, sample) != (pass == 0)) continue;
            FcChar8 *file = nullptr;
            int index = 0;
            if (Lib().FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
            if (Lib().FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
            accepted = tryFace(ctx, reinterpret_cast<const char *>(file), index,
                               named && StandsIn(pat, font));
        }
    }
    Lib().FcFontSetDestroy(set);
    Lib().FcPatternDestroy(pat);
    return accepted;
}

} // namespace ztp::gdi
