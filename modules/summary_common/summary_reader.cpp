// Summary properties of OOXML and ODF packages. The modules' ZIP reader reads the container
// through the IOObj; expat parses the parts. Parts are read only up to kMaxPart bytes, so a
// package whose metadata part inflates without end costs a bounded amount of memory.
//
// Memory: the context, the parser, the maps of what the parts say and every text handed out come
// from the table's MemoryOps. libzip cannot be given an allocator and takes what it needs for
// the archive's directory from malloc; it frees all of it when the archive is closed, before
// Open returns.
#include "modules/summary_common/summary_reader.h"

#include <expat.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "modules/common/utf.h"
#include "modules/common/zip_io.h"

namespace ztsum {

namespace {

constexpr uint64_t kMaxPart = 4u << 20;

const char kNsDc[] = "http://purl.org/dc/elements/1.1/";
const char kNsDcTerms[] = "http://purl.org/dc/terms/";
const char kNsCore[] = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
const char kNsApp[] = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
const char kNsCustom[] = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
const char kNsVt[] = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
const char kNsMeta[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
const char kNsXlink[] = "http://www.w3.org/1999/xlink";
const char kAttrMetaName[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0 name";
const char kAttrMetaValueType[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0 value-type";

// ---- Memory from the table. ----

// An allocator over the table's MemoryOps for the module's containers; running out throws
// std::bad_alloc, which the slots catch.
template <class T> struct HostAlloc {
    using value_type = T;
    MemoryOps *mem;
    explicit HostAlloc(MemoryOps *m) : mem(m) {}
    template <class U> HostAlloc(const HostAlloc<U> &o) : mem(o.mem) {}
    T *allocate(size_t n) {
        if (n > size_t(std::numeric_limits<int32_t>::max()) / sizeof(T)) throw std::bad_alloc();
        void *p = mem->Alloc(mem, static_cast<int32_t>(n * sizeof(T)));
        if (!p) throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) { mem->Free(mem, p); }
    template <class U> bool operator==(const HostAlloc<U> &o) const { return mem == o.mem; }
};

using Text = std::basic_string<char, std::char_traits<char>, HostAlloc<char>>;

// What the package says, in UTF-8, keyed "namespace local" as expat reports names.
using Values = std::map<Text, Text, std::less<>, HostAlloc<std::pair<const Text, Text>>>;

// A user-defined property as the package writes it: its name, the type it declares (the vt:
// element's local name, or ODF's meta:value-type) and its text.
struct UserValue {
    Text name, type, text;
};
using UserValues = std::vector<UserValue, HostAlloc<UserValue>>;

// A user-defined property as handed out by UserProperty: the entry's type, value and name, all
// memory behind them the table's.
struct UserOut {
    int32_t type;
    ZTWord value;
    char *name;
};

struct Context {
    ZAPIServices *table;
    Values values;
    UserValues users;
    bool odf;
    UserOut *out = nullptr; // from the last Summary mode 0; released by mode 1 and Close
    int32_t outCount = 0;
    Context(ZAPIServices *t)
        : table(t), values(HostAlloc<char>(&t->Memory)), users(HostAlloc<char>(&t->Memory)),
          odf(false) {}
};

// ---- XML: the text of every leaf element, and the attributes worth keeping. ----

// expat's memory functions take no context; the table's record is the one of the parse that
// runs on this thread (a parser lives only inside ParseXml). A failed allocation is noted:
// expat reports some of them as other errors (an unbound prefix), which must not pass for a
// part that is not well-formed.
struct ParseMemory {
    MemoryOps *mem;
    bool failed = false;
    ParseMemory *before;
    explicit ParseMemory(MemoryOps *m);
    ~ParseMemory();
};
// Static TLS (initial-exec): the module may be unloaded while the thread lives on, and a
// dynamic TLS block of an unloaded module is left dangling for tools that walk every thread's
// blocks (LeakSanitizer crashes on it). One pointer fits the loader's static TLS reserve.
__attribute__((tls_model("initial-exec"))) thread_local ParseMemory *tParseMemory = nullptr;
ParseMemory::ParseMemory(MemoryOps *m) : mem(m), before(tParseMemory) { tParseMemory = this; }
ParseMemory::~ParseMemory() { tParseMemory = before; }

void *Noted(void *p) {
    if (!p) tParseMemory->failed = true;
    return p;
}
void *XmlMalloc(size_t n) {
    MemoryOps *m = tParseMemory->mem;
    if (n > size_t(std::numeric_limits<int32_t>::max())) return Noted(nullptr);
    return Noted(m->Alloc(m, static_cast<int32_t>(n ? n : 1)));
}
void *XmlRealloc(void *p, size_t n) {
    MemoryOps *m = tParseMemory->mem;
    if (n > size_t(std::numeric_limits<int32_t>::max())) return Noted(nullptr);
    return Noted(m->Realloc(m, p, static_cast<int32_t>(n ? n : 1)));
}
void XmlFree(void *p) { tParseMemory->mem->Free(tParseMemory->mem, p); }

struct Parse {
    Values *values;
    UserValues *users;
    Text path; // current element name
    Text text;
    int depth = 0;
    XML_Parser parser = nullptr;
    bool failed = false; // out of memory in a handler, or a bound passed: the parse fails
    bool noMemory = false;
    // Text and attribute bytes kept so far, bounded like the part itself: a part that says more
    // fails like a part over the bound.
    size_t kept = 0;
    // The user-defined property being read: its element's depth (0: none), name and type.
    int userDepth = 0;
    bool odfUser = false;
    bool userNested = false; // a vector or array, which has no single value to hand out
    Text userName, userType;
    Parse(Values *v, UserValues *u, MemoryOps *m)
        : values(v), users(u), path(HostAlloc<char>(m)), text(HostAlloc<char>(m)),
          userName(HostAlloc<char>(m)), userType(HostAlloc<char>(m)) {}
};

void Fail(Parse *p) {
    p->failed = true;
    XML_StopParser(p->parser, XML_FALSE);
}

// Counts n more bytes against the bound; false (and the parse stopped) past it.
bool Keep(Parse *p, size_t n) {
    if (n <= kMaxPart - p->kept) {
        p->kept += n;
        return true;
    }
    Fail(p);
    return false;
}

// No exception may unwind through expat's C frames: a handler that runs out of memory stops the
// parser instead.
template <class F> void Guarded(Parse *p, F &&f) {
    try {
        f();
    } catch (...) {
        p->noMemory = true;
        Fail(p);
    }
}

// "namespace local" equals the two parts.
bool IsName(const char *name, const char *ns, const char *local) {
    size_t n = std::strlen(ns);
    return std::strncmp(name, ns, n) == 0 && name[n] == ' ' && std::strcmp(name + n + 1, local) == 0;
}

const char *Attr(const XML_Char **attrs, const char *name) {
    for (int i = 0; attrs[i]; i += 2)
        if (std::strcmp(attrs[i], name) == 0) return attrs[i + 1];
    return nullptr;
}

void XMLCALL OnStart(void *user, const XML_Char *name, const XML_Char **attrs) {
    Parse *p = static_cast<Parse *>(user);
    Guarded(p, [&] {
        ++p->depth;
        p->path = name;
        p->text.clear();
        if (p->userDepth && p->depth > p->userDepth + (p->odfUser ? 0 : 1)) p->userNested = true;
        if (p->userDepth && !p->odfUser && p->depth == p->userDepth + 1) {
            // The value's element: vt:lpwstr, vt:i4, vt:filetime ...
            size_t ns = std::strlen(kNsVt);
            bool vt = std::strncmp(name, kNsVt, ns) == 0 && name[ns] == ' ';
            p->userType = vt ? name + ns + 1 : "";
        }
        bool odfUser = IsName(name, kNsMeta, "user-defined");
        if (odfUser || IsName(name, kNsCustom, "property")) {
            // OOXML names the property in a plain attribute and types it by the value's element;
            // ODF uses meta:name and meta:value-type (a string when absent).
            p->odfUser = odfUser;
            const char *n = Attr(attrs, odfUser ? kAttrMetaName : "name");
            const char *type = odfUser ? Attr(attrs, kAttrMetaValueType) : "";
            if (!Keep(p, (n ? std::strlen(n) : 0) + (type ? std::strlen(type) : 0))) return;
            p->userDepth = p->depth;
            p->userNested = n == nullptr;
            p->userName = n ? n : "";
            p->userType = type ? type : "string";
            return;
        }
        // ODF keeps statistics and the template's location in attributes.
        if (IsName(name, kNsMeta, "document-statistic") || IsName(name, kNsMeta, "template")) {
            for (int i = 0; attrs[i]; i += 2) {
                const char *value = attrs[i + 1];
                if (!Keep(p, std::strlen(value))) return;
                Text key(name, p->path.get_allocator());
                key += '@';
                key += attrs[i];
                p->values->insert_or_assign(key, Text(value, key.get_allocator()));
            }
        }
    });
}

void XMLCALL OnEnd(void *user, const XML_Char *name) {
    Parse *p = static_cast<Parse *>(user);
    Guarded(p, [&] {
        int depth = p->depth--;
        bool leaf = p->path == name;
        if (p->userDepth && depth == p->userDepth + (p->odfUser ? 0 : 1) && leaf && !p->userNested) {
            p->users->push_back(UserValue{p->userName, p->userType, p->text});
        } else if (leaf && !p->userDepth) {
            Text &slot = p->values->try_emplace(p->path, p->path.get_allocator()).first->second;
            // Repeated elements (ODF keywords) are joined.
            if (!slot.empty() && !p->text.empty()) slot += "; ";
            slot += p->text;
        }
        if (depth == p->userDepth) {
            p->userDepth = 0;
            p->userNested = false;
        }
        p->path.clear();
        p->text.clear();
    });
}

void XMLCALL OnText(void *user, const XML_Char *s, int len) {
    Parse *p = static_cast<Parse *>(user);
    Guarded(p, [&] {
        // expat may deliver one run of text in several calls, so pieces are appended. Text after a
        // child's end, such as indentation, arrives with path empty and is dropped before it
        // counts against the bound.
        if (!p->path.empty() && Keep(p, size_t(len))) p->text.append(s, size_t(len));
    });
}

// Package parts never declare entities; a part that does is refused, whatever it expands to.
void XMLCALL OnEntityDecl(void *user, const XML_Char *, int, const XML_Char *, int,
                          const XML_Char *, const XML_Char *, const XML_Char *, const XML_Char *) {
    Fail(static_cast<Parse *>(user));
}

// Parses a part into the maps; false when it is not well-formed or breaks a bound. Running out
// of memory throws bad_alloc instead: a part that could not be read for want of memory must not
// pass for one that says nothing.
bool ParseXml(MemoryOps *mem, const ztc::ZipBuffer &doc, Values *values, UserValues *users) {
    if (doc.size() > size_t(std::numeric_limits<int>::max())) return false;
    ParseMemory scope(mem);
    const XML_Memory_Handling_Suite suite{XmlMalloc, XmlRealloc, XmlFree};
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> owned(
        XML_ParserCreate_MM("UTF-8", &suite, " "), XML_ParserFree);
    XML_Parser parser = owned.get();
    if (!parser) throw std::bad_alloc();
    Parse p(values, users, mem);
    p.parser = parser;
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetEntityDeclHandler(parser, OnEntityDecl);
    // External entities and parameter entities are never read.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) != XML_STATUS_ERROR;
    if (p.noMemory || scope.failed) throw std::bad_alloc();
    return ok && !p.failed;
}

Text Key(MemoryOps *mem, const char *ns, const char *local) {
    Text k(ns, HostAlloc<char>(mem));
    k += ' ';
    k += local;
    return k;
}

// Reads a whole part; false when it is missing, unreadable or larger than kMaxPart (a part cut
// short would be parsed as something the document does not say). No memory for it throws.
bool ReadPart(ztc::ZipReader &zip, const char *name, ztc::ZipBuffer *out) {
    ztc::ZipStatus r = zip.Read(name, kMaxPart, out);
    if (r == ztc::ZipStatus::NoMemory) throw std::bad_alloc();
    return r == ztc::ZipStatus::Ok;
}

// ---- Conversions. ----

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool Digits(std::string_view s, size_t at, size_t n, int *out) {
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

// The text without the white space that XML allows around a value.
std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// A whole decimal integer in the 32-bit range (a leading '+' allowed, as xs:int allows it).
bool ParseInt32(std::string_view s, int32_t *out) {
    s = Trim(s);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    int32_t v;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    *out = v;
    return true;
}

// A whole finite number, read the same in every locale.
bool ParseDouble(std::string_view s, double *out) {
    s = Trim(s);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double v;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// The counts of the summary record: a count that is not a number reads as absent (0).
int32_t ToInt(std::string_view s) {
    int32_t v = 0;
    return ParseInt32(s, &v) ? v : 0;
}

// UTF-8 as UTF-16LE ending in a 16-bit zero, allocated through the table.
char *ToUtf16(MemoryOps *mem, std::string_view utf8) {
    // Every byte gives at most one unit.
    if (utf8.size() >= size_t(std::numeric_limits<int32_t>::max()) / 2) return nullptr;
    int32_t bytes = static_cast<int32_t>((utf8.size() + 1) * 2);
    uint16_t *units = static_cast<uint16_t *>(mem->Alloc(mem, bytes));
    if (!units) return nullptr;
    size_t n = ztc::Utf8ToUtf16(utf8.data(), utf8.size(), units);
    units[n] = 0;
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t i = 0; i < n; ++i) units[i] = uint16_t(units[i] << 8 | units[i] >> 8);
    }
    return reinterpret_cast<char *>(units);
}

void PutTime(uint8_t *field, uint64_t v) {
    // Written byte by byte, lowest first, so the field needs no alignment and the layout does not
    // depend on the host.
    for (int i = 0; i < 8; ++i) field[i] = uint8_t(v >> (8 * i));
}

// ---- User-defined properties. ----

void ReleaseUsers(Context *c) {
    MemoryOps *mem = &c->table->Memory;
    for (int32_t i = 0; i < c->outCount; ++i) {
        UserOut &u = c->out[i];
        if (u.type != PROPTYPE_INT && u.type != PROPTYPE_BOOL)
            mem->Free(mem, reinterpret_cast<void *>(u.value));
        mem->Free(mem, u.name);
    }
    mem->Free(mem, c->out);
    c->out = nullptr;
    c->outCount = 0;
}

bool OneOf(std::string_view s, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (s == n) return true;
    return false;
}

// The value of one user-defined property as an entry's type and value; false when the package
// gives it a type that has no single value (vectors, blobs, errors, empty). A value that its
// type cannot read (an i4 of "many") is handed out as the text the package wrote, so nothing is
// lost. Fails only when memory runs out (bad_alloc).
bool UserEntry(MemoryOps *mem, const UserValue &u, UserOut *out) {
    std::string_view type = u.type, text = u.text;
    enum { kText, kInt, kBool, kDouble, kTime } kind;
    if (OneOf(type, {"lpwstr", "lpstr", "bstr", "clsid", "string", "time"}))
        kind = kText; // an ODF time is a duration, as written
    else if (OneOf(type, {"i1", "i2", "i4", "i8", "int", "ui1", "ui2", "ui4", "ui8", "uint"}))
        kind = kInt;
    else if (OneOf(type, {"bool", "boolean"}))
        kind = kBool;
    else if (OneOf(type, {"r4", "r8", "decimal", "cy", "float", "percentage", "currency"}))
        kind = kDouble;
    else if (OneOf(type, {"filetime", "date"}))
        kind = kTime;
    else
        return false;
    auto block = [&](const void *bytes) {
        void *p = mem->Alloc(mem, 8);
        if (!p) throw std::bad_alloc();
        std::memcpy(p, bytes, 8);
        return reinterpret_cast<ZTWord>(p);
    };
    int32_t i;
    double d;
    uint64_t ft;
    std::string_view v = Trim(text);
    if (kind == kInt && ParseInt32(text, &i)) {
        // A 64-bit or unsigned value beyond the 32-bit range stays text.
        *out = {PROPTYPE_INT, ZTWord(i), nullptr};
    } else if (kind == kBool && OneOf(v, {"true", "1", "false", "0"})) {
        *out = {PROPTYPE_BOOL, ZTWord(v == "true" || v == "1" ? 1 : 0), nullptr};
    } else if (kind == kDouble && ParseDouble(text, &d)) {
        *out = {PROPTYPE_DOUBLE, block(&d), nullptr};
    } else if (kind == kTime && ParseIsoTime(v, &ft)) {
        uint8_t le[8];
        PutTime(le, ft);
        *out = {PROPTYPE_TIME, block(le), nullptr};
    } else {
        char *t = ToUtf16(mem, text);
        if (!t) throw std::bad_alloc();
        *out = {PROPTYPE_TEXT, reinterpret_cast<ZTWord>(t), nullptr};
    }
    out->name = ToUtf16(mem, u.name);
    if (!out->name) {
        if (out->type != PROPTYPE_INT && out->type != PROPTYPE_BOOL)
            mem->Free(mem, reinterpret_cast<void *>(out->value));
        throw std::bad_alloc();
    }
    return true;
}

// Builds what UserProperty hands out; throws bad_alloc with nothing left behind.
void BuildUsers(Context *c) {
    MemoryOps *mem = &c->table->Memory;
    ReleaseUsers(c);
    if (c->users.empty()) return;
    if (c->users.size() > size_t(std::numeric_limits<int32_t>::max()) / sizeof(UserOut))
        throw std::bad_alloc();
    c->out = static_cast<UserOut *>(
        mem->Calloc(mem, static_cast<int32_t>(c->users.size()), sizeof(UserOut)));
    if (!c->out) throw std::bad_alloc();
    try {
        for (const UserValue &u : c->users)
            if (!u.name.empty() && UserEntry(mem, u, &c->out[c->outCount])) ++c->outCount;
    } catch (...) {
        ReleaseUsers(c);
        throw;
    }
}

Context *Ctx(void *c) { return static_cast<Context *>(c); }

// ---- The slots. ----

void *ZT_CALL Create(ZTWord zero, void *servicesRec, int32_t *status, ZTWord zero2) {
    ZAPIServices *t = servicesRec ? *static_cast<ZAPIServices **>(servicesRec) : nullptr;
    if (status) *status = 0;
    if (!t) return nullptr;
    void *mem = t->Memory.Alloc(&t->Memory, sizeof(Context));
    if (!mem) return nullptr;
    return new (mem) Context(t); // allocates nothing more
}

int32_t ZT_CALL Close(void *context) {
    Context *c = Ctx(context);
    if (!c) return 0;
    ZAPIServices *t = c->table;
    ReleaseUsers(c);
    c->~Context();
    t->Memory.Free(&t->Memory, c);
    return 1;
}

int32_t ZT_CALL Open(void *context, IOObj *stream, DetectInfo *info, int32_t a, int32_t b,
                     int32_t c2, int32_t *status) {
    Context *c = Ctx(context);
    if (status) *status = 1;
    if (!c) return 0;
    MemoryOps *mem = &c->table->Memory;
    ReleaseUsers(c);
    c->values.clear();
    c->users.clear();
    try {
        ztc::ZipReader zip(mem);
        if (!zip.Open(stream)) return 0;
        ztc::ZipBuffer part;
        bool found = false;
        if (ReadPart(zip, "docProps/core.xml", &part)) {
            found = ParseXml(mem, part, &c->values, &c->users);
            c->odf = false;
            // The extended and custom parts add to the core part; without them it stands alone.
            if (ReadPart(zip, "docProps/app.xml", &part)) ParseXml(mem, part, &c->values, &c->users);
            UserValues custom{HostAlloc<char>(mem)};
            if (ReadPart(zip, "docProps/custom.xml", &part) &&
                ParseXml(mem, part, &c->values, &custom))
                c->users = std::move(custom);
        } else if (ReadPart(zip, "meta.xml", &part)) {
            found = ParseXml(mem, part, &c->values, &c->users);
            c->odf = true;
        }
        if (!found) {
            c->values.clear();
            c->users.clear();
            return 0;
        }
        if (status) *status = 0;
        return 1;
    } catch (...) {
        c->values.clear();
        c->users.clear();
        return 0;
    }
}

int32_t ZT_CALL Charset(void *context) { return context ? CHARSET_UNICODE : 0; }

char **TextFields(SummaryInfo *s, int i) {
    // The order must match the texts array in Summary, which stores texts[i] through TextFields(s,
    // i).
    char **f[9] = {&s->Title,    &s->Subject,    &s->Author,    &s->Keywords, &s->Comments,
                   &s->Template, &s->LastAuthor, &s->RevNumber, &s->AppName};
    return f[i];
}

// Clearing each pointer makes a second call harmless. A pointer that is not null is freed, so the
// caller's record must hold null or texts from this table before its first use.
void ReleaseTexts(ZAPIServices *t, SummaryInfo *s) {
    for (int i = 0; i < 9; ++i) {
        char **f = TextFields(s, i);
        if (*f) t->Memory.Free(&t->Memory, *f);
        *f = nullptr;
    }
}

int32_t ZT_CALL Summary(void *context, SummaryInfo *s, int32_t mode) {
    Context *c = Ctx(context);
    if (!c || !s) return 0;
    ZAPIServices *t = c->table;
    MemoryOps *mem = &t->Memory;
    if (mode == 1) {
        ReleaseTexts(t, s);
        ReleaseUsers(c);
        return 1;
    }
    if (mode != 0) return 0;
    try {
        const Values &v = c->values;
        auto get = [&](const char *ns, const char *local, const char *attrNs = nullptr,
                       const char *attr = nullptr) -> std::string_view {
            Text key = Key(mem, ns, local);
            if (attrNs) {
                key += '@';
                key += attrNs;
                key += ' ';
                key += attr;
            }
            auto it = v.find(key);
            return it == v.end() ? std::string_view() : std::string_view(it->second);
        };
        // Per field: the OOXML source, then the ODF one.
        std::string_view texts[9];
        if (!c->odf) {
            texts[0] = get(kNsDc, "title");
            texts[1] = get(kNsDc, "subject");
            texts[2] = get(kNsDc, "creator");
            texts[3] = get(kNsCore, "keywords");
            texts[4] = get(kNsDc, "description");
            texts[5] = get(kNsApp, "Template");
            texts[6] = get(kNsCore, "lastModifiedBy");
            texts[7] = get(kNsCore, "revision");
            texts[8] = get(kNsApp, "Application");
        } else {
            texts[0] = get(kNsDc, "title");
            texts[1] = get(kNsDc, "subject");
            texts[2] = get(kNsMeta, "initial-creator");
            texts[3] = get(kNsMeta, "keyword");
            texts[4] = get(kNsDc, "description");
            texts[5] = get(kNsMeta, "template", kNsXlink, "title");
            if (texts[5].empty()) texts[5] = get(kNsMeta, "template", kNsXlink, "href");
            texts[6] = get(kNsDc, "creator");
            texts[7] = get(kNsMeta, "editing-cycles");
            texts[8] = get(kNsMeta, "generator");
        }
        // The texts go out as UTF-16LE (Charset gives CHARSET_UNICODE): the library converts
        // them into the character set in use, and loses nothing when that is Unicode too.
        for (int i = 0; i < 9; ++i) {
            if (texts[i].empty()) continue;
            char *text = ToUtf16(mem, texts[i]);
            if (!text) {
                ReleaseTexts(t, s);
                return 0;
            }
            *TextFields(s, i) = text;
        }
        uint64_t ft;
        std::string_view printed = c->odf ? get(kNsMeta, "print-date") : get(kNsCore, "lastPrinted");
        std::string_view created = c->odf ? get(kNsMeta, "creation-date") : get(kNsDcTerms, "created");
        std::string_view saved = c->odf ? get(kNsDc, "date") : get(kNsDcTerms, "modified");
        if (ParseIsoTime(Trim(printed), &ft)) PutTime(s->LastPrinted, ft);
        if (ParseIsoTime(Trim(created), &ft)) PutTime(s->Create_DTM, ft);
        if (ParseIsoTime(Trim(saved), &ft)) PutTime(s->LastSave_DTM, ft);
        if (c->odf) {
            if (ParseDuration(Trim(get(kNsMeta, "editing-duration")), &ft)) PutTime(s->EditTime, ft);
            s->PageCount = ToInt(get(kNsMeta, "document-statistic", kNsMeta, "page-count"));
            s->WordCount = ToInt(get(kNsMeta, "document-statistic", kNsMeta, "word-count"));
            s->CharCount = ToInt(get(kNsMeta, "document-statistic", kNsMeta, "character-count"));
        } else {
            // TotalTime counts minutes.
            int32_t minutes = ToInt(get(kNsApp, "TotalTime"));
            if (minutes > 0) PutTime(s->EditTime, uint64_t(minutes) * 600000000ull);
            s->PageCount = ToInt(get(kNsApp, "Pages"));
            s->WordCount = ToInt(get(kNsApp, "Words"));
            s->CharCount = ToInt(get(kNsApp, "Characters"));
            s->Security = ToInt(get(kNsApp, "DocSecurity"));
        }
        BuildUsers(c);
        return 1;
    } catch (...) {
        ReleaseTexts(t, s);
        ReleaseUsers(c);
        return 0;
    }
}

int32_t ZT_CALL UserProperty(void *context, int32_t index, PropertyEntry *entry) {
    Context *c = Ctx(context);
    if (!c || !entry || index < 0 || index >= c->outCount) return 0;
    const UserOut &u = c->out[index];
    entry->present = 1;
    entry->type = u.type;
    entry->value = u.value;
    entry->name = u.name;
    return 1;
}

} // namespace

bool ParseIsoTime(std::string_view s, uint64_t *fileTime) {
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!Digits(s, 0, 4, &y) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, &mo) || s[7] != '-' ||
        !Digits(s, 8, 2, &d))
        return false;
    size_t i = 10;
    uint64_t fraction = 0; // in 100 ns
    int64_t zone = 0;      // seconds east of UTC
    if (i < s.size() && (s[i] == 'T' || s[i] == ' ')) {
        if (!Digits(s, i + 1, 2, &h) || s.size() < i + 6 || s[i + 3] != ':' || !Digits(s, i + 4, 2, &mi))
            return false;
        i += 6;
        if (i < s.size() && s[i] == ':') {
            if (!Digits(s, i + 1, 2, &sec)) return false;
            i += 3;
            if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
                ++i;
                uint64_t scale = 1000000;
                while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                    fraction += uint64_t(s[i] - '0') * scale;
                    scale /= 10;
                    ++i;
                }
            }
        }
        if (i < s.size() && s[i] == 'Z') {
            ++i;
        } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            int zh, zm = 0;
            if (!Digits(s, i + 1, 2, &zh)) return false;
            size_t j = i + 3;
            if (j < s.size() && s[j] == ':') ++j;
            if (j < s.size() && !Digits(s, j, 2, &zm)) return false;
            if (j < s.size()) j += 2;
            zone = (s[i] == '+' ? 1 : -1) * (int64_t(zh) * 3600 + zm * 60);
            i = j;
        }
    }
    if (i != s.size() || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || sec > 60)
        return false;
    int64_t days = DaysFromCivil(y, unsigned(mo), unsigned(d)) + 134774; // 1601-01-01 to 1970
    int64_t seconds = days * 86400 + h * 3600 + mi * 60 + sec - zone;
    if (seconds < 0) return false;
    *fileTime = uint64_t(seconds) * 10000000ull + fraction;
    return true;
}

bool ParseDuration(std::string_view s, uint64_t *units) {
    if (s.size() < 2 || s[0] != 'P') return false;
    bool time = false, any = false;
    double total = 0;
    size_t i = 1;
    while (i < s.size()) {
        if (s[i] == 'T') {
            time = true;
            ++i;
            continue;
        }
        size_t j = i;
        while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
        if (j == i || j >= s.size()) return false;
        double v = 0;
        // from_chars reads the same in every locale (strtod would follow LC_NUMERIC).
        auto r = std::from_chars(s.data() + i, s.data() + j, v);
        if (r.ec != std::errc() || r.ptr != s.data() + j) return false;
        char u = s[j];
        double scale = !time ? (u == 'D' ? 86400 : u == 'W' ? 604800 : -1)
                             : (u == 'H' ? 3600 : u == 'M' ? 60 : u == 'S' ? 1 : -1);
        if (scale < 0) return false;
        total += v * scale;
        any = true;
        i = j + 1;
    }
    if (!any || total > 1e12) return false;
    *units = uint64_t(total * 1e7 + 0.5);
    return true;
}

void FillReaderInterface(ReaderInterface *r) {
    std::memset(r, 0, sizeof *r);
    r->Create = Create;
    r->Close = Close;
    r->Open = Open;
    r->Summary = Summary;
    r->Charset = Charset;
    r->UserProperty = UserProperty;
}

} // namespace ztsum
