// The table of character-set names. The aliases are the names the IANA registry and Windows
// give the same repertoire, plus the spellings documents and users commonly carry (gb2312 and
// euc-kr are read as their Windows supersets, as browsers and mail readers do).
#include "modules/common/charset_names.h"

#include <cstdlib>

namespace ztc {

namespace {


// Static, read-only lookup data and the functions that search it. Each alias list below hangs off
// one row of kSets, which ties an id, a library name and a Windows code page together. FindCharset
// turns typed text into a row, sending numbers through CharsetById and comparing everything else
// with SameCharsetName, while CharsetIdForCodePage goes from a code page to an id. Lookups are
// linear scans that return pointers into the table, so callers own nothing and the pointers stay
// good while the module is loaded.
const char *const k932[] = {"shift_jis", "sjis", "shift-jis", "ms_kanji", "windows-31j",
                            "windows-932", "ms932", "csshiftjis", "x-sjis", nullptr};
const char *const k936[] = {"gbk", "gb2312", "windows-936", "ms936", "euc-cn", "csgb2312",
                            "cp-gb2312", "x-gbk", nullptr};
const char *const k950[] = {"big5", "big-5", "csbig5", "windows-950", "ms950", "x-x-big5", nullptr};
const char *const k949[] = {"euc-kr", "ks_c_5601-1987", "ks_c_5601", "ksc5601", "uhc",
                            "windows-949", "ms949", "cseuckr", "korean", nullptr};
const char *const k1250[] = {"windows-1250", "x-cp1250", "ms-ee", nullptr};
const char *const k1251[] = {"windows-1251", "x-cp1251", "ms-cyrl", nullptr};
// "ansi" means code page 1252 here, whatever code page the system itself uses.
const char *const k1252[] = {"windows-1252", "x-cp1252", "ms-ansi", "ansi", nullptr};
const char *const k1253[] = {"windows-1253", "x-cp1253", "ms-greek", nullptr};
const char *const k1254[] = {"windows-1254", "x-cp1254", "ms-turk", nullptr};
const char *const k1255[] = {"windows-1255", "x-cp1255", "ms-hebr", nullptr};
const char *const k1256[] = {"windows-1256", "x-cp1256", "ms-arab", nullptr};
const char *const k1257[] = {"windows-1257", "x-cp1257", "winbaltrim", nullptr};
const char *const k1258[] = {"windows-1258", "x-cp1258", nullptr};
// The comparison drops hyphens, so "iso88591" and "iso-8859-1" are one key. The row's own name
// "8859-1" is found as typed, but a bare "88591" is all digits and FindCharset takes it for an id
// out of range.
const char *const k8859_1[] = {"iso-8859-1", "iso_8859-1:1987", "latin1", "l1", "iso-ir-100",
                               "ibm819", "cp819", "csisolatin1", "iso88591", nullptr};
const char *const k8859_2[] = {"iso-8859-2", "iso_8859-2:1987", "latin2", "l2", "iso-ir-101",
                               "csisolatin2", nullptr};
const char *const k8859_3[] = {"iso-8859-3", "iso_8859-3:1988", "latin3", "l3", "iso-ir-109",
                               "csisolatin3", nullptr};
const char *const k8859_4[] = {"iso-8859-4", "iso_8859-4:1988", "latin4", "l4", "iso-ir-110",
                               "csisolatin4", nullptr};
const char *const k8859_5[] = {"iso-8859-5", "iso_8859-5:1988", "cyrillic", "iso-ir-144",
                               "csisolatincyrillic", nullptr};
const char *const k8859_6[] = {"iso-8859-6", "iso_8859-6:1987", "arabic", "iso-ir-127",
                               "ecma-114", "asmo-708", "csisolatinarabic", nullptr};
const char *const k8859_7[] = {"iso-8859-7", "iso_8859-7:1987", "greek", "greek8", "iso-ir-126",
                               "ecma-118", "elot_928", "csisolatingreek", nullptr};
const char *const k8859_8[] = {"iso-8859-8", "iso_8859-8:1988", "hebrew", "iso-ir-138",
                               "csisolatinhebrew", nullptr};
const char *const k8859_9[] = {"iso-8859-9", "iso_8859-9:1989", "latin5", "l5", "iso-ir-148",
                               "csisolatin5", nullptr};
const char *const k437[] = {"ibm437", "cspc8codepage437", "dos-437", nullptr};
const char *const k737[] = {"ibm737", "dos-737", nullptr};
const char *const k775[] = {"ibm775", "cspc775baltic", "dos-775", nullptr};
const char *const k850[] = {"ibm850", "cspc850multilingual", "dos-850", nullptr};
const char *const k851[] = {"ibm851", "csibm851", nullptr};
const char *const k852[] = {"ibm852", "cspcp852", "dos-852", nullptr};
const char *const k855[] = {"ibm855", "csibm855", nullptr};
const char *const k857[] = {"ibm857", "csibm857", nullptr};
const char *const k860[] = {"ibm860", "csibm860", nullptr};
const char *const k861[] = {"ibm861", "cp-is", "csibm861", nullptr};
const char *const k862[] = {"ibm862", "cspc862latinhebrew", "dos-862", nullptr};
const char *const k863[] = {"ibm863", "csibm863", nullptr};
const char *const k864[] = {"ibm864", "csibm864", nullptr};
const char *const k865[] = {"ibm865", "csibm865", nullptr};
const char *const k866[] = {"ibm866", "csibm866", "dos-866", nullptr};
const char *const k869[] = {"ibm869", "cp-gr", "csibm869", nullptr};
const char *const k874[] = {"windows-874", "x-cp874", "tis-620", "ms874", nullptr};
const char *const kMac[] = {"macintosh", "mac", "macroman", "x-mac-roman", "csmacintosh",
                            "macromanencoding", nullptr};
// A set of its own beside cp1252: "winansi" gives id 41, "ansi" gives id 7.
const char *const kWin[] = {"winansi", "winansiencoding", nullptr};
const char *const kStd[] = {"standardencoding", "adobe-standard-encoding", nullptr};
const char *const kPdf[] = {"pdfdocencoding", nullptr};
const char *const k037[] = {"ibm037", "ebcdic-cp-us", "ebcdic-cp-ca", "ebcdic-cp-nl",
                            "csibm037", nullptr};
const char *const k1026[] = {"ibm1026", "csibm1026", nullptr};
const char *const k500[] = {"ibm500", "ebcdic-cp-be", "ebcdic-cp-ch", "csibm500", nullptr};
const char *const k875[] = {"ibm875", "x-ebcdic-greek", nullptr};
const char *const kLmbcs[] = {"lmbcs-1", nullptr};
// Plain "utf-16", without a byte order, is in none of the lists and so is not found.
const char *const kUtf16Le[] = {"utf16le", "ucs-2le", "unicode", nullptr};
const char *const kUtf8[] = {"utf8", "unicode-1-1-utf-8", "cp65001", nullptr};
const char *const kUtf16Be[] = {"utf16be", "ucs-2be", nullptr};

// Ids 1-48 in order; the code pages are those the property reader maps to each id.
const CharsetInfo kSets[] = {
    {1, "cp932", 932, "Japanese, Shift-JIS", k932},
    {2, "cp936", 936, "simplified Chinese, GBK", k936},
    {3, "cp950", 950, "traditional Chinese, Big5", k950},
    {4, "cp949", 949, "Korean, unified Hangul", k949},
    {5, "cp1250", 1250, "Central European", k1250},
    {6, "cp1251", 1251, "Cyrillic", k1251},
    {7, "cp1252", 1252, "Western European", k1252},
    {8, "cp1253", 1253, "Greek", k1253},
    {9, "cp1254", 1254, "Turkish", k1254},
    {10, "cp1255", 1255, "Hebrew", k1255},
    {11, "cp1256", 1256, "Arabic", k1256},
    {12, "cp1257", 1257, "Baltic", k1257},
    {13, "cp1258", 1258, "Vietnamese", k1258},
    {14, "8859-1", 28591, "ISO Latin 1", k8859_1},
    {15, "8859-2", 28592, "ISO Latin 2", k8859_2},
    {16, "8859-3", 28593, "ISO Latin 3", k8859_3},
    {17, "8859-4", 28594, "ISO Latin 4", k8859_4},
    {18, "8859-5", 28595, "ISO Cyrillic", k8859_5},
    {19, "8859-6", 28596, "ISO Arabic", k8859_6},
    {20, "8859-7", 28597, "ISO Greek", k8859_7},
    {21, "8859-8", 28598, "ISO Hebrew", k8859_8},
    {22, "8859-9", 28599, "ISO Latin 5, Turkish", k8859_9},
    {23, "cp437", 437, "DOS United States", k437},
    {24, "cp737", 737, "DOS Greek", k737},
    {25, "cp775", 775, "DOS Baltic", k775},
    {26, "cp850", 850, "DOS Western European", k850},
    {27, "cp851", 851, "DOS Greek (old)", k851},
    {28, "cp852", 852, "DOS Central European", k852},
    {29, "cp855", 855, "DOS Cyrillic", k855},
    {30, "cp857", 857, "DOS Turkish", k857},
    {31, "cp860", 860, "DOS Portuguese", k860},
    {32, "cp861", 861, "DOS Icelandic", k861},
    {33, "cp862", 862, "DOS Hebrew", k862},
    {34, "cp863", 863, "DOS Canadian French", k863},
    {35, "cp864", 864, "DOS Arabic", k864},
    {36, "cp865", 865, "DOS Nordic", k865},
    {37, "cp866", 866, "DOS Russian", k866},
    {38, "cp869", 869, "DOS Greek", k869},
    {39, "cp874", 874, "Thai", k874},
    {40, "macdoc", 10000, "Mac OS Roman", kMac},
    {41, "windoc", 0, "PDF WinAnsiEncoding", kWin},
    {42, "stdenc", 0, "PDF StandardEncoding", kStd},
    {43, "pdfdoc", 0, "PDFDocEncoding", kPdf},
    {44, "cp037", 37, "EBCDIC United States", k037},
    {45, "cp1026", 1026, "EBCDIC Turkish", k1026},
    {46, "cp500", 500, "EBCDIC International", k500},
    {47, "cp875", 875, "EBCDIC Greek", k875},
    {48, "lmbcs", 0, "Lotus multi-byte", kLmbcs},
    {kCharsetUtf16Le, "utf-16le", 1200, "Unicode, UTF-16 little-endian", kUtf16Le},
    {kCharsetUtf8, "utf-8", 65001, "Unicode, UTF-8", kUtf8},
    {kCharsetUtf16Be, "utf-16be", 1201, "Unicode, UTF-16 big-endian", kUtf16Be},
};
// Taken from the array, so a new row is counted by itself: 48 CharsetIds and three Unicode forms
// make 51.
constexpr size_t kCount = sizeof kSets / sizeof kSets[0];
// Upper bound for ids typed as numbers and for code page matches. It has to move if the numbered
// rows grow, and it keeps 49, the UTF-16LE id, out of both.
constexpr int32_t kLastTableSet = 48;

// The terminating zero is not in this set, which is what stops the skipping loops at the end of a
// string. Other punctuation, such as a slash, still counts as a difference.
inline bool Ignored(char c) { return c == '-' || c == '_' || c == ' ' || c == '.' || c == ':'; }
// ASCII only and independent of the locale; bytes outside A-Z pass through unchanged.
inline char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

} // namespace

// Walks both strings in step, skipping separators on each side before every comparison, so "Shift
// JIS" equals "shift_jis" without a normalised copy. A null matches nothing, not even another
// null, whereas two strings with only separators or nothing in them are equal.
bool SameCharsetName(const char *a, const char *b) {
    if (!a || !b) return false;
    for (;;) {
        while (Ignored(*a)) ++a;
        while (Ignored(*b)) ++b;
        // Separators are already skipped here, so "cp1252-" still equals "cp1252". Testing for the
        // end before the increments keeps either pointer from passing its terminator.
        if (!*a || !*b) return !*a && !*b;
        if (Fold(*a) != Fold(*b)) return false;
        ++a;
        ++b;
    }
}

// The array has no end marker, so a caller that walks it needs the count; passing null for it is
// allowed.
const CharsetInfo *AllCharsets(size_t *count) {
    if (count) *count = kCount;
    return kSets;
}

// Compares ids instead of indexing, because UTF-8 and UTF-16BE have negative ids that are no array
// position.
const CharsetInfo *CharsetById(int32_t id) {
    for (const CharsetInfo &s : kSets)
        if (s.id == id) return &s;
    return nullptr;
}

const CharsetInfo *FindCharset(const char *name) {
    // An empty name must leave here: the digit test below would otherwise pass it as a number.
    if (!name || !*name) return nullptr;
    // A bare CharsetId, as the library numbers them.
    bool digits = true;
    // A sign is not a digit, so "-1" is treated as a name and does not reach the UTF-8 row by its
    // id.
    for (const char *p = name; *p; ++p) digits = digits && *p >= '0' && *p <= '9';
    if (digits) {
        // On overflow strtol returns LONG_MAX, so an overlong number fails the range check before
        // it is narrowed to 32 bits.
        long id = std::strtol(name, nullptr, 10);
        // The number is an id, not a code page: "7" gives cp1252 and "37" gives cp866, not cp037,
        // while "1252" and "49" give null.
        return id >= 1 && id <= kLastTableSet ? CharsetById(int32_t(id)) : nullptr;
    }
    // The first match in table order wins, so an alias added to two rows would resolve to the
    // earlier one.
    for (const CharsetInfo &s : kSets) {
        if (SameCharsetName(name, s.name)) return &s;
        // Stops only at the null entry, so every alias list has to end with one.
        for (const char *const *a = s.aliases; *a; ++a)
            if (SameCharsetName(name, *a)) return &s;
    }
    return nullptr;
}

int32_t CharsetIdForCodePage(uint32_t codePage) {
    // Zero marks rows without a code page; without this check it would match the first of them, id
    // 41.
    if (codePage == 0) return 0;
    // Answered apart because the UTF-16LE row has id 49, beyond the range the loop accepts.
    if (codePage == 1200) return kCharsetUtf16Le;
    // The id range keeps the negative Unicode ids from being returned for 65001 and 1201. For the
    // rest, 1252 gives 7, 28591 gives 14 and 10000 gives 40.
    for (const CharsetInfo &s : kSets)
        if (s.id >= 1 && s.id <= kLastTableSet && s.codePage == codePage) return s.id;
    return 0;
}

} // namespace ztc
