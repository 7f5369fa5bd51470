// Document summary properties (slot 67): the property sets of a compound file, or else a summary
// reader module chosen by the detected reader kind; and the property-set code page (slot 92).
#include <cstring>

#include "formats/formats.h"
#include "formats/propset.h"

namespace zt {

namespace {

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
        char *copy = t->DuplicateString(t, text);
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
    const char *name = info.readerKind == READER_KIND_DOCUMENT      ? "ztdocsa.dll"
                       : info.readerKind == READER_KIND_SPREADSHEET ? "ztsssa.dll"
                                                                    : nullptr;
    if (!name) return 0;
    ZTHMODULE module = nullptr;
    if (!t->ZTSALoadLibrary(t, name, &module)) return 0;
    auto entry =
        reinterpret_cast<ZTGetReaderInterface>(t->ZTSAGetProcAddress(t, module, ZT_ORDINAL(17)));
    if (!entry) {
        t->ZTSAFreeLibrary(t, module);
        return 0;
    }
    // Cleared first, so that a slot the module leaves unfilled reads as null (the Charset slot
    // may be absent) instead of as whatever the stack held.
    ReaderInterface reader;
    std::memset(&reader, 0, sizeof reader);
    entry(&reader);
    ZTWord servicesRec[2] = {reinterpret_cast<ZTWord>(t), 0};
    int32_t status = 0;
    void *context = reader.Create(0, servicesRec, &status, 0);
    if (!context) {
        t->ZTSAFreeLibrary(t, module);
        return 0;
    }
    int32_t result = 0;
    if (reader.Open(context, stream, &info, 3, 0, 0, &status)) {
        SummaryInfo summary;
        std::memset(&summary, 0, sizeof summary);
        if (reader.Summary(context, &summary, 0)) {
            int32_t charset = reader.Charset ? reader.Charset(context) : 0;
            result = SummaryToList(t, list, &summary, charset);
            reader.Summary(context, &summary, 1);
        }
    }
    reader.Close(context);
    t->ZTSAFreeLibrary(t, module);
    return result;
}

void FillPropertySlots(ZAPIServices *t) {
    t->GetSummaryProperties = GetSummaryProperties;
    t->GetPropertySetCodePage = GetPropertySetCodePage;
}

} // namespace zt
