// HTML summary properties with libxml2's HTML parser (SAX, push mode). libxml2 takes its
// allocator only process-wide (xmlMemSetup), which a module must not change under its host, so
// the parser allocates from the C heap; what this reader hands out goes through the table's
// MemoryOps.
//
// Two passes over the head: the first reads the bytes as ISO-8859-1 (every byte one character,
// so any ASCII-compatible set parses) only to find a <meta> character-set declaration; the
// second parses the head converted to UTF-8. The parser is told to ignore encoding declarations
// (HTML_PARSE_IGNORE_ENC): the character set is decided here, in the order the reader's header
// gives.
#include "modules/zthtmsa/html_summary.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "modules/common/utf.h"

namespace zthtm {

namespace {

using ztsk::Found;

std::string Lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string TrimAscii(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r\n\f");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n\f");
    return s.substr(b, e - b + 1);
}

// Finds `needle` (lower case) in `hay` from `from` on, comparing without regard to ASCII case.
size_t FindNoCase(const std::string &hay, const char *needle, size_t from) {
    size_t n = std::strlen(needle);
    for (size_t i = from; i + n <= hay.size(); ++i) {
        size_t k = 0;
        while (k < n) {
            char c = hay[i + k];
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != needle[k]) break;
            ++k;
        }
        if (k == n) return i;
    }
    return std::string::npos;
}

// The charset parameter of a Content-Type value ("text/html; charset=UTF-8").
std::string CharsetParam(const std::string &contentType) {
    size_t at = FindNoCase(contentType, "charset", 0);
    if (at == std::string::npos) return {};
    at += 7;
    while (at < contentType.size() && (contentType[at] == ' ' || contentType[at] == '\t')) ++at;
    if (at >= contentType.size() || contentType[at] != '=') return {};
    ++at;
    while (at < contentType.size() && (contentType[at] == ' ' || contentType[at] == '\t')) ++at;
    char quote = at < contentType.size() && (contentType[at] == '"' || contentType[at] == '\'')
                     ? contentType[at++]
                     : 0;
    size_t end = at;
    while (end < contentType.size() && contentType[end] != quote &&
           (quote || (contentType[end] != ';' && contentType[end] != ' ')))
        ++end;
    return contentType.substr(at, end - at);
}

// ---- The SAX handlers. ----

struct Parse {
    htmlParserCtxtPtr ctxt = nullptr;
    bool prescan = false;     // first pass: only the meta character set
    bool final = false;       // the input has ended: what the parser closes now was cut short
    bool headDone = false;
    bool inTitle = false;
    bool titleDone = false;
    bool failed = false;
    std::string title;
    std::string charset;      // from the first declaring <meta>
    std::vector<std::pair<std::string, std::string>> metas; // name, content (UTF-8)
};

template <class F> void Guarded(Parse *p, F &&f) {
    try {
        f();
    } catch (...) {
        p->failed = true;
        xmlStopParser(p->ctxt);
    }
}

void StopAtBody(Parse *p) {
    p->headDone = true;
    xmlStopParser(p->ctxt);
}

void OnStart(void *user, const xmlChar *name, const xmlChar **attrs) {
    Parse *p = static_cast<Parse *>(user);
    if (p->final || p->headDone) return;
    Guarded(p, [&] {
        std::string n = Lower(reinterpret_cast<const char *>(name));
        if (n == "body") {
            StopAtBody(p);
            return;
        }
        if (n == "title" && !p->titleDone && !p->prescan) {
            p->inTitle = true;
            p->title.clear();
            return;
        }
        if (n != "meta" || !attrs) return;
        std::string metaName, content, httpEquiv, charset;
        bool haveContent = false;
        for (int i = 0; attrs[i]; i += 2) {
            std::string a = Lower(reinterpret_cast<const char *>(attrs[i]));
            std::string v = attrs[i + 1] ? reinterpret_cast<const char *>(attrs[i + 1]) : "";
            if (a == "name") metaName = v;
            else if (a == "content") content = v, haveContent = true;
            else if (a == "http-equiv") httpEquiv = Lower(TrimAscii(v));
            else if (a == "charset") charset = TrimAscii(v);
        }
        if (p->prescan) {
            if (p->charset.empty()) {
                if (!charset.empty()) p->charset = charset;
                else if (httpEquiv == "content-type") p->charset = CharsetParam(content);
            }
            return;
        }
        metaName = TrimAscii(metaName);
        if (!metaName.empty() && haveContent) p->metas.emplace_back(metaName, content);
    });
}

void OnEnd(void *user, const xmlChar *name) {
    Parse *p = static_cast<Parse *>(user);
    if (p->final || p->headDone) return;
    Guarded(p, [&] {
        std::string n = Lower(reinterpret_cast<const char *>(name));
        if (n == "title" && p->inTitle) {
            p->inTitle = false;
            p->titleDone = true;
        } else if (n == "head") {
            StopAtBody(p);
        }
    });
}

void OnText(void *user, const xmlChar *s, int len) {
    Parse *p = static_cast<Parse *>(user);
    if (p->final || !p->inTitle) return;
    Guarded(p, [&] { p->title.append(reinterpret_cast<const char *>(s), size_t(len)); });
}

void Quiet(void *, const char *, ...) {}
void QuietStructured(void *, xmlErrorPtr) {}

// Parses `text` (in `enc`) until the head ends; false when the parser cannot be made.
bool RunParser(const std::string &text, xmlCharEncoding enc, Parse *p) {
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = OnStart;
    sax.endElement = OnEnd;
    sax.characters = OnText;
    sax.cdataBlock = OnText;
    sax.warning = Quiet;
    sax.error = Quiet;
    sax.fatalError = Quiet;
    sax.serror = QuietStructured;
    htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, p, nullptr, 0, nullptr, enc);
    if (!ctxt) return false;
    p->ctxt = ctxt;
    htmlCtxtUseOptions(ctxt, HTML_PARSE_IGNORE_ENC | HTML_PARSE_NONET | HTML_PARSE_NOERROR |
                                 HTML_PARSE_NOWARNING);
    // In pieces, so that a stop at the end of the head ends the work.
    constexpr size_t kPiece = 64 * 1024;
    for (size_t at = 0; at < text.size() && !p->headDone && !p->failed; at += kPiece) {
        size_t n = std::min(kPiece, text.size() - at);
        if (htmlParseChunk(ctxt, text.data() + at, int(n), 0) != 0 && ctxt->disableSAX) break;
        if (ctxt->instate == XML_PARSER_EOF) break;
    }
    p->final = true;
    if (!p->headDone && !p->failed) htmlParseChunk(ctxt, nullptr, 0, 1);
    htmlFreeParserCtxt(ctxt);
    p->ctxt = nullptr;
    return !p->failed;
}

// ---- Character sets. ----

struct Label {
    const char *name;
    int32_t id;
};
const Label kLabels[] = {
    {"utf-8", 0}, {"utf8", 0}, {"unicode-1-1-utf-8", 0},
    {"utf-16", -1}, {"utf-16le", -1}, {"utf-16be", -2},
    {"windows-1252", CHARSET_CP1252}, {"cp1252", CHARSET_CP1252}, {"x-cp1252", CHARSET_CP1252},
    {"iso-8859-1", CHARSET_CP1252}, {"iso8859-1", CHARSET_CP1252}, {"latin1", CHARSET_CP1252},
    {"l1", CHARSET_CP1252}, {"us-ascii", CHARSET_CP1252}, {"ascii", CHARSET_CP1252},
    {"windows-1250", CHARSET_CP1250}, {"cp1250", CHARSET_CP1250},
    {"windows-1251", CHARSET_CP1251}, {"cp1251", CHARSET_CP1251},
    {"windows-1253", CHARSET_CP1253}, {"cp1253", CHARSET_CP1253},
    {"windows-1254", CHARSET_CP1254}, {"cp1254", CHARSET_CP1254}, {"iso-8859-9", CHARSET_CP1254},
    {"windows-1255", CHARSET_CP1255}, {"cp1255", CHARSET_CP1255},
    {"windows-1256", CHARSET_CP1256}, {"cp1256", CHARSET_CP1256},
    {"windows-1257", CHARSET_CP1257}, {"cp1257", CHARSET_CP1257},
    {"windows-1258", CHARSET_CP1258}, {"cp1258", CHARSET_CP1258},
    {"windows-874", CHARSET_CP874}, {"tis-620", CHARSET_CP874}, {"iso-8859-11", CHARSET_CP874},
    {"iso-8859-2", CHARSET_8859_2}, {"iso-8859-3", CHARSET_8859_3}, {"iso-8859-4", CHARSET_8859_4},
    {"iso-8859-5", CHARSET_8859_5}, {"iso-8859-6", CHARSET_8859_6}, {"iso-8859-7", CHARSET_8859_7},
    {"iso-8859-8", CHARSET_8859_8},
    {"shift_jis", CHARSET_CP932}, {"shift-jis", CHARSET_CP932}, {"sjis", CHARSET_CP932},
    {"x-sjis", CHARSET_CP932}, {"windows-31j", CHARSET_CP932}, {"ms932", CHARSET_CP932},
    {"cp932", CHARSET_CP932},
    {"gbk", CHARSET_CP936}, {"gb2312", CHARSET_CP936}, {"cp936", CHARSET_CP936},
    {"x-gbk", CHARSET_CP936},
    {"big5", CHARSET_CP950}, {"cp950", CHARSET_CP950},
    {"euc-kr", CHARSET_CP949}, {"ks_c_5601-1987", CHARSET_CP949}, {"cp949", CHARSET_CP949},
    {"ibm866", CHARSET_CP866}, {"cp866", CHARSET_CP866},
    {"macintosh", CHARSET_MACDOC}, {"mac", CHARSET_MACDOC}, {"x-mac-roman", CHARSET_MACDOC},
};

// The XML declaration's encoding, if the text begins with one.
std::string XmlDeclEncoding(const std::string &raw) {
    if (raw.compare(0, 5, "<?xml") != 0) return {};
    size_t end = raw.find("?>");
    if (end == std::string::npos) return {};
    std::string decl = raw.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string::npos) return {};
    at = decl.find_first_of("\"'", at);
    if (at == std::string::npos) return {};
    size_t close = decl.find(decl[at], at + 1);
    if (close == std::string::npos) return {};
    return decl.substr(at + 1, close - at - 1);
}

// The raw bytes as UTF-8, every malformed sequence a U+FFFD.
std::string ToUtf8(ZAPIServices *t, const std::string &raw, int32_t how) {
    std::u16string units;
    if (how == 0) {
        std::string out(raw.size() * 3, '\0');
        out.resize(ztc::SanitizeUtf8(raw.data(), raw.size(), out.data()));
        return out;
    }
    if (how == -1) units = ztsk::FromUtf16Le(raw.data(), raw.size());
    else if (how == -2) units = ztsk::FromUtf16Be(raw.data(), raw.size());
    else units = ztsk::FromCharset(t, how, raw.data(), raw.size());
    return ztsk::ToUtf8(units);
}

// Reads the raw head: up to "</head" or "<body" and the rest of that piece, the end of the
// input, or the bound. False on a read failure or when the bound is reached first.
bool ReadRawHead(IOObj *stream, std::string *raw, bool utf16) {
    if (!stream->Seek(stream, 0, IO_SEEK_SET)) return false;
    char buf[65536];
    size_t searched = 0;
    while (true) {
        int32_t n = stream->Read(stream, buf, int32_t(sizeof buf));
        if (n < 0 || size_t(n) > sizeof buf) return false;
        if (n == 0) return true;
        raw->append(buf, size_t(n));
        if (!utf16) {
            // Search only what is new (with an overlap for a mark split between pieces).
            size_t from = searched > 6 ? searched - 6 : 0;
            if (FindNoCase(*raw, "</head", from) != std::string::npos ||
                FindNoCase(*raw, "<body", from) != std::string::npos)
                return true;
            searched = raw->size();
        }
        if (raw->size() > kMaxHead) return false;
    }
}

bool IsDublinCore(const std::string &lower, const char *term) {
    return lower == std::string("dc.") + term || lower == std::string("dcterms.") + term;
}

bool ReadHtml(ZAPIServices *t, IOObj *stream, Found *found) {
    // The first bytes decide whether the head is UTF-16 (only a byte-order mark tells).
    std::string raw;
    {
        char head[2] = {0, 0};
        if (!stream->Seek(stream, 0, IO_SEEK_SET)) return false;
        int32_t n = stream->Read(stream, head, 2);
        bool utf16 = n == 2 && ((uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE) ||
                                (uint8_t(head[0]) == 0xFE && uint8_t(head[1]) == 0xFF));
        if (!ReadRawHead(stream, &raw, utf16)) return false;
    }
    int32_t how = CHARSET_CP1252;
    size_t skip = 0;
    if (raw.size() >= 3 && uint8_t(raw[0]) == 0xEF && uint8_t(raw[1]) == 0xBB && uint8_t(raw[2]) == 0xBF) {
        how = 0, skip = 3;
    } else if (raw.size() >= 2 && uint8_t(raw[0]) == 0xFF && uint8_t(raw[1]) == 0xFE) {
        how = -1, skip = 2;
    } else if (raw.size() >= 2 && uint8_t(raw[0]) == 0xFE && uint8_t(raw[1]) == 0xFF) {
        how = -2, skip = 2;
    } else {
        std::string label = XmlDeclEncoding(raw);
        if (label.empty()) {
            Parse pre;
            pre.prescan = true;
            if (!RunParser(raw, XML_CHAR_ENCODING_8859_1, &pre)) return false;
            label = pre.charset;
        }
        how = label.empty() ? CHARSET_CP1252 : CharsetOfLabel(label);
        // A document that calls itself UTF-16 but has no byte-order mark is ASCII-compatible as
        // far as it has been read: its declaration cannot be true.
        if (how < 0) how = 0;
    }
    std::string text = ToUtf8(t, raw.substr(skip), how);
    raw.clear();
    raw.shrink_to_fit();

    Parse p;
    if (!RunParser(text, XML_CHAR_ENCODING_UTF8, &p)) return false;

    if (p.titleDone) found->SetText(ztsk::kTitle, ztsk::Trim(ztsk::FromUtf8(p.title)));
    std::u16string dcTitle, dcCreator, dcDescription;
    // Plain references, not a structured binding: clang 14 cannot capture one in a lambda.
    for (const auto &meta : p.metas) {
        const std::string &name = meta.first, &content = meta.second;
        std::string lower = Lower(name);
        std::u16string value = ztsk::Trim(ztsk::FromUtf8(content));
        uint64_t ft = 0;
        auto date = [&](int field) {
            if (ztsk::ParseIsoTime(TrimAscii(content), &ft)) {
                if (!found->time[field]) found->time[field] = ft;
                return true;
            }
            return false;
        };
        if (lower == "author") {
            found->OfferText(ztsk::kAuthor, value);
        } else if (lower == "description") {
            found->OfferText(ztsk::kComments, value);
        } else if (lower == "keywords") {
            found->OfferText(ztsk::kKeywords, value);
        } else if (lower == "generator") {
            found->OfferText(ztsk::kAppName, value);
        } else if (lower == "changedby") {
            found->OfferText(ztsk::kLastAuthor, value);
        } else if (IsDublinCore(lower, "title")) {
            if (dcTitle.empty()) dcTitle = value;
        } else if (IsDublinCore(lower, "creator")) {
            if (dcCreator.empty()) dcCreator = value;
        } else if (IsDublinCore(lower, "description")) {
            if (dcDescription.empty()) dcDescription = value;
        } else if (IsDublinCore(lower, "subject")) {
            found->OfferText(ztsk::kSubject, value);
        } else if ((lower == "created" || lower == "dc.date.created" || lower == "dcterms.created") &&
                   date(ztsk::kCreated)) {
        } else if ((lower == "changed" || lower == "dc.date.modified" || lower == "dcterms.modified") &&
                   date(ztsk::kLastSaved)) {
        } else if (!value.empty()) {
            found->AddUserText(ztsk::FromUtf8(name), value);
        }
    }
    found->OfferText(ztsk::kTitle, dcTitle);
    found->OfferText(ztsk::kAuthor, dcCreator);
    found->OfferText(ztsk::kComments, dcDescription);
    return true;
}

bool ReadHtmlGuarded(ZAPIServices *t, IOObj *stream, Found *found) {
    try {
        return ReadHtml(t, stream, found);
    } catch (...) {
        return false;
    }
}

} // namespace

int32_t CharsetOfLabel(const std::string &label) {
    std::string l = Lower(TrimAscii(label));
    for (const Label &k : kLabels)
        if (l == k.name) return k.id;
    return CHARSET_CP1252;
}

void FillReaderInterface(ReaderInterface *r) { ztsk::FillReaderInterface<ReadHtmlGuarded>(r); }

} // namespace zthtm
