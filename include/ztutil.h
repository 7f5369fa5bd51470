/*
 * ztutil.h -- the services library of a document-filtering system.
 *
 * A host creates one services table (ZAPIServices) with ZTSACreateZAPIServices and hands it to
 * every format reader (filter) it loads. Filters reach memory, streams, format detection,
 * document summary properties, fonts, fill patterns, character-set conversion and locale-aware
 * formatting only through that table: they call its slots, always passing the table itself (or,
 * for the memory slots, the table's embedded MemoryOps record) as the first argument.
 *
 * This header is the contract between separately built modules. Every record below has a fixed
 * layout: plain C structs, fields in a fixed order, natural alignment, never packed. On ILP32 every
 * byte offset is the historical one; on LP64 pointer-sized words widen naturally. Both layouts are
 * pinned by static assertions at the end of this file, so a change is always deliberate.
 *
 * General rules, true of every slot unless its comment says otherwise:
 *  - Results: 1 for success and 0 for failure, or a pointer/handle that is null on failure, or a
 *    count. Nothing is ever logged.
 *  - Memory handed to a caller (I/O objects, property lists, stream contexts, entity buffers) is
 *    allocated through the table's MemoryOps and must be released through the same table, which
 *    must outlive it. Font handles and brushes belong to the table: select them, never delete them.
 *  - A character-set or language argument of 0 means the table's current value (CharsetInUse,
 *    LanguageInUse).
 *  - Registries hand out 1-based numbers; lookups named "position" take the number minus 1.
 *  - The library starts no threads. A table and everything it owns is used by one thread at a
 *    time; separate tables may be used on separate threads at once (the few process-wide
 *    resources underneath, such as graphics objects and movable memory, take their own locks).
 *
 * Compiles as C99 and as C++.
 */
#ifndef ZTUTIL_H
#define ZTUTIL_H

#include <stddef.h>
#include <stdint.h>

/* The library's version. ZTUTIL_VERSION_NUMBER compares as major * 10000 + minor * 100 + patch. */
#define ZTUTIL_VERSION_MAJOR 1
#define ZTUTIL_VERSION_MINOR 0
#define ZTUTIL_VERSION_PATCH 0
#define ZTUTIL_VERSION_STRING "1.0.0"
#define ZTUTIL_VERSION_NUMBER \
    (ZTUTIL_VERSION_MAJOR * 10000 + ZTUTIL_VERSION_MINOR * 100 + ZTUTIL_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* Calling convention of every export and every function slot: callee-pops on 32-bit Windows. */
#if defined(_WIN32) && !defined(_WIN64)
#define ZT_CALL __stdcall
#else
#define ZT_CALL
#endif

/* Marks the exported functions; the library is built with hidden visibility otherwise. */
#if defined(ZT_BUILDING_LIBRARY) && defined(__GNUC__)
#define ZT_EXPORT __attribute__((visibility("default")))
#elif defined(_WIN32) && defined(ZT_BUILDING_LIBRARY)
#define ZT_EXPORT __declspec(dllexport)
#else
#define ZT_EXPORT
#endif

/* A data word that may hold an integer or a pointer. */
typedef intptr_t ZTWord;

/* Opaque handles, as the platform hands them out. */
typedef void *ZTHMODULE;  /* a loaded module */
typedef void *ZTHGLOBAL;  /* a movable-memory block */
typedef void *ZTHWND;     /* a window (null: the screen) */
typedef void *ZTHDC;      /* a device context */
typedef void *ZTHGDIOBJ;  /* any graphics object: font, brush, palette */
typedef void *ZTHFONT;    /* a font */
typedef void *ZTHBRUSH;   /* a brush */
typedef void *ZTHPALETTE; /* a logical palette */

/* An entry-point name whose pointer value is below 0x10000 is an ordinal. Modules export
 * ordinal N under the symbol name "zt_ordinal_N". */
#define ZT_ORDINAL(n) ((const char *)(uintptr_t)(n))
#define ZT_IS_ORDINAL(name) ((uintptr_t)(name) < 0x10000u)

/* ---------------------------------------------------------------------------------------------
 * Named constants
 * ------------------------------------------------------------------------------------------- */

/* CharsetIds: 1..48 name a character set with translation tables "NAME.xtu" / "NAME.utx" in
 * the module directory; 0 means the table's current one. Ids 1-4 are the East Asian two-byte
 * code pages. */
#define CHARSET_CP932 1   /* "cp932": Japanese, Shift-JIS */
#define CHARSET_CP936 2   /* "cp936": simplified Chinese, GBK */
#define CHARSET_CP950 3   /* "cp950": traditional Chinese, Big5 */
#define CHARSET_CP949 4   /* "cp949": Korean, unified Hangul */
#define CHARSET_CP1250 5  /* "cp1250": Central European */
#define CHARSET_CP1251 6  /* "cp1251": Cyrillic */
#define CHARSET_CP1252 7  /* "cp1252": Western European */
#define CHARSET_CP1253 8  /* "cp1253": Greek */
#define CHARSET_CP1254 9  /* "cp1254": Turkish */
#define CHARSET_CP1255 10 /* "cp1255": Hebrew */
#define CHARSET_CP1256 11 /* "cp1256": Arabic */
#define CHARSET_CP1257 12 /* "cp1257": Baltic */
#define CHARSET_CP1258 13 /* "cp1258": Vietnamese */
#define CHARSET_8859_1 14 /* "8859-1" */
#define CHARSET_8859_2 15 /* "8859-2" */
#define CHARSET_8859_3 16 /* "8859-3" */
#define CHARSET_8859_4 17 /* "8859-4" */
#define CHARSET_8859_5 18 /* "8859-5" */
#define CHARSET_8859_6 19 /* "8859-6" */
#define CHARSET_8859_7 20 /* "8859-7" */
#define CHARSET_8859_8 21 /* "8859-8" */
#define CHARSET_8859_9 22 /* "8859-9" */
#define CHARSET_CP437 23  /* "cp437": DOS United States */
#define CHARSET_CP737 24  /* "cp737": DOS Greek */
#define CHARSET_CP775 25  /* "cp775": DOS Baltic */
#define CHARSET_CP850 26  /* "cp850": DOS Western European */
#define CHARSET_CP851 27  /* "cp851": DOS Greek (old) */
#define CHARSET_CP852 28  /* "cp852": DOS Central European */
#define CHARSET_CP855 29  /* "cp855": DOS Cyrillic */
#define CHARSET_CP857 30  /* "cp857": DOS Turkish */
#define CHARSET_CP860 31  /* "cp860": DOS Portuguese */
#define CHARSET_CP861 32  /* "cp861": DOS Icelandic */
#define CHARSET_CP862 33  /* "cp862": DOS Hebrew */
#define CHARSET_CP863 34  /* "cp863": DOS Canadian French */
#define CHARSET_CP864 35  /* "cp864": DOS Arabic */
#define CHARSET_CP865 36  /* "cp865": DOS Nordic */
#define CHARSET_CP866 37  /* "cp866": DOS Russian */
#define CHARSET_CP869 38  /* "cp869": DOS Greek */
#define CHARSET_CP874 39  /* "cp874": Thai */
#define CHARSET_MACDOC 40 /* "macdoc": Mac OS Roman (PDF's MacRomanEncoding) */
#define CHARSET_WINDOC 41 /* "windoc": PDF's WinAnsiEncoding */
#define CHARSET_STDENC 42 /* "stdenc": PDF's StandardEncoding */
#define CHARSET_PDFDOC 43 /* "pdfdoc": PDFDocEncoding */
#define CHARSET_CP037 44  /* "cp037": EBCDIC United States */
#define CHARSET_CP1026 45 /* "cp1026": EBCDIC Turkish */
#define CHARSET_CP500 46  /* "cp500": EBCDIC International */
#define CHARSET_CP875 47  /* "cp875": EBCDIC Greek */
#define CHARSET_LMBCS 48  /* "lmbcs": Lotus multi-byte */
#define CHARSET_COUNT 48   /* CharsetIds 1..48 name a character set with translation tables */
/* Text that is already 16-bit Unicode, little-endian. As CharsetInUse it makes every text of a
 * property list whose document character set is known UTF-16LE ending in a 16-bit zero: the
 * lossless way to read properties. A compound file's set is known when GetPropertySetCodePage
 * gives a CharsetId for it; the texts of one without (no code page, or 65001) stay the stored
 * bytes, ending in one zero byte. docs/host.md shows how a host tells them apart. */
#define CHARSET_UNICODE 49

/* LanguageIds: the languages of formatted dates and numbers, 0 meaning none. */
#define LANGUAGE_NONE 0
#define LANGUAGE_CHINESE_TRADITIONAL 1 /* "cht" */
#define LANGUAGE_CHINESE_SIMPLIFIED 2  /* "chs" */
#define LANGUAGE_CZECH 3               /* "csy" */
#define LANGUAGE_DANISH 4              /* "dan" */
#define LANGUAGE_DUTCH 5               /* "nld" */
#define LANGUAGE_ENGLISH 6             /* "english" */
#define LANGUAGE_FINNISH 7             /* "fin" */
#define LANGUAGE_FRENCH 8              /* "fra" */
#define LANGUAGE_GERMAN 9              /* "deu" */
#define LANGUAGE_GREEK 10              /* "ell" */
#define LANGUAGE_HUNGARIAN 11          /* "hun" */
#define LANGUAGE_ICELANDIC 12          /* "isl" */
#define LANGUAGE_ITALIAN 13            /* "ita" */
#define LANGUAGE_JAPANESE 14           /* "jpn" */
#define LANGUAGE_KOREAN 15             /* "kor" */
#define LANGUAGE_NORWEGIAN 16          /* "norwegian" */
#define LANGUAGE_POLISH 17             /* "plk" */
#define LANGUAGE_PORTUGUESE 18         /* "ptg" */
#define LANGUAGE_RUSSIAN 19            /* "rus" */
#define LANGUAGE_SLOVAK 20             /* "sky" */
#define LANGUAGE_SPANISH 21            /* "esp" */
#define LANGUAGE_SWEDISH 22            /* "sve" */
#define LANGUAGE_TURKISH 23            /* "trk" */
#define LANGUAGE_COUNT 23

#define IOOBJ_KIND_LIVE 3 /* IOObj.kind while the object is live */

#define IO_MODE_UNOPENED 0      /* support file created, Open not yet called */
#define IO_MODE_FILE 1          /* support file served through the open disk file */
#define IO_MODE_MEMORY 2        /* support file served from a memory copy */
#define IO_MODE_INPUT_STREAM 3  /* input adaptor */
#define IO_MODE_OUTPUT_STREAM 4 /* output adaptor */

#define IOOBJ_SKIP_HEADER 0x1u /* IOObj.flags: the logical data begins 128 bytes in */

#define IO_SEEK_SET 0 /* Seek origins, as the standard library numbers them */
#define IO_SEEK_CUR 1
#define IO_SEEK_END 2

/* PropertyEntry.type codes (4 is not used). */
#define PROPTYPE_TEXT 1   /* value: char *, zero-terminated, in CharsetInUse when known (with
                           * CHARSET_UNICODE: UTF-16LE ending in a 16-bit zero) */
#define PROPTYPE_INT 2    /* value: the signed 32-bit integer itself */
#define PROPTYPE_TIME 3   /* value: pointer to an 8-byte file time, as stored */
#define PROPTYPE_BOOL 5   /* value: the stored 32-bit word (zero is false) */
#define PROPTYPE_UTF16 6  /* value: pointer to little-endian UTF-16 text (while building only) */
#define PROPTYPE_DOUBLE 7 /* value: pointer to an 8-byte double in host byte order */

#define PROPERTY_STANDARD_COUNT 34 /* every property list starts with the 34 standard entries */

/* DetectInfo.readerKind values. */
#define READER_KIND_DOCUMENT 1    /* documents and presentations: summary module "ztdocsa.dll" */
#define READER_KIND_SPREADSHEET 2 /* spreadsheets: "ztsssa.dll", "SS" entry names */
#define READER_KIND_IMAGE 3       /* raster images: no summary module */
/* Kinds beyond 2 find their summary module in the formats file's section "SummaryReaders", whose
 * key is the kind's number ("4=ztpdfsa.dll"); a kind that the section does not name has none.
 * The shipped formats.ini names the modules given here. */
#define READER_KIND_PDF 4  /* PDF: "ztpdfsa.dll" */
#define READER_KIND_RTF 5  /* RTF: "ztrtfsa.dll" */
#define READER_KIND_HTML 6 /* HTML and XHTML: "zthtmsa.dll" */

/* Style flags of GetFontHandle. */
#define FONT_STYLE_BOLD 0x1
#define FONT_STYLE_ITALIC 0x2
#define FONT_STYLE_UNDERLINE 0x4
#define FONT_STYLE_STRIKEOUT 0x8

/* Movable-memory flags of the GlobalAlloc and GlobalReAlloc words. */
#define ZT_GMEM_FIXED 0x0000u
#define ZT_GMEM_MOVEABLE 0x0002u
#define ZT_GMEM_ZEROINIT 0x0040u

/* Size of the pattern bitmap that ZTSAGetPatternDIB writes. */
#define PATTERN_DIB_SIZE 112

/* Size of ClientBlock (slot 43). */
#define CLIENT_BLOCK_SIZE 88

/* ---------------------------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------------------------- */

struct ZAPIServices;
struct ServicesState; /* the table's private state; opaque to hosts and filters */

/* The host's memory record. The library reads words 1-4 only; each function receives the host
 * record itself first. Free must accept null; Realloc of null must behave as Alloc. */
typedef struct HostMemoryOps {
    ZTWord reserved; /* not read by the library */
    void *(ZT_CALL *alloc)(struct HostMemoryOps *host, int32_t size);
    void (ZT_CALL *free)(struct HostMemoryOps *host, void *ptr);
    void *(ZT_CALL *realloc)(struct HostMemoryOps *host, void *ptr, int32_t size);
    void *(ZT_CALL *calloc)(struct HostMemoryOps *host, int32_t count, int32_t size);
} HostMemoryOps;

/* The memory interface, ten words, embedded in the table at slots 33-42. Every operation takes
 * the record itself first. All memory of a table comes from here. Free accepts null; Realloc of
 * null behaves as Alloc. The five movable-memory words wrap the platform's movable memory and
 * are there for filters; the library never calls them. */
typedef struct MemoryOps {
    void *context; /* null for the platform heap, else the host's HostMemoryOps record */
    void *(ZT_CALL *Alloc)(struct MemoryOps *mem, int32_t size);
    void (ZT_CALL *Free)(struct MemoryOps *mem, void *ptr);
    void *(ZT_CALL *Realloc)(struct MemoryOps *mem, void *ptr, int32_t size);
    void *(ZT_CALL *Calloc)(struct MemoryOps *mem, int32_t count, int32_t size);
    /* A size with its top bit set gives null without reaching the platform. */
    ZTHGLOBAL (ZT_CALL *GlobalAlloc)(struct MemoryOps *mem, uint32_t flags, uint32_t size);
    ZTHGLOBAL (ZT_CALL *GlobalReAlloc)(struct MemoryOps *mem, ZTHGLOBAL h, uint32_t size,
                                       uint32_t flags);
    void *(ZT_CALL *GlobalLock)(struct MemoryOps *mem, ZTHGLOBAL h);    /* block address */
    int32_t (ZT_CALL *GlobalUnlock)(struct MemoryOps *mem, ZTHGLOBAL h); /* non-zero: still locked */
    ZTHGLOBAL (ZT_CALL *GlobalFree)(struct MemoryOps *mem, ZTHGLOBAL h); /* null on success */
} MemoryOps;

/* The I/O object: seventeen words, data first, then eight operations, then the owner. Whoever
 * holds one calls its slots with the object first. A slot a producer does not fill is null;
 * callers test Tell, Seek and Close before calling them. Order of calls: any number of
 * Open ... (Read | Write | Seek | Tell)* ... Close uses, then exactly one Destroy. */
typedef struct IOObj {
    int32_t kind;     /* IOOBJ_KIND_LIVE while live */
    int32_t mode;     /* IO_MODE_* : what backs the object */
    int32_t size;     /* adaptors: -1; support files: memory limit, then length after Open */
    void *priv;       /* adaptors: the record copy; support files: the memory copy or null */
    int32_t memSize;  /* support files, memory-backed: bytes held; otherwise 0 */
    char *fileName;   /* support files: the owned path; adaptors: null */
    void *file;       /* support files: the FILE stream, or the read position in memory */
    uint32_t flags;   /* IOOBJ_SKIP_HEADER, set by the user before the first Open */
    int32_t (ZT_CALL *Open)(struct IOObj *obj);                            /* 1 or 0 */
    int32_t (ZT_CALL *Read)(struct IOObj *obj, void *buf, int32_t count);  /* bytes read, 0 at end */
    /* support files: 1 or 0; output adaptors: the record's Write result (named files: bytes) */
    int32_t (ZT_CALL *Write)(struct IOObj *obj, const void *data, int32_t count);
    int32_t (ZT_CALL *Seek)(struct IOObj *obj, int32_t offset, int32_t origin); /* 1 or 0 */
    int32_t (ZT_CALL *Tell)(struct IOObj *obj); /* position from the logical start */
    int32_t (ZT_CALL *Close)(struct IOObj *obj); /* ends a use; the object stays valid */
    void (ZT_CALL *Reserved)(struct IOObj *obj, ZTWord a, ZTWord b); /* no defined effect */
    void (ZT_CALL *Destroy)(struct IOObj *obj); /* releases the object; the pointer dies */
    void *owner; /* adaptors: the ZAPIServices table; support files: their owner record */
} IOObj;

/* A caller's input stream record. Its functions receive the address of the record they belong
 * to -- behind an adaptor that is the adaptor's own copy -- so they must reach their data
 * through `context`, never through where the caller keeps the record. */
typedef struct InputStreamRec {
    void *context; /* the stream's own data; the adaptor never reads it */
    ZTWord unused; /* never read by the adaptor; named input streams store -1 */
    int32_t (ZT_CALL *Open)(struct InputStreamRec *rec);
    int32_t (ZT_CALL *Read)(struct InputStreamRec *rec, void *buf, int32_t count);
    int32_t (ZT_CALL *Seek)(struct InputStreamRec *rec, int32_t offset, int32_t origin);
    int32_t (ZT_CALL *Tell)(struct InputStreamRec *rec);
    int32_t (ZT_CALL *Close)(struct InputStreamRec *rec);
} InputStreamRec;

/* A caller's output stream record; the same rule about `rec` holds. */
typedef struct OutputStreamRec {
    void *context;
    int32_t (ZT_CALL *Open)(struct OutputStreamRec *rec, const char *mode); /* adaptor: "wb" */
    int32_t (ZT_CALL *Write)(struct OutputStreamRec *rec, const void *data, int32_t count);
    int32_t (ZT_CALL *Seek)(struct OutputStreamRec *rec, int32_t offset, int32_t origin);
    int32_t (ZT_CALL *Tell)(struct OutputStreamRec *rec);
    int32_t (ZT_CALL *Close)(struct OutputStreamRec *rec);
} OutputStreamRec;

/* Text passed to and from the text operations: an address and a length in bytes (on output:
 * the capacity on entry, the bytes produced on return). */
typedef struct TextSpan {
    char *ptr;
    int32_t len;
} TextSpan;

/* The detection record, exchanged with the detector and the summary reader modules. A caller
 * zeroes it, sets `state` to -1 and fills `stream` and `services`; the detector fills the rest.
 * The library reads only readerKind, format and the three refinements; the other words are the
 * detector's (its module header documents them). */
typedef struct DetectInfo {
    int32_t state;          /* word 0: -1 before detection; the detector's word */
    int32_t detector1;      /* word 1: the detector's */
    int32_t readerKind;     /* word 2 (offset 8): READER_KIND_* */
    int32_t format;         /* word 3 (offset 12): format number */
    int32_t detectorA[8];   /* words 4-11: the detector's */
    int32_t refinement2;    /* word 12 (offset 48): second refinement number */
    int32_t refinement3;    /* word 13 (offset 52): third refinement number */
    int32_t detectorB[8];   /* words 14-21: the detector's */
    int32_t refinement1;    /* word 22 (offset 88): first refinement number */
    int32_t detectorC[32];  /* words 23-54: the detector's */
    IOObj *stream;          /* the document stream */
    struct ZAPIServices *services; /* the services table */
    int32_t tail[2];        /* the detector's */
} DetectInfo;

/* One property of a summary property list. */
typedef struct PropertyEntry {
    int32_t present; /* 1 when the property has a value */
    int32_t type;    /* PROPTYPE_* */
    ZTWord value;    /* the value for PROPTYPE_INT and PROPTYPE_BOOL, else a pointer it owns */
    char *name;      /* owned zero-terminated name; null for an entry never named */
} PropertyEntry;

/* A summary property list: the caller's record, filled and released by GetSummaryProperties.
 * Entries 0-33 are the standard properties, user-defined ones follow. */
typedef struct PropertyList {
    int32_t count;
    PropertyEntry *entries; /* from the table's MemoryOps; null when the list is empty */
} PropertyList;

/* The summary record that a summary reader module fills (Summary mode 0) and releases
 * (Summary mode 1). Its texts belong to the module; the list receives copies. */
typedef struct SummaryInfo {
    int32_t unused0;       /* not read by the library */
    char *Title;
    char *Subject;
    char *Author;
    char *Keywords;
    char *Comments;
    char *Template;
    char *LastAuthor;
    char *RevNumber;
    uint8_t EditTime[8];     /* 8-byte time values, as property sets store them */
    uint8_t LastPrinted[8];
    uint8_t Create_DTM[8];
    uint8_t LastSave_DTM[8];
    int32_t PageCount;
    int32_t WordCount;
    int32_t CharCount;
    int32_t unused80;      /* not read by the library */
    char *AppName;
    int32_t Security;
    int32_t reserved[16];  /* not read by the library */
} SummaryInfo;

/* Operations a summary reader module's ordinal-17 entry fills in. Slots not listed are not
 * called by the library; a slot the module leaves null is never called and counts as a call
 * that failed. */
typedef struct ReaderInterface {
    /* A context, or null on failure. servicesRec is {ZAPIServices *, 0}. */
    void *(ZT_CALL *Create)(ZTWord zero, void *servicesRec, int32_t *status, ZTWord zero2);
    int32_t (ZT_CALL *Close)(void *context);
    /* Non-zero when the module accepts the document. The library passes 3, 0, 0. */
    int32_t (ZT_CALL *Open)(void *context, IOObj *stream, DetectInfo *info, int32_t a,
                            int32_t b, int32_t c, int32_t *status);
    /* mode 0: fill the record, non-zero on success; mode 1: release what mode 0 allocated. */
    int32_t (ZT_CALL *Summary)(void *context, SummaryInfo *summary, int32_t mode);
    void *slot4; /* not called */
    /* The CharsetId of the record's texts; may be null (no character set given). With
     * CHARSET_UNICODE the record's texts and the user-defined texts and names are UTF-16LE, each
     * ending in a 16-bit zero. */
    int32_t (ZT_CALL *Charset)(void *context);
    /* Optional (null: not called). User-defined property number `index` (0, 1, ...), asked after
     * a successful Summary mode 0 until it returns 0. On 1 the module has filled entry->type
     * (PROPTYPE_TEXT in the record's character set, PROPTYPE_INT, PROPTYPE_TIME, PROPTYPE_BOOL or
     * PROPTYPE_DOUBLE), entry->value and entry->name (a text in the record's character set). The
     * memory stays the module's until Summary mode 1; the library copies what it keeps. An entry
     * without a name, or of another type, is passed over; the asking ends after 2^20 indexes. */
    int32_t (ZT_CALL *UserProperty)(void *context, int32_t index, PropertyEntry *entry);
    void *slot7_17[11]; /* not called */
} ReaderInterface;

/* Operations of the structured-storage module, filled by its entry "GetOLEInterface". A slot
 * the module leaves null is never called and counts as a call that failed. */
typedef struct OLEInterface {
    /* A compound-file handle, or null when the stream is not a compound file. The module
     * allocates through `memory` only. */
    void *(ZT_CALL *Open)(IOObj *stream, MemoryOps *memory);
    void *slot1; /* not called */
    /* Non-zero when the named stream exists; it becomes current, positioned at its start. */
    int32_t (ZT_CALL *OpenStream)(void *handle, const char *name);
    /* origin 0 from the start of the current stream, 1 from the current position; -1 on failure */
    int32_t (ZT_CALL *Seek)(void *handle, int32_t offset, int32_t origin);
    int32_t (ZT_CALL *Tell)(void *handle);
    int32_t (ZT_CALL *Read)(void *handle, void *buf, int32_t count); /* bytes delivered */
    void (ZT_CALL *Close)(void *handle);
    void *slot7; /* not called */
    void (ZT_CALL *CloseStream)(void *handle, const char *name);
} OLEInterface;

/* The platform's font description record. */
#ifndef LF_FACESIZE
#define LF_FACESIZE 32
#endif
typedef struct LOGFONTA {
    int32_t lfHeight; /* negative: character height; positive: cell height */
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight; /* 400 normal, 700 bold */
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE]; /* terminated: at most 31 characters */
} LOGFONTA;

/* Font metrics, as GetTextMetrics fills them. */
typedef struct TEXTMETRICA {
    int32_t tmHeight;
    int32_t tmAscent;
    int32_t tmDescent;
    int32_t tmInternalLeading;
    int32_t tmExternalLeading;
    int32_t tmAveCharWidth;
    int32_t tmMaxCharWidth;
    int32_t tmWeight;
    int32_t tmOverhang;
    int32_t tmDigitizedAspectX;
    int32_t tmDigitizedAspectY;
    uint8_t tmFirstChar;
    uint8_t tmLastChar;
    uint8_t tmDefaultChar;
    uint8_t tmBreakChar;
    uint8_t tmItalic;
    uint8_t tmUnderlined;
    uint8_t tmStruckOut;
    uint8_t tmPitchAndFamily;
    uint8_t tmCharSet;
} TEXTMETRICA;

/* A width and a height, as GetTextExtentPoint32 fills them. */
typedef struct ZTSIZE {
    int32_t cx;
    int32_t cy;
} ZTSIZE;

/* A palette entry: red, green, blue and flags. */
typedef struct ZTPALETTEENTRY {
    uint8_t peRed;
    uint8_t peGreen;
    uint8_t peBlue;
    uint8_t peFlags;
} ZTPALETTEENTRY;

/* A fill description, compared as 16 bytes. Colours: red in the lowest byte, then green, then
 * blue; the top byte is not drawn. Colour 0 is drawn where a tile bit is 0. */
typedef struct FillSpec {
    int32_t type;    /* 0 shading; 1-34 hatch tiles; 1001-1073 one-bit tiles; else no pattern */
    int32_t percent; /* shading percentage, for type 0 */
    uint32_t color0;
    uint32_t color1;
} FillSpec;

/* Entry of the detector module "jxad.dll": > 0 when it recognised the format and filled info. */
typedef int32_t (ZT_CALL *ZTDetectorEntry)(DetectInfo *info);
/* Entry "GetOLEInterface" of the structured-storage module "ztolefio.dll". */
typedef void (ZT_CALL *ZTGetOLEInterface)(OLEInterface *iface);
/* Entry ordinal 17 of the summary reader modules "ztdocsa.dll" and "ztsssa.dll". */
typedef void (ZT_CALL *ZTGetReaderInterface)(ReaderInterface *iface);

/* ---------------------------------------------------------------------------------------------
 * The services table: 127 pointer-sized slots in a fixed order. Reserved slots hold null and are
 * neither read nor written by the library. A host may store another function in a slot after
 * creation; where the library uses its own operations through the table, that changes the
 * library's behaviour too.
 * ------------------------------------------------------------------------------------------- */

typedef struct ZAPIServices ZAPIServices;

struct ZAPIServices {
    void *reserved0; /* 0 */
    void *reserved1; /* 1 */
    void *reserved2; /* 2 */
    /* 3: loads a module (directory first, then the bare name) into *out; 1, or 0 with errno set.
     * Kept in the table's registry ("lwpapin.dll" excepted) and reused by name, any case. */
    int32_t (ZT_CALL *ZTSALoadLibrary)(ZAPIServices *t, const char *name, ZTHMODULE *out);
    /* 4: finds an entry point by name or ordinal (ZT_ORDINAL); null and errno on failure. */
    void *(ZT_CALL *ZTSAGetProcAddress)(ZAPIServices *t, ZTHMODULE module, const char *name);
    /* 5: accepted and ignored: modules live until the table is destroyed. */
    void (ZT_CALL *ZTSAFreeLibrary)(ZAPIServices *t, ZTHMODULE module);
    /* 6: host hook, never filled by the library; called with key "ZAPI" and 512 bytes. */
    int32_t (ZT_CALL *QueryHostString)(ZAPIServices *t, DetectInfo *info, const char *key,
                                       char *buf, int32_t size);
    /* 7: reads one value of the formats file; the count of characters copied. */
    int32_t (ZT_CALL *GetFormatsProfileString)(ZAPIServices *t, const char *section,
                                               const char *key, const char *def, char *out,
                                               int32_t outSize, int32_t reserved);
    void *reserved8;  /* 8 */
    void *reserved9;  /* 9 */
    void *reserved10; /* 10 */
    void *reserved11; /* 11 */
    void *reserved12; /* 12 */
    void *reserved13; /* 13 */
    void *reserved14; /* 14 */
    void *reserved15; /* 15 */
    void *reserved16; /* 16 */
    /* 17: font handle for a font position, size and style flags, cached by the table; a position
     * past the registry realises "Times New Roman". */
    ZTHFONT (ZT_CALL *GetFontHandle)(ZAPIServices *t, int32_t position, int32_t size,
                                     int32_t style);
    /* 18: registers a font record (face aliased in place); its font number, or 0. An empty face
     * gives 1 and registers nothing. */
    int32_t (ZT_CALL *ZTSARegFont)(ZAPIServices *t, LOGFONTA *font);
    /* 19: copies a registered face name into buf (at least 32 bytes); 1 or 0. */
    int32_t (ZT_CALL *ZTSAGetFontName)(ZAPIServices *t, int32_t position, char *buf);
    /* 20: copies a registered font record out; 1 or 0. */
    int32_t (ZT_CALL *GetRegisteredFont)(ZAPIServices *t, int32_t position, LOGFONTA *out);
    /* 21: registers a font record, then gives its font handle; null on failure. */
    ZTHFONT (ZT_CALL *RegisterAndGetFontHandle)(ZAPIServices *t, int32_t size, int32_t style,
                                                LOGFONTA *font);
    /* 22: makes (and creates, empty) a unique temporary file name in dst; 1 or 0. */
    int32_t (ZT_CALL *GetTempFileName)(ZAPIServices *t, const char *prefix, char *dst,
                                       int32_t dstLen);
    /* 23: copies an object's data into a new "~QTF" temporary file named into name (nameLen <= 0:
     * into the file whose path name already holds); 1 or 0. */
    int32_t (ZT_CALL *WriteTempFile)(ZAPIServices *t, IOObj *obj, char *name, int32_t nameLen);
    /* 24: opens a support file (path null: a new temporary file) as an unopened IOObj. */
    IOObj *(ZT_CALL *OpenSupportFile)(ZAPIServices *t, const char *path, const char *mode);
    /* 25: 1 when p is not null and its first word is IOOBJ_KIND_LIVE. */
    int32_t (ZT_CALL *IsIOObj)(ZAPIServices *t, const void *p);
    /* 26: opens the companion file of obj with another extension (the text after the last '.'
     * of the file-name part, or ".suffix" appended), "rb"; null if none or over 259 chars. */
    IOObj *(ZT_CALL *ZTSAGetSupportFileIOObj)(ZAPIServices *t, IOObj *obj, const char *suffix);
    void *reserved27; /* 27 */
    /* 28: detects a document's format through the detector module; 1 when recognised. */
    int32_t (ZT_CALL *ZTSAAutoDetect)(ZAPIServices *t, DetectInfo *info);
    /* 29: wraps a caller's input stream record (copied) as an IOObj; null when out of memory. */
    IOObj *(ZT_CALL *ZTSAInputStreamToInternal)(ZAPIServices *t, const InputStreamRec *rec);
    /* 30: wraps a caller's output stream record (copied) as an IOObj; null when out of memory. */
    IOObj *(ZT_CALL *ZTSAOutputStreamToInternal)(ZAPIServices *t, const OutputStreamRec *rec);
    /* 31: fills a MemoryOps record for a host record (or the platform heap when null); with a host
     * record, a target table's slot 72 is set to the library's string copier. */
    void (ZT_CALL *ZTSAFilterMemToInternal)(ZAPIServices *target, MemoryOps *ops,
                                            HostMemoryOps *host);
    /* 32: destroys the table and everything it owns. */
    void (ZT_CALL *ZTSADestroyZAPIServices)(ZAPIServices *t);
    /* 33-42: the table's memory interface. */
    MemoryOps Memory;
    /* 43: 88 zero bytes at creation for the host's and filters' own use; null if not allocated. */
    void *ClientBlock;
    /* 44: the platform access check (modes 0, 2, 4, 6; the execute bit is ignored): 0 or -1. */
    int32_t (ZT_CALL *CheckFileAccess)(ZAPIServices *t, const char *path, int32_t mode);
    void *reserved45; /* 45 */
    void *reserved46; /* 46 */
    void *reserved47; /* 47 */
    void *reserved48; /* 48 */
    void *reserved49; /* 49 */
    void *reserved50; /* 50 */
    void *reserved51; /* 51 */
    void *reserved52; /* 52 */
    void *reserved53; /* 53 */
    void *reserved54; /* 54 */
    void *reserved55; /* 55 */
    void *reserved56; /* 56 */
    void *reserved57; /* 57 */
    void *reserved58; /* 58 */
    void *reserved59; /* 59 */
    void *reserved60; /* 60 */
    void *reserved61; /* 61 */
    void *reserved62; /* 62 */
    void *reserved63; /* 63 */
    void *reserved64; /* 64 */
    void *reserved65; /* 65 */
    /* 66: the reader module's file name and entry-point name for a detected format; 1 or 0.
     * Names that do not fit their buffers give 0; on 0 neither buffer is written. */
    int32_t (ZT_CALL *ResolveReaderModule)(ZAPIServices *t, const DetectInfo *info, char *module,
                                           int32_t moduleSize, char *entry, int32_t entrySize,
                                           int32_t reserved);
    /* 67: fills (release 0; 1 or 0) or releases (release != 0; always 1) a document's summary
     * property list; the stream's position is restored after filling. */
    int32_t (ZT_CALL *GetSummaryProperties)(ZAPIServices *t, IOObj *stream, PropertyList *list,
                                            int32_t release);
    /* 68: fills an input stream record for a named file (no file opened yet); 1 or 0. */
    int32_t (ZT_CALL *InitNamedInputStream)(ZAPIServices *t, const char *path,
                                            InputStreamRec *rec);
    /* 69: closes and frees a named input stream record; 1 or 0. */
    int32_t (ZT_CALL *ReleaseNamedInputStream)(ZAPIServices *t, InputStreamRec *rec);
    /* 70: fills an output stream record for a named file; 1 or 0. */
    int32_t (ZT_CALL *InitNamedOutputStream)(ZAPIServices *t, const char *path,
                                             OutputStreamRec *rec);
    /* 71: closes and frees a named output record; a file it created and never wrote is deleted;
     * 1 or 0. */
    int32_t (ZT_CALL *ReleaseNamedOutputStream)(ZAPIServices *t, OutputStreamRec *rec);
    /* 72: a copy of str from the table's Alloc (release with Free), or null. */
    char *(ZT_CALL *DuplicateString)(ZAPIServices *t, const char *str);
    /* 73: lower-cases ASCII letters in place, stepping over two-byte characters of CharsetInUse;
     * returns text. */
    char *(ZT_CALL *LowerCase)(ZAPIServices *t, char *text);
    /* 74: upper-cases ASCII letters in place, stepping over two-byte characters of CharsetInUse;
     * returns text. */
    char *(ZT_CALL *UpperCase)(ZAPIServices *t, char *text);
    /* 75: characters in the first len bytes of text in a character set, stopping at a zero.
     * CHARSET_UNICODE counts 16-bit units; any id outside 1-48 (0 too) has no two-byte ones. */
    int32_t (ZT_CALL *CountChars)(ZAPIServices *t, const char *text, int32_t len,
                                  int32_t charsetId);
    /* 76: writes the local date as "%2d/%2d/%2d" (month, day, years since 1900); returns buf,
     * which must hold 10 bytes (until 2899). */
    char *(ZT_CALL *GetDateStamp)(ZAPIServices *t, char *buf);
    /* 77: writes the local time as "%2d:%2d:%2d" (hours, minutes, seconds); returns buf, which
     * must hold 9 bytes. */
    char *(ZT_CALL *GetTimeStamp)(ZAPIServices *t, char *buf);
    /* 78: the logging sink: does nothing (the same function as slot 5). */
    void (ZT_CALL *ErrorLog2)(ZAPIServices *t, void *ignored);
    /* 79: registers a fill (adding its colours to a palette if given); with realise 0 its fill
     * number (0 on failure), otherwise its brush (null on failure). */
    ZTWord (ZT_CALL *RegisterFill)(ZAPIServices *t, const FillSpec *fill, ZTHPALETTE palette,
                                   int32_t *paletteCount, int32_t realise);
    /* 80: copies a registered fill out by fill number; 1 or 0. */
    int32_t (ZT_CALL *GetRegisteredFill)(ZAPIServices *t, FillSpec *out, int32_t number);
    /* 81: writes the 112-byte pattern bitmap of a fill (may rewrite the fill); 1 or 0. */
    int32_t (ZT_CALL *ZTSAGetPatternDIB)(ZAPIServices *t, FillSpec *fill, uint8_t *dib);
    /* 82: the brush of a registered fill by position, or null; creates nothing. */
    ZTHBRUSH (ZT_CALL *ZTSAGetPatternBrush)(ZAPIServices *t, int32_t position);
    /* 83: flag != 0 realises and returns a fill's brush; 0 deletes it and returns null. */
    ZTHBRUSH (ZT_CALL *ZTSACreatePatternBrush)(ZAPIServices *t, int32_t number, int32_t flag);
    /* 84: appends the colours a palette lacks at *count, advancing it. */
    void (ZT_CALL *ZTSAAddColorToPalette)(ZAPIServices *t, ZTHPALETTE palette, int32_t *count,
                                          const uint32_t *colors, int32_t n);
    /* 85: the file name behind an input adaptor over a named input stream into out (260
     * bytes); 1, or 0 and "" (also for a name over 259 characters). */
    int32_t (ZT_CALL *GetStreamFileName)(ZAPIServices *t, IOObj *obj, char *out);
    /* 86: text in CharsetInUse with HTML entities: to sink, into out's buffer, or allocated;
     * 1, or 0 for a sink without Write, no out, a capacity below 1 or a buffer that cannot grow. */
    int32_t (ZT_CALL *ToHtmlEntities)(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                      OutputStreamRec *sink);
    /* 87: text in CharsetInUse to 16-bit Unicode; always 1. out must not overlap in. */
    int32_t (ZT_CALL *CharsetToUnicode)(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                        int32_t defaultChar, int32_t bigEndian);
    /* 88: 16-bit Unicode to CharsetInUse; always 1. in and out may be the same record. */
    int32_t (ZT_CALL *UnicodeToCharset)(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                        int32_t defaultChar, int32_t bigEndian);
    /* 89: text in srcCharset to CharsetInUse via the work buffer; 0 when it cannot grow. A result
     * longer than out->len stays in the work buffer: out->ptr points there until the next call. */
    int32_t (ZT_CALL *ConvertCharset)(ZAPIServices *t, int32_t srcCharset, const TextSpan *in,
                                      TextSpan *out, int32_t defaultChar);
    /* 90: 1 when byte leads a two-byte character of the character set; 0 for an id outside 1-48
     * (0 too: not the character set in use). */
    int32_t (ZT_CALL *IsLeadByte)(ZAPIServices *t, int32_t byte, int32_t charsetId);
    /* 91: sets CharsetInUse (0 or CHARSET_UNICODE: from the system's code page, unless a character
     * set other than those two is already in use); always 1. */
    int32_t (ZT_CALL *SetCodePage)(ZAPIServices *t, int32_t charset);
    /* 92: the code page of a compound file's property sets (0 if none), with its LanguageId and
     * CharsetId (0 and 0 without a known one). */
    int32_t (ZT_CALL *GetPropertySetCodePage)(ZAPIServices *t, OLEInterface *iface, void *handle,
                                              int32_t *languageOut, int32_t *charsetOut);
    void *reserved93; /* 93 */
    void *reserved94; /* 94 */
    void *reserved95; /* 95 */
    void *reserved96; /* 96 */
    void *reserved97; /* 97 */
    void *reserved98; /* 98 */
    /* 99: the table's private state. */
    struct ServicesState *State;
    /* 100: handed to the internal file primitives, which ignore it; zero. */
    ZTWord FileContext;
    /* 101: the CharsetId in use. */
    ZTWord CharsetInUse;
    /* 102, 103: stored by SetHostValues; the library gives them no meaning. */
    ZTWord HostValueA;
    ZTWord HostValueB;
    /* 104: stores slots 102 and 103; returns the table. */
    ZAPIServices *(ZT_CALL *SetHostValues)(ZAPIServices *t, ZTWord a, ZTWord b);
    /* 105: sets a font record's character-set byte (decorative faces: 2). */
    void (ZT_CALL *SetFontCharset)(ZAPIServices *t, LOGFONTA *font);
    /* 106-113: pass-throughs to the platform's graphics calls; the table is ignored. */
    ZTHDC (ZT_CALL *GetDC)(ZAPIServices *t, ZTHWND wnd);
    int32_t (ZT_CALL *ReleaseDC)(ZAPIServices *t, ZTHWND wnd, ZTHDC dc);
    ZTHGDIOBJ (ZT_CALL *SelectObject)(ZAPIServices *t, ZTHDC dc, ZTHGDIOBJ obj);
    int32_t (ZT_CALL *DeleteObject)(ZAPIServices *t, ZTHGDIOBJ obj);
    ZTHFONT (ZT_CALL *CreateFontIndirect)(ZAPIServices *t, const LOGFONTA *font);
    int32_t (ZT_CALL *GetTextFace)(ZAPIServices *t, ZTHDC dc, int32_t size, char *buf);
    int32_t (ZT_CALL *GetTextMetrics)(ZAPIServices *t, ZTHDC dc, TEXTMETRICA *tm);
    int32_t (ZT_CALL *GetTextExtentPoint32)(ZAPIServices *t, ZTHDC dc, const char *text,
                                            int32_t len, ZTSIZE *size);
    /* 114-122: the table's creation time as a broken-down time in `tm` order: seconds, minutes,
     * hours, day of month, month 0-11, years since 1900, weekday, day of year, DST flag. */
    ZTWord Today[9];
    /* 123: the LanguageId in use. */
    ZTWord LanguageInUse;
    /* 124: sets LanguageInUse (0: from the system's language); always 1. */
    int32_t (ZT_CALL *SetLanguage)(ZAPIServices *t, int32_t language);
    /* 125: formats a date record (null: Today) in form `code` into result; 1 or 0. The record
     * is nine int32_t in `tm` order; its out-of-range fields are reset to 0 in place. An
     * expansion that does not fit leaves the empty text (len 0, result 1); the calling thread's
     * and the process's locales are never switched. */
    int32_t (ZT_CALL *FormatDateTime)(ZAPIServices *t, int32_t *date, int32_t code,
                                      int32_t charset, int32_t language, TextSpan *result);
    /* 126: writes value in style 1-35 (else decimal) into out, reporting its CharsetId; out.
     * No text is longer than 256 bytes with its terminator; a value whose text would be longer
     * (letters above 6630, Roman numerals of more than 255 letters) gives the empty text, as do
     * letters below 1. */
    char *(ZT_CALL *FormatNumber)(ZAPIServices *t, char *out, int32_t value, int32_t style,
                                  int32_t *charsetOut);
};

/* ---------------------------------------------------------------------------------------------
 * Exported functions
 * ------------------------------------------------------------------------------------------- */

/* Creates a services table. host: the host's allocator, or null for the platform heap; reserved:
 * not used; moduleDir: where modules, translation tables and formats.ini are looked up first, or
 * null; profilePath: the formats file, or null for moduleDir's "formats.ini". Returns null, with
 * everything released, when memory runs out or the detector "jxad.dll" or its "jxAutoDet" is
 * missing. */
ZT_EXPORT ZAPIServices *ZT_CALL ZTSACreateZAPIServices(HostMemoryOps *host, ZTWord reserved,
                                                       const char *moduleDir,
                                                       const char *profilePath);
/* Destroys a table (null, or a table without state, is accepted and nothing done). */
ZT_EXPORT void ZT_CALL ZTSADestroyZAPIServices(ZAPIServices *t);
ZT_EXPORT void ZT_CALL ZTSAFilterMemToInternal(ZAPIServices *target, MemoryOps *ops,
                                               HostMemoryOps *host);
ZT_EXPORT int32_t ZT_CALL ZTSALoadLibrary(ZAPIServices *t, const char *name, ZTHMODULE *out);
ZT_EXPORT void *ZT_CALL ZTSAGetProcAddress(ZAPIServices *t, ZTHMODULE module, const char *name);
ZT_EXPORT void ZT_CALL ZTSAFreeLibrary(ZAPIServices *t, ZTHMODULE module);
/* The logging sink; the same function as ZTSAFreeLibrary. */
ZT_EXPORT void ZT_CALL ErrorLog2(ZAPIServices *t, void *ignored);
ZT_EXPORT IOObj *ZT_CALL ZTSAInputStreamToInternal(ZAPIServices *t, const InputStreamRec *rec);
ZT_EXPORT IOObj *ZT_CALL ZTSAOutputStreamToInternal(ZAPIServices *t, const OutputStreamRec *rec);
ZT_EXPORT IOObj *ZT_CALL ZTSAGetSupportFileIOObj(ZAPIServices *t, IOObj *obj, const char *suffix);
ZT_EXPORT int32_t ZT_CALL ZTSAAutoDetect(ZAPIServices *t, DetectInfo *info);
ZT_EXPORT int32_t ZT_CALL ZTSARegFont(ZAPIServices *t, LOGFONTA *font);
ZT_EXPORT int32_t ZT_CALL ZTSAGetFontName(ZAPIServices *t, int32_t position, char *buf);
ZT_EXPORT int32_t ZT_CALL ZTSAGetPatternDIB(ZAPIServices *t, FillSpec *fill, uint8_t *dib);
ZT_EXPORT ZTHBRUSH ZT_CALL ZTSAGetPatternBrush(ZAPIServices *t, int32_t position);
ZT_EXPORT ZTHBRUSH ZT_CALL ZTSACreatePatternBrush(ZAPIServices *t, int32_t number, int32_t flag);
ZT_EXPORT void ZT_CALL ZTSAAddColorToPalette(ZAPIServices *t, ZTHPALETTE palette, int32_t *count,
                                             const uint32_t *colors, int32_t n);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---------------------------------------------------------------------------------------------
 * Layout pins
 * ------------------------------------------------------------------------------------------- */

#ifdef __cplusplus
#define ZT_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define ZT_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
#define ZT_SLOT(member, n) \
    ZT_STATIC_ASSERT(offsetof(ZAPIServices, member) == (n) * sizeof(void *), "slot " #n)

ZT_SLOT(reserved0, 0);
ZT_SLOT(reserved1, 1);
ZT_SLOT(reserved2, 2);
ZT_SLOT(ZTSALoadLibrary, 3);
ZT_SLOT(ZTSAGetProcAddress, 4);
ZT_SLOT(ZTSAFreeLibrary, 5);
ZT_SLOT(QueryHostString, 6);
ZT_SLOT(GetFormatsProfileString, 7);
ZT_SLOT(reserved8, 8);
ZT_SLOT(reserved9, 9);
ZT_SLOT(reserved10, 10);
ZT_SLOT(reserved11, 11);
ZT_SLOT(reserved12, 12);
ZT_SLOT(reserved13, 13);
ZT_SLOT(reserved14, 14);
ZT_SLOT(reserved15, 15);
ZT_SLOT(reserved16, 16);
ZT_SLOT(GetFontHandle, 17);
ZT_SLOT(ZTSARegFont, 18);
ZT_SLOT(ZTSAGetFontName, 19);
ZT_SLOT(GetRegisteredFont, 20);
ZT_SLOT(RegisterAndGetFontHandle, 21);
ZT_SLOT(GetTempFileName, 22);
ZT_SLOT(WriteTempFile, 23);
ZT_SLOT(OpenSupportFile, 24);
ZT_SLOT(IsIOObj, 25);
ZT_SLOT(ZTSAGetSupportFileIOObj, 26);
ZT_SLOT(reserved27, 27);
ZT_SLOT(ZTSAAutoDetect, 28);
ZT_SLOT(ZTSAInputStreamToInternal, 29);
ZT_SLOT(ZTSAOutputStreamToInternal, 30);
ZT_SLOT(ZTSAFilterMemToInternal, 31);
ZT_SLOT(ZTSADestroyZAPIServices, 32);
ZT_SLOT(Memory, 33);
ZT_SLOT(Memory.context, 33);
ZT_SLOT(Memory.Alloc, 34);
ZT_SLOT(Memory.Free, 35);
ZT_SLOT(Memory.Realloc, 36);
ZT_SLOT(Memory.Calloc, 37);
ZT_SLOT(Memory.GlobalAlloc, 38);
ZT_SLOT(Memory.GlobalReAlloc, 39);
ZT_SLOT(Memory.GlobalLock, 40);
ZT_SLOT(Memory.GlobalUnlock, 41);
ZT_SLOT(Memory.GlobalFree, 42);
ZT_SLOT(ClientBlock, 43);
ZT_SLOT(CheckFileAccess, 44);
ZT_SLOT(reserved45, 45);
ZT_SLOT(reserved46, 46);
ZT_SLOT(reserved47, 47);
ZT_SLOT(reserved48, 48);
ZT_SLOT(reserved49, 49);
ZT_SLOT(reserved50, 50);
ZT_SLOT(reserved51, 51);
ZT_SLOT(reserved52, 52);
ZT_SLOT(reserved53, 53);
ZT_SLOT(reserved54, 54);
ZT_SLOT(reserved55, 55);
ZT_SLOT(reserved56, 56);
ZT_SLOT(reserved57, 57);
ZT_SLOT(reserved58, 58);
ZT_SLOT(reserved59, 59);
ZT_SLOT(reserved60, 60);
ZT_SLOT(reserved61, 61);
ZT_SLOT(reserved62, 62);
ZT_SLOT(reserved63, 63);
ZT_SLOT(reserved64, 64);
ZT_SLOT(reserved65, 65);
ZT_SLOT(ResolveReaderModule, 66);
ZT_SLOT(GetSummaryProperties, 67);
ZT_SLOT(InitNamedInputStream, 68);
ZT_SLOT(ReleaseNamedInputStream, 69);
ZT_SLOT(InitNamedOutputStream, 70);
ZT_SLOT(ReleaseNamedOutputStream, 71);
ZT_SLOT(DuplicateString, 72);
ZT_SLOT(LowerCase, 73);
ZT_SLOT(UpperCase, 74);
ZT_SLOT(CountChars, 75);
ZT_SLOT(GetDateStamp, 76);
ZT_SLOT(GetTimeStamp, 77);
ZT_SLOT(ErrorLog2, 78);
ZT_SLOT(RegisterFill, 79);
ZT_SLOT(GetRegisteredFill, 80);
ZT_SLOT(ZTSAGetPatternDIB, 81);
ZT_SLOT(ZTSAGetPatternBrush, 82);
ZT_SLOT(ZTSACreatePatternBrush, 83);
ZT_SLOT(ZTSAAddColorToPalette, 84);
ZT_SLOT(GetStreamFileName, 85);
ZT_SLOT(ToHtmlEntities, 86);
ZT_SLOT(CharsetToUnicode, 87);
ZT_SLOT(UnicodeToCharset, 88);
ZT_SLOT(ConvertCharset, 89);
ZT_SLOT(IsLeadByte, 90);
ZT_SLOT(SetCodePage, 91);
ZT_SLOT(GetPropertySetCodePage, 92);
ZT_SLOT(reserved93, 93);
ZT_SLOT(reserved94, 94);
ZT_SLOT(reserved95, 95);
ZT_SLOT(reserved96, 96);
ZT_SLOT(reserved97, 97);
ZT_SLOT(reserved98, 98);
ZT_SLOT(State, 99);
ZT_SLOT(FileContext, 100);
ZT_SLOT(CharsetInUse, 101);
ZT_SLOT(HostValueA, 102);
ZT_SLOT(HostValueB, 103);
ZT_SLOT(SetHostValues, 104);
ZT_SLOT(SetFontCharset, 105);
ZT_SLOT(GetDC, 106);
ZT_SLOT(ReleaseDC, 107);
ZT_SLOT(SelectObject, 108);
ZT_SLOT(DeleteObject, 109);
ZT_SLOT(CreateFontIndirect, 110);
ZT_SLOT(GetTextFace, 111);
ZT_SLOT(GetTextMetrics, 112);
ZT_SLOT(GetTextExtentPoint32, 113);
ZT_SLOT(Today, 114);
ZT_SLOT(Today[1], 115);
ZT_SLOT(Today[2], 116);
ZT_SLOT(Today[3], 117);
ZT_SLOT(Today[4], 118);
ZT_SLOT(Today[5], 119);
ZT_SLOT(Today[6], 120);
ZT_SLOT(Today[7], 121);
ZT_SLOT(Today[8], 122);
ZT_SLOT(LanguageInUse, 123);
ZT_SLOT(SetLanguage, 124);
ZT_SLOT(FormatDateTime, 125);
ZT_SLOT(FormatNumber, 126);
ZT_STATIC_ASSERT(sizeof(ZAPIServices) == 127 * sizeof(void *), "table of 127 slots");
ZT_STATIC_ASSERT(sizeof(MemoryOps) == 10 * sizeof(void *), "MemoryOps");
ZT_STATIC_ASSERT(sizeof(HostMemoryOps) == 5 * sizeof(void *), "HostMemoryOps");
ZT_STATIC_ASSERT(sizeof(ReaderInterface) == 18 * sizeof(void *), "ReaderInterface");
ZT_STATIC_ASSERT(sizeof(OLEInterface) == 9 * sizeof(void *), "OLEInterface");
ZT_STATIC_ASSERT(offsetof(DetectInfo, readerKind) == 8, "DetectInfo.readerKind");
ZT_STATIC_ASSERT(offsetof(DetectInfo, format) == 12, "DetectInfo.format");
ZT_STATIC_ASSERT(offsetof(DetectInfo, refinement2) == 48, "DetectInfo.refinement2");
ZT_STATIC_ASSERT(offsetof(DetectInfo, refinement3) == 52, "DetectInfo.refinement3");
ZT_STATIC_ASSERT(offsetof(DetectInfo, refinement1) == 88, "DetectInfo.refinement1");
ZT_STATIC_ASSERT(sizeof(LOGFONTA) == 60, "LOGFONTA");
ZT_STATIC_ASSERT(sizeof(FillSpec) == 16, "FillSpec");
ZT_STATIC_ASSERT(sizeof(ZTPALETTEENTRY) == 4, "ZTPALETTEENTRY");
ZT_STATIC_ASSERT(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA");

#if UINTPTR_MAX == 0xFFFFFFFFu
/* ILP32: the historical byte layout. */
ZT_STATIC_ASSERT(sizeof(ZAPIServices) == 508, "table");
ZT_STATIC_ASSERT(sizeof(MemoryOps) == 40, "MemoryOps");
ZT_STATIC_ASSERT(sizeof(IOObj) == 68, "IOObj");
ZT_STATIC_ASSERT(offsetof(IOObj, Open) == 32, "IOObj.Open");
ZT_STATIC_ASSERT(offsetof(IOObj, owner) == 64, "IOObj.owner");
ZT_STATIC_ASSERT(sizeof(InputStreamRec) == 28, "InputStreamRec");
ZT_STATIC_ASSERT(sizeof(OutputStreamRec) == 24, "OutputStreamRec");
ZT_STATIC_ASSERT(sizeof(DetectInfo) == 236, "DetectInfo");
ZT_STATIC_ASSERT(offsetof(DetectInfo, stream) == 220, "DetectInfo.stream");
ZT_STATIC_ASSERT(offsetof(DetectInfo, services) == 224, "DetectInfo.services");
ZT_STATIC_ASSERT(sizeof(PropertyEntry) == 16, "PropertyEntry");
ZT_STATIC_ASSERT(sizeof(PropertyList) == 8, "PropertyList");
ZT_STATIC_ASSERT(sizeof(SummaryInfo) == 156, "SummaryInfo");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, Title) == 4, "SummaryInfo.Title");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, EditTime) == 36, "SummaryInfo.EditTime");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, LastSave_DTM) == 60, "SummaryInfo.LastSave_DTM");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, PageCount) == 68, "SummaryInfo.PageCount");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, unused80) == 80, "SummaryInfo.unused80");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, AppName) == 84, "SummaryInfo.AppName");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, Security) == 88, "SummaryInfo.Security");
ZT_STATIC_ASSERT(sizeof(TextSpan) == 8, "TextSpan");
ZT_STATIC_ASSERT(sizeof(ReaderInterface) == 72, "ReaderInterface");
ZT_STATIC_ASSERT(sizeof(OLEInterface) == 36, "OLEInterface");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
/* LP64: the natural widening of the same declarations. */
ZT_STATIC_ASSERT(sizeof(ZAPIServices) == 1016, "table");
ZT_STATIC_ASSERT(sizeof(MemoryOps) == 80, "MemoryOps");
ZT_STATIC_ASSERT(sizeof(IOObj) == 128, "IOObj");
ZT_STATIC_ASSERT(offsetof(IOObj, Open) == 56, "IOObj.Open");
ZT_STATIC_ASSERT(offsetof(IOObj, owner) == 120, "IOObj.owner");
ZT_STATIC_ASSERT(sizeof(InputStreamRec) == 56, "InputStreamRec");
ZT_STATIC_ASSERT(sizeof(OutputStreamRec) == 48, "OutputStreamRec");
ZT_STATIC_ASSERT(sizeof(DetectInfo) == 248, "DetectInfo");
ZT_STATIC_ASSERT(offsetof(DetectInfo, stream) == 224, "DetectInfo.stream");
ZT_STATIC_ASSERT(offsetof(DetectInfo, services) == 232, "DetectInfo.services");
ZT_STATIC_ASSERT(sizeof(PropertyEntry) == 24, "PropertyEntry");
ZT_STATIC_ASSERT(sizeof(PropertyList) == 16, "PropertyList");
ZT_STATIC_ASSERT(sizeof(SummaryInfo) == 200, "SummaryInfo");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, Title) == 8, "SummaryInfo.Title");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, EditTime) == 72, "SummaryInfo.EditTime");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, PageCount) == 104, "SummaryInfo.PageCount");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, AppName) == 120, "SummaryInfo.AppName");
ZT_STATIC_ASSERT(offsetof(SummaryInfo, Security) == 128, "SummaryInfo.Security");
ZT_STATIC_ASSERT(sizeof(TextSpan) == 16, "TextSpan");
ZT_STATIC_ASSERT(sizeof(ReaderInterface) == 144, "ReaderInterface");
ZT_STATIC_ASSERT(sizeof(OLEInterface) == 72, "OLEInterface");
#endif

#undef ZT_SLOT

#endif /* ZTUTIL_H */
