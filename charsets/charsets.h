// Character sets inside the library: the names of the CharsetIds, the translation-table cache and
// the entry points behind this subsystem's slots. Other subsystems and our tools use the names.
#ifndef ZT_CHARSETS_CHARSETS_H
#define ZT_CHARSETS_CHARSETS_H

#include <cstdint>

#include "core/state.h"

namespace zt {

// The name that gives a CharsetId its table files ("cp932" ... "lmbcs"); null outside 1..48.
const char *CharsetName(int32_t id);
// The CharsetId of a name, compared without regard to ASCII case; 0 when unknown.
int32_t CharsetIdByName(const char *name);

// A page value that marks a code inside first..last without a mapping. The file format has no
// other way to leave a hole in a page, and 0xFFFF is never a real value in either direction: it
// is a noncharacter in Unicode, and no character set here has 0xFF as a lead byte.
inline constexpr uint16_t kUnmappedValue = 0xFFFF;

// A page in memory, as TranslationPage builds it from the file's page: the values of the codes
// 0-255 in the machine's byte order, kUnmappedValue for a code the page does not map (holes and
// codes outside first..last alike), so that a lookup is one load without a range test; then a
// word of flags that the conversions' fast paths consult; for the one-byte page of a table to
// Unicode, the low and the high bytes of the 256 values as two 256-byte tables, for vector
// lookups.
inline constexpr int32_t kPageFlagsAt = 512;
inline constexpr int32_t kPageLowAt = 576;
inline constexpr int32_t kPageHighAt = 832;
inline constexpr int32_t kPagePlainSize = 520;
inline constexpr int32_t kPageSplitSize = 1088;
inline constexpr uint32_t kPageAsciiIdentity = 1; // codes 0x00-0x7F map to themselves
inline constexpr uint32_t kPageOneByteValues = 2; // every mapped value is below 256
inline constexpr uint32_t kPageSplit = 4;         // the two byte tables follow
inline const uint16_t *PageValues(const uint8_t *p) {
    return reinterpret_cast<const uint16_t *>(p);
}
inline uint32_t PageFlags(const uint8_t *p) {
    return *reinterpret_cast<const uint32_t *>(p + kPageFlagsAt);
}

// The record of a table when it is loaded (loading it on first need), else null.
TranslationTable *LoadTranslationTable(ZAPIServices *t, int32_t charsetId, bool fromUnicode);
// The page for a key byte, loading table and page as needed; null when there is none.
const uint8_t *TranslationPage(ZAPIServices *t, int32_t charsetId, bool fromUnicode, int key);

// All 65,536 values of a table in one array by code (kUnmappedValue where nothing maps), made
// from all its pages on first need and kept with the table; null when a page that the file has
// cannot be had now (it is asked for again later), there is no memory for it, or the table has
// fewer than 32 pages (too few to gain from it).
const uint16_t *FlatTable(ZAPIServices *t, int32_t charsetId, bool fromUnicode);

// The lead-byte ranges that IsLeadByte consults for a character set, resolved once so that a
// loop over text can test bytes without choosing the table again. Empty ranges have lo > hi.
struct LeadRanges {
    uint32_t lo0 = 1, hi0 = 0, lo1 = 1, hi1 = 0;
    bool test(uint32_t b) const { return (b >= lo0 && b <= hi0) || (b >= lo1 && b <= hi1); }
};
LeadRanges LeadRangesOf(ZAPIServices *t, int32_t charsetId);

// The slots.
int32_t ZT_CALL IsLeadByte(ZAPIServices *t, int32_t byte, int32_t charsetId);
int32_t ZT_CALL CountChars(ZAPIServices *t, const char *text, int32_t len, int32_t charsetId);
char *ZT_CALL LowerCase(ZAPIServices *t, char *text);
char *ZT_CALL UpperCase(ZAPIServices *t, char *text);
int32_t ZT_CALL ToHtmlEntities(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                               OutputStreamRec *sink);
int32_t ZT_CALL CharsetToUnicode(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                 int32_t defaultChar, int32_t bigEndian);
int32_t ZT_CALL UnicodeToCharset(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                 int32_t defaultChar, int32_t bigEndian);
int32_t ZT_CALL ConvertCharset(ZAPIServices *t, int32_t srcCharset, const TextSpan *in,
                               TextSpan *out, int32_t defaultChar);

} // namespace zt

#endif
