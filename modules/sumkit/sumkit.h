// What the summary readers for PDF ("ztpdfsa.dll"), RTF ("ztrtfsa.dll") and HTML ("zthtmsa.dll")
// share.
//
// A reader module parses its document once, in Open, into a Found record of UTF-16 texts, file
// times, counts and user-defined properties; Summary mode 0 then hands the record's contents
// out, and mode 1 takes them back. The calls, as the services library makes them:
//   Create(0, {table, 0}, status, 0) -> a context allocated through the table's MemoryOps (status
//       written 0), or null
//   Open(context, stream, info, 3, 0, 0, status) -> 1 when the document was read and carries at
//       least one property; status is written 0, else 1. The arguments 3, 0, 0 and the detection
//       record carry nothing for these readers: they recognise their format themselves.
//   Summary(context, record, 0) fills the record: texts as UTF-16LE ending in a 16-bit zero,
//       times as 8-byte file times (100 ns since 1601-01-01 UTC; EditTime a duration), counts;
//       everything through the table's MemoryOps. Mode 1 frees what mode 0 handed out, the
//       user-property memory included.
//   Charset(context) -> CHARSET_UNICODE
//   UserProperty(context, index, entry) -> 1 and the entry filled for the document's further
//       properties (PDF Info keys, RTF \userprops, HTML meta names) 0, 1, ..., then 0. Names and
//       texts are UTF-16LE too.
//   Close(context) frees the context.
// No C++ exception leaves a slot: every slot catches at the boundary and fails cleanly.
#ifndef ZT_MODULES_SUMKIT_SUMKIT_H
#define ZT_MODULES_SUMKIT_SUMKIT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ztutil.h"

namespace ztsk {

// SummaryInfo texts, in the record's field order.
enum TextField : int {
    kTitle,
    kSubject,
    kAuthor,
    kKeywords,
    kComments,
    kTemplate,
    kLastAuthor,
    kRevNumber,
    kAppName,
    kTextFieldCount
};
enum TimeField : int { kEditTime, kLastPrinted, kCreated, kLastSaved, kTimeFieldCount };
enum CountField : int { kPageCount, kWordCount, kCharCount, kCountFieldCount };

// A user-defined property: a text, a 32-bit integer, a file time, a truth value or a double.
struct UserValue {
    std::u16string name;
    int32_t type = PROPTYPE_TEXT; // PROPTYPE_TEXT, _INT, _TIME, _BOOL or _DOUBLE
    std::u16string text;
    int32_t number = 0; // PROPTYPE_INT and PROPTYPE_BOOL
    uint64_t time = 0;  // PROPTYPE_TIME
    double real = 0;    // PROPTYPE_DOUBLE
};

// What a reader found in its document.
struct Found {
    std::u16string text[kTextFieldCount];
    bool hasText[kTextFieldCount] = {};
    uint64_t time[kTimeFieldCount] = {};
    int32_t count[kCountFieldCount] = {};
    std::vector<UserValue> user;

    // An empty text counts as absent.
    void SetText(int field, std::u16string value) {
        if (value.empty()) return;
        text[field] = std::move(value);
        hasText[field] = true;
    }
    // Sets the text unless one is there already (the first source found wins).
    void OfferText(int field, std::u16string value) {
        if (!hasText[field]) SetText(field, std::move(value));
    }
    void AddUserText(std::u16string name, std::u16string value);
    bool Empty() const;
};

// Reads the document into a Found; false when it is not one this reader accepts (damaged,
// encrypted, too large). May throw; the boundary catches.
using ReadFn = bool (*)(ZAPIServices *t, IOObj *stream, Found *found);

namespace detail {
void *CreateWith(int32_t *status, void *servicesRec, ReadFn read);
void Fill(ReaderInterface *r, void *(ZT_CALL *create)(ZTWord, void *, int32_t *, ZTWord));
template <ReadFn F> void *ZT_CALL CreateFor(ZTWord, void *servicesRec, int32_t *status, ZTWord) {
    return CreateWith(status, servicesRec, F);
}
} // namespace detail

// Fills a reader interface whose Open runs `F` (slots 0-3, 5 and 6; the others null). Each
// reader gets a Create of its own, so several readers can live in one program.
template <ReadFn F> void FillReaderInterface(ReaderInterface *r) { detail::Fill(r, &detail::CreateFor<F>); }

// ---- Reading the document through its IOObj. ----

// Reads from the start of the stream, at most `max` bytes, into *out. Sets *whole to whether the
// stream ended within that. False when the stream cannot be read (no Read or Seek, a failed seek,
// a read error).
bool ReadHead(IOObj *stream, size_t max, std::string *out, bool *whole);

// ---- Texts. ----

std::u16string FromUtf8(const char *s, size_t n);
inline std::u16string FromUtf8(const std::string &s) { return FromUtf8(s.data(), s.size()); }
// UTF-16 in big-endian byte order (an odd last byte is dropped).
std::u16string FromUtf16Be(const char *s, size_t n);
std::u16string FromUtf16Le(const char *s, size_t n);
std::u16string FromAscii(const char *s);
// Text in `charset` (a CharsetId 1-48) through the table's own translation tables: the
// CharsetToUnicode slot, with the table's CharsetInUse switched to `charset` for the call.
std::u16string FromCharset(ZAPIServices *t, int32_t charset, const char *s, size_t n);
// Removes blanks (space, tab, CR, LF) at both ends.
std::u16string Trim(const std::u16string &s);
bool HasReplacement(const std::u16string &s);
std::string ToUtf8(const std::u16string &s); // for tests and messages

// ---- Times. ----

// A civil date and time, `zoneSeconds` east of UTC, as a file time; false when a field is out
// of range or the time is before 1601.
bool FileTimeOf(int64_t year, int month, int day, int hour, int minute, int second,
                int64_t zoneSeconds, uint64_t *fileTime);
// An ISO 8601 / W3C date-time: "YYYY", "YYYY-MM", "YYYY-MM-DD", then optionally "THH:MM",
// ":SS", a fraction and "Z" or "+HH:MM"/"-HH:MM". No zone means UTC.
bool ParseIsoTime(const std::string &s, uint64_t *fileTime);

} // namespace ztsk

#endif
