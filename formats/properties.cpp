// Document summary properties (slot 67): the property sets of a compound file, or else a summary
// reader module chosen by the detected reader kind; and the property-set code page (slot 92).
#include <cstdio>
#include <cstring>

#include "formats/formats.h"
#include "formats/propset.h"

namespace zt {

namespace {

// A module name from the formats file: 63 characters, as every formats-file value.
constexpr int32_t kSummaryModuleSize = 64;

// Summary record fields by list entry: texts, time values and integers.
struct TextField {
    int32_t entry;
    char *SummaryInfo::*field;
};
constexpr TextField kTexts[] = {
    {1, &SummaryInfo::Title},       {2, &SummaryInfo::Subject},  {3, &SummaryInfo::Author},
    {4, &SummaryInfo::Keywords},    {5, &SummaryInfo::Comments}, {6, &SummaryInfo::Template},
    {7, &SummaryInfo::LastAuthor},  {8, &SummaryInfo::RevNumber}, {17, &SummaryInfo::AppName},
};
struct TimeField {
    int32_t entry;
    uint8_t (SummaryInfo::*field)[8];
};
constexpr TimeField kTimes[] = {
    {9, &SummaryInfo::EditTime},
    {10, &SummaryInfo::LastPrinted},
    {11, &SummaryInfo::Create_DTM},
    {12, &SummaryInfo::LastSave_DTM},
};
struct IntField {
    int32_t entry;
    int32_t SummaryInfo::*field;
};
constexpr IntField kInts[] = {
    {13, &SummaryInfo::PageCount},
    {14, &SummaryInfo::WordCount},
    {15, &SummaryInfo::CharCount},
    {18, &SummaryInfo::Security},
};

// Names an entry with a copy of its standard name; false when the copy cannot be made.
bool NameEntry(ZAPIServices *t, PropertyEntry *e, int32_t index) {
    e->name = t->DuplicateString(t, kStandardPropertyNames[index]);
    return e->name != nullptr;
}

int32_t ZT_CALL GetSummaryProperties(ZAPIServices *t, IOObj *stream, PropertyList *list,
                                     int32_t release) {
    if (release) return ReleasePropertyList(t, list);
    if (!t || !list) return 0;
    int32_t position = 0;
    if (stream && stream->Tell) {
        position = stream->Tell(stream);
        if (position == -1) position = 0;
    }
    int32_t compound = 0;
    int32_t result = ReadPropertySets(t, stream, list, &compound);
    // A compound file with summary information is answered by its property sets alone. When
    // the structured-storage module is missing the flag stays 0, so the reader modules still
    // get their chance.
    if (!result && !compound) result = ReadThroughReaderModule(t, stream, list, 0);
    if (stream && stream->Seek) stream->Seek(stream, position, IO_SEEK_SET);
    return result;
}

// Frees what one entry of the list's own points to.
void FreeEntry(ZAPIServices *t, PropertyEntry *e) {
    if (e->name) Free(t, e->name);
    if (e->type != PROPTYPE_INT && e->type != PROPTYPE_BOOL && e->value)
        Free(t, reinterpret_cast<void *>(e->value));
}

// A module's text copied into the list's memory: up to its 16-bit zero when the module's
// texts are UTF-16 (a copy by bytes would stop at the first zero byte), else through the
// table's DuplicateString.
char *CopyModuleText(ZAPIServices *t, const char *text, int32_t charset) {
    if (charset != CHARSET_UNICODE) return t->DuplicateString(t, text);
    int32_t n = MeasureUtf16(text);
    if (n > 0x7FFFFFFF - 2) return nullptr;
    char *copy = static_cast<char *>(Alloc(t, n + 2));
    if (!copy) return nullptr;
    std::memcpy(copy, text, size_t(n));
    copy[n] = copy[n + 1] = 0;
    return copy;
}

// The module's user-defined entry `got` as an entry of the list's own, its text and name
// converted like the standard texts. False when the module's entry is not one the list can
// take (no name, no value behind a pointer type, an unknown type) or a copy cannot be made.
bool CopyUserEntry(ZAPIServices *t, const PropertyEntry &got, int32_t charset,
                   PropertyEntry *made) {
    if (!got.name) return false;
    ZTWord value = 0;
    switch (got.type) {
    case PROPTYPE_TEXT: {
        if (!got.value) return false;
        char *copy = CopyModuleText(t, reinterpret_cast<const char *>(got.value), charset);
        if (!copy) return false;
        value = reinterpret_cast<ZTWord>(copy);
        break;
    }
    case PROPTYPE_INT:
    case PROPTYPE_BOOL:
        value = got.value;
        break;
    case PROPTYPE_TIME:
    case PROPTYPE_DOUBLE: {
        if (!got.value) return false;
        void *copy = Alloc(t, 8);
        if (!copy) return false;
        std::memcpy(copy, reinterpret_cast<const void *>(got.value), 8);
        value = reinterpret_cast<ZTWord>(copy);
        break;
    }
    default:
        return false;
    }
    PropertyEntry e{1, got.type, value, CopyModuleText(t, got.name, charset)};
    bool convert = charset != 0 && charset != static_cast<int32_t>(t->CharsetInUse);
    if (!e.name || (convert && !ConvertOwnedText(t, &e.name, charset))) {
        FreeEntry(t, &e);
        return false;
    }
    if (convert && e.type == PROPTYPE_TEXT) ConvertEntryText(t, &e, charset);
    *made = e;
    return true;
}

// Asks the module's optional UserProperty slot for its user-defined entries, 0, 1, ... until it
// answers 0, and appends them after the standard ones. The array grows by doubling, so a long
// list costs linear time. When it cannot grow the entries so far stay. The count is bounded so
// that a module that never answers 0 still ends.
constexpr int32_t kMaxUserProperties = 1 << 20;

void AppendUserProperties(ZAPIServices *t, PropertyList *list, const ReaderInterface &reader,
                          void *context, int32_t charset) {
    if (!reader.UserProperty) return;
    int32_t capacity = list->count;
    for (int32_t index = 0; index < kMaxUserProperties; ++index) {
        PropertyEntry got{};
        if (!reader.UserProperty(context, index, &got)) break;
        PropertyEntry made;
        if (!CopyUserEntry(t, got, charset, &made)) continue;
        if (list->count == capacity) {
            int32_t want = capacity * 2;
            PropertyEntry *grown = static_cast<PropertyEntry *>(
                Realloc(t, list->entries, want * static_cast<int32_t>(sizeof(PropertyEntry))));
            if (!grown) {
                FreeEntry(t, &made);
                break;
            }
            list->entries = grown;
            capacity = want;
        }
        list->entries[list->count++] = made;
    }
}

// The summary module for a reader kind: the two that the library has always known, else the
// one the formats file's section "SummaryReaders" names under the kind's number. Only a bare
// file name is taken, so the section can name modules of the module directory only. Null when
// there is none.
const char *SummaryModuleFor(ZAPIServices *t, int32_t kind, char *buf, int32_t size) {
    if (kind == READER_KIND_DOCUMENT) return "ztdocsa.dll";
    if (kind == READER_KIND_SPREADSHEET) return "ztsssa.dll";
    if (!t->GetFormatsProfileString) return nullptr;
    char key[16];
    std::snprintf(key, sizeof key, "%d", static_cast<int>(kind));
    std::memset(buf, 0, size_t(size));
    if (!t->GetFormatsProfileString(t, "SummaryReaders", key, "", buf, size, 2)) return nullptr;
    buf[size - 1] = '\0'; // a replaced slot 7 might not terminate
    if (!buf[0] || std::strchr(buf, '/') || std::strchr(buf, '\\')) return nullptr;
    return buf;
}

} // namespace

int32_t SummaryToList(ZAPIServices *t, PropertyList *list, const SummaryInfo *summary,
                      int32_t charset) {
    PropertyEntry *entries = static_cast<PropertyEntry *>(
        Calloc(t, PROPERTY_STANDARD_COUNT, static_cast<int32_t>(sizeof(PropertyEntry))));
    if (!entries) return 0;
    list->entries = entries;
    list->count = PROPERTY_STANDARD_COUNT;
    for (const TextField &f : kTexts) {
        const char *text = summary->*f.field;
        if (!text) continue;
        PropertyEntry *e = &entries[f.entry];
        char *copy = CopyModuleText(t, text, charset);
        if (!copy || !NameEntry(t, e, f.entry)) {
            // Without both copies the entry stays absent and unnamed.
            if (copy) Free(t, copy);
            continue;
        }
        e->type = PROPTYPE_TEXT;
        e->value = reinterpret_cast<ZTWord>(copy);
        e->present = 1;
    }
    for (const TimeField &f : kTimes) {
        const uint8_t *v = summary->*f.field;
        static const uint8_t kZero[8] = {};
        if (std::memcmp(v, kZero, 8) == 0) continue;
        PropertyEntry *e = &entries[f.entry];
        uint8_t *copy = static_cast<uint8_t *>(Alloc(t, 8));
        if (!copy || !NameEntry(t, e, f.entry)) {
            if (copy) Free(t, copy);
            continue;
        }
        std::memcpy(copy, v, 8);
        e->type = PROPTYPE_TIME;
        e->value = reinterpret_cast<ZTWord>(copy);
        e->present = 1;
    }
    for (const IntField &f : kInts) {
        int32_t v = summary->*f.field;
        if (v == 0) continue;
        PropertyEntry *e = &entries[f.entry];
        if (!NameEntry(t, e, f.entry)) continue;
        e->type = PROPTYPE_INT;
        e->value = v;
        e->present = 1;
    }
    if (charset != 0 && charset != t->CharsetInUse)
        for (int32_t i = 0; i < PROPERTY_STANDARD_COUNT; ++i)
            if (entries[i].present && entries[i].type == PROPTYPE_TEXT)
                ConvertEntryText(t, &entries[i], charset);
    return 1;
}

int32_t ReadThroughReaderModule(ZAPIServices *t, IOObj *stream, PropertyList *list,
                                ZTWord reserved) {
    DetectInfo info;
    std::memset(&info, 0, sizeof info);
    info.state = -1;
    info.stream = stream;
    info.services = t;
    if (!t->ZTSAAutoDetect(t, &info)) return 0;
    char found[kSummaryModuleSize];
    const char *name = SummaryModuleFor(t, info.readerKind, found, kSummaryModuleSize);
    if (!name) return 0;
    ZTHMODULE module = nullptr;
    if (!t->ZTSALoadLibrary(t, name, &module)) return 0;
    auto entry =
        reinterpret_cast<ZTGetReaderInterface>(t->ZTSAGetProcAddress(t, module, ZT_ORDINAL(17)));
    if (!entry) {
        t->ZTSAFreeLibrary(t, module);
        return 0;
    }
    // Cleared first, so that a slot the module leaves unfilled reads as null instead of as
    // whatever the stack held. A null slot is never called: it counts as a call that failed.
    ReaderInterface reader;
    std::memset(&reader, 0, sizeof reader);
    entry(&reader);
    ZTWord servicesRec[2] = {reinterpret_cast<ZTWord>(t), 0};
    int32_t status = 0;
    void *context = reader.Create ? reader.Create(0, servicesRec, &status, 0) : nullptr;
    if (!context) {
        t->ZTSAFreeLibrary(t, module);
        return 0;
    }
    int32_t result = 0;
    if (reader.Open && reader.Open(context, stream, &info, 3, 0, 0, &status)) {
        SummaryInfo summary;
        std::memset(&summary, 0, sizeof summary);
        if (reader.Summary && reader.Summary(context, &summary, 0)) {
            int32_t charset = reader.Charset ? reader.Charset(context) : 0;
            result = SummaryToList(t, list, &summary, charset);
            if (result) AppendUserProperties(t, list, reader, context, charset);
            reader.Summary(context, &summary, 1);
        }
    }
    if (reader.Close) reader.Close(context);
    t->ZTSAFreeLibrary(t, module);
    return result;
}

void FillPropertySlots(ZAPIServices *t) {
    t->GetSummaryProperties = GetSummaryProperties;
    t->GetPropertySetCodePage = GetPropertySetCodePage;
}

} // namespace zt
