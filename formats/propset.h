// Internal entry points of the property-set reader and the summary-property route.
#ifndef ZT_FORMATS_PROPSET_H
#define ZT_FORMATS_PROPSET_H

#include "core/state.h"

namespace zt {

// The 34 standard property names, by entry index.
extern const char *const kStandardPropertyNames[PROPERTY_STANDARD_COUNT];

// CodePageMap lookups: 0 for a code page outside the map.
int32_t CodePageToCharset(uint32_t codePage);
int32_t CodePageToLanguage(uint32_t codePage);

// Bytes before the first 16-bit unit whose two bytes are both zero.
int32_t MeasureUtf16(const char *text);

// Reads the two property-set streams of a compound file into `list` through "ztolefio.dll".
// *compound becomes 1 when the stream is a compound file with "\005SummaryInformation", 0 when
// it is not a compound file or lacks that stream; it is not written when the module or its
// entry is missing. 1 when the list was built.
int32_t ReadPropertySets(ZAPIServices *t, IOObj *stream, PropertyList *list, int32_t *compound);
// The same read over a given structured-storage interface (no module is loaded).
int32_t ReadPropertySetsWith(ZAPIServices *t, const OLEInterface *ole, IOObj *stream,
                             PropertyList *list, int32_t *compound);

// The reader-module route and the summary-to-list conversion.
int32_t ReadThroughReaderModule(ZAPIServices *t, IOObj *stream, PropertyList *list,
                                ZTWord reserved);
int32_t SummaryToList(ZAPIServices *t, PropertyList *list, const SummaryInfo *summary,
                      int32_t charset);

// Converts a text of the list's own (zero-terminated; with CHARSET_UNICODE UTF-16LE ending in a
// 16-bit zero) from `charset` to CharsetInUse through ConvertCharset, in its buffer when the
// result fits, else in a buffer of its own that replaces it. The result ends in CharsetInUse's
// terminator. False when the conversion failed; *text is then unchanged.
bool ConvertOwnedText(ZAPIServices *t, char **text, int32_t charset);

// Converts the type-1 text of `e` as above. The entry stays present only when the conversion
// succeeded.
void ConvertEntryText(ZAPIServices *t, PropertyEntry *e, int32_t charset);

int32_t ZT_CALL GetPropertySetCodePage(ZAPIServices *t, OLEInterface *iface, void *handle,
                                       int32_t *languageOut, int32_t *charsetOut);

} // namespace zt

#endif
