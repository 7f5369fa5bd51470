// ztsa font: registers a face, realises it at a size and style as a filter would, and prints what
// the table made of it: the registered face, the face the platform realised, the font file that
// fontconfig gives for that face, the metrics and, given a text, its extent.
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"
#include "modules/common/charset_names.h"

namespace ztsa {

namespace {

// Checks the options and operands, registers the face through the host's table, gets a font handle
// at the asked size and style, selects it into a device context and reads back face, metrics and
// extent. FontFile is asked about the realised face, so it runs after the metrics are known. The
// report grows in one string that is emitted once at the end, while failures go to standard error
// and set the exit status. The table's CharsetInUse is shared state: it is changed before
// registration and put back before CmdFont returns.
bool ParseLong(const char *s, long lo, long hi, long *out) {
    int32_t v;
    // ParseInt works on an int32_t, so the value passes through v. *out is written only on
    // success, so a caller's default survives a false result.
    if (!ParseInt(s, lo, hi, v)) return false;
    *out = v;
    return true;
}

// A CharsetId 1-49, or a name or alias of one of the library's sets.
bool ParseCharset(const char *s, long *out) {
    // A number is tried first and may go up to CHARSET_UNICODE. A name must resolve to an id from
    // 1 to CHARSET_COUNT, so a known name outside that range is refused like an unknown one.
    if (ParseLong(s, 1, CHARSET_UNICODE, out)) return true;
    const ztc::CharsetInfo *c = ztc::FindCharset(s);
    if (!c || c->id < 1 || c->id > CHARSET_COUNT) return false;
    *out = c->id;
    return true;
}

// The file fontconfig matches for a face, weight and slant: what the platform opens for it.
// fontconfig is reached at run time, so that no other command of ztsa loads it.
std::string FontFile(const char *face, int weight, bool italic) {
    void *fc = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    // Without the library the result is an empty string, which the report shows as a missing file
    // and not as an error.
    if (!fc) return "";
    // dlsym gives null for a missing symbol, so all eight pointers are fetched first and tested
    // together before one is called. The casts must match fontconfig's signatures, because the
    // compiler can't check them here.
    auto create = reinterpret_cast<FcPattern *(*)()>(dlsym(fc, "FcPatternCreate"));
    auto addString = reinterpret_cast<FcBool (*)(FcPattern *, const char *, const FcChar8 *)>(
        dlsym(fc, "FcPatternAddString"));
    auto addInteger = reinterpret_cast<FcBool (*)(FcPattern *, const char *, int)>(
        dlsym(fc, "FcPatternAddInteger"));
    auto substitute = reinterpret_cast<FcBool (*)(FcConfig *, FcPattern *, FcMatchKind)>(
        dlsym(fc, "FcConfigSubstitute"));
    auto defaults = reinterpret_cast<void (*)(FcPattern *)>(dlsym(fc, "FcDefaultSubstitute"));
    auto match = reinterpret_cast<FcPattern *(*)(FcConfig *, FcPattern *, FcResult *)>(
        dlsym(fc, "FcFontMatch"));
    auto getString = reinterpret_cast<FcResult (*)(const FcPattern *, const char *, int, FcChar8 **)>(
        dlsym(fc, "FcPatternGetString"));
    auto destroy = reinterpret_cast<void (*)(FcPattern *)>(dlsym(fc, "FcPatternDestroy"));
    std::string file;
    if (create && addString && addInteger && substitute && defaults && match && getString && destroy) {
        FcPattern *p = create();
        if (p) {
            addString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(face));
            // Weights collapse to two steps: 700 and up asks for bold, while 400 and 600 both ask
            // for regular.
            addInteger(p, FC_WEIGHT, weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            addInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
            // fontconfig expects the configuration's substitutions and then the defaults to be
            // applied to a pattern before FcFontMatch. A null configuration means the current one.
            substitute(nullptr, p, FcMatchPattern);
            defaults(p);
            FcResult result;
            if (FcPattern *m = match(nullptr, p, &result)) {
                FcChar8 *name = nullptr;
                // name points into m, so the path is copied into file before m is destroyed.
                if (getString(m, FC_FILE, 0, &name) == FcResultMatch && name)
                    file = reinterpret_cast<const char *>(name);
                destroy(m);
            }
            destroy(p);
        }
    }
    // The function pointers above are invalid after this; file holds its own copy of the path.
    dlclose(fc);
    return file;
}

// The family is in the high four bits and the pitch flags are in the low four, so 0x27 is masked
// to 0x20 and gives swiss.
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
        // The backslash is escaped too, as \x5C, so that a literal one can't be taken for the
        // start of an escape.
        if (*p >= 0x20 && *p < 0x7F && *p != '\\') {
            out += static_cast<char>(*p);
        } else {
            // Backslash, x, two digits and the terminator fill the five bytes exactly: 0xE9
            // becomes \xE9.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", *p);
            out += hex;
        }
    }
    return out;
}

const char kUsage[] =
    "usage: ztsa font FACE [--size N] [--bold] [--italic] [--charset C] [TEXT]\n"
    "\n"
    "Registers FACE as a filter would (the alias rules apply), realises its font handle at\n"
    "N points (default 12) and prints the registered and realised faces, the font file, the\n"
    "text metrics and, with TEXT, its extent.\n"
    "  --size N      1 to 1638\n"
    "  --bold, --italic\n"
    "  --charset C   a CharsetId or name (cp932 asks for a face with Japanese coverage)\n"
    "  --help        this text\n"
    "\n"
    "Exit status: 0, 1 when no face can be found, 2 usage error or write error.\n";

} // namespace

int CmdFont(Host &host, int argc, char **argv) {
    static const option kOptions[] = {
        {"size", required_argument, nullptr, 's'},
        {"charset", required_argument, nullptr, 'c'},
        {"bold", no_argument, nullptr, 'b'},
        {"italic", no_argument, nullptr, 'i'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // charset 0 means the option was not given and leaves the table's own set in force;
    // ParseCharset never yields 0.
    long size = 12, charset = 0;
    int style = 0, c;
    while ((c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 's':
            if (!ParseLong(optarg, 1, 1638, &size))
                return UsageError("font", kUsage, "--size wants a whole number from 1 to 1638");
            break;
        case 'c':
            if (!ParseCharset(optarg, &charset)) {
                std::fprintf(stderr, "ztsa font: unknown character set '%s' (1-49 or a name such "
                                     "as cp1252)\n", optarg);
                return 2;
            }
            break;
        case 'b': style |= FONT_STYLE_BOLD; break;
        case 'i': style |= FONT_STYLE_ITALIC; break;
        case 'h': return Help(kUsage);
        default: return UsageError("font", kUsage);
        }
    }
    if (argc - optind < 1 || argc - optind > 2) return UsageError("font", kUsage);
    const char *face = argv[optind];
    const char *text = argc - optind > 1 ? argv[optind + 1] : nullptr;
    // LF_FACESIZE counts the terminator, so a name of exactly that length is already too long. The
    // strcpy into lfFaceName relies on this check.
    if (std::strlen(face) >= LF_FACESIZE) {
        std::fprintf(stderr, "ztsa font: a face name has at most %d characters\n", LF_FACESIZE - 1);
        return 2;
    }

    ZAPIServices *t = host.Table();
    if (!t) return 2;
    // There is no return between here and the restore at the end; one added in between would leave
    // the table with the changed set.
    ZTWord savedCharset = t->CharsetInUse;
    if (charset) t->CharsetInUse = charset;

    int status = 0;
    LOGFONTA lf = {};
    std::strcpy(lf.lfFaceName, face);
    // The registration counts from 1 and gives 0 on failure, while GetFontHandle and
    // ZTSAGetFontName take an index from 0, hence number - 1 in both calls.
    int32_t number = t->ZTSARegFont(t, &lf);
    ZTHFONT font = number > 0 ? t->GetFontHandle(t, number - 1, static_cast<int32_t>(size), style)
                              : nullptr;
    char registered[LF_FACESIZE] = "";
    std::string o;
    char line[512];
    if (!number) {
        std::fprintf(stderr, "ztsa font: the font could not be registered\n");
        status = 2;
    } else if (!font) {
        std::fprintf(stderr, "ztsa font: no face could be found for '%s'\n", face);
        status = 1;
    } else {
        // With an empty name nothing is registered and the request falls back to font 1.
        if (!t->ZTSAGetFontName(t, number - 1, registered)) std::strcpy(registered, "?");
        ZTHDC dc = t->GetDC(t, nullptr);
        // The face, metrics and extent calls describe the font selected in the context, so the
        // selection must come before them.
        ZTHGDIOBJ old = t->SelectObject(t, dc, font);
        char realised[LF_FACESIZE] = "";
        TEXTMETRICA tm = {};
        t->GetTextFace(t, dc, LF_FACESIZE, realised);
        t->GetTextMetrics(t, dc, &tm);
        // The lookup uses what was realised, not what was asked for, so a substituted face shows
        // the substitute's file.
        std::string file = FontFile(realised, tm.tmWeight, tm.tmItalic != 0);
        std::snprintf(line, sizeof line, "registered  %s (font %d)\n", registered, number);
        o += line;
        std::snprintf(line, sizeof line, "face        %s\n", realised);
        o += line;
        std::snprintf(line, sizeof line, "file        %s\n", file.empty() ? "(fontconfig gives none)" : file.c_str());
        o += line;
        // The record height is in twentieths of a point and negative: 12 points print as -240.
        std::snprintf(line, sizeof line, "size        %ld, record height %ld (logical units of a 96 DPI context)\n",
                      size, size * -20);
        o += line;
        // This shows the style asked for; the weight line below shows the realised one.
        std::snprintf(line, sizeof line, "style      %s%s%s\n", style & FONT_STYLE_BOLD ? " bold" : "",
                      style & FONT_STYLE_ITALIC ? " italic" : "", style ? "" : " regular");
        o += line;
        std::snprintf(line, sizeof line, "charset     %d\n", tm.tmCharSet);
        o += line;
        std::snprintf(line, sizeof line, "height      %d (ascent %d, descent %d)\n", tm.tmHeight,
                      tm.tmAscent, tm.tmDescent);
        o += line;
        std::snprintf(line, sizeof line, "leading     internal %d, external %d\n", tm.tmInternalLeading,
                      tm.tmExternalLeading);
        o += line;
        std::snprintf(line, sizeof line, "widths      average %d, maximum %d\n", tm.tmAveCharWidth,
                      tm.tmMaxCharWidth);
        o += line;
        std::snprintf(line, sizeof line, "weight      %d%s%s%s\n", tm.tmWeight, tm.tmItalic ? ", italic" : "",
                      tm.tmUnderlined ? ", underlined" : "", tm.tmStruckOut ? ", struck out" : "");
        o += line;
        std::snprintf(line, sizeof line, "characters  first %d, last %d, default %d, break %d\n",
                      tm.tmFirstChar, tm.tmLastChar, tm.tmDefaultChar, tm.tmBreakChar);
        o += line;
        // The low bit set means variable pitch, the reverse of what its Windows name
        // TMPF_FIXED_PITCH suggests. 0x27 prints as variable pitch, TrueType, swiss.
        std::snprintf(line, sizeof line, "pitch       0x%02X (%s pitch, %s%s)\n", tm.tmPitchAndFamily,
                      tm.tmPitchAndFamily & 1 ? "variable" : "fixed",
                      tm.tmPitchAndFamily & 4 ? "TrueType, " : "", FamilyName(tm.tmPitchAndFamily));
        o += line;
        if (text) {
            ZTSIZE extent = {};
            // The length is in bytes, so a double-byte character counts as two. A failed
            // measurement drops just this line and sets status 1.
            if (t->GetTextExtentPoint32(t, dc, text, static_cast<int32_t>(std::strlen(text)), &extent)) {
                std::snprintf(line, sizeof line, "extent      %d x %d for \"", extent.cx, extent.cy);
                o += line;
                o += Printable(text) + "\"\n";
            } else {
                status = 1;
            }
        }
        // The earlier font goes back into the context before the release, so the context is not
        // handed back with this font selected.
        t->SelectObject(t, dc, old);
        t->ReleaseDC(t, nullptr, dc);
    }
    t->CharsetInUse = savedCharset;
    // A failed write outranks the other results and gives 2.
    return Emit(o) ? status : 2;
}

} // namespace ztsa
