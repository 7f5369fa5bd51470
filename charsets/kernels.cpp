// The run loops of kernels.h. SSE2 is part of every x86-64 processor, so the ASCII loops use it
// unconditionally there; the page lookups use AVX-512 VBMI (byte permutes over 128-byte tables)
// when the processor has it, asked at each call (a load and a test), and a plain loop otherwise.
// Elsewhere every loop is the plain one.
#include "charsets/kernels.h"

#include <cstring>

#include "charsets/charsets.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZT_KERNELS_X86 1
#include <immintrin.h>
#endif

namespace zt {

namespace {

inline void PutUnit(uint8_t *d, uint32_t v, bool bigEndian) {
    if (bigEndian) {
        d[0] = static_cast<uint8_t>(v >> 8);
        d[1] = static_cast<uint8_t>(v);
    } else {
        d[0] = static_cast<uint8_t>(v);
        d[1] = static_cast<uint8_t>(v >> 8);
    }
}

#if ZT_KERNELS_X86
// Interleaving two vectors of 64 bytes into units: unit k of the first half takes byte k of the
// first operand and byte k of the second (index 64 + k); the second half units 32 to 63.
struct Interleave {
    alignas(64) uint8_t a[64];
    alignas(64) uint8_t b[64];
};
constexpr Interleave MakeInterleave() {
    Interleave r{};
    for (int k = 0; k < 32; ++k) {
        r.a[2 * k] = static_cast<uint8_t>(k);
        r.a[2 * k + 1] = static_cast<uint8_t>(64 + k);
        r.b[2 * k] = static_cast<uint8_t>(32 + k);
        r.b[2 * k + 1] = static_cast<uint8_t>(96 + k);
    }
    return r;
}
constexpr Interleave kInterleave = MakeInterleave();

bool HasVbmi() {
    return __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
}

// The split byte tables of a page: 64 bytes of the low (or high) bytes per quarter; a permute
// of two quarters looks up 128 codes, bit 7 of the code chooses between the two halves.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) size_t
WidenThroughPageVbmi(const uint8_t *page, const uint8_t *src, size_t n, uint8_t *dst,
                     bool bigEndian) {
    const uint8_t *lo = page + kPageLowAt, *hi = page + kPageHighAt;
    const __m512i l0 = _mm512_loadu_si512(lo), l1 = _mm512_loadu_si512(lo + 64);
    const __m512i l2 = _mm512_loadu_si512(lo + 128), l3 = _mm512_loadu_si512(lo + 192);
    const __m512i h0 = _mm512_loadu_si512(hi), h1 = _mm512_loadu_si512(hi + 64);
    const __m512i h2 = _mm512_loadu_si512(hi + 128), h3 = _mm512_loadu_si512(hi + 192);
    const __m512i idxA = _mm512_load_si512(kInterleave.a), idxB = _mm512_load_si512(kInterleave.b);
    const __m512i ff = _mm512_set1_epi8(static_cast<char>(0xFF));
    size_t i = 0;
    while (i < n) {
        size_t left = n - i;
        __mmask64 m = left >= 64 ? ~0ULL : (1ULL << left) - 1;
        __m512i x = _mm512_maskz_loadu_epi8(m, src + i);
        __mmask64 upper = _mm512_movepi8_mask(x);
        __m512i l = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(l0, x, l1),
                                           _mm512_permutex2var_epi8(l2, x, l3));
        __m512i h = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(h0, x, h1),
                                           _mm512_permutex2var_epi8(h2, x, h3));
        __mmask64 bad = _mm512_cmpeq_epi8_mask(l, ff) & _mm512_cmpeq_epi8_mask(h, ff) & m;
        size_t take = left >= 64 ? 64 : left;
        if (bad) take = static_cast<size_t>(__builtin_ctzll(bad));
        __m512i a = bigEndian ? _mm512_permutex2var_epi8(h, idxA, l) : _mm512_permutex2var_epi8(l, idxA, h);
        __m512i b = bigEndian ? _mm512_permutex2var_epi8(h, idxB, l) : _mm512_permutex2var_epi8(l, idxB, h);
        size_t ta = take < 32 ? take : 32, tb = take - ta;
        _mm512_mask_storeu_epi16(dst + 2 * i, ta >= 32 ? 0xFFFFFFFFu : (1u << ta) - 1, a);
        if (tb) _mm512_mask_storeu_epi16(dst + 2 * i + 64, tb >= 32 ? 0xFFFFFFFFu : (1u << tb) - 1, b);
        i += take;
        if (bad) break;
    }
    return i;
}
#endif

} // namespace

size_t WidenThroughPagePlain(const uint8_t *page, const uint8_t *src, size_t n, uint8_t *dst,
                             bool bigEndian) {
    const uint16_t *values = PageValues(page);
    bool ascii = (PageFlags(page) & kPageAsciiIdentity) != 0;
    size_t i = 0;
    while (i < n) {
        // ASCII by whole vectors, then the next sixteen bytes one by one, whatever they are.
        if (ascii) i += WidenAscii(src + i, n - i, dst + 2 * i, bigEndian);
        size_t end = n - i < 16 ? n : i + 16;
        for (; i < end; ++i) {
            uint16_t v = values[src[i]];
            if (v == kUnmappedValue) return i;
            PutUnit(dst + 2 * i, v, bigEndian);
        }
    }
    return i;
}

size_t WidenAsciiPlain(const uint8_t *src, size_t n, uint8_t *dst, bool bigEndian) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        uint64_t a, b;
        std::memcpy(&a, src + i, 8);
        std::memcpy(&b, src + i + 8, 8);
        if ((a | b) & 0x8080808080808080ULL) break;
        for (size_t k = 0; k < 16; ++k) PutUnit(dst + 2 * (i + k), src[i + k], bigEndian);
    }
    return i;
}

size_t NarrowAsciiPlain(const uint8_t *src, size_t n, uint8_t *dst, bool bigEndian) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        bool ascii = true;
        for (size_t k = 0; k < 16 && ascii; ++k) {
            const uint8_t *u = src + 2 * (i + k);
            uint32_t v = bigEndian ? (u[0] << 8 | u[1]) : (u[1] << 8 | u[0]);
            ascii = v < 0x80;
        }
        if (!ascii) break;
        for (size_t k = 0; k < 16; ++k) dst[i + k] = src[2 * (i + k) + (bigEndian ? 1 : 0)];
    }
    return i;
}

size_t AsciiPlainRunPlain(const uint8_t *p, size_t n) {
    size_t i = 0;
    for (; i < n; ++i) {
        uint8_t b = p[i];
        if (b >= 0x80 || b == 0x3C || b == 0x3E || b == 0x26 || b == 0x22) break;
    }
    return i;
}

size_t WidenAscii(const uint8_t *src, size_t n, uint8_t *dst, bool bigEndian) {
    size_t i = 0;
#if ZT_KERNELS_X86
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        if (_mm_movemask_epi8(x)) break;
        __m128i a = bigEndian ? _mm_unpacklo_epi8(zero, x) : _mm_unpacklo_epi8(x, zero);
        __m128i b = bigEndian ? _mm_unpackhi_epi8(zero, x) : _mm_unpackhi_epi8(x, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 2 * i + 16), b);
    }
    return i;
#else
    return WidenAsciiPlain(src, n, dst, bigEndian);
#endif
}

size_t NarrowAscii(const uint8_t *src, size_t n, uint8_t *dst, bool bigEndian) {
    size_t i = 0;
#if ZT_KERNELS_X86
    // A unit below 0x80 has its high byte 0 and bit 7 of its low byte clear.
    const __m128i mask = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x80FF : 0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 2 * i + 16));
        __m128i t = _mm_and_si128(_mm_or_si128(a, b), mask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(t, zero)) != 0xFFFF) break;
        if (bigEndian) {
            a = _mm_srli_epi16(a, 8);
            b = _mm_srli_epi16(b, 8);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_packus_epi16(a, b));
    }
    return i;
#else
    return NarrowAsciiPlain(src, n, dst, bigEndian);
#endif
}

bool HasPageVectors() {
#if ZT_KERNELS_X86
    return HasVbmi();
#else
    return false;
#endif
}

size_t WidenThroughPage(const uint8_t *page, const uint8_t *src, size_t n, uint8_t *dst,
                        bool bigEndian) {
#if ZT_KERNELS_X86
    if (n >= 16 && (PageFlags(page) & kPageSplit) && HasVbmi())
        return WidenThroughPageVbmi(page, src, n, dst, bigEndian);
#endif
    return WidenThroughPagePlain(page, src, n, dst, bigEndian);
}

size_t NarrowThroughPages(uint8_t *const *pages, const uint8_t *src, size_t n, uint8_t *dst,
                          bool bigEndian) {
    const uint8_t *low = pages[0];
    bool ascii = low && (PageFlags(low) & kPageAsciiIdentity);
    size_t i = 0;
    while (i < n) {
        // ASCII by whole vectors, then the next sixteen units one by one, whatever they are.
        if (ascii) i += NarrowAscii(src + 2 * i, n - i, dst + i, bigEndian);
        size_t end = n - i < 16 ? n : i + 16;
        for (; i < end; ++i) {
            const uint8_t *u = src + 2 * i;
            uint32_t hi = bigEndian ? u[0] : u[1], lo = bigEndian ? u[1] : u[0];
            // The page is taken again for every unit: text that alternates between two pages
            // (Cyrillic letters and ASCII spaces) would mispredict a test of a change of page.
            const uint8_t *page = pages[hi];
            if (!page || !(PageFlags(page) & kPageOneByteValues)) return i;
            uint16_t v = PageValues(page)[lo];
            if (v == kUnmappedValue) return i;
            dst[i] = static_cast<uint8_t>(v);
        }
    }
    return i;
}

#if ZT_KERNELS_X86
// GCC 12 takes the undefined upper halves inside its own intrinsics for uninitialised values.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
bool HasGatherCompress() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("bmi2");
}

// Sixteen units a step: their values gathered from the flat table, both bytes of every code
// laid out in order, and the high byte of each one-byte code squeezed out (VBMI2 compress).
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi2"))) size_t
NarrowThroughFlatVector(const uint16_t *flat, const uint8_t *src, size_t n, uint8_t *dst,
                        size_t room, bool bigEndian, size_t *written) {
    const __m512i ffff = _mm512_set1_epi32(0xFFFF), ff = _mm512_set1_epi32(0xFF);
    const __m512i ascii = _mm512_set1_epi32(0x80);
    const __m256i swap16 = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                            1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    size_t i = 0, c = 0;
    for (; i + 16 <= n && c + 32 <= room; i += 16) {
        __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 2 * i));
        if (bigEndian) raw = _mm256_shuffle_epi8(raw, swap16);
        __m512i u = _mm512_cvtepu16_epi32(raw);
        // Sixteen ASCII units are left to the ASCII loop, which is faster.
        if (_mm512_cmplt_epu32_mask(u, ascii) == 0xFFFF) break;
        __m512i v = _mm512_and_si512(_mm512_i32gather_epi32(u, flat, 2), ffff);
        if (_mm512_cmpeq_epi32_mask(v, ffff)) break;
        // Each lane: the first output byte (the high byte of a two-byte code, else the code),
        // then the low byte; the second is kept only for two-byte codes.
        __mmask16 two = _mm512_cmpgt_epu32_mask(v, ff);
        __m512i first = _mm512_mask_srli_epi32(v, two, v, 8);
        __m512i pair = _mm512_or_si512(_mm512_and_si512(first, ff),
                                       _mm512_slli_epi32(_mm512_and_si512(v, ff), 8));
        __m256i bytes = _mm512_cvtepi32_epi16(pair);
        // Keep byte 2k always, byte 2k+1 for two-byte codes.
        uint32_t keep = 0x55555555u | (_pdep_u32(two, 0xAAAAAAAAu));
        __m256i packed = _mm256_maskz_compress_epi8(keep, bytes);
        int len = __builtin_popcount(keep);
        _mm256_mask_storeu_epi8(dst + c, len == 32 ? 0xFFFFFFFFu : (1u << len) - 1, packed);
        c += static_cast<size_t>(len);
    }
    *written = c;
    return i;
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

size_t NarrowThroughFlat(const uint16_t *flat, const uint8_t *src, size_t n, uint8_t *dst,
                         size_t room, bool bigEndian, size_t *written) {
#if ZT_KERNELS_X86
    if (n >= 16 && room >= 32 && HasGatherCompress())
        return NarrowThroughFlatVector(flat, src, n, dst, room, bigEndian, written);
#endif
    *written = 0;
    return 0;
}

bool HasFlatVectors() {
#if ZT_KERNELS_X86
    return HasGatherCompress();
#else
    return false;
#endif
}

size_t AsciiPlainRun(const uint8_t *p, size_t n) {
    size_t i = 0;
#if ZT_KERNELS_X86
    const __m128i lt = _mm_set1_epi8(0x3C), gt = _mm_set1_epi8(0x3E), amp = _mm_set1_epi8(0x26),
                  quot = _mm_set1_epi8(0x22);
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        __m128i s = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lt), _mm_cmpeq_epi8(x, gt)),
                                 _mm_or_si128(_mm_cmpeq_epi8(x, amp), _mm_cmpeq_epi8(x, quot)));
        int stop = _mm_movemask_epi8(_mm_or_si128(s, x)); // bit 7 set: 0x80 and up
        if (stop) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(stop)));
    }
#endif
    return i + AsciiPlainRunPlain(p + i, n - i);
}

} // namespace zt
