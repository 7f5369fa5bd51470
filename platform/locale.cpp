// Locale queries on POSIX: the environment stands in for the system settings, and locale objects
// (newlocale/nl_langinfo_l) give the calendar and monetary texts without switching any locale.
#include "platform/locale.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include "core/bytes.h"

namespace ztp {

namespace {

// The locale name that governs the user's settings, as setlocale(LC_CTYPE, "") would pick it.
const char *UserLocaleName() {
    static const char *const kVars[] = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"};
    for (const char *v : kVars) {
        const char *s = std::getenv(v);
        if (s && *s) return s;
    }
    return "";
}

struct LocaleParts {
    char language[9];  // lower case
    char territory[9]; // upper case
    char modifier[17];
};

constexpr char Lower(char c) { return ztb::AsciiLower(c); }
constexpr char Upper(char c) { return ztb::AsciiUpper(c); }

LocaleParts Split(const char *name) {
    LocaleParts p{};
    if (!name) return p;
    size_t i = 0, n = 0;
    while (name[i] && name[i] != '_' && name[i] != '.' && name[i] != '@') {
        if (n + 1 < sizeof p.language) p.language[n++] = Lower(name[i]);
        ++i;
    }
    if (name[i] == '_') {
        ++i;
        n = 0;
        while (name[i] && name[i] != '.' && name[i] != '@') {
            if (n + 1 < sizeof p.territory) p.territory[n++] = Upper(name[i]);
            ++i;
        }
    }
    while (name[i] && name[i] != '@') ++i;
    if (name[i] == '@') {
        ++i;
        n = 0;
        while (name[i] && n + 1 < sizeof p.modifier) p.modifier[n++] = Lower(name[i++]);
    }
    return p;
}

bool In(const char *lang, const char *const *list) {
    for (; *list; ++list)
        if (!std::strcmp(lang, *list)) return true;
    return false;
}

struct LanguageNumber {
    const char *code;
    int32_t id;
};

// Windows primary language identifiers of the ISO 639-1 codes.
const LanguageNumber kPrimaryLanguages[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06},
    {"de", 0x07}, {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"he", 0x0D}, {"iw", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11},
    {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14}, {"nb", 0x14}, {"nn", 0x14}, {"pl", 0x15},
    {"pt", 0x16}, {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sr", 0x1A},
    {"bs", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F},
    {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25},
    {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"az", 0x2C},
    {"eu", 0x2D}, {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"fo", 0x38}, {"hi", 0x39},
    {"ms", 0x3E}, {"sw", 0x41}, {"gl", 0x56},
};

struct RuntimeLocale {
    const char *runtimeName;
    const char *locale;
};

// The runtime's language names and the C library locales that carry the same conventions.
const RuntimeLocale kRuntimeLocales[] = {
    {"cht", "zh_TW"}, {"chs", "zh_CN"},     {"csy", "cs_CZ"}, {"dan", "da_DK"},
    {"nld", "nl_NL"}, {"english", "en_US"}, {"fin", "fi_FI"}, {"fra", "fr_FR"},
    {"deu", "de_DE"}, {"ell", "el_GR"},     {"hun", "hu_HU"}, {"isl", "is_IS"},
    {"ita", "it_IT"}, {"jpn", "ja_JP"},     {"kor", "ko_KR"}, {"norwegian", "nb_NO"},
    {"plk", "pl_PL"}, {"ptg", "pt_PT"},     {"rus", "ru_RU"}, {"sky", "sk_SK"},
    {"esp", "es_ES"}, {"sve", "sv_SE"},     {"trk", "tr_TR"},
};

const char *IconvName(int32_t codePage) {
    switch (codePage) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return nullptr;
    }
}

void CopyCut(char *dst, const char *src) {
    size_t n = std::strlen(src);
    if (n >= static_cast<size_t>(kLocaleTextSize)) n = kLocaleTextSize - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
size_t Utf8Length(unsigned char b) {
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC2) return 2;
    return 1;
}

// Unicode spaces that a code page may lack (U+2000-U+200A, the narrow no-break space U+202F,
// U+205F): they stand in the locales as group separators.
bool IsUtf8Space(const unsigned char *s, size_t n) {
    if (n != 3) return false;
    unsigned cp = ((s[0] & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    return (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F;
}

// Converts one zero-terminated text through cd into dst (kLocaleTextSize bytes). A character the
// code page lacks becomes '?', a Unicode space a no-break space (or a plain one); a text that does
// not fit is cut after the last whole character.
void Convert(iconv_t cd, bool fromUtf8, const char *src, char *dst) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(src);
    size_t inLeft = std::strlen(src);
    char *outp = dst;
    size_t outLeft = kLocaleTextSize - 1;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;
        // EILSEQ or EINVAL: one character the target cannot hold, or a broken tail.
        size_t skip = fromUtf8 ? Utf8Length(static_cast<unsigned char>(*in)) : 1;
        if (skip > inLeft) skip = inLeft;
        bool space = fromUtf8 && IsUtf8Space(reinterpret_cast<unsigned char *>(in), skip);
        in += skip;
        inLeft -= skip;
        if (space) {
            char nbsp[] = "\xC2\xA0";
            char *sp = nbsp;
            size_t spLeft = 2;
            char *before = outp;
            size_t beforeLeft = outLeft;
            if (fromUtf8 && iconv(cd, &sp, &spLeft, &outp, &outLeft) != static_cast<size_t>(-1))
                continue;
            outp = before;
            outLeft = beforeLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        if (outLeft == 0) break;
        *outp++ = space ? ' ' : '?';
        --outLeft;
    }
    iconv(cd, nullptr, nullptr, &outp, &outLeft); // shift back to the initial state, if any
    *outp = '\0';
}

void Fill(locale_t loc, LocaleTexts *out, iconv_t cd, bool fromUtf8) {
    auto put = [&](nl_item item, char *dst) {
        const char *s = nl_langinfo_l(item, loc);
        if (!s) s = "";
        if (cd == reinterpret_cast<iconv_t>(-1))
            CopyCut(dst, s);
        else
            Convert(cd, fromUtf8, s, dst);
    };
    for (int i = 0; i < 7; ++i) {
        put(static_cast<nl_item>(ABDAY_1 + i), out->abbrevWeekday[i]);
        put(static_cast<nl_item>(DAY_1 + i), out->weekday[i]);
    }
    for (int i = 0; i < 12; ++i) {
        put(static_cast<nl_item>(ABMON_1 + i), out->abbrevMonth[i]);
        put(static_cast<nl_item>(MON_1 + i), out->month[i]);
    }
    put(AM_STR, out->am);
    put(PM_STR, out->pm);
    put(MON_THOUSANDS_SEP, out->monThousandsSep);
    put(MON_DECIMAL_POINT, out->monDecimalPoint);
}

void LoadC(LocaleTexts *out) {
    std::memset(out, 0, sizeof *out);
    locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (loc) {
        Fill(loc, out, reinterpret_cast<iconv_t>(-1), false);
        freelocale(loc);
    }
}

} // namespace

int32_t CodePageOfLocale(const char *name) {
    LocaleParts p = Split(name);
    const char *l = p.language;
    const char *t = p.territory;
    static const char *const k1250[] = {"cs", "pl", "sk", "hu", "sl", "hr", "ro", nullptr};
    static const char *const k1251[] = {"ru", "uk", "bg", "be", "mk", "sr", nullptr};
    static const char *const k1256[] = {"ar", "fa", nullptr};
    static const char *const k1257[] = {"lt", "lv", "et", nullptr};
    if (!std::strcmp(l, "ja")) return 932;
    if (!std::strcmp(l, "zh")) {
        // Traditional script for Taiwan, Hong Kong and Macau; simplified for the rest.
        if (!std::strcmp(t, "TW") || !std::strcmp(t, "HK") || !std::strcmp(t, "MO")) return 950;
        return 936;
    }
    if (!std::strcmp(l, "ko")) return 949;
    if (In(l, k1250)) return 1250;
    if (In(l, k1251)) return !std::strcmp(l, "sr") && !std::strcmp(p.modifier, "latin") ? 1250 : 1251;
    if (!std::strcmp(l, "el")) return 1253;
    if (!std::strcmp(l, "tr")) return 1254;
    if (!std::strcmp(l, "he") || !std::strcmp(l, "iw")) return 1255;
    if (In(l, k1256)) return 1256;
    if (In(l, k1257)) return 1257;
    if (!std::strcmp(l, "vi")) return 1258;
    if (!std::strcmp(l, "th")) return 874;
    return 1252;
}

int32_t SystemAnsiCodePage() { return CodePageOfLocale(UserLocaleName()); }

int32_t PrimaryLanguageOfLocale(const char *name) {
    LocaleParts p = Split(name);
    if (!p.language[0] || !std::strcmp(p.language, "c") || !std::strcmp(p.language, "posix"))
        return 0x09;
    for (const LanguageNumber &e : kPrimaryLanguages)
        if (!std::strcmp(p.language, e.code)) return e.id;
    return 0;
}

int32_t SystemPrimaryLanguage() { return PrimaryLanguageOfLocale(UserLocaleName()); }

const char *LocaleForRuntimeName(const char *runtimeName) {
    if (!runtimeName) return nullptr;
    for (const RuntimeLocale &e : kRuntimeLocales)
        if (!std::strcmp(runtimeName, e.runtimeName)) return e.locale;
    return nullptr;
}

bool LoadLocaleTexts(const char *runtimeName, LocaleTexts *out) {
    LoadC(out);
    if (!runtimeName || !*runtimeName) return false;
    const char *base = LocaleForRuntimeName(runtimeName);
    // A name of the C library's own form ("de_DE", "ja_JP.UTF-8") is taken as it is.
    if (!base) {
        if (!std::strchr(runtimeName, '_')) return false;
        base = runtimeName;
    }

    // The UTF-8 variant first, so that every locale delivers the same encoding to convert from.
    locale_t loc = static_cast<locale_t>(nullptr);
    char name[64];
    if (!std::strchr(base, '.') && !std::strchr(base, '@') && std::strlen(base) + 7 < sizeof name) {
        std::strcpy(name, base);
        std::strcat(name, ".UTF-8");
        loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    }
    if (!loc) loc = newlocale(LC_ALL_MASK, base, static_cast<locale_t>(nullptr));
    if (!loc) return false;

    int32_t codePage = CodePageOfLocale(base);
    const char *target = IconvName(codePage);
    const char *codeset = nl_langinfo_l(CODESET, loc);
    if (!codeset || !*codeset) codeset = "UTF-8";
    iconv_t cd = target ? iconv_open(target, codeset) : reinterpret_cast<iconv_t>(-1);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        freelocale(loc);
        return false;
    }
    bool fromUtf8 = !std::strcmp(codeset, "UTF-8") || !std::strcmp(codeset, "utf8");
    Fill(loc, out, cd, fromUtf8);
    out->codePage = codePage;
    iconv_close(cd);
    freelocale(loc);
    return true;
}

} // namespace ztp
