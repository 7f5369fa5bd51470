// Names of the character sets: the library's own names of the 48 CharsetIds, the IANA and
// Windows aliases people type (iso-8859-1, windows-1252, shift_jis, ...), the Windows code page
// of each set, and the Unicode forms a host converts to and from. Names compare without regard
// to ASCII case and to the punctuation that the registries spell differently ("ISO_8859-1",
// "iso8859-1" and "ISO-8859-1" are one name).
#ifndef ZT_MODULES_COMMON_CHARSET_NAMES_H
#define ZT_MODULES_COMMON_CHARSET_NAMES_H

#include <cstddef>
#include <cstdint>

namespace ztc {

// Ids of the Unicode forms beside the CharsetIds. UTF-16LE is CHARSET_UNICODE itself; UTF-8 and
// UTF-16BE have no CharsetId, so they get ids outside the library's range.
constexpr int32_t kCharsetUtf16Le = 49; // CHARSET_UNICODE
constexpr int32_t kCharsetUtf8 = -1;
constexpr int32_t kCharsetUtf16Be = -2;

struct CharsetInfo {
    int32_t id;                 // CharsetId 1-48, or one of the Unicode ids above
    const char *name;           // the library's name ("cp1252"), the stem of its table files
    uint32_t codePage;          // the Windows code page, 0 when the set has none
    const char *description;    // for people
    const char *const *aliases; // further names, ending with a null
};

// Every set, CharsetIds 1-48 in order, then UTF-16LE, UTF-8 and UTF-16BE.
const CharsetInfo *AllCharsets(size_t *count);
// The set of a CharsetId (1-48, or a Unicode id); null for any other.
const CharsetInfo *CharsetById(int32_t id);
// The set a name or alias stands for; a decimal CharsetId 1-48 is accepted too. Null when unknown.
const CharsetInfo *FindCharset(const char *name);
// The CharsetId whose property-set texts a Windows code page gives, as the property reader maps
// them: 1200 is CHARSET_UNICODE, and 0 means outside the map (65001 among them).
int32_t CharsetIdForCodePage(uint32_t codePage);
// True when two names are the same once case and punctuation are set aside.
bool SameCharsetName(const char *a, const char *b);

} // namespace ztc

#endif
