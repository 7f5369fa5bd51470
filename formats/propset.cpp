// The property-set reader: "\005SummaryInformation" and "\005DocumentSummaryInformation" of a
// compound file, read through the structured-storage module's operations, into a property list
// of the 34 standard entries followed by the user-defined ones.
//
// Everything in the streams is untrusted: counts and lengths are used only as far as the stream
// really holds bytes for them, so a hostile count costs at most one failed read, never a huge
// allocation.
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

// Sorted by code page. 874 (Thai) maps to cp874 like every other code page here, so the texts
// of a Thai document are converted rather than passed through in the wrong character set.
constexpr CodePageRow kCodePageMap[] = {
    {874, 39, 0},   {932, 1, 14},  {936, 2, 2},   {949, 4, 15},  {950, 3, 1},
    {1250, 5, 0},   {1251, 6, 0},  {1252, 7, 6},  {1253, 8, 0},  {1254, 9, 0},
    {1255, 10, 0},  {1256, 11, 0}, {1257, 12, 0},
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
constexpr uint32_t VT_I2 = 2, VT_I4 = 3, VT_R8 = 5, VT_BOOL = 11, VT_LPSTR = 30,
                   VT_FILETIME = 64, VT_BLOB = 65;

// Lengths up to this are allocated at once; a longer one must first show that the stream
// really holds that many bytes.
constexpr uint32_t kTrustedLength = 64 * 1024;

using ztb::Le32;

// The reader's view of one open compound file.
struct Doc {
    ZAPIServices *t;
    const OLEInterface *ole;
    void *h;

    bool Read(void *buf, int32_t n) { return ole->Read(h, buf, n) == n; }
    bool ReadU32(uint32_t *v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        *v = Le32(b);
        return true;
    }
    bool SeekTo(int64_t pos) {
        if (pos < 0 || pos > 0x7FFFFFFF) return false;
        return ole->Seek(h, static_cast<int32_t>(pos), IO_SEEK_SET) >= 0;
    }
    bool SeekBy(int64_t delta) {
        if (delta < -0x7FFFFFFFLL || delta > 0x7FFFFFFF) return false;
        return ole->Seek(h, static_cast<int32_t>(delta), IO_SEEK_CUR) >= 0;
    }
    int32_t Tell() { return ole->Tell(h); }
    // True when n more bytes follow the current position (the position is kept). Only long
    // lengths are checked, so ordinary texts cost no extra calls.
    bool Holds(uint32_t n) {
        if (n <= kTrustedLength) return true;
        int32_t here = Tell();
        if (here < 0) return false;
        uint8_t b;
        bool ok = SeekTo(int64_t(here) + n - 1) && Read(&b, 1);
        return SeekTo(here) && ok;
    }
    bool CheckByteOrder() {
        uint8_t b[2];
        return Read(b, 2) && b[0] == 0xFE && b[1] == 0xFF;
    }
};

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

// Reads a counted byte string of n bytes into a new buffer, terminated after the n bytes with
// `zeros` zero bytes (texts whose stored bytes hold no terminator stay whole). Null on a short
// read or when memory runs out.
char *ReadCounted(Doc &d, uint32_t n, uint32_t zeros) {
    if (n > 0x7FFFFFFFu - zeros || !d.Holds(n)) return nullptr;
    char *buf = static_cast<char *>(Alloc(d.t, static_cast<int32_t>(n + zeros)));
    if (!buf) return nullptr;
    if (n && !d.Read(buf, static_cast<int32_t>(n))) {
        Free(d.t, buf);
        return nullptr;
    }
    std::memset(buf + n, 0, zeros);
    return buf;
}

// Reads the value at absolute position pos of the current stream into e. 1, or 0 when a read
// or an allocation failed (e then keeps what it had).
int32_t ReadValue(Doc &d, PropertyEntry *e, int64_t pos) {
    uint32_t type, word;
    if (!d.SeekTo(pos) || !d.ReadU32(&type)) return 0;
    ZAPIServices *t = d.t;
    switch (type) {
    case VT_I2:
        if (!d.ReadU32(&word)) return 0;
        SetValue(t, e, PROPTYPE_INT, ZTWord(word & 0xFFFFu));
        return 1;
    case VT_I4:
        if (!d.ReadU32(&word)) return 0;
        SetValue(t, e, PROPTYPE_INT, ZTWord(static_cast<int32_t>(word)));
        return 1;
    case VT_BOOL:
        if (!d.ReadU32(&word)) return 0;
        SetValue(t, e, PROPTYPE_BOOL, ZTWord(static_cast<int32_t>(word)));
        return 1;
    case VT_LPSTR: {
        if (!d.ReadU32(&word)) return 0;
        if (word == 0) return 1;
        char *text = ReadCounted(d, word, 1);
        if (!text) return 0;
        SetValue(t, e, PROPTYPE_TEXT, reinterpret_cast<ZTWord>(text));
        return 1;
    }
    case VT_BLOB: {
        if (!d.ReadU32(&word)) return 0;
        // Three zero bytes after the blob give every walk in 2-byte steps a zero unit to stop
        // at, also when the size is odd.
        char *text = ReadCounted(d, word, 3);
        if (!text) return 0;
        SetValue(t, e, PROPTYPE_UTF16, reinterpret_cast<ZTWord>(text));
        return 1;
    }
    case VT_FILETIME:
    case VT_R8: {
        bool reversed = false;
        if (type == VT_R8 && !HostDoubleIsLittleEndian(&reversed) && !reversed) return 1;
        uint8_t *buf = static_cast<uint8_t *>(Alloc(t, 8));
        if (!buf) return 0;
        if (!d.Read(buf, 8)) {
            Free(t, buf);
            return 0;
        }
        if (reversed)
            for (int i = 0; i < 4; ++i) {
                uint8_t c = buf[i];
                buf[i] = buf[7 - i];
                buf[7 - i] = c;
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

// Walks n id/offset pairs from the current position. Ids in [lo, hi] fill entry id + shift
// from base + offset. False when the walk itself failed (a short read or a failed seek).
bool ReadPairs(Doc &d, PropertyList *list, uint32_t n, int64_t base, uint32_t lo, uint32_t hi,
               int64_t shift) {
    for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
        uint32_t id, offset;
        if (!d.ReadU32(&id) || !d.ReadU32(&offset)) return false;
        if (id < lo || id > hi) continue;
        int32_t here = d.Tell();
        PropertyEntry *e = &list->entries[int64_t(id) + shift];
        if (e->name) ReadValue(d, e, base + offset);
        if (!d.SeekTo(here)) return false;
    }
    return true;
}

enum class Step { Done, Fatal };

// "\005SummaryInformation". Fatal when the list could not be built.
Step ReadSummary(Doc &d, PropertyList *list, bool *built, int32_t *compound) {
    if (!d.ole->OpenStream(d.h, kSummaryStream)) {
        *compound = 0;
        return Step::Done;
    }
    Step result = Step::Done;
    if (d.CheckByteOrder()) {
        if (!*built && !(*built = BuildList(d.t, list))) {
            result = Step::Fatal;
        } else {
            // The section of a summary-information stream is taken to start at 48.
            uint32_t n;
            if (d.SeekTo(52) && d.ReadU32(&n) && static_cast<int32_t>(n) > 0)
                ReadPairs(d, list, n, 48, 1, 19, -1);
        }
    }
    d.ole->CloseStream(d.h, kSummaryStream);
    return result;
}

// The user-defined section at s2: its dictionary names new entries after the standard ones,
// then its values fill them.
void ReadUserDefined(Doc &d, PropertyList *list, uint32_t s2) {
    ZAPIServices *t = d.t;
    uint32_t m, dcount;
    if (!d.SeekTo(int64_t(s2) + 4) || !d.ReadU32(&m)) return;
    int64_t dict = int64_t(s2) + 8 + 8 * int64_t(static_cast<int32_t>(m));
    if (!d.SeekTo(dict) || !d.ReadU32(&dcount)) return;
    int32_t count = static_cast<int32_t>(dcount);
    if (count <= 0) return;
    // Every dictionary entry takes at least 8 bytes: a count the stream cannot hold is a
    // short read of the walk, found before the entries array grows for it.
    int32_t b = list->count;
    int64_t bytes = (int64_t(b) + count) * int64_t(sizeof(PropertyEntry));
    if (bytes > 0x7FFFFFFF) return;
    if (int64_t(count) * 8 > 0x7FFFFFFF || !d.Holds(static_cast<uint32_t>(count) * 8u)) return;
    PropertyEntry *grown =
        static_cast<PropertyEntry *>(Realloc(t, list->entries, static_cast<int32_t>(bytes)));
    if (!grown) return;
    std::memset(grown + b, 0, sizeof(PropertyEntry) * size_t(count));
    list->entries = grown;
    list->count = b + count;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p, len;
        if (!d.ReadU32(&p) || !d.ReadU32(&len)) return;
        PropertyEntry *e =
            (p >= 2 && int64_t(p) < int64_t(count) + 2) ? &grown[int64_t(b) + p - 2] : nullptr;
        if (e && !e->name) {
            // A name whose stored bytes hold no terminator is kept whole.
            char *name = ReadCounted(d, len, 1);
            if (!name) return;
            e->name = name;
        } else if (!d.SeekBy(int64_t(len))) {
            return;
        }
    }
    if (!d.SeekTo(int64_t(s2) + 4) || !d.ReadU32(&m)) return;
    for (int32_t i = 0; i < static_cast<int32_t>(m); ++i) {
        uint32_t p, offset;
        if (!d.ReadU32(&p) || !d.ReadU32(&offset)) return;
        if (p < 2 || int64_t(p) >= int64_t(count) + 2) continue;
        int32_t here = d.Tell();
        PropertyEntry *e = &list->entries[int64_t(b) + p - 2];
        if (e->name) ReadValue(d, e, int64_t(s2) + offset);
        if (!d.SeekTo(here)) return;
    }
}

// "\005DocumentSummaryInformation": its first section and the user-defined section.
Step ReadDocSummary(Doc &d, PropertyList *list, bool *built) {
    if (!d.ole->OpenStream(d.h, kDocSummaryStream)) return Step::Done;
    Step result = Step::Done;
    if (d.CheckByteOrder()) {
        if (!*built && !(*built = BuildList(d.t, list))) {
            result = Step::Fatal;
        } else {
            uint32_t s1, s2 = 0;
            bool ok = d.SeekTo(44) && d.ReadU32(&s1);
            if (ok && s1 == 68)
                ok = d.SeekTo(64) && d.ReadU32(&s2); // leaves the stream at 68, section 1
            else if (ok)
                ok = d.SeekTo(s1);
            uint32_t n = 0;
            ok = ok && d.SeekBy(4) && d.ReadU32(&n); // past the section size
            if (ok && static_cast<int32_t>(n) > 0) ok = ReadPairs(d, list, n, s1, 2, 16, 17);
            if (ok && s2 != 0) ReadUserDefined(d, list, s2);
        }
    }
    d.ole->CloseStream(d.h, kDocSummaryStream);
    return result;
}

// Brings the list's texts into CharsetInUse: type-1 texts when the document's code page is
// known and differs, UTF-16 texts always.
void FinalPass(ZAPIServices *t, PropertyList *list) {
    PropertyEntry *cp = &list->entries[0];
    // Only an integer code page can be looked up; a code page stored under another type is
    // not one the map could know.
    int32_t charset = (cp->present && cp->type == PROPTYPE_INT)
                          ? CodePageToCharset(static_cast<uint32_t>(cp->value))
                          : 0;
    for (int32_t i = 0; i < list->count; ++i) {
        PropertyEntry *e = &list->entries[i];
        if (!e->present) continue;
        if (e->type == PROPTYPE_TEXT && charset != 0 && charset != t->CharsetInUse) {
            ConvertEntryText(t, e, charset);
        } else if (e->type == PROPTYPE_UTF16) {
            char *text = reinterpret_cast<char *>(e->value);
            TextSpan span{text, MeasureUtf16(text)};
            if (t->UnicodeToCharset(t, &span, &span, '?', 0)) {
                // Each unit gives at most two bytes, so the result fits where the text was.
                text[span.len] = '\0';
                e->type = PROPTYPE_TEXT;
            } else {
                ClearValue(t, e);
                e->type = PROPTYPE_TEXT;
            }
        }
    }
}

int32_t ReadOpened(ZAPIServices *t, const OLEInterface *ole, void *h, PropertyList *list,
                   int32_t *compound, bool *built) {
    Doc d{t, ole, h};
    *compound = 1;
    if (ReadSummary(d, list, built, compound) == Step::Fatal) return 0;
    if (ReadDocSummary(d, list, built) == Step::Fatal) return 0;
    return *built ? 1 : 0;
}

// Steps shared by both entry points once the interface is known; the module (when there is
// one) is released by the caller before the final pass.
int32_t ReadThrough(ZAPIServices *t, const OLEInterface *ole, IOObj *stream, PropertyList *list,
                    int32_t *compound, bool *built) {
    void *h = ole->Open(stream, &t->Memory);
    if (!h) {
        *compound = 0;
        return 0;
    }
    int32_t r = ReadOpened(t, ole, h, list, compound, built);
    ole->Close(h);
    return r;
}

int32_t Finish(ZAPIServices *t, PropertyList *list, int32_t read) {
    if (!read) {
        ReleasePropertyList(t, list);
        return 0;
    }
    FinalPass(t, list);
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

void ConvertEntryText(ZAPIServices *t, PropertyEntry *e, int32_t charset) {
    char *text = reinterpret_cast<char *>(e->value);
    TextSpan span{text, static_cast<int32_t>(std::strlen(text))};
    if (!t->ConvertCharset(t, charset, &span, &span, '?')) {
        ClearValue(t, e);
        return;
    }
    if (span.ptr == text) {
        text[span.len] = '\0';
        return;
    }
    // The result did not fit and stayed in the work buffer, which the next conversion reuses:
    // the entry gets a buffer of its own.
    char *own = static_cast<char *>(Alloc(t, span.len + 1));
    if (!own) {
        ClearValue(t, e);
        return;
    }
    std::memcpy(own, span.ptr, size_t(span.len));
    own[span.len] = '\0';
    Free(t, text);
    e->value = reinterpret_cast<ZTWord>(own);
}

int32_t ReadPropertySetsWith(ZAPIServices *t, const OLEInterface *ole, IOObj *stream,
                             PropertyList *list, int32_t *compound) {
    if (list->count > 0 && list->entries) ReleasePropertyList(t, list);
    bool built = false;
    int32_t r = ReadThrough(t, ole, stream, list, compound, &built);
    return Finish(t, list, r);
}

int32_t ReadPropertySets(ZAPIServices *t, IOObj *stream, PropertyList *list, int32_t *compound) {
    if (list->count > 0 && list->entries) ReleasePropertyList(t, list);
    ZTHMODULE module = nullptr;
    int32_t r = 0;
    if (t->ZTSALoadLibrary(t, "ztolefio.dll", &module)) {
        auto entry = reinterpret_cast<ZTGetOLEInterface>(
            t->ZTSAGetProcAddress(t, module, "GetOLEInterface"));
        if (entry) {
            OLEInterface ole;
            std::memset(&ole, 0, sizeof ole);
            entry(&ole);
            bool built = false;
            r = ReadThrough(t, &ole, stream, list, compound, &built);
        }
    }
    if (module) t->ZTSAFreeLibrary(t, module);
    return Finish(t, list, r);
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
        if (iface->OpenStream(handle, kSummaryStream)) {
            if (d.CheckByteOrder() && d.SeekTo(52)) search(48);
            iface->CloseStream(handle, kSummaryStream);
        }
        if (codePage == 0 && iface->OpenStream(handle, kDocSummaryStream)) {
            uint32_t s1;
            if (d.CheckByteOrder() && d.SeekTo(44) && d.ReadU32(&s1) && d.SeekTo(s1) && d.SeekBy(4))
                search(s1);
            iface->CloseStream(handle, kDocSummaryStream);
        }
    }
    *languageOut = CodePageToLanguage(codePage);
    *charsetOut = CodePageToCharset(codePage);
    return static_cast<int32_t>(codePage);
}

} // namespace zt
