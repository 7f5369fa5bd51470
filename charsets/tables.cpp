// Translation-table files and their cache, the lead-byte test, character counting and the case
// conversions that step over two-byte characters.
//
// A table file is opened once per character set and direction, on first need; its header and
// page index are read then, each page when a character first needs it, and everything is kept
// until the services table goes. Files come from the module directory and may be damaged or
// hostile, so every count is checked before it is used to read or allocate.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "charsets/charsets.h"
#include "core/bytes.h"

namespace zt {

namespace {

constexpr int32_t kHeaderSize = 40;
constexpr int kKeys = 256;

using ztb::Le32;

bool ReadExactly(std::FILE *f, void *buf, size_t n) { return std::fread(buf, 1, n, f) == n; }

void DropTable(ZAPIServices *t, TranslationTable *r) {
    Free(t, r->header);
    Free(t, r->pageOffsets);
    Free(t, r->pages);
    if (r->file) FileClose(r->file);
    r->file = nullptr;
    r->header = nullptr;
    r->pageOffsets = nullptr;
    r->pages = nullptr;
    r->leadRanges[0] = r->leadRanges[1] = 0;
}

int32_t RangeCount(const TranslationTable *r) {
    return static_cast<int32_t>(Le32(r->header + 32));
}

// The table that IsLeadByte consults: a loaded one of either direction, else whichever loads,
// from Unicode first.
TranslationTable *LeadTable(ZAPIServices *t, int32_t id) {
    ServicesState *s = t->State;
    TranslationTable *from = &s->FromUnicodeTables[id - 1];
    TranslationTable *to = &s->ToUnicodeTables[id - 1];
    if (from->file) return from;
    if (to->file) return to;
    if (LoadTranslationTable(t, id, true)) return from;
    if (LoadTranslationTable(t, id, false)) return to;
    return nullptr;
}

} // namespace

TranslationTable *LoadTranslationTable(ZAPIServices *t, int32_t charsetId, bool fromUnicode) {
    const char *name = CharsetName(charsetId);
    ServicesState *s = State(t);
    if (!name || !s) return nullptr;
    TranslationTable *r =
        fromUnicode ? &s->FromUnicodeTables[charsetId - 1] : &s->ToUnicodeTables[charsetId - 1];
    if (r->file) return r;
    if (r->tried) return nullptr;
    r->tried = 1;

    // A module directory so long that the path does not fit means there is no table: the name
    // is never cut short into some other file's name.
    char path[kPathSize];
    int n = std::snprintf(path, sizeof path, "%s%s%s", s->ModuleDirectory ? s->ModuleDirectory : "",
                          name, fromUnicode ? ".utx" : ".xtu");
    if (n < 0 || n >= kPathSize) return nullptr;
    r->file = FileOpen(path, "rb", t->FileContext);
    if (!r->file) {
        // A missing or unreadable file stays failed for the table's life; a lack of memory or of
        // descriptors passes, and the next use opens it again.
        if (errno == ENOMEM || errno == EMFILE || errno == ENFILE) r->tried = 0;
        return nullptr;
    }

    r->header = static_cast<uint8_t *>(Alloc(t, kHeaderSize));
    r->pageOffsets = static_cast<uint32_t *>(Alloc(t, kKeys * 4));
    // One slot past the 256 pages holds the flat table of the whole table, when one is made.
    r->pages = static_cast<uint8_t **>(Alloc(t, (kKeys + 1) * static_cast<int32_t>(sizeof(uint8_t *))));
    if (!r->header || !r->pageOffsets || !r->pages) {
        // Running out of memory says nothing about the file: the next use tries again, so a
        // passing shortage does not turn every later text into default characters.
        DropTable(t, r);
        r->tried = 0;
        return nullptr;
    }
    std::memset(r->pageOffsets, 0, kKeys * 4);
    std::memset(r->pages, 0, (kKeys + 1) * sizeof(uint8_t *));

    if (!ReadExactly(r->file, r->header, kHeaderSize) || Le32(r->header + 24) != 0) {
        DropTable(t, r);
        return nullptr;
    }
    int32_t pageCount = static_cast<int32_t>(Le32(r->header + 28));
    int32_t ranges = RangeCount(r);
    // The record holds two ranges; a file announcing more is not one we understand.
    if (ranges > 2) {
        DropTable(t, r);
        return nullptr;
    }
    for (int32_t i = 0; i < ranges; ++i) {
        uint8_t rec[4];
        if (!ReadExactly(r->file, rec, 4)) {
            DropTable(t, r);
            return nullptr;
        }
        r->leadRanges[i] = Le32(rec);
    }
    for (int32_t i = 0; i < pageCount; ++i) {
        uint8_t rec[5];
        if (!ReadExactly(r->file, rec, 5)) {
            DropTable(t, r);
            return nullptr;
        }
        r->pageOffsets[rec[0]] = Le32(rec + 1); // a later record for the same key wins
    }
    return r;
}

const uint8_t *TranslationPage(ZAPIServices *t, int32_t charsetId, bool fromUnicode, int key) {
    TranslationTable *r = LoadTranslationTable(t, charsetId, fromUnicode);
    if (!r || key < 0 || key >= kKeys) return nullptr;
    if (r->pages[key]) return r->pages[key];
    uint32_t offset = r->pageOffsets[key];
    if (offset == 0) return nullptr;

    uint8_t head[8];
    if (std::fseek(r->file, static_cast<long>(offset), SEEK_SET) != 0 ||
        !ReadExactly(r->file, head, 8))
        return nullptr;
    uint32_t first = head[0] | (head[1] << 8), last = head[2] | (head[3] << 8);
    uint32_t count = Le32(head + 4);
    // Lookups index value[code - first] for every code up to last, so a page with fewer values
    // cannot be used; the file will not change, so it is dropped for good.
    if (last >= first && count < last - first + 1) {
        r->pageOffsets[key] = 0;
        return nullptr;
    }
    // The values must exist in the file before anything is allocated for them.
    long here = std::ftell(r->file);
    if (here < 0 || std::fseek(r->file, 0, SEEK_END) != 0) return nullptr;
    long end = std::ftell(r->file);
    if (end < here || static_cast<uint64_t>(end - here) < 2ull * count ||
        std::fseek(r->file, here, SEEK_SET) != 0)
        return nullptr;

    // Only codes 0-255 are ever looked up: the values from first up to 255 are read.
    uint32_t used = (last < first || first > 0xFF) ? 0 : (last > 0xFF ? 0xFF : last) - first + 1;
    uint8_t raw[2 * kKeys];
    bool split = !fromUnicode && key == 0;
    uint8_t *page = static_cast<uint8_t *>(Alloc(t, split ? kPageSplitSize : kPagePlainSize));
    if (!page) return nullptr;
    if (used && !ReadExactly(r->file, raw, 2 * static_cast<size_t>(used))) {
        Free(t, page);
        return nullptr; // tried again by a later lookup
    }
    uint16_t *values = reinterpret_cast<uint16_t *>(page);
    uint32_t flags = kPageAsciiIdentity | kPageOneByteValues;
    for (uint32_t c = 0; c < kKeys; ++c) {
        uint16_t v = kUnmappedValue;
        if (c >= first && c - first < used)
            v = static_cast<uint16_t>(raw[2 * (c - first)] | (raw[2 * (c - first) + 1] << 8));
        values[c] = v;
        if (c < 0x80 && v != c) flags &= ~kPageAsciiIdentity;
        if (v != kUnmappedValue && v > 0xFF) flags &= ~kPageOneByteValues;
    }
    if (split) {
        flags |= kPageSplit;
        for (uint32_t c = 0; c < kKeys; ++c) {
            page[kPageLowAt + c] = static_cast<uint8_t>(values[c]);
            page[kPageHighAt + c] = static_cast<uint8_t>(values[c] >> 8);
        }
    }
    std::memcpy(page + kPageFlagsAt, &flags, 4);
    r->pages[key] = page;
    return page;
}

const uint16_t *FlatTable(ZAPIServices *t, int32_t charsetId, bool fromUnicode) {
    TranslationTable *r = LoadTranslationTable(t, charsetId, fromUnicode);
    if (!r) return nullptr;
    if (r->pages[kKeys]) return reinterpret_cast<const uint16_t *>(r->pages[kKeys]);
    // Only a table of many pages gains from it (the two-byte sets have a hundred and more).
    if (Le32(r->header + 28) < 32) return nullptr;
    // Two bytes of padding: a vector lookup reads 32 bits at the last value.
    uint8_t *flat = static_cast<uint8_t *>(Alloc(t, 2 * 65536 + 4));
    if (!flat) return nullptr;
    uint16_t *values = reinterpret_cast<uint16_t *>(flat);
    for (int key = 0; key < kKeys; ++key) {
        const uint8_t *page = TranslationPage(t, charsetId, fromUnicode, key);
        if (!page && r->pageOffsets[key] != 0) {
            // A page that exists but could not be had now (memory, a short read) is asked for
            // again by later lookups; a flat table would hide it for good.
            Free(t, flat);
            return nullptr;
        }
        if (page) std::memcpy(values + 256 * key, PageValues(page), 512);
        else std::memset(values + 256 * key, 0xFF, 512);
    }
    std::memset(flat + 2 * 65536, 0, 4);
    r->pages[kKeys] = flat;
    return values;
}

LeadRanges LeadRangesOf(ZAPIServices *t, int32_t charsetId) {
    LeadRanges lr;
    if (!State(t) || charsetId < 1 || charsetId > CHARSET_COUNT) return lr;
    TranslationTable *r = LeadTable(t, charsetId);
    if (!r) return lr;
    int32_t n = RangeCount(r);
    if (n >= 1) {
        lr.lo0 = r->leadRanges[0] & 0xFFFF;
        lr.hi0 = r->leadRanges[0] >> 16;
    }
    if (n >= 2) {
        lr.lo1 = r->leadRanges[1] & 0xFFFF;
        lr.hi1 = r->leadRanges[1] >> 16;
    }
    return lr;
}

int32_t ZT_CALL IsLeadByte(ZAPIServices *t, int32_t byte, int32_t charsetId) {
    return LeadRangesOf(t, charsetId).test(static_cast<uint32_t>(byte) & 0xFF) ? 1 : 0;
}

// The count never looks at a byte at or beyond len: a lead byte in the last counted position is
// one character and ends the count, and with Unicode text an odd final byte is not a character.
int32_t ZT_CALL CountChars(ZAPIServices *t, const char *text, int32_t len, int32_t charsetId) {
    if (!text || len <= 0) return 0;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
    int32_t count = 0;
    if (charsetId == CHARSET_UNICODE) {
        for (int32_t i = 0; i + 1 < len; i += 2) {
            if (p[i] == 0 && p[i + 1] == 0) break;
            ++count;
        }
        return count;
    }
    // The lead-byte test resolves to the same table on every byte, so it is resolved once, and
    // only when there is a character to test: an empty text loads no table.
    if (p[0] == 0) return 0;
    LeadRanges lr = LeadRangesOf(t, charsetId);
    for (int32_t i = 0; i < len;) {
        if (p[i] == 0) break;
        ++count;
        i += lr.test(p[i]) ? 2 : 1;
    }
    return count;
}

namespace {

char *ChangeCase(ZAPIServices *t, char *text, bool upper) {
    if (!t || !text) return text;
    int32_t charset = static_cast<int32_t>(t->CharsetInUse);
    // As in the entity writer: the library's own test is resolved once, a host's asked per byte.
    bool ownTest = t->IsLeadByte == &IsLeadByte;
    LeadRanges ranges;
    if (ownTest && *text) ranges = LeadRangesOf(t, charset);
    uint8_t *p = reinterpret_cast<uint8_t *>(text);
    while (*p) {
        if (ownTest ? ranges.test(*p) : (t->IsLeadByte && t->IsLeadByte(t, *p, charset))) {
            if (p[1] == 0) break;
            p += 2;
            continue;
        }
        if (upper && *p >= 'a' && *p <= 'z') *p = static_cast<uint8_t>(*p - 32);
        else if (!upper && *p >= 'A' && *p <= 'Z') *p = static_cast<uint8_t>(*p + 32);
        ++p;
    }
    return text;
}

} // namespace

char *ZT_CALL LowerCase(ZAPIServices *t, char *text) { return ChangeCase(t, text, false); }
char *ZT_CALL UpperCase(ZAPIServices *t, char *text) { return ChangeCase(t, text, true); }

void ReleaseTranslationTables(ZAPIServices *t) {
    ServicesState *s = State(t);
    if (!s) return;
    for (int i = 0; i < kTranslationTables; ++i) {
        TranslationTable *pair[2] = {&s->FromUnicodeTables[i], &s->ToUnicodeTables[i]};
        for (TranslationTable *r : pair) {
            if (!r->file) continue;
            FileClose(r->file);
            r->file = nullptr;
            Free(t, r->header);
            Free(t, r->pageOffsets);
            for (int k = 0; k <= kKeys; ++k) Free(t, r->pages[k]);
            Free(t, r->pages);
            r->header = nullptr;
            r->pageOffsets = nullptr;
            r->pages = nullptr;
        }
    }
}

} // namespace zt
