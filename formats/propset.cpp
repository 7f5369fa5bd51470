// The property-set reader: "\005SummaryInformation" and "\005DocumentSummaryInformation" of a
// compound file, read through the structured-storage module's operations, into a property list
// of the 34 standard entries followed by the user-defined ones.
//
// Everything in the streams is untrusted. Each stream is copied into memory once and walked
// there, so counts, lengths and offsets are checked against the bytes that really exist, and the
// bytes that values copy out of a stream never add up to more than the stream holds: a stream
// whose id/offset pairs all point at one long text costs its own size, not pairs times length.
#include <cstring>

#include "formats/formats.h"
#include "formats/propset.h"
#include "core/bytes.h"

namespace zt {

const char *const kStandardPropertyNames[PROPERTY_STANDARD_COUNT] = {
    "CodePage",     "Title",        "Subject",       "Author",     "Keywords",
    "Comments",     "Template",     "LastAuthor",    "RevNumber",  "EditTime",
    "LastPrinted",  "Create_DTM",   "LastSave_DTM",  "PageCount",  "WordCount",
    "CharCount",    "ThumbNail",    "AppName",       "Security",   "Category",
    "PresentationTarget", "ByteCount", "LineCount",  "ParCount",   "SlideCount",
    "NoteCount",    "HiddenCount",  "MMClips",       "ScaleCrop",  "HeadingPairs",
    "TitlesOfParts", "Manager",     "Company",       "LinksDirty"};

namespace {

struct CodePageRow {
    uint32_t codePage;
    int32_t charset;
    int32_t language;
};

// Sorted by code page: every Windows code page that documents are written in and for which the
// module directory has translation tables, and 1200 for property sets stored as UTF-16. 874
// (Thai) maps to cp874 like every other code page here, so the texts of a Thai document are
// converted rather than passed through in the wrong character set. 65001 stays outside: a UTF-8
// property set has no table to convert from, so its texts are handed on as stored.
constexpr CodePageRow kCodePageMap[] = {
    {37, CHARSET_CP037, LANGUAGE_NONE},
    {437, CHARSET_CP437, LANGUAGE_NONE},
    {500, CHARSET_CP500, LANGUAGE_NONE},
    {737, CHARSET_CP737, LANGUAGE_NONE},
    {775, CHARSET_CP775, LANGUAGE_NONE},
    {850, CHARSET_CP850, LANGUAGE_NONE},
    {851, CHARSET_CP851, LANGUAGE_NONE},
    {852, CHARSET_CP852, LANGUAGE_NONE},
    {855, CHARSET_CP855, LANGUAGE_NONE},
    {857, CHARSET_CP857, LANGUAGE_NONE},
    {860, CHARSET_CP860, LANGUAGE_NONE},
    {861, CHARSET_CP861, LANGUAGE_NONE},
    {862, CHARSET_CP862, LANGUAGE_NONE},
    {863, CHARSET_CP863, LANGUAGE_NONE},
    {864, CHARSET_CP864, LANGUAGE_NONE},
    {865, CHARSET_CP865, LANGUAGE_NONE},
    {866, CHARSET_CP866, LANGUAGE_NONE},
    {869, CHARSET_CP869, LANGUAGE_NONE},
    {874, CHARSET_CP874, LANGUAGE_NONE},
    {875, CHARSET_CP875, LANGUAGE_NONE},
    {932, CHARSET_CP932, LANGUAGE_JAPANESE},
    {936, CHARSET_CP936, LANGUAGE_CHINESE_SIMPLIFIED},
    {949, CHARSET_CP949, LANGUAGE_KOREAN},
    {950, CHARSET_CP950, LANGUAGE_CHINESE_TRADITIONAL},
    {1026, CHARSET_CP1026, LANGUAGE_NONE},
    {1200, CHARSET_UNICODE, LANGUAGE_NONE},
    {1250, CHARSET_CP1250, LANGUAGE_NONE},
    {1251, CHARSET_CP1251, LANGUAGE_NONE},
    {1252, CHARSET_CP1252, LANGUAGE_ENGLISH},
    {1253, CHARSET_CP1253, LANGUAGE_NONE},
    {1254, CHARSET_CP1254, LANGUAGE_NONE},
    {1255, CHARSET_CP1255, LANGUAGE_NONE},
    {1256, CHARSET_CP1256, LANGUAGE_NONE},
    {1257, CHARSET_CP1257, LANGUAGE_NONE},
    {1258, CHARSET_CP1258, LANGUAGE_NONE},
    {10000, CHARSET_MACDOC, LANGUAGE_NONE},
    {28591, CHARSET_8859_1, LANGUAGE_NONE},
    {28592, CHARSET_8859_2, LANGUAGE_NONE},
    {28593, CHARSET_8859_3, LANGUAGE_NONE},
    {28594, CHARSET_8859_4, LANGUAGE_NONE},
    {28595, CHARSET_8859_5, LANGUAGE_NONE},
    {28596, CHARSET_8859_6, LANGUAGE_NONE},
    {28597, CHARSET_8859_7, LANGUAGE_NONE},
    {28598, CHARSET_8859_8, LANGUAGE_NONE},
    {28599, CHARSET_8859_9, LANGUAGE_NONE},
};

const CodePageRow *FindCodePage(uint32_t codePage) {
    for (const CodePageRow &r : kCodePageMap) {
        if (r.codePage > codePage) break;
        if (r.codePage == codePage) return &r;
    }
    return nullptr;
}

constexpr const char kSummaryStream[] = "\005SummaryInformation";
constexpr const char kDocSummaryStream[] = "\005DocumentSummaryInformation";

// Property value types as the streams store them (the 16-bit type and two zero bytes).
constexpr uint32_t VT_I2 = 2, VT_I4 = 3, VT_R8 = 5, VT_BOOL = 11, VT_LPSTR = 30, VT_LPWSTR = 31,
                   VT_FILETIME = 64, VT_BLOB = 65;

// A section whose code page is 1200 stores its 8-bit texts and its dictionary as UTF-16LE.
constexpr uint32_t kUtf16CodePage = 1200;

// The first read of a stream's copy asks for this much; the copy doubles while more arrives.
constexpr int32_t kFirstLoad = 4096;

using ztb::Le32;

// The module's operations on one open compound file. A slot the module left null counts as a
// call that failed.
struct Doc {
    ZAPIServices *t;
    const OLEInterface *ole;
    void *h;

    int32_t ReadSome(void *buf, int32_t n) { return ole->Read ? ole->Read(h, buf, n) : 0; }
    bool Read(void *buf, int32_t n) { return ReadSome(buf, n) == n; }
    bool ReadU32(uint32_t *v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        *v = Le32(b);
        return true;
    }
    bool SeekTo(int64_t pos) {
        if (pos < 0 || pos > 0x7FFFFFFF || !ole->Seek) return false;
        return ole->Seek(h, static_cast<int32_t>(pos), IO_SEEK_SET) >= 0;
    }
    bool SeekBy(int64_t delta) {
        if (delta < -0x7FFFFFFFLL || delta > 0x7FFFFFFF || !ole->Seek) return false;
        return ole->Seek(h, static_cast<int32_t>(delta), IO_SEEK_CUR) >= 0;
    }
    int32_t Tell() { return ole->Tell ? ole->Tell(h) : -1; }
    bool OpenStream(const char *name) { return ole->OpenStream && ole->OpenStream(h, name) != 0; }
    void CloseStream(const char *name) {
        if (ole->CloseStream) ole->CloseStream(h, name);
    }
    bool CheckByteOrder() {
        uint8_t b[2];
        return Read(b, 2) && b[0] == 0xFE && b[1] == 0xFF;
    }
};

// A stream's bytes in memory, and the walk over them. Positions are absolute within the stream;
// a seek or read past its end fails as the module's would.
struct Cursor {
    const uint8_t *p = nullptr;
    uint32_t n = 0;
    uint32_t pos = 0;
    // Bytes that values may still copy out of the stream. It starts at the stream's size, which
    // is all that distinct values can occupy; only pairs that share value bytes run it out.
    int64_t budget = 0;

    bool SeekTo(int64_t to) {
        if (to < 0 || to > int64_t(n)) return false;
        pos = static_cast<uint32_t>(to);
        return true;
    }
    bool SeekBy(int64_t delta) { return SeekTo(int64_t(pos) + delta); }
    bool Holds(uint64_t k) const { return k <= uint64_t(n - pos); }
    bool ReadU32(uint32_t *v) {
        if (!Holds(4)) return false;
        *v = Le32(p + pos);
        pos += 4;
        return true;
    }
};

// Copies the current stream, which stands just past its byte-order mark, into one buffer of
// the table's: the mark, then everything up to the first short read, which is where the stream
// ends. False when memory runs out.
bool LoadStream(Doc &d, uint8_t **out, uint32_t *size) {
    int32_t cap = kFirstLoad;
    uint8_t *buf = static_cast<uint8_t *>(Alloc(d.t, cap));
    if (!buf) return false;
    buf[0] = 0xFE;
    buf[1] = 0xFF;
    int32_t n = 2;
    while (true) {
        if (n == cap) {
            if (cap > 0x3FFFFFFF) break; // the copy stops at 1 GiB, far past any property set
            uint8_t *grown = static_cast<uint8_t *>(Realloc(d.t, buf, cap * 2));
            if (!grown) {
                Free(d.t, buf);
                return false;
            }
            buf = grown;
            cap *= 2;
        }
        int32_t want = cap - n;
        int32_t got = d.ReadSome(buf + n, want);
        if (got <= 0) break;
        n += got < want ? got : want;
        if (got < want) break;
    }
    *out = buf;
    *size = static_cast<uint32_t>(n);
    return true;
}

bool OwnsBuffer(int32_t type) {
    return type == PROPTYPE_TEXT || type == PROPTYPE_TIME || type == PROPTYPE_UTF16 ||
           type == PROPTYPE_DOUBLE;
}

void ClearValue(ZAPIServices *t, PropertyEntry *e) {
    if (OwnsBuffer(e->type) && e->value) Free(t, reinterpret_cast<void *>(e->value));
    e->value = 0;
    e->present = 0;
}

// A property id may appear twice in a stream; the later value replaces the earlier one, whose
// buffer would otherwise be lost.
void SetValue(ZAPIServices *t, PropertyEntry *e, int32_t type, ZTWord value) {
    ClearValue(t, e);
    e->type = type;
    e->value = value;
    e->present = 1;
}

bool HostDoubleIsLittleEndian(bool *reversed) {
    static const uint8_t kLittle[8] = {0x06, 0x81, 0x95, 0x43, 0x8B, 0xD4, 0x5E, 0x40};
    static const uint8_t kBig[8] = {0x40, 0x5E, 0xD4, 0x8B, 0x43, 0x95, 0x81, 0x06};
    double probe = 123.321;
    uint8_t image[8];
    std::memcpy(image, &probe, 8);
    *reversed = std::memcmp(image, kBig, 8) == 0;
    return std::memcmp(image, kLittle, 8) == 0;
}

// Copies n bytes from the cursor into a new buffer followed by `zeros` zero bytes (texts whose
// stored bytes hold no terminator stay whole). Null on a short read or when memory runs out.
char *TakeBytes(ZAPIServices *t, Cursor &c, uint32_t n, uint32_t zeros) {
    if (!c.Holds(n) || n > 0x7FFFFFFFu - zeros) return nullptr;
    char *buf = static_cast<char *>(Alloc(t, static_cast<int32_t>(n + zeros)));
    if (!buf) return nullptr;
    std::memcpy(buf, c.p + c.pos, n);
    std::memset(buf + n, 0, zeros);
    c.pos += n;
    return buf;
}

// A counted value's bytes into e. UTF-16 texts get three zero bytes after them, which gives
// every walk in 2-byte steps a zero unit to stop at, also when the size is odd.
int32_t TakeValue(ZAPIServices *t, Cursor &c, PropertyEntry *e, uint32_t n, int32_t type) {
    if (int64_t(n) > c.budget) return 0;
    char *buf = TakeBytes(t, c, n, type == PROPTYPE_UTF16 ? 3 : 1);
    if (!buf) return 0;
    c.budget -= n;
    SetValue(t, e, type, reinterpret_cast<ZTWord>(buf));
    return 1;
}

// Reads the value at absolute position pos into e; `utf16` when the section's code page is
// 1200. 1, or 0 when a read or an allocation failed or the stream's value bytes are spent (e
// then keeps what it had).
int32_t ReadValue(ZAPIServices *t, Cursor &c, PropertyEntry *e, int64_t pos, bool utf16) {
    uint32_t type, word;
    if (!c.SeekTo(pos) || !c.ReadU32(&type)) return 0;
    switch (type) {
    case VT_I2:
        if (!c.ReadU32(&word)) return 0;
        SetValue(t, e, PROPTYPE_INT, ZTWord(word & 0xFFFFu));
        return 1;
    case VT_I4:
        if (!c.ReadU32(&word)) return 0;
        SetValue(t, e, PROPTYPE_INT, ZTWord(static_cast<int32_t>(word)));
        return 1;
    case VT_BOOL:
        if (!c.ReadU32(&word)) return 0;
        SetValue(t, e, PROPTYPE_BOOL, ZTWord(static_cast<int32_t>(word)));
        return 1;
    case VT_LPSTR:
        // The length counts bytes, in a UTF-16 section too.
        if (!c.ReadU32(&word)) return 0;
        if (word == 0) return 1;
        return TakeValue(t, c, e, word, utf16 ? PROPTYPE_UTF16 : PROPTYPE_TEXT);
    case VT_LPWSTR:
        // The count is of 16-bit characters, the terminator included.
        if (!c.ReadU32(&word)) return 0;
        if (word == 0) return 1;
        if (word > 0x3FFFFFFFu) return 0;
        return TakeValue(t, c, e, word * 2, PROPTYPE_UTF16);
    case VT_BLOB:
        if (!c.ReadU32(&word)) return 0;
        return TakeValue(t, c, e, word, PROPTYPE_UTF16);
    case VT_FILETIME:
    case VT_R8: {
        bool reversed = false;
        if (type == VT_R8 && !HostDoubleIsLittleEndian(&reversed) && !reversed) return 1;
        if (c.budget < 8) return 0;
        uint8_t *buf = reinterpret_cast<uint8_t *>(TakeBytes(t, c, 8, 0));
        if (!buf) return 0;
        c.budget -= 8;
        if (reversed)
            for (int i = 0; i < 4; ++i) {
                uint8_t x = buf[i];
                buf[i] = buf[7 - i];
                buf[7 - i] = x;
            }
        SetValue(t, e, type == VT_R8 ? PROPTYPE_DOUBLE : PROPTYPE_TIME,
                 reinterpret_cast<ZTWord>(buf));
        return 1;
    }
    default:
        return 1; // a type the list has no place for: the entry stays as it was
    }
}

// Allocates the 34 standard entries, each named and absent. False when memory runs out; what
// was made stays in the list for the caller to release.
bool BuildList(ZAPIServices *t, PropertyList *list) {
    list->entries = static_cast<PropertyEntry *>(
        Calloc(t, PROPERTY_STANDARD_COUNT, static_cast<int32_t>(sizeof(PropertyEntry))));
    if (!list->entries) return false;
    list->count = PROPERTY_STANDARD_COUNT;
    for (int32_t i = 0; i < PROPERTY_STANDARD_COUNT; ++i) {
        size_t n = std::strlen(kStandardPropertyNames[i]);
        char *name = static_cast<char *>(Alloc(t, static_cast<int32_t>(n + 1)));
        if (!name) return false;
        std::memcpy(name, kStandardPropertyNames[i], n + 1);
        list->entries[i].name = name;
    }
    return true;
}

// The code page that a section gives itself: the first id-1 property of an integer type among
// the n pairs at the cursor (the cursor is kept). `inherited` when it has none.
uint32_t SectionCodePage(Cursor c, uint32_t n, int64_t base, uint32_t inherited) {
    for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
        uint32_t id, offset, type, value;
        if (!c.ReadU32(&id) || !c.ReadU32(&offset)) break;
        if (id != 1) continue;
        uint32_t here = c.pos;
        if (c.SeekTo(base + offset) && c.ReadU32(&type) && (type == VT_I2 || type == VT_I4) &&
            c.ReadU32(&value))
            return type == VT_I2 ? (value & 0xFFFFu) : value;
        c.pos = here;
    }
    return inherited;
}

// Walks n id/offset pairs from the current position. Ids in [lo, hi] fill entry id + shift
// from base + offset. False when the walk itself failed (a short read).
bool ReadPairs(ZAPIServices *t, Cursor &c, PropertyList *list, uint32_t n, int64_t base,
               uint32_t lo, uint32_t hi, int64_t shift, bool utf16) {
    for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
        uint32_t id, offset;
        if (!c.ReadU32(&id) || !c.ReadU32(&offset)) return false;
        if (id < lo || id > hi) continue;
        uint32_t here = c.pos;
        PropertyEntry *e = &list->entries[int64_t(id) + shift];
        if (e->name) ReadValue(t, c, e, base + offset, utf16);
        c.pos = here;
    }
    return true;
}

// Where the user-defined entries are and whether their names were stored as UTF-16 (the final
// pass converts them then).
struct UserNames {
    int32_t base = 0;
    int32_t count = 0;
    bool utf16 = false;
};

// One stream, opened and checked: its copy in memory, or none when the copy could not be made.
struct Loaded {
    uint8_t *bytes = nullptr;
    Cursor c;
};

bool Load(Doc &d, Loaded *l) {
    uint32_t n;
    if (!LoadStream(d, &l->bytes, &n)) return false;
    l->c.p = l->bytes;
    l->c.n = n;
    l->c.budget = n;
    return true;
}

enum class Step { Done, Fatal };

// "\005SummaryInformation". Fatal when the list could not be built. *codePage receives the
// section's code page.
Step ReadSummary(Doc &d, PropertyList *list, bool *built, int32_t *compound, uint32_t *codePage) {
    if (!d.OpenStream(kSummaryStream)) {
        *compound = 0;
        return Step::Done;
    }
    Step result = Step::Done;
    if (d.CheckByteOrder()) {
        Loaded l;
        if (!*built && !(*built = BuildList(d.t, list))) {
            result = Step::Fatal;
        } else if (Load(d, &l)) {
            // The section of a summary-information stream is taken to start at 48.
            Cursor &c = l.c;
            uint32_t n;
            if (c.SeekTo(52) && c.ReadU32(&n) && static_cast<int32_t>(n) > 0) {
                *codePage = SectionCodePage(c, n, 48, 0);
                ReadPairs(d.t, c, list, n, 48, 1, 19, -1, *codePage == kUtf16CodePage);
            }
            Free(d.t, l.bytes);
        }
    }
    d.CloseStream(kSummaryStream);
    return result;
}

// The user-defined section at s2: its dictionary names new entries after the standard ones,
// then its values fill them. A UTF-16 dictionary gives each name's length in 16-bit units and
// pads each entry to a multiple of 4 bytes; an 8-bit one gives bytes and does not pad.
void ReadUserDefined(ZAPIServices *t, Cursor &c, PropertyList *list, uint32_t s2,
                     uint32_t inherited, UserNames *names) {
    uint32_t m, dcount;
    if (!c.SeekTo(int64_t(s2) + 4) || !c.ReadU32(&m)) return;
    bool utf16 = SectionCodePage(c, m, s2, inherited) == kUtf16CodePage;
    int64_t dict = int64_t(s2) + 8 + 8 * int64_t(static_cast<int32_t>(m));
    if (!c.SeekTo(dict) || !c.ReadU32(&dcount)) return;
    int32_t count = static_cast<int32_t>(dcount);
    if (count <= 0) return;
    // Every dictionary entry takes at least 8 bytes: a count the stream cannot hold is a
    // short read of the walk, found before the entries array grows for it.
    int32_t b = list->count;
    int64_t bytes = (int64_t(b) + count) * int64_t(sizeof(PropertyEntry));
    if (bytes > 0x7FFFFFFF || !c.Holds(uint64_t(count) * 8u)) return;
    PropertyEntry *grown =
        static_cast<PropertyEntry *>(Realloc(t, list->entries, static_cast<int32_t>(bytes)));
    if (!grown) return;
    std::memset(grown + b, 0, sizeof(PropertyEntry) * size_t(count));
    list->entries = grown;
    list->count = b + count;
    names->base = b;
    names->count = count;
    names->utf16 = utf16;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p, len;
        if (!c.ReadU32(&p) || !c.ReadU32(&len)) return;
        if (utf16 && len > 0x3FFFFFFFu) return;
        uint32_t stored = utf16 ? len * 2 : len;
        PropertyEntry *e =
            (p >= 2 && int64_t(p) < int64_t(count) + 2) ? &grown[int64_t(b) + p - 2] : nullptr;
        if (e && !e->name) {
            // A name whose stored bytes hold no terminator is kept whole.
            char *name = TakeBytes(t, c, stored, utf16 ? 2 : 1);
            if (!name) return;
            e->name = name;
        } else if (!c.SeekBy(int64_t(stored))) {
            return;
        }
        // The last entry's padding may be missing at the stream's end; nothing follows it then.
        if (utf16 && stored % 4) c.SeekBy(4 - stored % 4);
    }
    if (!c.SeekTo(int64_t(s2) + 4) || !c.ReadU32(&m)) return;
    for (int32_t i = 0; i < static_cast<int32_t>(m); ++i) {
        uint32_t p, offset;
        if (!c.ReadU32(&p) || !c.ReadU32(&offset)) return;
        if (p < 2 || int64_t(p) >= int64_t(count) + 2) continue;
        uint32_t here = c.pos;
        PropertyEntry *e = &list->entries[int64_t(b) + p - 2];
        if (e->name) ReadValue(t, c, e, int64_t(s2) + offset, utf16);
        c.pos = here;
    }
}

// "\005DocumentSummaryInformation": its first section and the user-defined section. A section
// without a code page of its own is taken to share the one before it.
Step ReadDocSummary(Doc &d, PropertyList *list, bool *built, uint32_t codePage,
                    UserNames *names) {
    if (!d.OpenStream(kDocSummaryStream)) return Step::Done;
    Step result = Step::Done;
    if (d.CheckByteOrder()) {
        Loaded l;
        if (!*built && !(*built = BuildList(d.t, list))) {
            result = Step::Fatal;
        } else if (Load(d, &l)) {
            Cursor &c = l.c;
            uint32_t s1, s2 = 0;
            bool ok = c.SeekTo(44) && c.ReadU32(&s1);
            if (ok && s1 == 68)
                ok = c.SeekTo(64) && c.ReadU32(&s2); // leaves the stream at 68, section 1
            else if (ok)
                ok = c.SeekTo(s1);
            uint32_t n = 0;
            ok = ok && c.SeekBy(4) && c.ReadU32(&n); // past the section size
            if (ok && static_cast<int32_t>(n) > 0) {
                codePage = SectionCodePage(c, n, s1, codePage);
                ok = ReadPairs(d.t, c, list, n, s1, 2, 16, 17, codePage == kUtf16CodePage);
            }
            if (ok && s2 != 0) ReadUserDefined(d.t, c, list, s2, codePage, names);
            Free(d.t, l.bytes);
        }
    }
    d.CloseStream(kDocSummaryStream);
    return result;
}

// The terminator of a text in a character set: a 16-bit zero for UTF-16, else a zero byte.
int32_t Terminator(int32_t charset) { return charset == CHARSET_UNICODE ? 2 : 1; }

// Converts a UTF-16 text of the list's own in place into CharsetInUse (its buffer ends in at
// least two zero bytes past the text). False when the slot reports failure.
bool ConvertUtf16InPlace(ZAPIServices *t, char *text) {
    TextSpan span{text, MeasureUtf16(text)};
    if (!t->UnicodeToCharset(t, &span, &span, '?', 0)) return false;
    // Each unit gives at most two bytes, so the result fits where the text was, and so does the
    // terminator.
    std::memset(text + span.len, 0, size_t(Terminator(static_cast<int32_t>(t->CharsetInUse))));
    return true;
}

// Converts a name of the list's own from `charset` (or from UTF-16) into CharsetInUse; a name
// that cannot be converted leaves its entry unnamed and absent, since its bytes would be read
// in the wrong character set.
void ConvertName(ZAPIServices *t, PropertyEntry *e, int32_t charset, bool utf16) {
    bool ok = utf16 ? ConvertUtf16InPlace(t, e->name) : ConvertOwnedText(t, &e->name, charset);
    if (ok) return;
    Free(t, e->name);
    e->name = nullptr;
    ClearValue(t, e);
}

// Brings the list's texts into CharsetInUse: type-1 texts when the document's code page is
// known and differs, UTF-16 texts always. Names of user-defined entries stored as UTF-16 are
// converted too, and 8-bit ones when CharsetInUse is UTF-16 (a host that asks for UTF-16 gets
// every text of the list in it).
void FinalPass(ZAPIServices *t, PropertyList *list, const UserNames &names) {
    PropertyEntry *cp = &list->entries[0];
    // Only an integer code page can be looked up; a code page stored under another type is
    // not one the map could know.
    int32_t charset = (cp->present && cp->type == PROPTYPE_INT)
                          ? CodePageToCharset(static_cast<uint32_t>(cp->value))
                          : 0;
    // Under code page 1200 the type-1 texts came from a section that named another code page,
    // which the list does not keep: they are handed on as stored.
    if (charset == CHARSET_UNICODE) charset = 0;
    int32_t inUse = static_cast<int32_t>(t->CharsetInUse);
    for (int32_t i = 0; i < list->count; ++i) {
        PropertyEntry *e = &list->entries[i];
        if (e->name && i >= names.base && i < names.base + names.count) {
            if (names.utf16)
                ConvertName(t, e, 0, true);
            else if (inUse == CHARSET_UNICODE && charset != 0)
                ConvertName(t, e, charset, false);
        }
        if (!e->present) continue;
        if (e->type == PROPTYPE_TEXT && charset != 0 && charset != inUse) {
            ConvertEntryText(t, e, charset);
        } else if (e->type == PROPTYPE_UTF16) {
            char *text = reinterpret_cast<char *>(e->value);
            if (!ConvertUtf16InPlace(t, text)) ClearValue(t, e);
            e->type = PROPTYPE_TEXT;
        }
    }
}

int32_t ReadOpened(ZAPIServices *t, const OLEInterface *ole, void *h, PropertyList *list,
                   int32_t *compound, bool *built, UserNames *names) {
    Doc d{t, ole, h};
    *compound = 1;
    uint32_t codePage = 0;
    if (ReadSummary(d, list, built, compound, &codePage) == Step::Fatal) return 0;
    if (ReadDocSummary(d, list, built, codePage, names) == Step::Fatal) return 0;
    return *built ? 1 : 0;
}

// Steps shared by both entry points once the interface is known; the module (when there is
// one) is released by the caller before the final pass.
int32_t ReadThrough(ZAPIServices *t, const OLEInterface *ole, IOObj *stream, PropertyList *list,
                    int32_t *compound, UserNames *names) {
    void *h = ole->Open ? ole->Open(stream, &t->Memory) : nullptr;
    if (!h) {
        *compound = 0;
        return 0;
    }
    bool built = false;
    int32_t r = ReadOpened(t, ole, h, list, compound, &built, names);
    if (ole->Close) ole->Close(h);
    return r;
}

int32_t Finish(ZAPIServices *t, PropertyList *list, int32_t read, const UserNames &names) {
    if (!read) {
        ReleasePropertyList(t, list);
        return 0;
    }
    FinalPass(t, list, names);
    return 1;
}

} // namespace

int32_t CodePageToCharset(uint32_t codePage) {
    const CodePageRow *r = FindCodePage(codePage);
    return r ? r->charset : 0;
}

int32_t CodePageToLanguage(uint32_t codePage) {
    const CodePageRow *r = FindCodePage(codePage);
    return r ? r->language : 0;
}

int32_t MeasureUtf16(const char *text) {
    int32_t n = 0;
    while (text[n] != 0 || text[n + 1] != 0) n += 2;
    return n;
}

bool ConvertOwnedText(ZAPIServices *t, char **text, int32_t charset) {
    int32_t inUse = static_cast<int32_t>(t->CharsetInUse);
    int32_t from = Terminator(charset), to = Terminator(inUse);
    int32_t len = charset == CHARSET_UNICODE ? MeasureUtf16(*text)
                                             : static_cast<int32_t>(std::strlen(*text));
    // The buffer holds at least the text and its terminator; the result may take what is left
    // after its own terminator.
    int32_t room = len + from;
    TextSpan in{*text, len};
    TextSpan separate{*text, room - to > 0 ? room - to : 0};
    // Between 8-bit sets the one span serves as input and output, as it always has.
    TextSpan *out = from == to ? &in : &separate;
    if (!t->ConvertCharset(t, charset, &in, out, '?')) return false;
    if (out->ptr == *text && out->len + to <= room) {
        std::memset(*text + out->len, 0, size_t(to));
        return true;
    }
    // The result did not fit and stayed in the work buffer, which the next conversion reuses:
    // the text gets a buffer of its own.
    char *own = static_cast<char *>(Alloc(t, out->len + to));
    if (!own) return false;
    std::memcpy(own, out->ptr, size_t(out->len));
    std::memset(own + out->len, 0, size_t(to));
    Free(t, *text);
    *text = own;
    return true;
}

void ConvertEntryText(ZAPIServices *t, PropertyEntry *e, int32_t charset) {
    char *text = reinterpret_cast<char *>(e->value);
    if (!ConvertOwnedText(t, &text, charset)) {
        ClearValue(t, e);
        return;
    }
    e->value = reinterpret_cast<ZTWord>(text);
}

int32_t ReadPropertySetsWith(ZAPIServices *t, const OLEInterface *ole, IOObj *stream,
                             PropertyList *list, int32_t *compound) {
    if (list->count > 0 && list->entries) ReleasePropertyList(t, list);
    UserNames names;
    int32_t r = ReadThrough(t, ole, stream, list, compound, &names);
    return Finish(t, list, r, names);
}

int32_t ReadPropertySets(ZAPIServices *t, IOObj *stream, PropertyList *list, int32_t *compound) {
    if (list->count > 0 && list->entries) ReleasePropertyList(t, list);
    ZTHMODULE module = nullptr;
    int32_t r = 0;
    UserNames names;
    if (t->ZTSALoadLibrary(t, "ztolefio.dll", &module)) {
        auto entry = reinterpret_cast<ZTGetOLEInterface>(
            t->ZTSAGetProcAddress(t, module, "GetOLEInterface"));
        if (entry) {
            OLEInterface ole;
            std::memset(&ole, 0, sizeof ole);
            entry(&ole);
            r = ReadThrough(t, &ole, stream, list, compound, &names);
        }
    }
    if (module) t->ZTSAFreeLibrary(t, module);
    return Finish(t, list, r, names);
}

int32_t ZT_CALL GetPropertySetCodePage(ZAPIServices *t, OLEInterface *iface, void *handle,
                                       int32_t *languageOut, int32_t *charsetOut) {
    uint32_t codePage = 0;
    if (t && iface && handle) {
        Doc d{t, iface, handle};
        // Searches the pairs of a section whose count is at the current position; the value
        // of id 1 lies at base + offset.
        auto search = [&](int64_t base) {
            uint32_t n;
            if (!d.ReadU32(&n)) return;
            for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
                uint32_t id, offset, type, value;
                if (!d.ReadU32(&id) || !d.ReadU32(&offset)) return;
                if (id != 1) continue;
                int32_t here = d.Tell();
                if (!d.SeekTo(base + offset) || !d.ReadU32(&type)) return;
                if (type == VT_I2 || type == VT_I4) {
                    if (!d.ReadU32(&value)) return;
                    codePage = type == VT_I2 ? (value & 0xFFFFu) : value;
                    return;
                }
                if (!d.SeekTo(here)) return;
            }
        };
        if (d.OpenStream(kSummaryStream)) {
            if (d.CheckByteOrder() && d.SeekTo(52)) search(48);
            d.CloseStream(kSummaryStream);
        }
        if (codePage == 0 && d.OpenStream(kDocSummaryStream)) {
            uint32_t s1;
            if (d.CheckByteOrder() && d.SeekTo(44) && d.ReadU32(&s1) && d.SeekTo(s1) && d.SeekBy(4))
                search(s1);
            d.CloseStream(kDocSummaryStream);
        }
    }
    *languageOut = CodePageToLanguage(codePage);
    *charsetOut = CodePageToCharset(codePage);
    return static_cast<int32_t>(codePage);
}

} // namespace zt
