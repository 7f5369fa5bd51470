// The font stack (fontconfig and FreeType), loaded on first use. Hosts that never make a font
// never map either library, which keeps start-up and the process small; the first
// CreateFontIndirectA loads both, once per process, and they stay loaded (fontconfig keeps
// process-wide state that must not go away under other users).
#ifndef ZT_PLATFORM_GDI_FONTLIB_H
#define ZT_PLATFORM_GDI_FONTLIB_H

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H

namespace ztp::gdi {

// The entry points the font code calls, by their own names.
struct FontLibrary {
    decltype(&::FT_Done_Face) FT_Done_Face;
    decltype(&::FT_Done_FreeType) FT_Done_FreeType;
    decltype(&::FT_Get_Advance) FT_Get_Advance;
    decltype(&::FT_Get_Char_Index) FT_Get_Char_Index;
    decltype(&::FT_Get_Font_Format) FT_Get_Font_Format;
    decltype(&::FT_Get_Kerning) FT_Get_Kerning;
    decltype(&::FT_Get_Sfnt_Table) FT_Get_Sfnt_Table;
    decltype(&::FT_Init_FreeType) FT_Init_FreeType;
    decltype(&::FT_MulFix) FT_MulFix;
    decltype(&::FT_New_Face) FT_New_Face;
    decltype(&::FT_Select_Charmap) FT_Select_Charmap;
    decltype(&::FT_Set_Char_Size) FT_Set_Char_Size;
    decltype(&::FcCharSetHasChar) FcCharSetHasChar;
    decltype(&::FcConfigSubstitute) FcConfigSubstitute;
    decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
    decltype(&::FcFontSetDestroy) FcFontSetDestroy;
    decltype(&::FcFontSort) FcFontSort;
    decltype(&::FcPatternAddBool) FcPatternAddBool;
    decltype(&::FcPatternAddInteger) FcPatternAddInteger;
    decltype(&::FcPatternAddString) FcPatternAddString;
    decltype(&::FcPatternCreate) FcPatternCreate;
    decltype(&::FcPatternDestroy) FcPatternDestroy;
    decltype(&::FcPatternGetBool) FcPatternGetBool;
    decltype(&::FcPatternGetCharSet) FcPatternGetCharSet;
    decltype(&::FcPatternGetInteger) FcPatternGetInteger;
    decltype(&::FcPatternGetString) FcPatternGetString;
    decltype(&::FcPatternGetWithBinding) FcPatternGetWithBinding;
    decltype(&::FcStrCmpIgnoreCase) FcStrCmpIgnoreCase;
    decltype(&::FcWeightFromOpenType) FcWeightFromOpenType;
};

// Loads the stack at the first call; null (at this and every later call) when either library
// or one of its entry points is missing.
const FontLibrary *LoadFontLibrary();
// The loaded stack; only valid once LoadFontLibrary has succeeded, which every path to a font
// object has made sure of.
const FontLibrary &Lib();

} // namespace ztp::gdi

#endif
