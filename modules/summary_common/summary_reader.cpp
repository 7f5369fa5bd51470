// Summary properties of OOXML and ODF packages. The modules' ZIP reader reads the container
// through the IOObj; expat parses the parts. Parts are read only up to kMaxPart bytes, so a
// package whose metadata part inflates without end costs a bounded amount of memory.
#include "modules/summary_common/summary_reader.h"

#include "modules/common/zip_io.h"

#include <expat.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>
#include <new>
#include <vector>

namespace ztsum {

namespace {

constexpr uint64_t kMaxPart = 4u << 20;

const char kNsDc[] = "http://purl.org/dc/elements/1.1/";
const char kNsDcTerms[] = "http://purl.org/dc/terms/";
const char kNsCore[] = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
const char kNsApp[] = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
const char kNsMeta[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";
const char kNsXlink[] = "http://www.w3.org/1999/xlink";

// What the package says, in UTF-8, keyed "namespace local" as expat reports names.
using Values = std::map<std::string, std::string>;

struct Context {
    ZAPIServices *table;
    Values values;
    bool odf;
    int32_t charset; // of the texts handed out by the last Summary
};

// Reads a whole part; false when it is missing, unreadable or larger than kMaxPart (a part cut
// short would be parsed as something the document does not say).
bool ReadPart(ztc::ZipReader &zip, const char *name, ztc::ZipBuffer *out) {
    return zip.Read(name, kMaxPart, out) == ztc::ZipStatus::Ok;
}

// ---- XML: the text of every leaf element, and the attributes worth keeping. ----

struct Parse {
    Values *values;
    std::string path; // current element name
    std::string text;
    int depth;
    bool odf;
    XML_Parser parser = nullptr;
    bool failed = false; // out of memory in a handler: the parse stops and counts as failed
    // Text and attribute bytes kept so far. Entities expand a small part into far more text
    // than the part holds (within expat's own amplification allowance, hundreds of megabytes
    // from a few kilobytes of package), so what one part may leave behind is bounded like the
    // part itself; a part that says more fails like a part over the bound.
    size_t kept = 0;
};

// Counts n more bytes against the bound; false (and the parse stopped) past it.
bool Keep(Parse *p, size_t n) {
    if (n <= kMaxPart - p->kept) {
        p->kept += n;
        return true;
    }
    p->failed = true;
    XML_StopParser(p->parser, XML_FALSE);
    return false;
}

// No exception may unwind through expat's C frames: a handler that runs out of memory stops the
// parser instead.
template <class F> void Guarded(Parse *p, F &&f) {
    try {
        f();
    } catch (...) {
        p->failed = true;
        XML_StopParser(p->parser, XML_FALSE);
    }
}

void XMLCALL OnStart(void *user, const XML_Char *name, const XML_Char **attrs) {
    Parse *p = static_cast<Parse *>(user);
    Guarded(p, [&] {
        ++p->depth;
        p->path = name;
        p->text.clear();
        std::string n = name;
        for (int i = 0; attrs[i]; i += 2) {
            std::string a = attrs[i];
            // ODF keeps statistics and the template's location in attributes.
            if (n == std::string(kNsMeta) + " document-statistic" ||
                n == std::string(kNsMeta) + " template") {
                const char *value = attrs[i + 1];
                if (!Keep(p, std::strlen(value))) return;
                (*p->values)[n + "@" + a] = value;
            }
        }
    });
}

void XMLCALL OnEnd(void *user, const XML_Char *name) {
    Parse *p = static_cast<Parse *>(user);
    Guarded(p, [&] {
        --p->depth;
        if (p->path == name) {
            std::string &slot = (*p->values)[name];
            // Repeated elements (ODF keywords) are joined.
            if (!slot.empty() && !p->text.empty()) slot += "; ";
            slot += p->text;
        }
        p->path.clear();
        p->text.clear();
    });
}

void XMLCALL OnText(void *user, const XML_Char *s, int len) {
    Parse *p = static_cast<Parse *>(user);
    Guarded(p, [&] {
        if (!p->path.empty() && Keep(p, size_t(len))) p->text.append(s, size_t(len));
    });
}

bool ParseXml(const ztc::ZipBuffer &doc, Values *values) {
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> owned(
        XML_ParserCreateNS("UTF-8", ' '), XML_ParserFree);
    XML_Parser parser = owned.get();
    if (!parser) return false;
    Parse p{values, {}, {}, 0, false};
    p.parser = parser;
    XML_SetUserData(parser, &p);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    // Documents carry no DTD worth reading; external entities are never fetched.
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    bool ok = XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) != XML_STATUS_ERROR;
    return ok && !p.failed;
}

std::string Key(const char *ns, const char *local) { return std::string(ns) + " " + local; }

// ---- Conversions. ----

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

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

// UTF-8 to UTF-16LE; malformed sequences become U+FFFD.
std::string Utf8ToUtf16(const std::string &s) {
    std::string out;
    out.reserve(s.size() * 2);
    auto put = [&](uint32_t u) {
        out.push_back(char(u & 0xFF));
        out.push_back(char(u >> 8));
    };
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 1) {
            cp = c;
        } else if (n && i + n <= s.size()) {
            cp = c & (0x7F >> n);
            bool ok = true;
            for (size_t k = 1; k < n; ++k) {
                unsigned char d = static_cast<unsigned char>(s[i + k]);
                if ((d & 0xC0) != 0x80) ok = false;
                cp = cp << 6 | (d & 0x3F);
            }
            static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
            if (!ok || cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
                cp = 0xFFFD;
                n = 1;
            }
        } else {
            n = 1;
        }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 | (cp >> 10));
            put(0xDC00 | (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

// Converts UTF-8 into the table's CharsetInUse; the result is allocated through the table.
char *ConvertText(ZAPIServices *t, const std::string &utf8) {
    std::string units = Utf8ToUtf16(utf8);
    if (units.size() > 0x3FFFFFFF) return nullptr;
    int32_t cap = static_cast<int32_t>(units.size()); // each unit gives at most two bytes
    char *out = static_cast<char *>(t->Memory.Alloc(&t->Memory, cap + 1));
    if (!out) return nullptr;
    TextSpan in{units.data(), cap};
    TextSpan res{out, cap};
    t->UnicodeToCharset(t, &in, &res, '?', 0);
    out[res.len] = '\0';
    return out;
}

int32_t ToInt(const std::string &s) {
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || v < INT32_MIN || v > INT32_MAX) return 0;
    return static_cast<int32_t>(v);
}

void PutTime(uint8_t *field, uint64_t v) {
    for (int i = 0; i < 8; ++i) field[i] = uint8_t(v >> (8 * i));
}

Context *Ctx(void *c) { return static_cast<Context *>(c); }

void *ZT_CALL Create(ZTWord zero, void *servicesRec, int32_t *status, ZTWord zero2) {
    ZAPIServices *t = servicesRec ? *static_cast<ZAPIServices **>(servicesRec) : nullptr;
    if (status) *status = 0;
    if (!t) return nullptr;
    void *mem = t->Memory.Alloc(&t->Memory, sizeof(Context));
    if (!mem) return nullptr;
    try {
        return new (mem) Context{t, {}, false, 0};
    } catch (...) {
        t->Memory.Free(&t->Memory, mem);
        return nullptr;
    }
}

int32_t ZT_CALL Close(void *context) {
    Context *c = Ctx(context);
    if (!c) return 0;
    ZAPIServices *t = c->table;
    c->~Context();
    t->Memory.Free(&t->Memory, c);
    return 1;
}

int32_t ZT_CALL Open(void *context, IOObj *stream, DetectInfo *info, int32_t a, int32_t b,
                     int32_t c2, int32_t *status) {
    Context *c = Ctx(context);
    if (status) *status = 1;
    if (!c || !stream || !stream->Read || !stream->Seek || !stream->Tell) return 0;
    try {
        ztc::ZipReader zip(&c->table->Memory);
        if (!zip.Open(stream)) return 0;
        c->values.clear();
        ztc::ZipBuffer part;
        bool found = false;
        if (ReadPart(zip, "docProps/core.xml", &part)) {
            found = ParseXml(part, &c->values) || found;
            c->odf = false;
            if (ReadPart(zip, "docProps/app.xml", &part)) ParseXml(part, &c->values);
        } else if (ReadPart(zip, "meta.xml", &part)) {
            found = ParseXml(part, &c->values);
            c->odf = true;
        }
        if (!found) return 0;
        if (status) *status = 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t ZT_CALL Summary(void *context, SummaryInfo *s, int32_t mode);

int32_t ZT_CALL Charset(void *context) {
    Context *c = Ctx(context);
    return c ? c->charset : 0;
}

char **TextFields(SummaryInfo *s, int i) {
    char **f[9] = {&s->Title,    &s->Subject,    &s->Author,    &s->Keywords, &s->Comments,
                   &s->Template, &s->LastAuthor, &s->RevNumber, &s->AppName};
    return f[i];
}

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
    if (mode == 1) {
        ReleaseTexts(t, s);
        return 1;
    }
    if (mode != 0) return 0;
    try {
        const Values &v = c->values;
        auto get = [&](const std::string &key) -> std::string {
            auto it = v.find(key);
            return it == v.end() ? std::string() : it->second;
        };
        // Per field: the OOXML source, then the ODF one.
        std::string texts[9];
        if (!c->odf) {
            texts[0] = get(Key(kNsDc, "title"));
            texts[1] = get(Key(kNsDc, "subject"));
            texts[2] = get(Key(kNsDc, "creator"));
            texts[3] = get(Key(kNsCore, "keywords"));
            texts[4] = get(Key(kNsDc, "description"));
            texts[5] = get(Key(kNsApp, "Template"));
            texts[6] = get(Key(kNsCore, "lastModifiedBy"));
            texts[7] = get(Key(kNsCore, "revision"));
            texts[8] = get(Key(kNsApp, "Application"));
        } else {
            texts[0] = get(Key(kNsDc, "title"));
            texts[1] = get(Key(kNsDc, "subject"));
            texts[2] = get(Key(kNsMeta, "initial-creator"));
            texts[3] = get(Key(kNsMeta, "keyword"));
            texts[4] = get(Key(kNsDc, "description"));
            texts[5] = get(Key(kNsMeta, "template") + "@" + Key(kNsXlink, "title"));
            if (texts[5].empty()) texts[5] = get(Key(kNsMeta, "template") + "@" + Key(kNsXlink, "href"));
            texts[6] = get(Key(kNsDc, "creator"));
            texts[7] = get(Key(kNsMeta, "editing-cycles"));
            texts[8] = get(Key(kNsMeta, "generator"));
        }
        c->charset = static_cast<int32_t>(t->CharsetInUse);
        for (int i = 0; i < 9; ++i) {
            if (texts[i].empty()) continue;
            char *text = ConvertText(t, texts[i]);
            if (!text) {
                ReleaseTexts(t, s);
                return 0;
            }
            *TextFields(s, i) = text;
        }
        uint64_t ft;
        const std::string printed = c->odf ? get(Key(kNsMeta, "print-date")) : get(Key(kNsCore, "lastPrinted"));
        const std::string created = c->odf ? get(Key(kNsMeta, "creation-date")) : get(Key(kNsDcTerms, "created"));
        const std::string saved = c->odf ? get(Key(kNsDc, "date")) : get(Key(kNsDcTerms, "modified"));
        if (ParseIsoTime(printed, &ft)) PutTime(s->LastPrinted, ft);
        if (ParseIsoTime(created, &ft)) PutTime(s->Create_DTM, ft);
        if (ParseIsoTime(saved, &ft)) PutTime(s->LastSave_DTM, ft);
        if (c->odf) {
            if (ParseDuration(get(Key(kNsMeta, "editing-duration")), &ft)) PutTime(s->EditTime, ft);
            std::string stat = Key(kNsMeta, "document-statistic") + "@";
            s->PageCount = ToInt(get(stat + Key(kNsMeta, "page-count")));
            s->WordCount = ToInt(get(stat + Key(kNsMeta, "word-count")));
            s->CharCount = ToInt(get(stat + Key(kNsMeta, "character-count")));
        } else {
            // TotalTime counts minutes.
            int32_t minutes = ToInt(get(Key(kNsApp, "TotalTime")));
            if (minutes > 0) PutTime(s->EditTime, uint64_t(minutes) * 600000000ull);
            s->PageCount = ToInt(get(Key(kNsApp, "Pages")));
            s->WordCount = ToInt(get(Key(kNsApp, "Words")));
            s->CharCount = ToInt(get(Key(kNsApp, "Characters")));
            s->Security = ToInt(get(Key(kNsApp, "DocSecurity")));
        }
        return 1;
    } catch (...) {
        ReleaseTexts(t, s);
        return 0;
    }
}

} // namespace

bool ParseIsoTime(const std::string &s, uint64_t *fileTime) {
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

bool ParseDuration(const std::string &s, uint64_t *units) {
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
        double v = std::strtod(s.substr(i, j - i).c_str(), nullptr);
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
}

} // namespace ztsum
