// Conversion between a character set and 16-bit Unicode through the translation tables, and
// between two character sets by way of Unicode in the table's work buffer.
//
// Both one-way conversions keep the page of the previous character while its key byte does not
// change, so text within one page (all of ASCII, one lead byte's row) costs one page lookup.
// What a table does not map becomes the default character, or nothing when there is none.
#include <climits>
#include <cstring>

#include "charsets/charsets.h"
#include "charsets/kernels.h"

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
    uint16_t v = PageValues(p)[code];
    return v == kUnmappedValue ? -1 : static_cast<int32_t>(v);
}

template <bool kBigEndian>
inline void PutUnit(uint8_t *d, int32_t v) {
    if (kBigEndian) {
        d[0] = static_cast<uint8_t>(v >> 8);
        d[1] = static_cast<uint8_t>(v);
    } else {
        d[0] = static_cast<uint8_t>(v);
        d[1] = static_cast<uint8_t>(v >> 8);
    }
}

// Runs that need no decision per character go to the run loops of kernels.h: with no lead
// bytes at all, every byte through the one-byte page; with lead bytes only from 0x80 up, ASCII
// while the one-byte page maps it to itself. What stops a run (a lead byte, an unmapped code,
// the end of the room) is taken one character at a time, sixteen characters before the next
// run is tried, so that text that alternates often does not pay for a failed run each time.
template <bool kBigEndian>
int32_t ToUnicodeLoop(Pages &pages, const LeadRanges &lead, const uint8_t *src, int32_t n,
                      uint8_t *dst, int32_t cap, int32_t dflt) {
    bool none0 = lead.lo0 > lead.hi0, none1 = lead.lo1 > lead.hi1;
    bool noLeads = none0 && none1;
    bool asciiHasNoLeads = (none0 || lead.lo0 >= 0x80) && (none1 || lead.lo1 >= 0x80);
    const uint8_t *single = pages.loaded(0);
    int32_t count = 0;
    int32_t i = 0;
    while (i < n) {
        if (single && asciiHasNoLeads) {
            int32_t room = (cap - count) / 2;
            size_t len = static_cast<size_t>(n - i < room ? n - i : room);
            size_t done = 0;
            if (noLeads)
                done = WidenThroughPage(single, src + i, len, dst + count, kBigEndian);
            else if (PageFlags(single) & kPageAsciiIdentity)
                done = WidenAscii(src + i, len, dst + count, kBigEndian);
            i += static_cast<int32_t>(done);
            count += 2 * static_cast<int32_t>(done);
            if (i >= n) break;
        }
        for (int k = 0; k < 16 && i < n; ++k) {
            uint32_t b = src[i];
            int32_t v;
            if (!lead.test(b)) {
                v = Lookup(single ? single : (single = pages.get(0, i, i + 1)), b);
                i += 1;
            } else if (i + 1 < n) {
                v = Lookup(pages.get(b, i, i + 2), src[i + 1]);
                i += 2;
            } else {
                // A lead byte that ends the input has no trail byte to pair with: the character
                // is unmapped rather than completed from memory beyond the text.
                v = -1;
                i += 1;
            }
            if (v < 0) {
                if (!dflt) continue;
                v = dflt;
            }
            if (count + 2 > cap) return count;
            PutUnit<kBigEndian>(dst + count, v);
            count += 2;
        }
    }
    return count;
}

// Units go by runs to NarrowThroughPages while their pages are loaded and hold one-byte values;
// the rest one unit at a time, as above.
template <bool kBigEndian>
int32_t FromUnicodeLoop(Pages &pages, const uint8_t *src, int32_t n, uint8_t *dst,
                        int32_t cap, int32_t dflt) {
    int32_t count = 0;
    int32_t i = 0;
    bool twoByte = pages.table && pages.table->leadRanges[0] != 0;
    // The flat table costs reading the whole table once; it pays for text of some length.
    const uint16_t *flat = twoByte && n >= 512 && HasFlatVectors()
                               ? FlatTable(pages.t, pages.charset, true)
                               : nullptr;
    while (i + 1 < n) {
        // In text of a two-byte set a run is tried only where ASCII starts: its own characters
        // end a run at once, and a run tried before each of them costs more than it saves.
        uint32_t hi0 = kBigEndian ? src[i] : src[i + 1], lo0 = kBigEndian ? src[i + 1] : src[i];
        if (pages.table && (!twoByte || (hi0 == 0 && lo0 < 0x80))) {
            int32_t room = cap - count;
            int32_t units = (n - i) / 2;
            size_t len = static_cast<size_t>(units < room ? units : room);
            size_t done = NarrowThroughPages(pages.table->pages, src + i, len, dst + count,
                                             kBigEndian);
            i += 2 * static_cast<int32_t>(done);
            count += static_cast<int32_t>(done);
            if (i + 1 >= n) break;
        }
        // Two-byte sets, long text: sixteen units a step by vectors through the flat table,
        // while there is room for two bytes each.
        if (flat && (n - i) / 2 >= 16 && cap - count >= 32) {
            size_t wrote = 0;
            size_t done = NarrowThroughFlat(flat, src + i, static_cast<size_t>((n - i) / 2),
                                            dst + count, static_cast<size_t>(cap - count),
                                            kBigEndian, &wrote);
            i += 2 * static_cast<int32_t>(done);
            count += static_cast<int32_t>(wrote);
            if (i + 1 >= n) break;
        }
        // Sixteen units at most: their values first (independent lookups), then their bytes.
        int32_t vals[16];
        int32_t m = 0;
        uint8_t *const *loaded = pages.table ? pages.table->pages : nullptr;
        for (; m < 16 && i + 1 < n; ++m, i += 2) {
            uint32_t hi = kBigEndian ? src[i] : src[i + 1];
            uint32_t lo = kBigEndian ? src[i + 1] : src[i];
            const uint8_t *p = loaded ? loaded[hi] : nullptr;
            vals[m] = Lookup(p ? p : pages.get(hi, i, i + 2), lo);
        }
        int32_t k = 0;
        if (cap - count >= 32) {
            // Room for two bytes a unit: one- and two-byte codes alternate unpredictably in
            // text of the two-byte sets, so each code is stored as a 16-bit word (its bytes in
            // output order) and the count advances by its length, without a branch on it. The
            // byte stored past a one-byte code is the next code's place; past the last one it
            // is put back from the copy taken before.
            uint8_t saved[32];
            std::memcpy(saved, dst + count, 32);
            int32_t first = count;
            bool stray = false;
            for (; k < m; ++k) {
                int32_t v = vals[k];
                if (v < 0) {
                    if (!dflt) continue;
                    v = dflt;
                }
                uint32_t two = v > 0xFF;
                uint16_t word = static_cast<uint16_t>(two ? (v >> 8) | (v << 8) : v);
                std::memcpy(dst + count, &word, 2);
                count += 1 + static_cast<int32_t>(two);
                stray = !two;
            }
            if (stray) dst[count] = saved[count - first];
        }
        for (; k < m; ++k) {
            int32_t v = vals[k];
            if (v < 0) {
                if (!dflt) continue;
                v = dflt;
            }
            if (v >= 256) {
                if (count + 2 > cap) return count;
                dst[count] = static_cast<uint8_t>(v >> 8);
                dst[count + 1] = static_cast<uint8_t>(v);
                count += 2;
            } else {
                if (count + 1 > cap) return count;
                dst[count++] = static_cast<uint8_t>(v);
            }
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
