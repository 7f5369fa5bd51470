// PDF summary properties. qpdf parses the document through an InputSource over the IOObj (it
// reads what it needs, with a window cache, and never holds the whole file); qpdf allocates
// through the C++ heap and takes no allocator, so only what this reader hands out and expat's
// parse of the XMP packet go through the table's MemoryOps. qpdf reports trouble by exceptions:
// they are caught here and in the slots, and its warnings go nowhere.
#include "modules/ztpdfsa/pdf_summary.h"

#include <expat.h>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace ztpdf {

namespace {

using ztsk::Found;

// The XMP packet is metadata, a few kilobytes; a stream that decodes to more is not read (it
// would otherwise let a small compressed stream fill memory).
constexpr size_t kMaxXmp = 4u << 20;
// Without Tell the size is unknown; such a stream is read into memory up to this bound.
constexpr size_t kMaxInMemory = 64u << 20;

// ---- qpdf's view of the IOObj. ----

class IOObjSource : public InputSource {
public:
    IOObjSource(IOObj *io, qpdf_offset_t size) : io_(io), size_(size) {}

    qpdf_offset_t findAndSkipNextEOL() override {
        if (pos_ >= size_) {
            pos_ = size_;
            return size_;
        }
        qpdf_offset_t result = size_;
        char c;
        while (pos_ < size_) {
            if (!Byte(pos_, &c)) break;
            if (c == '\r' || c == '\n') {
                result = pos_;
                ++pos_;
                while (pos_ < size_ && Byte(pos_, &c) && (c == '\r' || c == '\n')) ++pos_;
                return result;
            }
            ++pos_;
        }
        pos_ = size_;
        return result;
    }
    std::string const &getName() const override { return name_; }
    qpdf_offset_t tell() override { return pos_; }
    void seek(qpdf_offset_t offset, int whence) override {
        qpdf_offset_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? pos_ + offset : size_ + offset;
        if (to < 0) throw std::runtime_error("seek before the start");
        pos_ = to;
    }
    void rewind() override { pos_ = 0; }
    size_t read(char *buffer, size_t length) override {
        setLastOffset(pos_);
        size_t done = 0;
        while (done < length && pos_ < size_) {
            if (!Fill(pos_)) break;
            size_t at = size_t(pos_ - winStart_);
            size_t n = std::min(length - done, window_.size() - at);
            std::memcpy(buffer + done, window_.data() + at, n);
            done += n;
            pos_ += qpdf_offset_t(n);
        }
        return done;
    }
    void unreadCh(char) override {
        if (pos_ > 0) --pos_;
    }

private:
    // Makes the window hold `at`; false at the end or on a read failure.
    bool Fill(qpdf_offset_t at) {
        if (at >= winStart_ && at < winStart_ + qpdf_offset_t(window_.size())) return true;
        if (at >= size_ || at > INT32_MAX) return false;
        window_.resize(kWindow);
        winStart_ = at;
        if (!io_->Seek(io_, int32_t(at), IO_SEEK_SET)) {
            window_.clear();
            return false;
        }
        size_t got = 0;
        while (got < kWindow) {
            int32_t n = io_->Read(io_, window_.data() + got, int32_t(kWindow - got));
            if (n <= 0 || size_t(n) > kWindow - got) break;
            got += size_t(n);
        }
        window_.resize(got);
        return got > 0;
    }
    bool Byte(qpdf_offset_t at, char *c) {
        if (!Fill(at)) return false;
        *c = window_[size_t(at - winStart_)];
        return true;
    }

    static constexpr size_t kWindow = 64 * 1024;
    IOObj *io_;
    qpdf_offset_t size_;
    qpdf_offset_t pos_ = 0;
    std::string window_;
    qpdf_offset_t winStart_ = 0;
    std::string name_ = "document";
};

// Collects decoded stream data up to a bound; past it the data is marked too large and qpdf is
// stopped.
class BoundedPipeline : public Pipeline {
public:
    BoundedPipeline() : Pipeline("xmp", nullptr) {}
    void write(unsigned char const *data, size_t len) override {
        if (tooLarge || len > kMaxXmp - out.size()) {
            tooLarge = true;
            throw std::length_error("XMP packet too large");
        }
        out.append(reinterpret_cast<const char *>(data), len);
    }
    void finish() override {}
    std::string out;
    bool tooLarge = false;
};

// ---- Texts and dates. ----

std::u16string Text(QPDFObjectHandle h) {
    if (h.isString()) return DecodeTextString(h.getStringValue());
    if (h.isName()) {
        std::string n = h.getName();
        if (!n.empty() && n[0] == '/') n.erase(0, 1);
        return ztsk::FromUtf8(n);
    }
    return {};
}

// ---- XMP. ----

const char kNsRdf[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const char kNsDc[] = "http://purl.org/dc/elements/1.1/";
const char kNsPdf[] = "http://ns.adobe.com/pdf/1.3/";
const char kNsXmp[] = "http://ns.adobe.com/xap/1.0/";
const char kNsXml[] = "http://www.w3.org/XML/1998/namespace";

// The properties read, as expat names them ("namespace local").
struct XmpProperty {
    std::string name;
    bool isAlt; // language alternatives: x-default wins
};

std::string Join(const char *ns, const char *local) { return std::string(ns) + " " + local; }

struct XmpParse {
    XML_Parser parser = nullptr;
    std::map<std::string, std::string> values; // property -> UTF-8 text
    std::vector<std::string> wanted;
    std::string current;     // the property being read, or empty
    int currentDepth = 0;    // depth of its element
    int depth = 0;
    std::string text;        // text of the current leaf
    std::vector<std::string> items; // rdf:li values of a Seq or Bag
    std::string defaultItem; // rdf:li xml:lang="x-default" of an Alt
    bool haveDefault = false;
    bool inItem = false;
    bool failed = false;
    size_t kept = 0;

    bool Wanted(const std::string &n) const {
        return std::find(wanted.begin(), wanted.end(), n) != wanted.end();
    }
    bool Keep(size_t n) {
        if (n > kMaxXmp - kept) {
            failed = true;
            XML_StopParser(parser, XML_FALSE);
            return false;
        }
        kept += n;
        return true;
    }
};

template <class F> void Guarded(XmpParse *p, F &&f) {
    try {
        f();
    } catch (...) {
        p->failed = true;
        XML_StopParser(p->parser, XML_FALSE);
    }
}

void XMLCALL XmpStart(void *user, const XML_Char *name, const XML_Char **attrs) {
    XmpParse *p = static_cast<XmpParse *>(user);
    Guarded(p, [&] {
        ++p->depth;
        std::string n = name;
        if (p->current.empty()) {
            if (n == Join(kNsRdf, "Description")) {
                // The short form: properties as attributes of rdf:Description.
                for (int i = 0; attrs[i]; i += 2) {
                    std::string a = attrs[i];
                    if (p->Wanted(a) && !p->values.count(a) && p->Keep(std::strlen(attrs[i + 1])))
                        p->values[a] = attrs[i + 1];
                }
            } else if (p->Wanted(n)) {
                p->current = n;
                p->currentDepth = p->depth;
                p->text.clear();
                p->items.clear();
                p->defaultItem.clear();
                p->haveDefault = false;
            }
            return;
        }
        if (n == Join(kNsRdf, "li")) {
            p->inItem = true;
            p->text.clear();
            for (int i = 0; attrs[i]; i += 2)
                if (std::string(attrs[i]) == Join(kNsXml, "lang") &&
                    std::string(attrs[i + 1]) == "x-default")
                    p->haveDefault = true, p->defaultItem = "\x01"; // marks the item being read
        }
    });
}

void XMLCALL XmpEnd(void *user, const XML_Char *name) {
    XmpParse *p = static_cast<XmpParse *>(user);
    Guarded(p, [&] {
        std::string n = name;
        if (!p->current.empty()) {
            if (p->inItem && n == Join(kNsRdf, "li")) {
                if (p->defaultItem == "\x01") p->defaultItem = p->text;
                p->items.push_back(p->text);
                p->inItem = false;
                p->text.clear();
            } else if (p->depth == p->currentDepth) {
                std::string value;
                if (p->haveDefault) {
                    value = p->defaultItem;
                } else if (!p->items.empty()) {
                    std::string alt = p->current;
                    bool isAlt = alt == Join(kNsDc, "title") || alt == Join(kNsDc, "description");
                    if (isAlt) {
                        value = p->items.front();
                    } else {
                        for (size_t i = 0; i < p->items.size(); ++i) {
                            if (p->items[i].empty()) continue;
                            if (!value.empty()) value += "; ";
                            value += p->items[i];
                        }
                    }
                } else {
                    value = p->text;
                }
                if (!p->values.count(p->current)) p->values[p->current] = value;
                p->current.clear();
            }
        }
        --p->depth;
    });
}

void XMLCALL XmpText(void *user, const XML_Char *s, int len) {
    XmpParse *p = static_cast<XmpParse *>(user);
    Guarded(p, [&] {
        if (!p->current.empty() && p->Keep(size_t(len))) p->text.append(s, size_t(len));
    });
}

// expat's memory goes through the table's MemoryOps. expat's suite carries no context word, so
// the record is handed over per thread for the length of one parse (a table is used by one
// thread at a time).
// Static TLS (initial-exec), as in the package reader: the module may be unloaded while the
// thread lives on, and a dangling dynamic TLS block trips tools that walk every thread's blocks.
__attribute__((tls_model("initial-exec"))) thread_local MemoryOps *tMemory = nullptr;

void *XmpMalloc(size_t n) {
    if (n > size_t(INT32_MAX)) return nullptr;
    return tMemory->Alloc(tMemory, int32_t(n ? n : 1));
}
void *XmpRealloc(void *p, size_t n) {
    if (n > size_t(INT32_MAX)) return nullptr;
    return tMemory->Realloc(tMemory, p, int32_t(n ? n : 1));
}
void XmpFree(void *p) { tMemory->Free(tMemory, p); }

// Parses the packet into `values`; false when it is not well formed XML.
bool ParseXmp(MemoryOps *mem, const std::string &xml, XmpParse *p) {
    if (xml.size() > size_t(INT_MAX)) return false;
    MemoryOps *saved = tMemory;
    tMemory = mem;
    const XML_Memory_Handling_Suite suite = {XmpMalloc, XmpRealloc, XmpFree};
    XML_Parser parser = XML_ParserCreate_MM(nullptr, &suite, " ");
    if (!parser) {
        tMemory = saved;
        throw std::bad_alloc();
    }
    p->parser = parser;
    XML_SetUserData(parser, p);
    XML_SetElementHandler(parser, XmpStart, XmpEnd);
    XML_SetCharacterDataHandler(parser, XmpText);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The packet may be padded after its end with blanks, or carry bytes before the first '<'.
    size_t start = xml.find('<');
    bool ok = start != std::string::npos &&
              XML_Parse(parser, xml.data() + start, int(xml.size() - start), 1) != XML_STATUS_ERROR;
    bool outOfMemory = XML_GetErrorCode(parser) == XML_ERROR_NO_MEMORY;
    XML_ParserFree(parser);
    tMemory = saved;
    if (outOfMemory) throw std::bad_alloc();
    return ok && !p->failed;
}

// ---- The document. ----

struct InfoKey {
    const char *info;     // Info dictionary key
    const char *xmpNs;    // XMP property, or null
    const char *xmpLocal;
    int field;            // a text field, or -1
    int timeField;        // a time field, or -1
};

const InfoKey kKeys[] = {
    {"/Title", kNsDc, "title", ztsk::kTitle, -1},
    {"/Subject", kNsDc, "description", ztsk::kSubject, -1},
    {"/Author", kNsDc, "creator", ztsk::kAuthor, -1},
    {"/Keywords", kNsPdf, "Keywords", ztsk::kKeywords, -1},
    {"/Creator", kNsXmp, "CreatorTool", ztsk::kAppName, -1},
    {"/CreationDate", kNsXmp, "CreateDate", -1, ztsk::kCreated},
    {"/ModDate", kNsXmp, "ModifyDate", -1, ztsk::kLastSaved},
};

bool ReadPdf(ZAPIServices *t, IOObj *stream, Found *found) {
    std::shared_ptr<InputSource> source;
    if (stream->Tell) {
        if (!stream->Seek(stream, 0, IO_SEEK_END)) return false;
        int32_t end = stream->Tell(stream);
        if (end <= 0) return false;
        source = std::make_shared<IOObjSource>(stream, qpdf_offset_t(end));
    } else {
        std::string bytes;
        bool whole = false;
        if (!ztsk::ReadHead(stream, kMaxInMemory, &bytes, &whole) || !whole || bytes.empty())
            return false;
        auto buffer = new Buffer(bytes.size());
        std::memcpy(buffer->getBuffer(), bytes.data(), bytes.size());
        source = std::make_shared<BufferInputSource>("document", buffer, true);
    }

    QPDF pdf;
    // qpdf's messages would go to the process's standard streams; a library says nothing.
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    pdf.setLogger(logger);
    pdf.setSuppressWarnings(true);
    // Opens with the empty user password; any other password throws (QPDFExc), and the
    // document gives no properties.
    pdf.processInputSource(source, "");

    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    QPDFObjectHandle root = trailer.getKey("/Root");

    // The XMP packet of the catalog.
    std::map<std::string, std::string> xmp;
    if (root.isDictionary()) {
        QPDFObjectHandle meta = root.getKey("/Metadata");
        if (meta.isStream()) {
            BoundedPipeline sink;
            bool done = false;
            try {
                done = meta.pipeStreamData(&sink, nullptr, 0, qpdf_dl_generalized, true, false);
            } catch (std::bad_alloc &) {
                throw;
            } catch (...) {
                done = false;
            }
            XmpParse parse;
            for (const InfoKey &k : kKeys) parse.wanted.push_back(Join(k.xmpNs, k.xmpLocal));
            if (done && !sink.tooLarge && ParseXmp(&t->Memory, sink.out, &parse))
                xmp = std::move(parse.values);
        }
        QPDFObjectHandle pages = root.getKey("/Pages");
        if (pages.isDictionary()) {
            QPDFObjectHandle count = pages.getKey("/Count");
            if (count.isInteger()) {
                long long n = count.getIntValue();
                if (n > 0 && n <= INT32_MAX) found->count[ztsk::kPageCount] = int32_t(n);
            }
        }
    }

    bool haveInfo = info.isDictionary();
    for (const InfoKey &k : kKeys) {
        auto x = xmp.find(Join(k.xmpNs, k.xmpLocal));
        QPDFObjectHandle v = haveInfo ? info.getKey(k.info) : QPDFObjectHandle::newNull();
        if (k.field >= 0) {
            std::u16string fromXmp = x != xmp.end() ? ztsk::Trim(ztsk::FromUtf8(x->second)) : u"";
            std::u16string fromInfo = ztsk::Trim(Text(v));
            bool useInfo = fromXmp.empty() ||
                           (ztsk::HasReplacement(fromXmp) && !fromInfo.empty() &&
                            !ztsk::HasReplacement(fromInfo));
            found->SetText(k.field, useInfo ? fromInfo : fromXmp);
        } else {
            uint64_t ft = 0;
            if (x != xmp.end() && ztsk::ParseIsoTime(x->second, &ft)) {
                found->time[k.timeField] = ft;
            } else if (v.isString() && ParsePdfDate(v.getStringValue(), &ft)) {
                found->time[k.timeField] = ft;
            }
        }
    }

    // Every other text of the Info dictionary (the Producer among them) is a user property.
    if (haveInfo) {
        for (const std::string &key : info.getKeys()) {
            bool standard = false;
            for (const InfoKey &k : kKeys) standard = standard || key == k.info;
            if (standard) continue;
            QPDFObjectHandle v = info.getKey(key);
            if (!v.isString() && !v.isName()) continue;
            std::u16string text = Text(v);
            if (text.empty()) continue;
            found->AddUserText(ztsk::FromUtf8(key.substr(key[0] == '/' ? 1 : 0)), std::move(text));
        }
    }
    return true;
}

bool ReadPdfGuarded(ZAPIServices *t, IOObj *stream, Found *found) {
    try {
        return ReadPdf(t, stream, found);
    } catch (std::bad_alloc &) {
        return false;
    } catch (...) {
        // Damaged beyond qpdf's recovery, or encrypted with a password we do not have.
        return false;
    }
}

} // namespace

bool ParsePdfDate(const std::string &s, uint64_t *fileTime) {
    size_t i = 0;
    if (s.compare(0, 2, "D:") == 0) i = 2;
    auto digits = [&](size_t n, int *out) {
        if (i + n > s.size()) return false;
        int v = 0;
        for (size_t k = 0; k < n; ++k) {
            char c = s[i + k];
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        i += n;
        *out = v;
        return true;
    };
    int year, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (!digits(4, &year)) return false;
    // Each later part is optional, but only in order.
    int *parts[] = {&month, &day, &hour, &minute, &second};
    for (int *part : parts)
        if (!digits(2, part)) break;
    int64_t zone = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        int sign = s[i] == '+' ? 1 : -1;
        ++i;
        int zh = 0, zm = 0;
        if (!digits(2, &zh)) return false;
        if (i < s.size() && s[i] == '\'') ++i;
        if (digits(2, &zm) && i < s.size() && s[i] == '\'') ++i;
        if (zh > 23 || zm > 59) return false;
        zone = sign * (int64_t(zh) * 3600 + zm * 60);
    } else if (i < s.size() && s[i] == 'Z') {
        ++i;
        // "Z'" and "Z00'00'" appear too.
        if (i < s.size() && s[i] == '\'') ++i;
        int ignored;
        if (digits(2, &ignored) && i < s.size() && s[i] == '\'') ++i;
        if (digits(2, &ignored) && i < s.size() && s[i] == '\'') ++i;
    }
    // Trailing blanks only.
    while (i < s.size() && (s[i] == ' ' || s[i] == '\0')) ++i;
    if (i != s.size()) return false;
    return ztsk::FileTimeOf(year, month, day, hour, minute, second, zone, fileTime);
}

std::u16string DecodeTextString(const std::string &b) {
    if (b.size() >= 2 && uint8_t(b[0]) == 0xFE && uint8_t(b[1]) == 0xFF) {
        std::u16string raw = ztsk::FromUtf16Be(b.data() + 2, b.size() - 2);
        // ESC, a language code, ESC: marks for readers of the text, not part of it.
        std::u16string out;
        out.reserve(raw.size());
        bool inEscape = false;
        for (char16_t c : raw) {
            if (c == 0x1B) {
                inEscape = !inEscape;
                continue;
            }
            if (!inEscape) out.push_back(c);
        }
        return out;
    }
    if (b.size() >= 3 && uint8_t(b[0]) == 0xEF && uint8_t(b[1]) == 0xBB && uint8_t(b[2]) == 0xBF)
        return ztsk::FromUtf8(b.data() + 3, b.size() - 3);
    return ztsk::FromUtf8(QUtil::pdf_doc_to_utf8(b));
}

void FillReaderInterface(ReaderInterface *r) { ztsk::FillReaderInterface<ReadPdfGuarded>(r); }

} // namespace ztpdf
