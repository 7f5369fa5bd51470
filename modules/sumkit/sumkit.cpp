// The reader-interface plumbing of the PDF, RTF and HTML summary readers. What crosses to the
// library is allocated through the table's MemoryOps; the readers' working state (the Found
// record) lives on the C++ heap, and an allocation failure there is a std::bad_alloc that the
// slot catches, so it fails like any other.
#include "modules/sumkit/sumkit.h"

#include <algorithm>
#include <climits>

#include "modules/common/utf.h"

namespace ztsk {

namespace {

// One handed-out user property: its name and (for texts, times and doubles) its value buffer.
struct OutUser {
    // UTF-16LE copy made by Hand; the context owns it, and callers of UserProperty only borrow the
    // pointer.
    char *name;
    // Null for integers and truth values, whose content sits in number instead; UserProperty tells
    // the two apart by this null.
    char *value;
    int32_t type;
    int32_t number;
};

// One reader instance, built by CreateWith in the table's memory. Open fills found, and Summary
// copies from it into out, so the handed-out buffers share no storage with found. out and outCount
// change together: a null out goes with a count of 0.
struct Context {
    ZAPIServices *table;
    ReadFn read;
    Found found;
    bool opened = false;
    OutUser *out = nullptr; // handed out by the last Summary mode 0
    int32_t outCount = 0;
};

MemoryOps *Mem(Context *c) { return &c->table->Memory; }

// A UTF-16LE copy ending in a 16-bit zero, from the table's Alloc.
char *Hand(Context *c, const std::u16string &s) {
    // Keeps the byte count within int32_t: at the limit of 1073741822 units, size * 2 + 2 is
    // 2147483646. An empty string still yields a two-byte buffer, so null means failure only.
    if (s.size() > size_t(INT32_MAX / 2 - 1)) return nullptr;
    int32_t bytes = int32_t(s.size() * 2 + 2);
    char *p = static_cast<char *>(Mem(c)->Alloc(Mem(c), bytes));
    if (!p) return nullptr;
    for (size_t i = 0; i < s.size(); ++i) {
        p[2 * i] = char(s[i] & 0xFF);
        p[2 * i + 1] = char(s[i] >> 8);
    }
    p[bytes - 2] = p[bytes - 1] = 0;
    return p;
}

char *HandBytes(Context *c, const void *data, int32_t n) {
    char *p = static_cast<char *>(Mem(c)->Alloc(Mem(c), n));
    if (p) std::memcpy(p, data, size_t(n));
    return p;
}

// Stores the value low byte first by shifting, so the layout does not depend on the machine:
// 0x0102 becomes 02 01 and six zero bytes.
void PutTime(uint8_t *field, uint64_t v) {
    for (int i = 0; i < 8; ++i) field[i] = uint8_t(v >> (8 * i));
}

char **TextSlot(SummaryInfo *s, int i) {
    // The order must follow the TextField enum, since callers index with its values: 2 is kAuthor
    // and has to give Author.
    char **f[kTextFieldCount] = {&s->Title,    &s->Subject,    &s->Author,
                                 &s->Keywords, &s->Comments,   &s->Template,
                                 &s->LastAuthor, &s->RevNumber, &s->AppName};
    return f[i];
}

// Also undoes a half-finished HandUser, so name and value may be null here and go to Free as they
// are. Resetting out and outCount makes a second call find no entries, and UserProperty then
// answers 0 for every index.
void ReleaseUser(Context *c) {
    for (int32_t i = 0; i < c->outCount; ++i) {
        Mem(c)->Free(Mem(c), c->out[i].name);
        Mem(c)->Free(Mem(c), c->out[i].value);
    }
    Mem(c)->Free(Mem(c), c->out);
    c->out = nullptr;
    c->outCount = 0;
}

// Frees every text slot of the record, set or not, so each must hold null or a pointer from this
// table's allocator. Nulling the slot afterwards keeps a repeated release from freeing the same
// text twice.
void ReleaseRecord(Context *c, SummaryInfo *s) {
    for (int i = 0; i < kTextFieldCount; ++i) {
        char **f = TextSlot(s, i);
        Mem(c)->Free(Mem(c), *f);
        *f = nullptr;
    }
    ReleaseUser(c);
}

// Hands out the user properties; false (nothing left allocated) when memory runs out.
bool HandUser(Context *c) {
    const std::vector<UserValue> &user = c->found.user;
    if (user.empty()) return true;
    if (user.size() > size_t(INT32_MAX / sizeof(OutUser))) return false;
    c->out = static_cast<OutUser *>(
        Mem(c)->Calloc(Mem(c), int32_t(user.size()), int32_t(sizeof(OutUser))));
    if (!c->out) return false;
    // Set before the entries are filled: when a later allocation fails, the ReleaseRecord call in
    // Summary walks all entries, and those not reached yet are still zero from Calloc.
    c->outCount = int32_t(user.size());
    for (size_t i = 0; i < user.size(); ++i) {
        const UserValue &u = user[i];
        OutUser &o = c->out[i];
        std::memset(&o, 0, sizeof o);
        o.type = u.type;
        o.name = Hand(c, u.name);
        if (!o.name) return false;
        switch (u.type) {
        case PROPTYPE_TEXT:
            o.value = Hand(c, u.text);
            break;
        case PROPTYPE_TIME: {
            uint8_t v[8];
            PutTime(v, u.time);
            o.value = HandBytes(c, v, 8);
            break;
        }
        case PROPTYPE_DOUBLE:
            o.value = HandBytes(c, &u.real, int32_t(sizeof u.real));
            break;
        default:
            o.number = u.number;
            // Skips the null check below, because integers and truth values have no buffer and
            // would otherwise look like a failed allocation.
            continue;
        }
        if (!o.value) return false;
    }
    return true;
}

int32_t ZT_CALL Close(void *context) {
    Context *c = static_cast<Context *>(context);
    if (!c) return 0;
    // Has to run before the destructor, as it needs both the table and the out array.
    ReleaseUser(c);
    // The table pointer is copied out because the context is gone once its destructor has run. The
    // memory came from the table's Alloc with a placement new, hence the explicit destructor and
    // Free instead of delete.
    ZAPIServices *t = c->table;
    c->~Context();
    t->Memory.Free(&t->Memory, c);
    return 1;
}

int32_t ZT_CALL Open(void *context, IOObj *stream, DetectInfo *, int32_t, int32_t, int32_t,
                     int32_t *status) {
    Context *c = static_cast<Context *>(context);
    if (status) *status = 1;
    if (!c || !stream || !stream->Read || !stream->Seek) return 0;
    // Cleared first, so that after a failed Open on a reused context Summary mode 0 refuses
    // instead of serving the previous document.
    c->opened = false;
    try {
        c->found = Found{};
        // A document that parses but carries no property fails just like an unreadable one.
        // Whatever was collected before a failure or an exception is dropped.
        if (!c->read(c->table, stream, &c->found) || c->found.Empty()) {
            c->found = Found{};
            return 0;
        }
    } catch (...) {
        c->found = Found{};
        return 0;
    }
    c->opened = true;
    if (status) *status = 0;
    return 1;
}

int32_t ZT_CALL Summary(void *context, SummaryInfo *s, int32_t mode) {
    Context *c = static_cast<Context *>(context);
    if (!c || !s) return 0;
    // Taking back is allowed whether or not a document is open, so it comes before the opened
    // check.
    if (mode == 1) {
        ReleaseRecord(c, s);
        return 1;
    }
    if (mode != 0 || !c->opened) return 0;
    ReleaseUser(c); // a second mode 0 without mode 1 in between replaces the first
    const Found &f = c->found;
    for (int i = 0; i < kTextFieldCount; ++i) {
        if (!f.hasText[i]) continue;
        // Texts are handed out one at a time, and a failure releases the whole record. The caller
        // therefore never receives a partly filled set of texts together with a 0 result.
        char *text = Hand(c, f.text[i]);
        if (!text) {
            ReleaseRecord(c, s);
            return 0;
        }
        *TextSlot(s, i) = text;
    }
    // Same order as the TimeField enum. A time of zero means not found, and its field in the
    // record is left untouched.
    uint8_t *times[kTimeFieldCount] = {s->EditTime, s->LastPrinted, s->Create_DTM, s->LastSave_DTM};
    for (int i = 0; i < kTimeFieldCount; ++i)
        if (f.time[i]) PutTime(times[i], f.time[i]);
    s->PageCount = f.count[kPageCount];
    s->WordCount = f.count[kWordCount];
    s->CharCount = f.count[kCharCount];
    if (!HandUser(c)) {
        ReleaseRecord(c, s);
        return 0;
    }
    return 1;
}

int32_t ZT_CALL Charset(void *) { return CHARSET_UNICODE; }

int32_t ZT_CALL UserProperty(void *context, int32_t index, PropertyEntry *entry) {
    Context *c = static_cast<Context *>(context);
    // outCount is 0 until Summary mode 0 has run, so properties can be listed only between that
    // call and its release. With two properties, indexes 0 and 1 succeed and 2 ends the listing.
    if (!c || !entry || index < 0 || index >= c->outCount) return 0;
    const OutUser &o = c->out[index];
    entry->present = 1;
    entry->type = o.type;
    entry->name = o.name;
    // One field carries either a pointer or the number itself, and type tells the caller which. A
    // text, time or double cannot arrive here with a null value, because HandUser would have
    // failed.
    entry->value = o.value ? reinterpret_cast<ZTWord>(o.value) : ZTWord(o.number);
    return 1;
}

} // namespace

void Found::AddUserText(std::u16string name, std::u16string value) {
    UserValue u;
    u.name = std::move(name);
    u.type = PROPTYPE_TEXT;
    u.text = std::move(value);
    user.push_back(std::move(u));
}

// Zero times and counts count as absent, so a document whose only finding is a page count of 0 is
// empty, and Open rejects it.
bool Found::Empty() const {
    for (bool b : hasText)
        if (b) return false;
    for (uint64_t t : time)
        if (t) return false;
    for (int32_t n : count)
        if (n) return false;
    return user.empty();
}

namespace detail {

// servicesRec points at a record whose first member is the table pointer. status is set to 0 even
// when creation fails, so only the returned pointer tells success.
void *CreateWith(int32_t *status, void *servicesRec, ReadFn read) {
    ZAPIServices *t = servicesRec ? *static_cast<ZAPIServices **>(servicesRec) : nullptr;
    if (status) *status = 0;
    if (!t || !t->Memory.Alloc || !read) return nullptr;
    void *mem = t->Memory.Alloc(&t->Memory, int32_t(sizeof(Context)));
    if (!mem) return nullptr;
    try {
        return new (mem) Context{t, read, {}};
    } catch (...) {
        // The constructor did not finish, so there is no object to destroy and only the raw memory
        // goes back.
        t->Memory.Free(&t->Memory, mem);
        return nullptr;
    }
}

void Fill(ReaderInterface *r, void *(ZT_CALL *create)(ZTWord, void *, int32_t *, ZTWord)) {
    // Clears the whole interface first, which leaves the slots not assigned below null.
    std::memset(r, 0, sizeof *r);
    r->Create = create;
    r->Close = Close;
    r->Open = Open;
    r->Summary = Summary;
    r->Charset = Charset;
    r->UserProperty = UserProperty;
}

} // namespace detail

bool ReadHead(IOObj *stream, size_t max, std::string *out, bool *whole) {
    out->clear();
    *whole = false;
    if (!stream || !stream->Read || !stream->Seek) return false;
    if (!stream->Seek(stream, 0, IO_SEEK_SET)) return false;
    char buf[65536];
    while (out->size() < max) {
        size_t want = std::min(sizeof buf, max - out->size());
        int32_t n = stream->Read(stream, buf, int32_t(want));
        // A count above the request would make the append below run past buf, so it is treated as
        // a read error.
        if (n < 0 || size_t(n) > want) return false;
        if (n == 0) {
            *whole = true;
            return true;
        }
        out->append(buf, size_t(n));
    }
    // Exactly `max` bytes: whole only if nothing follows.
    char probe;
    // With max 10, a 10-byte stream gives 0 here and is whole; an 11-byte one gives 1 and is not.
    // The probed byte is not added to the output.
    int32_t n = stream->Read(stream, &probe, 1);
    if (n < 0) return false;
    *whole = n == 0;
    return true;
}

std::u16string FromUtf8(const char *s, size_t n) {
    // One unit per byte is enough room: a sequence of two or three bytes gives one unit, one of
    // four bytes gives two. The surplus is cut off afterwards.
    std::u16string out(n, u'\0');
    size_t units = ztc::Utf8ToUtf16(s, n, reinterpret_cast<uint16_t *>(out.data()));
    out.resize(units);
    return out;
}

std::u16string FromUtf16Be(const char *s, size_t n) {
    std::u16string out;
    out.reserve(n / 2);
    // Testing i + 1 keeps the pair inside the input. Surrogates are copied as they stand, without
    // checking that they pair up.
    for (size_t i = 0; i + 1 < n; i += 2)
        out.push_back(char16_t((uint8_t(s[i]) << 8) | uint8_t(s[i + 1])));
    return out;
}

std::u16string FromUtf16Le(const char *s, size_t n) {
    std::u16string out;
    out.reserve(n / 2);
    for (size_t i = 0; i + 1 < n; i += 2)
        out.push_back(char16_t((uint8_t(s[i + 1]) << 8) | uint8_t(s[i])));
    return out;
}

std::u16string FromAscii(const char *s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(char16_t(uint8_t(*s)));
    return out;
}

std::u16string FromCharset(ZAPIServices *t, int32_t charset, const char *s, size_t n) {
    std::u16string out;
    if (n == 0) return out;
    // The size limit keeps the doubled output length within int32_t. Without a translation slot,
    // or beyond the limit, ASCII is kept and every other byte becomes U+FFFD, which HasReplacement
    // can detect.
    if (!t->CharsetToUnicode || n > size_t(INT32_MAX / 2)) {
        for (size_t i = 0; i < n; ++i) out.push_back(uint8_t(s[i]) < 0x80 ? char16_t(s[i]) : u'\uFFFD');
        return out;
    }
    // Each byte gives at most one unit.
    std::string units(n * 2, '\0');
    TextSpan in{const_cast<char *>(s), int32_t(n)};
    TextSpan res{units.data(), int32_t(units.size())};
    // The charset travels through a field of the shared table, so the old value must be put back
    // for the table's other users.
    ZTWord saved = t->CharsetInUse;
    t->CharsetInUse = charset;
    t->CharsetToUnicode(t, &in, &res, '?', 0);
    t->CharsetInUse = saved;
    // res.len is taken as a byte count and clamped to the buffer; a zero or negative length gives
    // an empty text.
    size_t len = res.len > 0 ? std::min(size_t(res.len), units.size()) : 0;
    return FromUtf16Le(units.data(), len);
}

std::u16string Trim(const std::u16string &s) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool HasReplacement(const std::u16string &s) { return s.find(u'\uFFFD') != std::u16string::npos; }

std::string ToUtf8(const std::u16string &s) {
    // Three bytes per unit is the worst case, as a surrogate pair needs four bytes for its two
    // units.
    std::string out(s.size() * 3, '\0');
    out.resize(ztc::Utf16ToUtf8(reinterpret_cast<const uint16_t *>(s.data()), s.size(), out.data()));
    return out;
}

namespace {

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day last. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
// 146097 + 135080 - 719468 is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Needs exactly n decimal digits at `at`; signs and blanks fail, and *out is written only on
// success. There is no overflow check, so n must stay small (callers here use 2 and 4).
bool Digits(const std::string &s, size_t at, size_t n, int *out) {
    if (at + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[at + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

} // namespace

bool FileTimeOf(int64_t year, int month, int day, int hour, int minute, int second,
                int64_t zoneSeconds, uint64_t *fileTime) {
    // Second 60 is let through for leap seconds and simply runs into the next minute.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    static const int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The table gives February 29 days, so common years need the extra test: 1900-02-29 fails,
    // 2000-02-29 passes.
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
    int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day)) + 134774; // 1601 to 1970
    // Local time minus the eastward offset is UTC: 12:00 at +02:00 is 43200 - 7200 = 36000, or
    // 10:00.
    int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - zoneSeconds;
    // The start of 1601 itself is refused too, so a successful result is never 0, the value Found
    // uses for an absent time.
    if (seconds <= 0) return false;
    *fileTime = uint64_t(seconds) * 10000000ull;
    return true;
}

bool ParseIsoTime(const std::string &s, uint64_t *fileTime) {
    // Parts left out keep these defaults, so "2024" means 2024-01-01 00:00:00 UTC.
    int y, mo = 1, d = 1, h = 0, mi = 0, sec = 0;
    if (!Digits(s, 0, 4, &y)) return false;
    size_t i = 4;
    if (i < s.size() && s[i] == '-') {
        if (!Digits(s, i + 1, 2, &mo)) return false;
        i += 3;
        if (i < s.size() && s[i] == '-') {
            if (!Digits(s, i + 1, 2, &d)) return false;
            i += 3;
        }
    }
    uint64_t fraction = 0; // 100 ns units
    int64_t zone = 0;
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        if (!Digits(s, i + 1, 2, &h) || i + 3 >= s.size() || s[i + 3] != ':' ||
            !Digits(s, i + 4, 2, &mi))
            return false;
        i += 6;
        if (i < s.size() && s[i] == ':') {
            if (!Digits(s, i + 1, 2, &sec)) return false;
            i += 3;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                // The first fraction digit is worth 1000000 units of 100 ns, so ".25" gives
                // 2000000 + 500000. After seven digits the scale reaches 0, and further digits are
                // read but add nothing.
                uint64_t scale = 1000000;
                size_t start = i;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    fraction += uint64_t(s[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
                if (i == start) return false;
            }
        }
        if (i < s.size() && s[i] == 'Z') {
            ++i;
        } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            int zh, zm = 0;
            if (!Digits(s, i + 1, 2, &zh)) return false;
            size_t j = i + 3;
            // The colon and the minutes are optional: "+02", "+0230" and "+02:30" all pass. i
            // stays on the sign until zone is computed, because the sign is read again there.
            if (j < s.size() && s[j] == ':') ++j;
            if (j < s.size()) {
                if (!Digits(s, j, 2, &zm)) return false;
                j += 2;
            }
            if (zh > 23 || zm > 59) return false;
            zone = (s[i] == '+' ? 1 : -1) * (int64_t(zh) * 3600 + zm * 60);
            i = j;
        }
    }
    // Anything left over, such as text after the zone, rejects the whole string.
    if (i != s.size()) return false;
    uint64_t ft;
    if (!FileTimeOf(y, mo, d, h, mi, sec, zone, &ft)) return false;
    *fileTime = ft + fraction;
    return true;
}

} // namespace ztsk
