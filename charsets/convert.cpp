// Conversion between a character set and 16-bit Unicode through the translation tables, and
// between two character sets by way of Unicode in the table's work buffer.
//
// Both one-way conversions keep the page of the previous character while its key byte does not
// change, so text within one page (all of ASCII, one lead byte's row) costs one page lookup.
// What a table does not map becomes the default character, or nothing when there is none.
#include <climits>
#include <cstring>

#include "charsets/charsets.h"

namespace zt {

namespace {

constexpr int32_t kConvBufStart = 8096;
constexpr int32_t kConvBufStep = 1024;

// The pages of one table during a conversion loop. A loaded page stays for the table's life, so
// taking it from the page array again is the same as keeping it, and costs one load, which is
// cheaper than a mispredicted test of whether the key changed. A page that could not be had (no
// memory, a short read) is kept as missing while the characters that follow have the same key,
// and asked for again only once a character of another key came between: a damaged page is not
// read from the file again and again for a run of characters that all need it. The rare path
// that finds no page remembers where the missing run ends, so the common path tracks nothing.
struct Pages {
    TranslationTable *table;
    ZAPIServices *t;
    int32_t charset;
    bool fromUnicode;
    int32_t missingKey = -1; // the key of the run of characters without their page
    int32_t missingEnd = -1; // the input position where that run ends

    // The page for the character at input positions at .. next - 1.
    const uint8_t *get(uint32_t key, int32_t at, int32_t next) {
        if (!table) return nullptr;
        const uint8_t *p = table->pages[key];
        if (p) return p;
        if (static_cast<int32_t>(key) != missingKey || at != missingEnd)
            p = TranslationPage(t, charset, fromUnicode, static_cast<int>(key));
        if (!p) {
            missingKey = static_cast<int32_t>(key);
            missingEnd = next;
        }
        return p;
    }
    // The page already loaded for a key, without fetching it.
    const uint8_t *loaded(uint32_t key) const { return table ? table->pages[key] : nullptr; }
};

// The value for a code in a page, or -1 when it is unmapped.
inline int32_t Lookup(const uint8_t *p, uint32_t code) {
    if (!p) return -1;
    uint32_t first = p[0] | (p[1] << 8), last = p[2] | (p[3] << 8);
    if (code < first || code > last) return -1;
    uint32_t at = 8 + 2 * (code - first);
    uint32_t v = p[at] | (p[at + 1] << 8);
    return v == kUnmappedValue ? -1 : static_cast<int32_t>(v);
}

template <bool kBigEndian>
int32_t ToUnicodeLoop(Pages &pages, const LeadRanges &lead, const uint8_t *src, int32_t n,
                      uint8_t *dst, int32_t cap, int32_t dflt) {
    // The lead-byte test is the same for every byte of the call, so it becomes a lookup.
    bool leads[256];
    for (uint32_t b = 0; b < 256; ++b) leads[b] = lead.test(b);
    // Every byte yields at most one unit: with room for that many, no character can overflow.
    bool roomy = cap / 2 >= n;
    const uint8_t *single = pages.loaded(0);
    // The one-byte page is fetched when a one-byte character first needs it; for long text that
    // starts with one, it is fetched here (as that character's page) to build the fast path.
    if (!single && roomy && n >= 256 && !leads[src[0]]) single = pages.get(0, -1, 0);
    int32_t count = 0;
    if (roomy && n >= 256 && single) {
        // Long text with room for all of it: the one-byte page spread over all 256 bytes, lead
        // bytes and unmapped codes marked, so that a one-byte character costs one load.
        int32_t direct[256];
        for (uint32_t b = 0; b < 256; ++b) direct[b] = leads[b] ? -2 : Lookup(single, b);
        int32_t i = 0;
        while (i < n) {
            int32_t v = direct[src[i]];
            if (v >= 0) {
                ++i;
            } else if (v == -2 && i + 1 < n) {
                v = Lookup(pages.get(src[i], i, i + 2), src[i + 1]);
                i += 2;
            } else {
                ++i;
                v = -1;
            }
            if (v < 0) {
                if (!dflt) continue;
                v = dflt;
            }
            if (kBigEndian) {
                dst[count] = static_cast<uint8_t>(v >> 8);
                dst[count + 1] = static_cast<uint8_t>(v);
            } else {
                dst[count] = static_cast<uint8_t>(v);
                dst[count + 1] = static_cast<uint8_t>(v >> 8);
            }
            count += 2;
        }
        return count;
    }
    for (int32_t i = 0; i < n;) {
        uint32_t b = src[i];
        int32_t v;
        if (!leads[b]) {
            v = Lookup(single ? single : (single = pages.get(0, i, i + 1)), b);
            i += 1;
        } else if (i + 1 < n) {
            v = Lookup(pages.get(b, i, i + 2), src[i + 1]);
            i += 2;
        } else {
            // A lead byte that ends the input has no trail byte to pair with: the character is
            // unmapped rather than completed from memory beyond the text.
            v = -1;
            i += 1;
        }
        if (v < 0) {
            if (!dflt) continue;
            v = dflt;
        }
        if (!roomy && count + 2 > cap) break;
        if (kBigEndian) {
            dst[count] = static_cast<uint8_t>(v >> 8);
            dst[count + 1] = static_cast<uint8_t>(v);
        } else {
            dst[count] = static_cast<uint8_t>(v);
            dst[count + 1] = static_cast<uint8_t>(v >> 8);
        }
        count += 2;
    }
    return count;
}

template <bool kBigEndian>
int32_t FromUnicodeLoop(Pages &pages, const uint8_t *src, int32_t n, uint8_t *dst,
                        int32_t cap, int32_t dflt) {
    // Every unit yields at most two bytes, no more than it takes in.
    bool roomy = cap >= n;
    int32_t count = 0;
    // Long text: the page of U+0000-U+00FF, where most text of most sets lives, spread out so
    // that such a unit costs one load. Unless it is loaded already, it is fetched here only when
    // the first unit needs it, as that unit's page.
    int32_t low[256];
    bool spread = false;
    if (n >= 1024) {
        const uint8_t *p = pages.loaded(0);
        if (!p && (kBigEndian ? src[0] : src[1]) == 0) p = pages.get(0, -1, 0);
        spread = p != nullptr;
        if (spread)
            for (uint32_t c = 0; c < 256; ++c) low[c] = Lookup(p, c);
    }
    for (int32_t i = 0; i + 1 < n; i += 2) {
        uint32_t hi = kBigEndian ? src[i] : src[i + 1];
        uint32_t lo = kBigEndian ? src[i + 1] : src[i];
        int32_t v = (spread && hi == 0) ? low[lo] : Lookup(pages.get(hi, i, i + 2), lo);
        if (v < 0) {
            if (!dflt) continue;
            v = dflt;
        }
        if (v >= 256) {
            if (!roomy && count + 2 > cap) break;
            dst[count] = static_cast<uint8_t>(v >> 8);
            dst[count + 1] = static_cast<uint8_t>(v);
            count += 2;
        } else {
            if (!roomy && count + 1 > cap) break;
            dst[count++] = static_cast<uint8_t>(v);
        }
    }
    return count;
}

// Text in CHARSET_UNICODE is already what the conversions produce: its units are copied, in
// the byte order asked for, as many whole units as the output holds. Input and output may be
// the same buffer (the copy moves nothing or swaps each unit where it stands).
int32_t CopyUnits(const uint8_t *src, int32_t n, uint8_t *dst, int32_t cap, bool swap) {
    int32_t bytes = (n < cap ? n : cap) & ~1;
    if (!swap) {
        if (dst != src) std::memmove(dst, src, static_cast<size_t>(bytes));
        return bytes;
    }
    for (int32_t i = 0; i < bytes; i += 2) {
        uint8_t a = src[i], b = src[i + 1];
        dst[i] = b;
        dst[i + 1] = a;
    }
    return bytes;
}

} // namespace

int32_t ZT_CALL CharsetToUnicode(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                 int32_t defaultChar, int32_t bigEndian) {
    if (!out) return 1;
    const uint8_t *src = in ? reinterpret_cast<const uint8_t *>(in->ptr) : nullptr;
    int32_t n = (in && src) ? in->len : 0;
    uint8_t *dst = reinterpret_cast<uint8_t *>(out->ptr);
    int32_t cap = out->len;
    if (n <= 0 || !dst || !State(t)) {
        out->len = 0;
        return 1;
    }
    int32_t charset = static_cast<int32_t>(t->CharsetInUse);
    if (charset == CHARSET_UNICODE) {
        // The source is little-endian; a big-endian result swaps each unit.
        out->len = CopyUnits(src, n, dst, cap, bigEndian != 0);
        return 1;
    }
    // The lead-byte test first (it may load the from-Unicode table), then the table whose pages
    // the characters need.
    LeadRanges lead = LeadRangesOf(t, charset);
    Pages pages{LoadTranslationTable(t, charset, false), t, charset, false};
    int32_t dflt = defaultChar & 0xFF;
    out->len = bigEndian ? ToUnicodeLoop<true>(pages, lead, src, n, dst, cap, dflt)
                         : ToUnicodeLoop<false>(pages, lead, src, n, dst, cap, dflt);
    return 1;
}

// An odd final byte is half a unit and is ignored. Each unit yields at most two bytes, so in
// place (in == out) the output never overtakes the input still to be read.
int32_t ZT_CALL UnicodeToCharset(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                 int32_t defaultChar, int32_t bigEndian) {
    if (!out) return 1;
    const uint8_t *src = in ? reinterpret_cast<const uint8_t *>(in->ptr) : nullptr;
    int32_t n = (in && src) ? in->len : 0;
    uint8_t *dst = reinterpret_cast<uint8_t *>(out->ptr);
    int32_t cap = out->len;
    if (n <= 1 || !dst || !State(t)) {
        out->len = 0;
        return 1;
    }
    int32_t charset = static_cast<int32_t>(t->CharsetInUse);
    if (charset == CHARSET_UNICODE) {
        // The result is little-endian; big-endian input swaps each unit.
        out->len = CopyUnits(src, n, dst, cap, bigEndian != 0);
        return 1;
    }
    Pages pages{LoadTranslationTable(t, charset, true), t, charset, true};
    int32_t dflt = defaultChar & 0xFF;
    out->len = bigEndian ? FromUnicodeLoop<true>(pages, src, n, dst, cap, dflt)
                         : FromUnicodeLoop<false>(pages, src, n, dst, cap, dflt);
    return 1;
}

int32_t ZT_CALL ConvertCharset(ZAPIServices *t, int32_t srcCharset, const TextSpan *in,
                               TextSpan *out, int32_t defaultChar) {
    ServicesState *s = State(t);
    if (!in || !in->ptr || !s) {
        if (out) out->len = 0;
        return 1;
    }
    // Everything read from the spans is read before anything is written: in and out may be
    // the same record.
    const char *src = in->ptr;
    int32_t n = in->len > 0 ? in->len : 0;
    // Without a buffer of the caller's there is no capacity, whatever the span says: the result
    // stays in the work buffer.
    int32_t capacity = (out && out->ptr) ? out->len : 0;
    if (srcCharset == 0) srcCharset = static_cast<int32_t>(t->CharsetInUse);

    // Input that lies in the work buffer (a previous result handed back) would move with a
    // growth and be overwritten by the conversion: it is copied out first.
    char *copy = nullptr;
    if (s->ConvBuf && src >= s->ConvBuf && src < s->ConvBuf + s->ConvBufSize && n > 0) {
        copy = static_cast<char *>(Alloc(t, n));
        if (!copy) return 0;
        std::memcpy(copy, src, static_cast<size_t>(n));
        src = copy;
    }

    int64_t need = 2 * static_cast<int64_t>(n);
    if (need > s->ConvBufSize) {
        int64_t size = s->ConvBufSize == 0 ? kConvBufStart : s->ConvBufSize;
        if (size < need) size += (need - size + kConvBufStep - 1) / kConvBufStep * kConvBufStep;
        char *grown = size <= INT32_MAX
                          ? static_cast<char *>(Realloc(t, s->ConvBuf, static_cast<int32_t>(size)))
                          : nullptr;
        if (!grown) {
            // The old buffer and its size stay as they were, so both still agree.
            if (copy) Free(t, copy);
            return 0;
        }
        s->ConvBuf = grown;
        s->ConvBufSize = static_cast<int32_t>(size);
    }

    TextSpan unicode{const_cast<char *>(src), n};
    if (srcCharset != CHARSET_UNICODE) {
        ZTWord saved = t->CharsetInUse;
        t->CharsetInUse = srcCharset;
        TextSpan source{const_cast<char *>(src), n};
        TextSpan work{s->ConvBuf, s->ConvBufSize};
        t->CharsetToUnicode(t, &source, &work, defaultChar, 0);
        t->CharsetInUse = saved;
        unicode = TextSpan{s->ConvBuf, work.len};
    }
    TextSpan result{s->ConvBuf, s->ConvBufSize};
    int32_t rc = t->UnicodeToCharset(t, &unicode, &result, defaultChar, 0);
    if (copy) Free(t, copy);

    int32_t produced = result.len;
    if (out) {
        if (produced > capacity) {
            out->ptr = s->ConvBuf; // the caller reads the result where it is
        } else if (produced > 0) {
            std::memmove(out->ptr, s->ConvBuf, static_cast<size_t>(produced));
        }
        out->len = produced;
    }
    return rc;
}

} // namespace zt
