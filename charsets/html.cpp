// Text in the character set in use with HTML's reserved characters, and the upper half of an
// 8-bit character set, written as entity references: to a stream, into a fixed buffer, or into a
// buffer allocated for the caller.
#include <cstring>

#include "charsets/charsets.h"
#include "charsets/kernels.h"

namespace zt {

namespace {

struct HtmlEntity {
    int32_t length;
    const char *text;
};

#define ZT_ENTITY(s) {static_cast<int32_t>(sizeof(s) - 1), s}
// Entries 0-6 for the bytes 0x3C 0x3E 0x26 0x22 0xAE 0xA9 0x99, then 0xC0..0xFF at byte - 185.
const HtmlEntity kHtmlEntityTable[71] = {
    ZT_ENTITY("&lt;"),     ZT_ENTITY("&gt;"),     ZT_ENTITY("&amp;"),    ZT_ENTITY("&quot;"),
    ZT_ENTITY("&reg;"),    ZT_ENTITY("&copy;"),   ZT_ENTITY("&trade;"),
    ZT_ENTITY("&Agrave;"), ZT_ENTITY("&Aacute;"), ZT_ENTITY("&Acirc;"),  ZT_ENTITY("&Atilde;"),
    ZT_ENTITY("&Auml;"),   ZT_ENTITY("&Aring;"),  ZT_ENTITY("&AElig;"),  ZT_ENTITY("&Ccedil;"),
    ZT_ENTITY("&Egrave;"), ZT_ENTITY("&Eacute;"), ZT_ENTITY("&Ecirc;"),  ZT_ENTITY("&Euml;"),
    ZT_ENTITY("&Igrave;"), ZT_ENTITY("&Iacute;"), ZT_ENTITY("&Icirc;"),  ZT_ENTITY("&Iuml;"),
    ZT_ENTITY("&ETH;"),    ZT_ENTITY("&Ntilde;"), ZT_ENTITY("&Ograve;"), ZT_ENTITY("&Oacute;"),
    ZT_ENTITY("&Ocirc;"),  ZT_ENTITY("&Otilde;"), ZT_ENTITY("&Ouml;"),   ZT_ENTITY("&#215;"),
    ZT_ENTITY("&Oslash;"), ZT_ENTITY("&Ugrave;"), ZT_ENTITY("&Uacute;"), ZT_ENTITY("&Ucirc;"),
    ZT_ENTITY("&Uuml;"),   ZT_ENTITY("&Yacute;"), ZT_ENTITY("&THORN;"),  ZT_ENTITY("&szlig;"),
    ZT_ENTITY("&agrave;"), ZT_ENTITY("&aacute;"), ZT_ENTITY("&acirc;"),  ZT_ENTITY("&atilde;"),
    ZT_ENTITY("&auml;"),   ZT_ENTITY("&aring;"),  ZT_ENTITY("&aelig;"),  ZT_ENTITY("&ccedil;"),
    ZT_ENTITY("&egrave;"), ZT_ENTITY("&eacute;"), ZT_ENTITY("&ecirc;"),  ZT_ENTITY("&euml;"),
    ZT_ENTITY("&igrave;"), ZT_ENTITY("&iacute;"), ZT_ENTITY("&icirc;"),  ZT_ENTITY("&iuml;"),
    ZT_ENTITY("&eth;"),    ZT_ENTITY("&ntilde;"), ZT_ENTITY("&ograve;"), ZT_ENTITY("&oacute;"),
    ZT_ENTITY("&ocirc;"),  ZT_ENTITY("&otilde;"), ZT_ENTITY("&ouml;"),   ZT_ENTITY("&#247;"),
    ZT_ENTITY("&oslash;"), ZT_ENTITY("&ugrave;"), ZT_ENTITY("&uacute;"), ZT_ENTITY("&ucirc;"),
    ZT_ENTITY("&uuml;"),   ZT_ENTITY("&yacute;"), ZT_ENTITY("&thorn;"),  ZT_ENTITY("&yuml;"),
};
#undef ZT_ENTITY
static_assert(sizeof(kHtmlEntityTable) / sizeof(kHtmlEntityTable[0]) == 71);

constexpr int32_t kChunkSize = 512;

// The allocating mode's output: pieces gather in a chunk that is appended to the caller's
// buffer, resized to exactly what it then holds plus the terminator.
struct Allocated {
    explicit Allocated(ZAPIServices *table) : t(table) {}
    ZAPIServices *t;
    char *buf = nullptr;
    int32_t committed = 0;
    char chunk[kChunkSize];
    int32_t chunkLen = 0;

    bool flush() {
        char *grown = static_cast<char *>(Realloc(t, buf, committed + chunkLen + 1));
        if (!grown) return false;
        buf = grown;
        std::memcpy(buf + committed, chunk, static_cast<size_t>(chunkLen));
        committed += chunkLen;
        chunkLen = 0;
        return true;
    }
};

} // namespace

int32_t ZT_CALL ToHtmlEntities(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                               OutputStreamRec *sink) {
    const uint8_t *p = in ? reinterpret_cast<const uint8_t *>(in->ptr) : nullptr;
    int32_t n = (in && p && in->len > 0) ? in->len : 0;
    if (n == 0) {
        if (out) out->len = 0;
        return 1;
    }
    if (!t || !t->IsLeadByte) return 0;
    enum { kStream, kFixed, kAllocating } mode;
    if (sink) {
        if (!sink->Write) return 0;
        mode = kStream;
    } else if (!out) {
        return 0; // nowhere to deliver the result
    } else if (out->ptr) {
        // The capacity counts the terminator; without room for it nothing can be delivered.
        if (out->len < 1) return 0;
        mode = kFixed;
    } else {
        mode = kAllocating;
    }

    int32_t charset = static_cast<int32_t>(t->CharsetInUse);
    bool eastAsian = charset >= 1 && charset <= 4;
    // The lead-byte test goes through the slot. While the slot holds the library's own test its
    // answer depends only on the tables, which the first answer settles, so the ranges are
    // resolved once instead of per byte; a host's own test is asked for every byte.
    bool ownTest = t->IsLeadByte == &IsLeadByte;
    LeadRanges ranges;
    if (ownTest) ranges = LeadRangesOf(t, charset);

    char *fixed = mode == kFixed ? out->ptr : nullptr;
    int32_t room = mode == kFixed ? out->len - 1 : 0;
    int32_t written = 0;
    Allocated accStore(t);
    Allocated *acc = mode == kAllocating ? &accStore : nullptr;

    // Bytes that pass unchanged as a piece of their own, while the library's own lead-byte test
    // is in the slot: outside stream mode (one Write per piece) a run of them is copied at once,
    // cut exactly where byte-by-byte delivery would stop or flush. ASCII is searched by vectors
    // unless the set has lead bytes below 0x80 (LMBCS), where every byte is tested.
    bool runs = ownTest && mode != kStream;
    bool asciiLeads = (ranges.lo0 <= ranges.hi0 && ranges.lo0 < 0x80) ||
                      (ranges.lo1 <= ranges.hi1 && ranges.lo1 < 0x80);
    auto plain = [&](uint32_t b) {
        if (b < 0x80)
            return b != 0x3C && b != 0x3E && b != 0x26 && b != 0x22 && !(asciiLeads && ranges.test(b));
        return eastAsian && !ranges.test(b);
    };

    char numeric[6] = {'&', '#', '0', '0', '0', ';'};
    for (int32_t i = 0; i < n;) {
        uint8_t b = p[i];
        if (runs && plain(b)) {
            int32_t j = i + 1;
            for (;;) {
                if (!asciiLeads)
                    j += static_cast<int32_t>(AsciiPlainRun(p + j, static_cast<size_t>(n - j)));
                if (j < n && plain(p[j])) {
                    ++j;
                    continue;
                }
                break;
            }
            int32_t run = j - i;
            if (mode == kFixed) {
                int32_t fit = run < room - written ? run : room - written;
                std::memcpy(fixed + written, p + i, static_cast<size_t>(fit));
                written += fit;
                if (fit < run) break;
            } else {
                const uint8_t *q = p + i;
                while (run > 0) {
                    // As byte by byte: the chunk takes a byte while it holds fewer than
                    // kChunkSize - 1, and is flushed before the byte that would fill it.
                    int32_t fit = kChunkSize - 1 - acc->chunkLen;
                    if (fit <= 0) {
                        if (!acc->flush()) {
                            Free(t, acc->buf);
                            out->ptr = nullptr;
                            out->len = 0;
                            return 0;
                        }
                        continue;
                    }
                    if (fit > run) fit = run;
                    std::memcpy(acc->chunk + acc->chunkLen, q, static_cast<size_t>(fit));
                    acc->chunkLen += fit;
                    q += fit;
                    run -= fit;
                }
            }
            i = j;
            continue;
        }
        const char *piece;
        int32_t len;
        int32_t step = 1;
        if (ownTest ? ranges.test(b) : t->IsLeadByte(t, b, charset) != 0) {
            // A lead byte that ends the input is written alone: its partner is not ours to read.
            piece = reinterpret_cast<const char *>(p + i);
            len = i + 1 < n ? 2 : 1;
            step = 2;
        } else if (b == 0x3C) {
            piece = kHtmlEntityTable[0].text, len = kHtmlEntityTable[0].length;
        } else if (b == 0x3E) {
            piece = kHtmlEntityTable[1].text, len = kHtmlEntityTable[1].length;
        } else if (b == 0x26) {
            piece = kHtmlEntityTable[2].text, len = kHtmlEntityTable[2].length;
        } else if (b == 0x22) {
            piece = kHtmlEntityTable[3].text, len = kHtmlEntityTable[3].length;
        } else if (b < 0x80 || eastAsian) {
            piece = reinterpret_cast<const char *>(p + i);
            len = 1;
        } else if (b >= 0xC0) {
            piece = kHtmlEntityTable[b - 185].text, len = kHtmlEntityTable[b - 185].length;
        } else if (b == 0xAE) {
            piece = kHtmlEntityTable[4].text, len = kHtmlEntityTable[4].length;
        } else if (b == 0xA9) {
            piece = kHtmlEntityTable[5].text, len = kHtmlEntityTable[5].length;
        } else if (b == 0x99) {
            piece = kHtmlEntityTable[6].text, len = kHtmlEntityTable[6].length;
        } else {
            numeric[2] = static_cast<char>('0' + b / 100);
            numeric[3] = static_cast<char>('0' + b / 10 % 10);
            numeric[4] = static_cast<char>('0' + b % 10);
            piece = numeric;
            len = 6;
        }

        if (mode == kStream) {
            sink->Write(sink, piece, len); // a failing sink is not noticed
        } else if (mode == kFixed) {
            if (written + len > room) break; // cut at a piece boundary
            if (len == 1) fixed[written] = *piece;
            else std::memcpy(fixed + written, piece, static_cast<size_t>(len));
            written += len;
        } else {
            if (acc->chunkLen + len >= kChunkSize && !acc->flush()) {
                Free(t, acc->buf);
                out->ptr = nullptr;
                out->len = 0;
                return 0;
            }
            if (len == 1) acc->chunk[acc->chunkLen] = *piece;
            else std::memcpy(acc->chunk + acc->chunkLen, piece, static_cast<size_t>(len));
            acc->chunkLen += len;
        }
        i += step;
    }

    if (mode == kFixed) {
        fixed[written] = '\0';
        out->len = written;
    } else if (mode == kAllocating) {
        if (!acc->flush()) {
            Free(t, acc->buf);
            out->ptr = nullptr;
            out->len = 0;
            return 0;
        }
        acc->buf[acc->committed] = '\0';
        out->ptr = acc->buf;
        out->len = acc->committed;
    }
    return 1;
}

} // namespace zt
