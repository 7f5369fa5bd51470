// ztsa number: FormatNumber in one style for several values, or in every style for one value,
// printed in UTF-8 from the character set the library reports.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

#include "commands.h"
#include "ztutil.h"

namespace ztsa {

namespace {

const char *IconvName(int32_t charset) {
    switch (charset) {
    case 1: return "CP932";
    case 2: return "CP936";
    case 3: return "CP950";
    case 4: return "CP949";
    case 5: return "CP1250";
    case 6: return "CP1251";
    case 7: return "CP1252";
    case 8: return "CP1253";
    case 9: return "CP1254";
    case 10: return "CP1255";
    case 11: return "CP1256";
    case 12: return "CP1257";
    case 13: return "CP1258";
    case 39: return "CP874";
    default: return "CP1252";
    }
}

void AppendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Through the library's own conversion (slot 87, from CharsetInUse to 16-bit Unicode), when the
// table offers it and has the character set's translation table; false otherwise.
bool LibraryToUtf8(ZAPIServices *t, const std::string &bytes, int32_t charset, std::string &out) {
    if (!t->CharsetToUnicode || bytes.empty()) return false;
    std::vector<char> in(bytes.begin(), bytes.end());
    std::vector<char> units(bytes.size() * 2 + 4);
    TextSpan src{in.data(), static_cast<int32_t>(in.size())};
    TextSpan dst{units.data(), static_cast<int32_t>(units.size())};
    ZTWord saved = t->CharsetInUse;
    t->CharsetInUse = charset;
    int32_t ok = t->CharsetToUnicode(t, &src, &dst, 0xFFFD, 0);
    t->CharsetInUse = saved;
    if (!ok || dst.len <= 0 || dst.len > static_cast<int32_t>(units.size())) return false;
    out.clear();
    for (int32_t i = 0; i + 1 < dst.len; i += 2) {
        uint32_t u = static_cast<unsigned char>(units[i]) |
                     (static_cast<uint32_t>(static_cast<unsigned char>(units[i + 1])) << 8);
        if (u == 0) break;
        // A text of replacement characters means the table is missing: let iconv try.
        AppendUtf8(out, u);
    }
    return out.find("\xEF\xBF\xBD") == std::string::npos;
}

std::string IconvToUtf8(const std::string &bytes, int32_t charset) {
    iconv_t cd = iconv_open("UTF-8", IconvName(charset));
    if (cd == reinterpret_cast<iconv_t>(-1)) return bytes;
    std::string out;
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = bytes.size();
    char buf[256];
    while (inLeft > 0) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf, static_cast<size_t>(o - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD"; // a byte the code page does not know
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

const char *const kStyleNames[36] = {
    "decimal",
    "letters",
    "LETTERS",
    "roman",
    "ROMAN",
    "ordinal suffix",
    "English words",
    "English ordinal words",
    "two digits",
    "Japanese numerals",
    "Japanese formal numerals",
    "Chinese numerals, Big5",
    "Chinese formal numerals, Big5",
    "Chinese numerals, GB 2312",
    "Chinese formal numerals, GB 2312",
    "Sino-Korean numerals",
    "native Korean numerals",
    "Korean Hanja numerals",
    "digits, Japanese",
    "digits, Big5",
    "full-width digits, Big5",
    "digits, GB 2312",
    "digits, Hangul",
    "digits, Hanja",
    "circled numbers, Shift-JIS",
    "half-width katakana",
    "katakana",
    "half-width iroha",
    "iroha",
    "heavenly stems, Big5",
    "earthly branches, Big5",
    "heavenly stems, GB 2312",
    "earthly branches, GB 2312",
    "circled numbers, Korean",
    "Hangul syllables",
    "Hangul letters",
};

bool ParseInt(const char *s, long long lo, long long hi, int32_t &out) {
    if (!s || !*s) return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = static_cast<int32_t>(v);
    return true;
}

int NumberUsage() {
    std::fprintf(stderr, "usage: ztsa number --style N VALUE... | ztsa number --all VALUE\n");
    return 2;
}

} // namespace

// Text in a CharsetId's code page as UTF-8: the library's own conversion when it can, else the
// C library's. Shared with `ztsa date`.
std::string LocaleTextToUtf8(ZAPIServices *t, const std::string &bytes, int32_t charset) {
    std::string out;
    if (t && LibraryToUtf8(t, bytes, charset, out)) return out;
    return IconvToUtf8(bytes, charset);
}

// The table for the locale commands; null (with a message) when it cannot be made.
ZAPIServices *MakeLocaleTable(const Options &o) {
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, o.moduleDir.c_str(),
                                             o.formatsFile.empty() ? nullptr : o.formatsFile.c_str());
    if (!t)
        std::fprintf(stderr, "ztsa: cannot create a services table over '%s' (is jxad.dll there?)\n",
                     o.moduleDir.c_str());
    return t;
}

int CmdNumber(const Options &o, int argc, char **argv) {
    bool all = false;
    int32_t style = 0;
    bool haveStyle = false;
    std::vector<int32_t> values;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--all")) {
            all = true;
        } else if (!std::strcmp(argv[i], "--style") && i + 1 < argc) {
            if (!ParseInt(argv[++i], INT32_MIN, INT32_MAX, style)) {
                std::fprintf(stderr, "ztsa: bad style '%s'\n", argv[i]);
                return 2;
            }
            haveStyle = true;
        } else {
            int32_t v;
            if (!ParseInt(argv[i], INT32_MIN, INT32_MAX, v)) {
                std::fprintf(stderr, "ztsa: '%s' is not a 32-bit integer\n", argv[i]);
                return 2;
            }
            values.push_back(v);
        }
    }
    if (all == haveStyle || values.empty() || (all && values.size() != 1)) return NumberUsage();

    ZAPIServices *t = MakeLocaleTable(o);
    if (!t) return 2;
    // The longest text of any style, with its terminator, is 256 bytes.
    char buf[256];
    int32_t charset = 0;
    if (all) {
        std::printf("style  charset  %-33s  text\n", "form");
        for (int32_t s = 0; s <= 35; ++s) {
            t->FormatNumber(t, buf, values[0], s, &charset);
            std::printf("%5d  %7d  %-33s  %s\n", s, charset, kStyleNames[s],
                        LocaleTextToUtf8(t, buf, charset).c_str());
        }
    } else {
        for (int32_t v : values) {
            t->FormatNumber(t, buf, v, style, &charset);
            std::printf("%s\n", LocaleTextToUtf8(t, buf, charset).c_str());
        }
    }
    ZTSADestroyZAPIServices(t);
    return 0;
}

} // namespace ztsa
