// Small text helpers shared by the subcommands: number arguments and UTF-8 output.
#include "text.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <vector>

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

} // namespace

bool ParseInt(const char *s, long long lo, long long hi, int32_t &out) {
    if (!s || !*s) return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (errno || *end || v < lo || v > hi) return false;
    out = static_cast<int32_t>(v);
    return true;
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

// Text in a CharsetId's code page as UTF-8: the library's own conversion when it can, else the
// C library's. Shared with `ztsa date`.
std::string LocaleTextToUtf8(ZAPIServices *t, const std::string &bytes, int32_t charset) {
    std::string out;
    if (t && LibraryToUtf8(t, bytes, charset, out)) return out;
    return IconvToUtf8(bytes, charset);
}

} // namespace ztsa
