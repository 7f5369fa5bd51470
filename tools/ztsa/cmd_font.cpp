// ztsa font: registers a face, realises it at a size and style as a filter would, and prints what
// the table made of it: the registered face, the face and file the platform found, the metrics
// and, given a text, its extent.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "commands.h"
#include "platform/gdi/font.h"
#include "ztutil.h"

namespace ztsa {

namespace {

// CharsetId names, by id minus one, so that --charset takes "cp932" as well as 1.
const char *const kCharsetNames[] = {
    "cp932",  "cp936",  "cp950",  "cp949",  "cp1250", "cp1251", "cp1252", "cp1253",
    "cp1254", "cp1255", "cp1256", "cp1257", "cp1258", "8859-1", "8859-2", "8859-3",
    "8859-4", "8859-5", "8859-6", "8859-7", "8859-8", "8859-9", "cp437",  "cp737",
    "cp775",  "cp850",  "cp851",  "cp852",  "cp855",  "cp857",  "cp860",  "cp861",
    "cp862",  "cp863",  "cp864",  "cp865",  "cp866",  "cp869",  "cp874",  "macdoc",
    "windoc", "stdenc", "pdfdoc", "cp037",  "cp1026", "cp500",  "cp875",  "lmbcs"};
constexpr int kCharsetCount = sizeof kCharsetNames / sizeof kCharsetNames[0];

bool ParseInt(const char *s, long lo, long hi, long *out) {
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool ParseCharset(const char *s, long *out) {
    if (ParseInt(s, 1, kCharsetCount + 1, out)) return true; // 49: Unicode
    for (int i = 0; i < kCharsetCount; ++i)
        if (!strcasecmp(s, kCharsetNames[i])) {
            *out = i + 1;
            return true;
        }
    return false;
}

const char *FamilyName(uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return "roman";
    case 0x20: return "swiss";
    case 0x30: return "modern";
    case 0x40: return "script";
    case 0x50: return "decorative";
    default: return "don't care";
    }
}

// The text as given, with bytes outside printable ASCII as \xHH: it is in the font's character
// set, which is rarely the terminal's.
std::string Printable(const char *text) {
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p >= 0x20 && *p < 0x7F && *p != '\\') {
            out += static_cast<char>(*p);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out += hex;
        }
    }
    return out;
}

int Usage() {
    std::fprintf(stderr, "usage: ztsa font FACE [--size N] [--bold] [--italic] [--charset ID] "
                         "[TEXT]\n");
    return 2;
}

} // namespace

int CmdFont(const Options &o, int argc, char **argv) {
    const char *face = nullptr;
    const char *text = nullptr;
    long size = 12, charset = 0;
    int style = 0;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--size") && i + 1 < argc) {
            if (!ParseInt(argv[++i], 1, 1638, &size)) {
                std::fprintf(stderr, "ztsa: --size wants a whole number from 1 to 1638\n");
                return 2;
            }
        } else if (!std::strcmp(a, "--charset") && i + 1 < argc) {
            if (!ParseCharset(argv[++i], &charset)) {
                std::fprintf(stderr, "ztsa: unknown character set '%s' (1-49 or a name such as "
                                     "cp1252)\n", argv[i]);
                return 2;
            }
        } else if (!std::strcmp(a, "--bold")) {
            style |= FONT_STYLE_BOLD;
        } else if (!std::strcmp(a, "--italic")) {
            style |= FONT_STYLE_ITALIC;
        } else if (a[0] == '-' && a[1] == '-') {
            return Usage();
        } else if (!face) {
            face = a;
        } else if (!text) {
            text = a;
        } else {
            return Usage();
        }
    }
    if (!face) return Usage();
    if (std::strlen(face) >= LF_FACESIZE) {
        std::fprintf(stderr, "ztsa: a face name has at most %d characters\n", LF_FACESIZE - 1);
        return 2;
    }

    ZAPIServices *t = ZTSACreateZAPIServices(
        nullptr, 0, o.moduleDir.c_str(), o.formatsFile.empty() ? nullptr : o.formatsFile.c_str());
    if (!t) {
        std::fprintf(stderr, "ztsa: cannot create a services table over '%s'\n",
                     o.moduleDir.c_str());
        return 2;
    }
    if (charset) t->CharsetInUse = charset;

    int status = 0;
    LOGFONTA lf = {};
    std::strcpy(lf.lfFaceName, face);
    int32_t number = t->ZTSARegFont(t, &lf);
    ZTHFONT font = number > 0 ? t->GetFontHandle(t, number - 1, static_cast<int32_t>(size), style)
                              : nullptr;
    char registered[LF_FACESIZE] = "";
    ztp::gdi::FontInfo info = {};
    if (!number) {
        std::fprintf(stderr, "ztsa: the font could not be registered\n");
        status = 2;
    } else if (!font || !ztp::gdi::GetFontInfo(font, &info)) {
        std::fprintf(stderr, "ztsa: no face could be found for '%s'\n", face);
        status = 1;
    } else {
        // With an empty name nothing is registered and the request falls back to font 1.
        if (!t->ZTSAGetFontName(t, number - 1, registered)) std::strcpy(registered, "?");
        ZTHDC dc = t->GetDC(t, nullptr);
        t->SelectObject(t, dc, font);
        char realised[LF_FACESIZE] = "";
        TEXTMETRICA tm = {};
        t->GetTextFace(t, dc, LF_FACESIZE, realised);
        t->GetTextMetrics(t, dc, &tm);
        std::printf("registered  %s (font %d)\n", registered, number);
        std::printf("face        %s", realised);
        if (std::strcmp(realised, info.family)) std::printf(" (drawn with %s)", info.family);
        std::printf("\n");
        std::printf("file        %s", info.file);
        if (info.index) std::printf(" (face %d)", info.index);
        std::printf("\n");
        std::printf("size        %ld, record height %ld (logical units of a 96 DPI context: "
                    "an em of %.2f pixels)\n",
                    size, size * -20, info.ppemX64 / 64.0);
        std::printf("style      %s%s%s\n", style & FONT_STYLE_BOLD ? " bold" : "",
                    style & FONT_STYLE_ITALIC ? " italic" : "", style ? "" : " regular");
        std::printf("charset     %d\n", tm.tmCharSet);
        std::printf("height      %d (ascent %d, descent %d)\n", tm.tmHeight, tm.tmAscent,
                    tm.tmDescent);
        std::printf("leading     internal %d, external %d\n", tm.tmInternalLeading,
                    tm.tmExternalLeading);
        std::printf("widths      average %d, maximum %d\n", tm.tmAveCharWidth,
                    tm.tmMaxCharWidth);
        std::printf("weight      %d%s%s%s\n", tm.tmWeight, tm.tmItalic ? ", italic" : "",
                    tm.tmUnderlined ? ", underlined" : "", tm.tmStruckOut ? ", struck out" : "");
        std::printf("characters  first %d, last %d, default %d, break %d\n", tm.tmFirstChar,
                    tm.tmLastChar, tm.tmDefaultChar, tm.tmBreakChar);
        std::printf("pitch       0x%02X (%s pitch, %s%s)\n", tm.tmPitchAndFamily,
                    tm.tmPitchAndFamily & 1 ? "variable" : "fixed",
                    tm.tmPitchAndFamily & 4 ? "TrueType, " : "", FamilyName(tm.tmPitchAndFamily));
        if (text) {
            ZTSIZE extent = {};
            if (t->GetTextExtentPoint32(t, dc, text, static_cast<int32_t>(std::strlen(text)),
                                        &extent))
                std::printf("extent      %d x %d for \"%s\"\n", extent.cx, extent.cy,
                            Printable(text).c_str());
            else
                status = 1;
        }
        t->ReleaseDC(t, nullptr, dc);
    }
    ZTSADestroyZAPIServices(t);
    return status;
}

} // namespace ztsa
