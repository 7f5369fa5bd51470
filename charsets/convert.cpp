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

// The current page and its bounds; an absent page has first > last and maps nothing.
struct PageCursor {
    int key = -1;
    uint32_t first = 1, last = 0;
    const uint8_t *page = nullptr;

    void set(const uint8_t *p, int k) {
        key = k;
        page = p;
        if (p) {
            first = PageFirst(p);
            last = PageLast(p);
        } else {
            first = 1;
            last = 0;
        }
    }
    // The value for a code, or -1 when it is unmapped.
    int32_t lookup(uint32_t code) const {
        if (code < first || code > last) return -1;
        uint16_t v = PageValue(page, code - first);
        return v == kUnmappedValue ? -1 : v;
    }
};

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
    int32_t dflt = defaultChar & 0xFF;
    LeadRanges lead = LeadRangesOf(t, charset);
    PageCursor cur;
    int32_t count = 0;
    for (int32_t i = 0; i < n;) {
        uint32_t b = src[i];
        int32_t v;
        int32_t step = 1;
        if (lead.test(b)) {
            if (i + 1 >= n) {
                // A lead byte that ends the input has no trail byte to pair with: the character
                // is unmapped rather than completed from memory beyond the text.
                v = -1;
            } else {
                if (cur.key != static_cast<int>(b))
                    cur.set(TranslationPage(t, charset, false, static_cast<int>(b)),
                            static_cast<int>(b));
                v = cur.lookup(src[i + 1]);
                step = 2;
            }
        } else {
            if (cur.key != 0) cur.set(TranslationPage(t, charset, false, 0), 0);
            v = cur.lookup(b);
        }
        i += step;
        if (v < 0) {
            if (!dflt) continue;
            v = dflt;
        }
        if (count + 2 > cap) break;
        if (bigEndian) {
            dst[count] = static_cast<uint8_t>(v >> 8);
            dst[count + 1] = static_cast<uint8_t>(v);
        } else {
            dst[count] = static_cast<uint8_t>(v);
            dst[count + 1] = static_cast<uint8_t>(v >> 8);
        }
        count += 2;
    }
    out->len = count;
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
    int32_t dflt = defaultChar & 0xFF;
    PageCursor cur;
    int32_t count = 0;
    for (int32_t i = 0; i + 1 < n; i += 2) {
        uint32_t hi = bigEndian ? src[i] : src[i + 1];
        uint32_t lo = bigEndian ? src[i + 1] : src[i];
        if (cur.key != static_cast<int>(hi))
            cur.set(TranslationPage(t, charset, true, static_cast<int>(hi)), static_cast<int>(hi));
        int32_t v = cur.lookup(lo);
        if (v < 0) {
            if (!dflt) continue;
            v = dflt;
        }
        if (v >= 256) {
            if (count + 2 > cap) break;
            dst[count] = static_cast<uint8_t>(v >> 8);
            dst[count + 1] = static_cast<uint8_t>(v);
            count += 2;
        } else {
            if (count + 1 > cap) break;
            dst[count++] = static_cast<uint8_t>(v);
        }
    }
    out->len = count;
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
    int32_t capacity = out ? out->len : 0;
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
