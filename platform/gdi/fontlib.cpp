/*
 * Resolves fontconfig and FreeType functions at run time into one table of function pointers.
 * LoadFontLibrary runs Load through a function-local static, and Load fills a local table before
 * copying it to the shared gLib. Lib then hands out gLib without a check, so LoadFontLibrary has
 * to come first and return non-null.
 */
#include "platform/gdi/fontlib.h"

#include <dlfcn.h>

namespace ztp::gdi {

namespace {

// The sonames of the Debian packages the build was made against (libfontconfig1, libfreetype6).
constexpr const char *kFontconfig = "libfontconfig.so.1";
constexpr const char *kFreetype = "libfreetype.so.6";

// F is deduced from the table field, so the pointer gets the type declared in the header; the
// compiler cannot check that the name string matches that field.
template <class F> bool Bind(void *lib, const char *name, F *out) {
    *out = reinterpret_cast<F>(dlsym(lib, name));
    return *out != nullptr;
}

FontLibrary gLib;

const FontLibrary *Load() {
    // RTLD_LOCAL: the host's own use of these libraries, if any, sees no change.
    void *fc = dlopen(kFontconfig, RTLD_NOW | RTLD_LOCAL);
    void *ft = dlopen(kFreetype, RTLD_NOW | RTLD_LOCAL);
    FontLibrary lib{};
    // Each && below stops at the first failure, so dlsym is never reached with a null handle and
    // no later symbol is looked up.
    bool ok = fc && ft;
    ok = ok && Bind(ft, "FT_Done_Face", &lib.FT_Done_Face);
    ok = ok && Bind(ft, "FT_Done_FreeType", &lib.FT_Done_FreeType);
    ok = ok && Bind(ft, "FT_Get_Advance", &lib.FT_Get_Advance);
    ok = ok && Bind(ft, "FT_Get_Char_Index", &lib.FT_Get_Char_Index);
    ok = ok && Bind(ft, "FT_Get_Font_Format", &lib.FT_Get_Font_Format);
    ok = ok && Bind(ft, "FT_Get_Kerning", &lib.FT_Get_Kerning);
    ok = ok && Bind(ft, "FT_Get_Sfnt_Table", &lib.FT_Get_Sfnt_Table);
    ok = ok && Bind(ft, "FT_Init_FreeType", &lib.FT_Init_FreeType);
    ok = ok && Bind(ft, "FT_MulFix", &lib.FT_MulFix);
    ok = ok && Bind(ft, "FT_New_Face", &lib.FT_New_Face);
    ok = ok && Bind(ft, "FT_Select_Charmap", &lib.FT_Select_Charmap);
    ok = ok && Bind(ft, "FT_Set_Char_Size", &lib.FT_Set_Char_Size);
    ok = ok && Bind(fc, "FcCharSetHasChar", &lib.FcCharSetHasChar);
    ok = ok && Bind(fc, "FcConfigSubstitute", &lib.FcConfigSubstitute);
    ok = ok && Bind(fc, "FcDefaultSubstitute", &lib.FcDefaultSubstitute);
    ok = ok && Bind(fc, "FcFontSetDestroy", &lib.FcFontSetDestroy);
    ok = ok && Bind(fc, "FcFontSort", &lib.FcFontSort);
    ok = ok && Bind(fc, "FcPatternAddBool", &lib.FcPatternAddBool);
    ok = ok && Bind(fc, "FcPatternAddInteger", &lib.FcPatternAddInteger);
    ok = ok && Bind(fc, "FcPatternAddString", &lib.FcPatternAddString);
    ok = ok && Bind(fc, "FcPatternCreate", &lib.FcPatternCreate);
    ok = ok && Bind(fc, "FcPatternDestroy", &lib.FcPatternDestroy);
    ok = ok && Bind(fc, "FcPatternGetBool", &lib.FcPatternGetBool);
    ok = ok && Bind(fc, "FcPatternGetCharSet", &lib.FcPatternGetCharSet);
    ok = ok && Bind(fc, "FcPatternGetInteger", &lib.FcPatternGetInteger);
    ok = ok && Bind(fc, "FcPatternGetString", &lib.FcPatternGetString);
    ok = ok && Bind(fc, "FcPatternGetWithBinding", &lib.FcPatternGetWithBinding);
    ok = ok && Bind(fc, "FcStrCmpIgnoreCase", &lib.FcStrCmpIgnoreCase);
    ok = ok && Bind(fc, "FcWeightFromOpenType", &lib.FcWeightFromOpenType);
    // Either handle may be null here: if only FreeType opened, fc is skipped and ft is closed.
    if (!ok) {
        if (fc) dlclose(fc);
        if (ft) dlclose(ft);
        return nullptr;
    }
    // Published only when complete, so a failed load leaves gLib zeroed. The handles stay open on
    // purpose: closing them could unmap the code these pointers target.
    gLib = lib;
    return &gLib;
}

} // namespace

const FontLibrary *LoadFontLibrary() {
    // A null result is kept too, so a failed load is not retried.
    static const FontLibrary *loaded = Load(); // thread-safe, once per process
    return loaded;
}

const FontLibrary &Lib() { return gLib; }

} // namespace ztp::gdi
