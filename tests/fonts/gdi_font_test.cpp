// The platform's fonts: face matching, metrics and extents, checked against FreeType opening the
// same file on its own.
#include <cstring>
#include <random>
#include <string>
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"

namespace gdi = ztp::gdi;

namespace {

LOGFONTA Lf(const char *face, int32_t height, int32_t weight = 0, uint8_t italic = 0,
            uint8_t charset = 0) {
    LOGFONTA lf = {};
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfCharSet = charset;
    return lf;
}

// A font selected into a DC of its own, released with the object.
struct Selected {
    explicit Selected(const LOGFONTA &lf) : font(gdi::CreateFontIndirectA(&lf)) {
        dc = gdi::GetDC(nullptr);
        if (font) gdi::SelectObject(dc, font);
    }
    ~Selected() {
        gdi::ReleaseDC(nullptr, dc);
        if (font) gdi::DeleteObject(font);
    }
    gdi::FontInfo info() const {
        gdi::FontInfo i = {};
        EXPECT_TRUE(gdi::GetFontInfo(font, &i));
        return i;
    }
    TEXTMETRICA metrics() const {
        TEXTMETRICA tm = {};
        EXPECT_EQ(gdi::GetTextMetricsA(dc, &tm), 1);
        return tm;
    }
    int32_t width(const std::string &text) const {
        ZTSIZE size = {-1, -1};
        EXPECT_EQ(gdi::GetTextExtentPoint32A(dc, text.data(), static_cast<int32_t>(text.size()),
                                             &size), 1);
        EXPECT_EQ(size.cy, metrics().tmHeight);
        return size.cx;
    }
    std::string face() const {
        char buf[LF_FACESIZE] = "";
        gdi::GetTextFaceA(dc, LF_FACESIZE, buf);
        return buf;
    }
    ZTHFONT font;
    ZTHDC dc;
};

// FreeType on its own, opened at a character height in whole pixels.
struct Reference {
    Reference(const char *file, int index, int pixels) {
        EXPECT_EQ(FT_Init_FreeType(&lib), 0);
        EXPECT_EQ(FT_New_Face(lib, file, index, &face), 0) << file;
        EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)), 0);
    }
    ~Reference() {
        FT_Done_Face(face);
        FT_Done_FreeType(lib);
    }
    int32_t Y(FT_Long v) const {
        return static_cast<int32_t>((FT_MulFix(v, face->size->metrics.y_scale) + 32) >> 6);
    }
    int32_t X(FT_Long v) const {
        return static_cast<int32_t>((FT_MulFix(v, face->size->metrics.x_scale) + 32) >> 6);
    }
    const TT_OS2 *os2() const {
        return static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    }
    bool has(uint32_t ch) const { return FT_Get_Char_Index(face, ch) != 0; }
    int32_t advance(uint32_t ch) const {
        FT_Fixed a = 0;
        EXPECT_EQ(FT_Get_Advance(face, FT_Get_Char_Index(face, ch), FT_LOAD_NO_HINTING, &a), 0);
        return static_cast<int32_t>((a + 0x8000) >> 16);
    }
    int32_t kerning(uint32_t l, uint32_t r) const {
        FT_Vector d = {0, 0};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, l), FT_Get_Char_Index(face, r),
                       FT_KERNING_UNFITTED, &d);
        return static_cast<int32_t>((d.x + 32) >> 6);
    }
    // A text of code points laid out with whole-pixel advances and kerning.
    int32_t width(const std::u32string &text) const {
        int32_t w = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            w += advance(text[i]);
            if (i) w += kerning(text[i - 1], text[i]);
        }
        return w;
    }
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
};

std::u32string Latin1(const std::string &s) {
    std::u32string out;
    for (unsigned char c : s) out.push_back(c);
    return out;
}

TEST(PlatformFonts, WellKnownFacesFindMetricCompatibleOnes) {
    struct Case {
        const char *face;
        const char *real, *compatible;
        uint8_t pitchAndFamily;
    } cases[] = {
        {"Times New Roman", "Times New Roman", "Liberation Serif", 0x17},
        {"Arial", "Arial", "Liberation Sans", 0x27},
        {"Courier New", "Courier New", "Liberation Mono", 0x36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        Selected f(Lf(c.face, -16));
        ASSERT_NE(f.font, nullptr);
        std::string family = f.info().family;
        EXPECT_TRUE(family == c.real || family == c.compatible) << family;
        // The stand-in answers to the name it stands in for.
        EXPECT_EQ(f.face(), c.face);
        EXPECT_EQ(f.metrics().tmPitchAndFamily, c.pitchAndFamily);
    }
    // A face nobody has gets some other face, which then gives its own name.
    Selected other(Lf("No Such Face", -16));
    ASSERT_NE(other.font, nullptr);
    EXPECT_EQ(other.face(), other.info().family);
    EXPECT_NE(other.face(), "No Such Face");
}

// Documents name faces in their own code page; "IPAゴシック" in Shift-JIS finds that face (whose
// Japanese name fontconfig knows in UTF-8) and answers to the name as the document spelt it.
TEST(PlatformFonts, FaceNamesAreReadInTheRecordsCodePage) {
    const char sjis[] = "IPA\x83\x53\x83\x56\x83\x62\x83\x4e";
    Selected f(Lf(sjis, -16, 0, 0, 128));
    ASSERT_NE(f.font, nullptr);
    EXPECT_STREQ(f.info().family, "IPAGothic");
    EXPECT_EQ(f.face(), sjis);
    // Bytes that are no text in the set do not disturb matching.
    Selected junk(Lf("\x82\x82\xFF\x80", -16, 0, 0, 128));
    ASSERT_NE(junk.font, nullptr);
    EXPECT_EQ(junk.face(), junk.info().family);
}

TEST(PlatformFonts, WeightAndSlantChooseTheFace) {
    for (auto [weight, italic] : {std::pair{0, 0}, {700, 0}, {400, 1}, {700, 1}}) {
        SCOPED_TRACE(std::to_string(weight) + (italic ? " italic" : ""));
        Selected f(Lf("Liberation Sans", -20, weight, static_cast<uint8_t>(italic)));
        ASSERT_NE(f.font, nullptr);
        Reference ref(f.info().file, f.info().index, 20);
        EXPECT_EQ(!!(ref.face->style_flags & FT_STYLE_FLAG_BOLD), weight == 700);
        EXPECT_EQ(!!(ref.face->style_flags & FT_STYLE_FLAG_ITALIC), italic == 1);
        TEXTMETRICA tm = f.metrics();
        EXPECT_EQ(tm.tmWeight, weight == 700 ? 700 : 400);
        EXPECT_EQ(tm.tmItalic, italic);
    }
}

TEST(PlatformFonts, EastAsianSetsPreferFacesThatCoverThem) {
    struct Case {
        uint8_t charset;
        char32_t sample;
    } cases[] = {{128, U'\u3042'}, {128, U'\u65E5'}};
    for (const char *face : {"Times New Roman", "Arial", "Courier New", "No Such Face"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(face);
            Selected f(Lf(face, -20, 0, 0, c.charset));
            ASSERT_NE(f.font, nullptr);
            Reference ref(f.info().file, f.info().index, 20);
            EXPECT_TRUE(ref.has(c.sample)) << f.info().file;
            EXPECT_EQ(f.metrics().tmCharSet, c.charset);
            EXPECT_EQ(f.face(), f.info().family) << "a Japanese face is no stand-in";
        }
    }
    // The same face in the ANSI set stays the Latin one.
    Selected west(Lf("Times New Roman", -20));
    Reference ref(west.info().file, west.info().index, 20);
    EXPECT_FALSE(ref.has(U'\u3042'));
}

TEST(PlatformFonts, MetricsAgreeWithFreeType) {
    for (const char *face : {"Liberation Serif", "Liberation Sans", "DejaVu Sans", "IPAGothic"}) {
        for (int pixels : {9, 16, 33, 240}) {
            SCOPED_TRACE(std::string(face) + " at " + std::to_string(pixels));
            Selected f(Lf(face, -pixels));
            ASSERT_NE(f.font, nullptr);
            EXPECT_EQ(f.face(), face);
            EXPECT_EQ(f.info().ppemX64, pixels * 64);
            Reference ref(f.info().file, f.info().index, pixels);
            const TT_OS2 *os2 = ref.os2();
            ASSERT_NE(os2, nullptr);
            const TT_HoriHeader *hhea =
                static_cast<const TT_HoriHeader *>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_HHEA));
            TEXTMETRICA tm = f.metrics();
            EXPECT_EQ(tm.tmAscent, ref.Y(os2->usWinAscent));
            EXPECT_EQ(tm.tmDescent, ref.Y(os2->usWinDescent));
            EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
            EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - ref.Y(ref.face->units_per_EM));
            FT_Long gap = hhea->Line_Gap - ((os2->usWinAscent + os2->usWinDescent) -
                                            (hhea->Ascender - hhea->Descender));
            EXPECT_EQ(tm.tmExternalLeading, gap > 0 ? ref.Y(gap) : 0);
            EXPECT_EQ(tm.tmAveCharWidth, std::max(1, ref.X(os2->xAvgCharWidth)));
            EXPECT_EQ(tm.tmMaxCharWidth, ref.X(ref.face->max_advance_width));
            EXPECT_EQ(tm.tmWeight, os2->usWeightClass);
            EXPECT_EQ(tm.tmOverhang, 0);
            EXPECT_EQ(tm.tmDigitizedAspectX, 96);
            EXPECT_EQ(tm.tmDigitizedAspectY, 96);
            EXPECT_EQ(tm.tmFirstChar, 32);
            EXPECT_EQ(tm.tmDefaultChar, 31);
            EXPECT_EQ(tm.tmBreakChar, 32);
            EXPECT_EQ(tm.tmLastChar, ref.has(U'\u00FF') ? 255 : tm.tmLastChar);
            EXPECT_EQ(tm.tmCharSet, 0);
        }
    }
}

TEST(PlatformFonts, HeightsAndWidths) {
    // A positive height is the cell: ascent plus descent.
    for (int cell : {12, 20, 37}) {
        Selected f(Lf("Liberation Serif", cell));
        ASSERT_NE(f.font, nullptr);
        EXPECT_NEAR(f.metrics().tmHeight, cell, 1) << cell;
    }
    Selected dflt(Lf("Liberation Serif", 0));
    EXPECT_EQ(dflt.info().ppemX64, 16 * 64) << "height 0 is the default 12 points";
    // A width asks for the average character width.
    LOGFONTA wide = Lf("Liberation Sans", -20);
    wide.lfWidth = 30;
    Selected w(wide);
    ASSERT_NE(w.font, nullptr);
    EXPECT_NEAR(w.metrics().tmAveCharWidth, 30, 1);
    EXPECT_GT(w.width("Hello"), Selected(Lf("Liberation Sans", -20)).width("Hello"));
}

TEST(PlatformFonts, ExtentsAgreeWithFreeType) {
    const std::string line = "The quick brown fox jumps over the lazy dog, AVAST! To Wa Yo";
    ASSERT_EQ(line.size(), 60u);
    for (const char *face : {"Liberation Serif", "Liberation Sans", "DejaVu Sans"}) {
        for (int pixels : {11, 16, 100}) {
            SCOPED_TRACE(std::string(face) + " at " + std::to_string(pixels));
            Selected f(Lf(face, -pixels));
            ASSERT_NE(f.font, nullptr);
            Reference ref(f.info().file, f.info().index, pixels);
            for (const std::string &s : {line, std::string("AV"), std::string("Hello"),
                                         std::string("caf\xE9 na\xEFve"), std::string()})
                EXPECT_EQ(f.width(s), ref.width(Latin1(s))) << s;
        }
    }
    // Many different pairs, more than the font keeps kerning for at once, in bytes where cp1252
    // and Latin-1 agree.
    {
        Selected f(Lf("DejaVu Sans", -37));
        Reference ref(f.info().file, f.info().index, 37);
        std::mt19937 rng(11);
        for (int i = 0; i < 300; ++i) {
            std::string s(60, ' ');
            for (char &c : s) {
                unsigned b = 0x20 + rng() % 0xBF;
                c = static_cast<char>(b < 0x7F ? b : b + 0x21);
            }
            ASSERT_EQ(f.width(s), ref.width(Latin1(s))) << s;
        }
    }
    // Kerning counts: this face kerns "AV" at this size.
    Selected sans(Lf("Liberation Sans", -100));
    Reference ref(sans.info().file, sans.info().index, 100);
    ASSERT_LT(ref.kerning('A', 'V'), 0);
    EXPECT_EQ(sans.width("AV"), sans.width("A") + sans.width("V") + ref.kerning('A', 'V'));
    // A monospaced face: sixty characters are sixty advances of 1229/2048 em.
    Selected mono(Lf("Liberation Mono", -16));
    EXPECT_EQ(mono.width(line), 60 * 10);
}

TEST(PlatformFonts, TextIsDecodedInTheFontsCodePage) {
    // Byte 0xC6 is Æ in cp1252, Ж in cp1251, Ζ in cp1253.
    struct Case {
        uint8_t charset;
        char32_t ch;
    } cases[] = {{0, U'\u00C6'}, {1, U'\u00C6'}, {204, U'\u0416'}, {161, U'\u0396'},
                 {238, U'\u0106'}, {177, U'\u05B6'}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.charset));
        Selected f(Lf("DejaVu Sans", -50, 0, 0, c.charset));
        ASSERT_NE(f.font, nullptr);
        Reference ref(f.info().file, f.info().index, 50);
        ASSERT_TRUE(ref.has(c.ch));
        EXPECT_EQ(f.width("\xC6"), ref.advance(c.ch));
        EXPECT_EQ(f.width("x\xC6x"), ref.width({U'x', c.ch, U'x'}));
    }
}

TEST(PlatformFonts, ShiftJisTextIsMeasuredByCharacter) {
    Selected f(Lf("IPAGothic", -20, 0, 0, 128));
    ASSERT_NE(f.font, nullptr);
    Reference ref(f.info().file, f.info().index, 20);
    // あい (two two-byte characters), ｱ (one byte, half width), then Latin letters.
    EXPECT_EQ(f.width("\x82\xA0\x82\xA2"), ref.width(U"\u3042\u3044"));
    EXPECT_EQ(f.width("\x82\xA0\x82\xA2"), 40);
    EXPECT_EQ(f.width("\xB1"), ref.advance(U'\uFF71'));
    EXPECT_EQ(f.width("A\x93\xFA\x96\x7B" "B"), ref.width(U"A\u65E5\u672CB"));
    // A lead byte cut off at the end, or followed by a byte that cannot trail, is one
    // character the face does not have; what follows is read on.
    FT_Fixed notdef = 0;
    FT_Get_Advance(ref.face, 0, FT_LOAD_NO_HINTING, &notdef);
    int32_t missing = static_cast<int32_t>((notdef + 0x8000) >> 16);
    EXPECT_EQ(f.width("A\x82"), ref.advance('A') + missing);
    EXPECT_EQ(f.width(std::string("\x82\x20" "A", 3)), missing + ref.width(U" A"));
    EXPECT_EQ(f.metrics().tmCharSet, 128);
}

// Any bytes at all, in every character set the layer knows (and two it does not).
TEST(PlatformFonts, ArbitraryBytesInEveryCharacterSet) {
    std::mt19937 rng(7);
    for (int cs : {0, 1, 2, 77, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222,
                   238, 255, 3, 200}) {
        SCOPED_TRACE(cs);
        Selected f(Lf("DejaVu Sans", -10, 0, 0, static_cast<uint8_t>(cs)));
        ASSERT_NE(f.font, nullptr);
        for (int i = 0; i < 100; ++i) {
            std::string text(rng() % 40, '\0');
            for (char &c : text) c = static_cast<char>(rng());
            // Whatever came before, what follows is read and measured. (A space, because a
            // letter could be the trail byte of a lead byte at the end of the text.)
            int32_t w = f.width(text);
            EXPECT_GE(w, 0);
            EXPECT_GT(f.width(text + " W"), w);
        }
    }
}

TEST(PlatformFonts, SymbolSetWithoutASymbolMapReadsLatin1) {
    Selected f(Lf("DejaVu Sans", -30, 0, 0, 2));
    ASSERT_NE(f.font, nullptr);
    Reference ref(f.info().file, f.info().index, 30);
    EXPECT_EQ(f.width("\xE9\x80"), ref.width(U"\u00E9\u0080"));
    EXPECT_EQ(f.metrics().tmCharSet, 2);
}

TEST(PlatformFonts, TextFace) {
    Selected f(Lf("Liberation Serif", -12));
    char buf[LF_FACESIZE];
    EXPECT_EQ(gdi::GetTextFaceA(f.dc, LF_FACESIZE, buf), 16);
    EXPECT_STREQ(buf, "Liberation Serif");
    EXPECT_EQ(gdi::GetTextFaceA(f.dc, 0, nullptr), 17);
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(gdi::GetTextFaceA(f.dc, 5, buf), 4);
    EXPECT_STREQ(buf, "Libe");
    EXPECT_EQ(gdi::GetTextFaceA(f.dc, 0, buf), 0);
}

TEST(PlatformFonts, CallsWithoutAFontOrWithBadArguments) {
    ZTHDC dc = gdi::GetDC(nullptr);
    char buf[LF_FACESIZE];
    TEXTMETRICA tm;
    ZTSIZE size;
    EXPECT_EQ(gdi::GetTextFaceA(dc, LF_FACESIZE, buf), 0);
    EXPECT_EQ(gdi::GetTextMetricsA(dc, &tm), 0);
    EXPECT_EQ(gdi::GetTextExtentPoint32A(dc, "a", 1, &size), 0);
    EXPECT_EQ(gdi::GetTextMetricsA(nullptr, &tm), 0);

    LOGFONTA lf = Lf("Liberation Sans", -10);
    ZTHFONT font = gdi::CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    gdi::SelectObject(dc, font);
    EXPECT_EQ(gdi::GetTextExtentPoint32A(dc, "a", -1, &size), 0);
    EXPECT_EQ(gdi::GetTextExtentPoint32A(dc, nullptr, 3, &size), 0);
    EXPECT_EQ(gdi::GetTextExtentPoint32A(dc, "a", 1, nullptr), 0);
    EXPECT_EQ(gdi::GetTextMetricsA(dc, nullptr), 0);
    EXPECT_EQ(gdi::GetTextExtentPoint32A(dc, nullptr, 0, &size), 1);
    EXPECT_EQ(size.cx, 0);
    // A deleted font is no longer selected anywhere.
    EXPECT_EQ(gdi::DeleteObject(font), 1);
    EXPECT_EQ(gdi::GetTextMetricsA(dc, &tm), 0);
    gdi::FontInfo info;
    EXPECT_FALSE(gdi::GetFontInfo(font, &info));
    EXPECT_FALSE(gdi::GetFontInfo(dc, &info));
    gdi::ReleaseDC(nullptr, dc);
}

TEST(PlatformFonts, RefusedRecords) {
    int live = gdi::LiveCount(gdi::Kind::Font);
    EXPECT_EQ(gdi::CreateFontIndirectA(nullptr), nullptr);
    for (int32_t h : {32768, -32768, INT32_MIN, INT32_MAX}) {
        LOGFONTA lf = Lf("Liberation Sans", h);
        EXPECT_EQ(gdi::CreateFontIndirectA(&lf), nullptr) << h;
    }
    LOGFONTA wide = Lf("Liberation Sans", -10);
    wide.lfWidth = INT32_MIN;
    EXPECT_EQ(gdi::CreateFontIndirectA(&wide), nullptr);
    EXPECT_EQ(gdi::LiveCount(gdi::Kind::Font), live);
    // The largest height accepted, either sign.
    for (int32_t h : {32767, -32767}) {
        Selected f(Lf("Liberation Sans", h));
        EXPECT_NE(f.font, nullptr) << h;
    }
    // An unterminated face field is read as its first 31 characters.
    LOGFONTA junk = Lf("", -10);
    std::memset(junk.lfFaceName, 'Z', LF_FACESIZE);
    Selected z(junk);
    ASSERT_NE(z.font, nullptr);
    EXPECT_EQ(std::string(z.info().record->lfFaceName), std::string(31, 'Z'));
}

} // namespace
