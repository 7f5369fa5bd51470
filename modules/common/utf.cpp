#include "modules/common/utf.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZTC_X86 1
#endif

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

// Reads unit i of UTF-16 text held as host units or as little-endian bytes.
inline uint32_t UnitAt(const uint16_t *s, size_t i) { return s[i]; }
inline uint32_t UnitAt(const unsigned char *s, size_t i) {
    return static_cast<uint32_t>(s[2 * i] | (s[2 * i + 1] << 8));
}
// Four units at once as 64 bits, in the order of the text (little-endian hosts only).
inline uint64_t FourUnits(const uint16_t *s, size_t i) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    return w;
}
inline uint64_t FourUnits(const unsigned char *s, size_t i) {
    uint64_t w;
    std::memcpy(&w, s + 2 * i, 8);
    return w;
}

#ifdef ZTC_X86
// Eight units below U+0800 at a time with SSSE3: each unit becomes its one or two bytes in a
// 16-bit lane, and a shuffle chosen by which lanes need two bytes packs them together. Text of
// one alphabetic script mixes one- and two-byte characters at random, which a loop that branches
// per character mispredicts; this path does not branch on them at all.
struct PackTable {
    alignas(16) uint8_t shuffle[256][16];
    uint8_t length[256];
    PackTable() {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int lane = 0; lane < 8; ++lane) {
                shuffle[m][k++] = static_cast<uint8_t>(2 * lane);
                if (m & (1 << lane)) shuffle[m][k++] = static_cast<uint8_t>(2 * lane + 1);
            }
            length[m] = static_cast<uint8_t>(k);
            while (k < 16) shuffle[m][k++] = 0x80;
        }
    }
};
const PackTable kPack;

// Converts whole blocks of eight units while they are all below U+0800; returns the units taken
// and adds the bytes written to *o. The room of three bytes a unit covers each 16-byte store.
__attribute__((target("ssse3"))) size_t SmallUnitsSsse3(const void *units, size_t n, char *out,
                                                       size_t *o) {
    const char *src = static_cast<const char *>(units);
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i ascii = _mm_set1_epi16(0x7F);
    const __m128i low6 = _mm_set1_epi16(0x3F), cont = _mm_set1_epi16(0x80);
    const __m128i lead = _mm_set1_epi16(0xC0), lowByte = _mm_set1_epi16(0xFF);
    size_t i = 0, w = *o;
    while (i + 8 <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF)
            break;
        __m128i two = _mm_cmpgt_epi16(v, ascii);
        int mask = _mm_movemask_epi8(_mm_packs_epi16(two, _mm_setzero_si128())) & 0xFF;
        // No branch on whether the block holds two-byte characters: in text of one script
        // that is a coin toss per block. Table row 0 keeps every lane's first byte.
        __m128i first = _mm_or_si128(_mm_and_si128(two, _mm_or_si128(_mm_srli_epi16(v, 6), lead)),
                                     _mm_andnot_si128(two, v));
        __m128i second = _mm_or_si128(_mm_and_si128(v, low6), cont);
        __m128i lanes = _mm_or_si128(_mm_and_si128(first, lowByte), _mm_slli_epi16(second, 8));
        __m128i packed = _mm_shuffle_epi8(
            lanes, _mm_load_si128(reinterpret_cast<const __m128i *>(kPack.shuffle[mask])));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + w), packed);
        w += kPack.length[mask];
        i += 8;
    }
    *o = w;
    return i;
}
// Asked on first use, with one cpuid, rather than by the compiler's start-up probe of every
// feature: a program that never converts long text does not pay for it (cpuid traps to the
// hypervisor on virtual machines).
bool HaveSsse3() {
    static const bool have = [] {
        unsigned a, b, c, d;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3) != 0;
    }();
    return have;
}
#endif

template <typename Src>
size_t ToUtf8(const Src *units, size_t n, char *out) {
    size_t o = 0, i = 0;
    while (i < n) {
#ifdef ZTC_X86
        // Blocks below U+0800 go eight units at a time; a block with a larger unit is done by
        // the loop below, eight units before the blocks are tried again.
        size_t scalarEnd = n;
        if (i + 8 <= n && HaveSsse3()) {
            const void *at = sizeof(Src) == 2 ? static_cast<const void *>(units + i)
                                              : static_cast<const void *>(units + 2 * i);
            size_t taken = SmallUnitsSsse3(at, n - i, out, &o);
            i += taken;
            if (taken) continue;
            scalarEnd = i + 8;
        }
#else
        size_t scalarEnd = n;
#endif
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Runs of ASCII, four units a step: most text of most documents. Tried only where the
        // next unit is ASCII, so that text of other scripts does not pay for it.
        if (UnitAt(units, i) < 0x80) {
            while (i + 4 <= n) {
                uint64_t w = FourUnits(units, i);
                if (w & 0xFF80FF80FF80FF80ull) break;
                uint32_t four = static_cast<uint32_t>((w & 0xFF) | ((w >> 8) & 0xFF00) |
                                                      ((w >> 16) & 0xFF0000) |
                                                      ((w >> 24) & 0xFF000000));
                std::memcpy(out + o, &four, 4);
                i += 4;
                o += 4;
            }
            if (i >= n) break;
        }
#endif
        while (i < n && i < scalarEnd) {
            uint32_t u = UnitAt(units, i++);
            if (u < 0x80) {
                out[o++] = static_cast<char>(u);
            } else if (u < 0x800) {
                out[o] = static_cast<char>(0xC0 | (u >> 6));
                out[o + 1] = static_cast<char>(0x80 | (u & 0x3F));
                o += 2;
            } else if (u < 0xD800 || u > 0xDFFF) {
                out[o] = static_cast<char>(0xE0 | (u >> 12));
                out[o + 1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                out[o + 2] = static_cast<char>(0x80 | (u & 0x3F));
                o += 3;
            } else {
                uint32_t cp = kReplacement;
                if (u <= 0xDBFF && i < n) {
                    uint32_t v = UnitAt(units, i);
                    if (v >= 0xDC00 && v <= 0xDFFF) {
                        cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
                        ++i;
                    }
                }
                o += EncodeUtf8(cp, out + o);
            }
            if (i < n && i < scalarEnd && UnitAt(units, i) < 0x80) break;
        }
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
        // Two- and three-byte characters decoded in line; the rest, and every bad sequence, by
        // the general decoder.
        unsigned b0 = s[i];
        if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && Cont(s[i + 1])) {
            out[o++] = static_cast<uint16_t>(((b0 & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (b0 >= 0xE0 && b0 <= 0xEF && i + 2 < n && SecondOk(b0, s[i + 1]) && Cont(s[i + 2])) {
            out[o++] = static_cast<uint16_t>(((b0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) |
                                             (s[i + 2] & 0x3F));
            i += 3;
            continue;
        }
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

size_t Utf16LeToUtf8(const unsigned char *s, size_t n, char *out) { return ToUtf8(s, n, out); }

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
