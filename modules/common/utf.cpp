#include "modules/common/utf.h"

#include <cstring>

namespace ztc {

namespace {

// The second byte's range after each lead byte (Unicode's table of well-formed sequences): it is
// what excludes overlong forms, surrogates and values past U+10FFFF.
inline bool SecondOk(unsigned lead, unsigned b) {
    switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
    }
}

inline bool Cont(unsigned b) { return (b & 0xC0) == 0x80; }

// Copies the ASCII prefix of s eight bytes at a time; returns how many bytes it copied.
template <typename Out>
size_t AsciiRun(const unsigned char *s, size_t n, Out *out) {
    size_t i = 0;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (w & 0x8080808080808080ull) break;
        for (int k = 0; k < 8; ++k) out[i + k] = static_cast<Out>(s[i + k]);
        i += 8;
    }
    while (i < n && s[i] < 0x80) {
        out[i] = static_cast<Out>(s[i]);
        ++i;
    }
    return i;
}

template <typename Unit>
size_t ToUtf8(const Unit *units, size_t n, char *out) {
    auto at = [units](size_t i) -> uint32_t {
        if constexpr (sizeof(Unit) == 1) {
            const unsigned char *b = reinterpret_cast<const unsigned char *>(units);
            return static_cast<uint32_t>(b[2 * i] | (b[2 * i + 1] << 8));
        } else {
            return units[i];
        }
    };
    size_t o = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = at(i);
        if (u < 0x80) {
            out[o++] = static_cast<char>(u);
            continue;
        }
        uint32_t cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            uint32_t v = at(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                ++i;
            } else {
                cp = kReplacement;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            cp = kReplacement;
        }
        o += EncodeUtf8(cp, out + o);
    }
    return o;
}

} // namespace

size_t DecodeUtf8(const unsigned char *s, size_t n, uint32_t *cp) {
    unsigned b0 = s[0];
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    size_t len;
    uint32_t v;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        v = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        v = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        v = b0 & 0x07;
    } else {
        *cp = kReplacement;
        return 1;
    }
    // The maximal bad subpart: the bytes that could still have begun a valid sequence.
    if (n < 2 || !SecondOk(b0, s[1])) {
        *cp = kReplacement;
        return 1;
    }
    v = (v << 6) | (s[1] & 0x3F);
    for (size_t k = 2; k < len; ++k) {
        if (k >= n || !Cont(s[k])) {
            *cp = kReplacement;
            return k;
        }
        v = (v << 6) | (s[k] & 0x3F);
    }
    *cp = v;
    return len;
}

size_t EncodeUtf8(uint32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

size_t Utf8ToUtf16(const char *text, size_t n, uint16_t *out) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0, o = 0;
    while (i < n) {
        size_t run = AsciiRun(s + i, n - i, out + o);
        i += run;
        o += run;
        if (i >= n) break;
        uint32_t cp;
        i += DecodeUtf8(s + i, n - i, &cp);
        if (cp >= 0x10000) {
            // Four bytes became two units: the output never outgrows the input.
            cp -= 0x10000;
            out[o++] = static_cast<uint16_t>(0xD800 + (cp >> 10));
            out[o++] = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out[o++] = static_cast<uint16_t>(cp);
        }
    }
    return o;
}

size_t Utf16ToUtf8(const uint16_t *s, size_t n, char *out) { return ToUtf8(s, n, out); }

size_t Utf16LeToUtf8(const unsigned char *s, size_t n, char *out) {
    return ToUtf8(reinterpret_cast<const char *>(s), n, out);
}

size_t SanitizeUtf8(const char *text, size_t n, char *out) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0, o = 0;
    while (i < n) {
        size_t run = AsciiRun(s + i, n - i, out + o);
        i += run;
        o += run;
        if (i >= n) break;
        uint32_t cp;
        size_t len = DecodeUtf8(s + i, n - i, &cp);
        if (cp == kReplacement && !(len == 3 && s[i] == 0xEF && s[i + 1] == 0xBF && s[i + 2] == 0xBD)) {
            o += EncodeUtf8(kReplacement, out + o);
        } else {
            std::memcpy(out + o, s + i, len);
            o += len;
        }
        i += len;
    }
    return o;
}

bool IsValidUtf8(const char *text, size_t n) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < n) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        uint32_t cp;
        size_t len = DecodeUtf8(s + i, n - i, &cp);
        if (cp == kReplacement && !(len == 3 && s[i] == 0xEF && s[i + 1] == 0xBF && s[i + 2] == 0xBD))
            return false;
        i += len;
    }
    return true;
}

size_t Utf16LeLength(const unsigned char *s, size_t max) {
    for (size_t i = 0; i < max; ++i)
        if (s[2 * i] == 0 && s[2 * i + 1] == 0) return i;
    return max;
}

} // namespace ztc
