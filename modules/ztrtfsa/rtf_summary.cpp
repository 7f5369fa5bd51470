// RTF summary properties: a bounded, single-pass parser of the document head. No Debian library
// reads RTF's \info group, and the part of RTF that matters here is small: groups, control words
// with their parameters, \'hh and \uN escapes, and \binN runs that must be stepped over.
// Work is linear in the bytes read; the byte source refills from the IOObj in fixed chunks, so
// memory is bounded by the chunk and by the texts kept.
#include "modules/ztrtfsa/rtf_summary.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ztrtf {

namespace {

using ztsk::Found;

class Source {
public:
    explicit Source(IOObj *io) : io_(io) {}
    bool Start() { return io_->Seek(io_, 0, IO_SEEK_SET) != 0; }
    // The next byte, or -1 at the end, on a read error or past kMaxHead.
    int Next() {
        if (at_ == len_ && !Refill()) return -1;
        return uint8_t(buf_[at_++]);
    }
    // The next byte without taking it, or -1.
    int Peek() {
        if (at_ == len_ && !Refill()) return -1;
        return uint8_t(buf_[at_]);
    }
    bool overLimit() const { return overLimit_; }

private:
    bool Refill() {
        if (ended_) return false;
        if (total_ >= kMaxHead) {
            overLimit_ = true;
            return false;
        }
        int32_t n = io_->Read(io_, buf_, int32_t(sizeof buf_));
        if (n <= 0 || size_t(n) > sizeof buf_) {
            ended_ = true;
            return false;
        }
        total_ += size_t(n);
        at_ = 0;
        len_ = size_t(n);
        return true;
    }
    IOObj *io_;
    char buf_[65536];
    size_t at_ = 0, len_ = 0, total_ = 0;
    bool ended_ = false, overLimit_ = false;
};

// What a group's text becomes.
enum class Kind {
    kNone,      // collected nowhere
    kField,     // a SummaryInfo text
    kTime,      // \creatim, \revtim, \printim
    kUserText,  // \company and the like: a user property named by `name`
    kPropName,  // \propname of a user property
    kStaticVal, // \staticval of a user property
    kGenerator, // {\*\generator}
};

struct Collector {
    Kind kind = Kind::kNone;
    int field = 0;
    const char16_t *name = nullptr;
    bool unicodeForm = false; // inside {\*\ud}: replaces the code-page form
    std::u16string text;
    std::string run; // code-page bytes not yet decoded
    int date[6] = {0, 0, 0, 0, 0, 0}; // yr mo dy hr min sec
};

struct Frame {
    int uc = 1;
    int collector = -1;  // index into the collectors, or -1
    bool owns = false;   // this group opened the collector
    bool info = false;   // inside \info
    bool userProps = false;
    bool ud = false;     // inside {\*\ud}
    bool skip = false;   // an ignorable destination we do not read: everything is dropped
    bool starred = false; // "\*" seen at the start of this group
};

struct Parser {
    ZAPIServices *t = nullptr;
    Found *found = nullptr;
    int32_t charset = CHARSET_CP1252;
    bool utf8 = false;      // \ansicpg65001
    bool codePageSet = false;
    std::vector<Frame> frames;
    std::vector<Collector> collectors;
    int pendingSkip = 0;    // fallback characters after \uN still to drop
    bool infoSeen = false, infoClosed = false;
    bool done = false;      // the body began
    // The user property being assembled in \userprops.
    std::u16string propName;
    int32_t propType = 30;

    Frame &top() { return frames.back(); }
    Collector *current() {
        int c = top().collector;
        return c >= 0 ? &collectors[size_t(c)] : nullptr;
    }

    void Flush(Collector &c) {
        if (c.run.empty()) return;
        c.text += utf8 ? ztsk::FromUtf8(c.run) : ztsk::FromCharset(t, charset, c.run.data(), c.run.size());
        c.run.clear();
    }
    void Byte(char b) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (top().skip) return;
        if (Collector *c = current()) c->run.push_back(b);
    }
    void Unit(char16_t u) {
        if (top().skip) return;
        if (Collector *c = current()) {
            Flush(*c);
            c->text.push_back(u);
        }
    }

    void Open(Kind kind, int field = 0, const char16_t *name = nullptr) {
        Frame &f = top();
        if (f.owns || f.skip) return; // one destination per group
        Collector c;
        c.kind = kind;
        c.field = field;
        c.name = name;
        c.unicodeForm = f.ud;
        collectors.push_back(std::move(c));
        f.collector = int(collectors.size() - 1);
        f.owns = true;
    }

    void Commit(Collector &c) {
        Flush(c);
        std::u16string text = ztsk::Trim(c.text);
        switch (c.kind) {
        case Kind::kField:
            if (c.unicodeForm) found->SetText(c.field, std::move(text));
            else found->OfferText(c.field, std::move(text));
            break;
        case Kind::kGenerator:
            while (!text.empty() && (text.back() == u';' || text.back() == u' ')) text.pop_back();
            found->OfferText(ztsk::kAppName, std::move(text));
            break;
        case Kind::kTime: {
            uint64_t ft;
            if (c.date[0] > 0 &&
                ztsk::FileTimeOf(c.date[0], c.date[1] ? c.date[1] : 1, c.date[2] ? c.date[2] : 1,
                                 c.date[3], c.date[4], c.date[5], 0, &ft))
                found->time[c.field] = ft;
            break;
        }
        case Kind::kUserText:
            if (text.empty()) break;
            for (auto &u : found->user) {
                if (u.name == c.name) {
                    if (c.unicodeForm) u.text = std::move(text);
                    return;
                }
            }
            found->AddUserText(c.name, std::move(text));
            break;
        case Kind::kPropName:
            propName = std::move(text);
            break;
        case Kind::kStaticVal:
            AddUserProperty(std::move(text));
            break;
        case Kind::kNone:
            break;
        }
    }

    // \proptype: 3 integer, 5 double, 11 boolean, 30 text, 64 date (kept as its text).
    void AddUserProperty(std::u16string value) {
        if (propName.empty()) return;
        ztsk::UserValue u;
        u.name = std::move(propName);
        propName.clear();
        std::string ascii = ztsk::ToUtf8(value);
        char *end = nullptr;
        if (propType == 3) {
            long long v = std::strtoll(ascii.c_str(), &end, 10);
            if (end != ascii.c_str() && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX) {
                u.type = PROPTYPE_INT;
                u.number = int32_t(v);
            }
        } else if (propType == 5) {
            double v = std::strtod(ascii.c_str(), &end);
            if (end != ascii.c_str() && *end == '\0') {
                u.type = PROPTYPE_DOUBLE;
                u.real = v;
            }
        } else if (propType == 11 && (ascii == "0" || ascii == "1")) {
            u.type = PROPTYPE_BOOL;
            u.number = ascii == "1";
        }
        if (u.type == PROPTYPE_TEXT) {
            if (value.empty()) return;
            u.text = std::move(value);
        }
        found->user.push_back(std::move(u));
        propType = 30;
    }

    bool GroupOpen() {
        pendingSkip = 0;
        if (frames.size() >= size_t(kMaxDepth)) return false;
        Frame f = top();
        f.owns = false;
        f.starred = false;
        frames.push_back(f);
        return true;
    }
    void GroupClose() {
        pendingSkip = 0;
        Frame f = top();
        frames.pop_back();
        if (f.owns && f.collector >= 0) {
            Commit(collectors[size_t(f.collector)]);
            collectors.pop_back();
        }
        if (f.info && (frames.empty() || !top().info)) infoClosed = true;
        if (frames.size() <= 1) done = true; // the outer group ended
    }

    void Word(const std::string &w, bool hasParam, int32_t param);
};

struct TextWord {
    const char *word;
    Kind kind;
    int field;
    const char16_t *name;
};

const TextWord kInfoWords[] = {
    {"title", Kind::kField, ztsk::kTitle, nullptr},
    {"subject", Kind::kField, ztsk::kSubject, nullptr},
    {"author", Kind::kField, ztsk::kAuthor, nullptr},
    {"keywords", Kind::kField, ztsk::kKeywords, nullptr},
    {"doccomm", Kind::kField, ztsk::kComments, nullptr},
    {"comment", Kind::kField, ztsk::kComments, nullptr},
    {"operator", Kind::kField, ztsk::kLastAuthor, nullptr},
    {"creatim", Kind::kTime, ztsk::kCreated, nullptr},
    {"revtim", Kind::kTime, ztsk::kLastSaved, nullptr},
    {"printim", Kind::kTime, ztsk::kLastPrinted, nullptr},
    {"buptim", Kind::kNone, 0, nullptr},
    {"company", Kind::kUserText, 0, u"Company"},
    {"manager", Kind::kUserText, 0, u"Manager"},
    {"category", Kind::kUserText, 0, u"Category"},
    {"hlinkbase", Kind::kUserText, 0, u"HyperlinkBase"},
};

// The special characters RTF names.
struct SymbolWord {
    const char *word;
    char16_t unit;
};
const SymbolWord kSymbols[] = {
    {"emdash", 0x2014}, {"endash", 0x2013}, {"lquote", 0x2018}, {"rquote", 0x2019},
    {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"bullet", 0x2022}, {"tab", u'\t'},
    {"line", u'\n'}, {"par", u'\n'}, {"emspace", 0x2003}, {"enspace", 0x2002},
    {"qmspace", 0x2005},
};

void Parser::Word(const std::string &w, bool hasParam, int32_t param) {
    Frame &f = top();
    if (w == "u") {
        if (!hasParam) return;
        pendingSkip = 0; // a \u ends the fallback of the one before
        Unit(char16_t(param < 0 ? param + 65536 : param));
        pendingSkip = f.uc;
        return;
    }
    if (pendingSkip > 0) {
        // A control word inside the fallback text counts as one character.
        --pendingSkip;
        return;
    }
    if (w == "uc") {
        if (hasParam && param >= 0 && param <= 255) f.uc = param;
        return;
    }
    if (f.skip) return;
    if (frames.size() == 2 && !f.info && !f.userProps) {
        // The outer group's own words: the code page, and where the body begins.
        if (w == "ansicpg" && hasParam) {
            codePageSet = true;
            if (param == 65001) {
                utf8 = true;
            } else {
                int32_t cs = CharsetOfCodePage(param);
                charset = cs ? cs : CHARSET_CP1252;
            }
            return;
        }
        if (!codePageSet) {
            if (w == "mac") charset = CHARSET_MACDOC;
            else if (w == "pc") charset = CHARSET_CP437;
            else if (w == "pca") charset = CHARSET_CP850;
            else if (w == "ansi") charset = CHARSET_CP1252;
        }
        if (w == "pard" || w == "sectd" || w == "par" || w == "plain" || w == "ltrpar" ||
            w == "rtlpar") {
            done = true;
            return;
        }
    }
    if (f.starred && !f.owns) {
        // The first word of an ignorable destination decides whether it is read at all.
        f.starred = false;
        if (w == "ud") {
            f.ud = true;
            return;
        }
        if (w == "userprops") {
            f.userProps = true;
            return;
        }
        if (w == "generator") {
            Open(Kind::kGenerator);
            return;
        }
        if (f.info) {
            for (const TextWord &tw : kInfoWords) {
                if (w == tw.word) {
                    Open(tw.kind, tw.field, tw.name);
                    return;
                }
            }
        }
        f.skip = true;
        return;
    }
    if (w == "info" && frames.size() == 3) {
        f.info = true;
        infoSeen = true;
        return;
    }
    if (f.info && f.collector < 0) {
        for (const TextWord &tw : kInfoWords) {
            if (w == tw.word) {
                Open(tw.kind, tw.field, tw.name);
                return;
            }
        }
        if (hasParam && param > 0) {
            if (w == "version") {
                std::string digits = std::to_string(param);
                found->SetText(ztsk::kRevNumber, ztsk::FromUtf8(digits));
            } else if (w == "nofpages") {
                found->count[ztsk::kPageCount] = param;
            } else if (w == "nofwords") {
                found->count[ztsk::kWordCount] = param;
            } else if (w == "nofchars") {
                found->count[ztsk::kCharCount] = param;
            } else if (w == "edmins") {
                found->time[ztsk::kEditTime] = uint64_t(param) * 600000000ull;
            }
        }
        return;
    }
    if (f.userProps && f.collector < 0) {
        if (w == "propname") Open(Kind::kPropName);
        else if (w == "staticval") Open(Kind::kStaticVal);
        else if (w == "proptype" && hasParam) propType = param;
        else if (w == "linkval") f.skip = true;
        return;
    }
    Collector *c = current();
    if (!c) return;
    if (c->kind == Kind::kTime) {
        static const char *const kParts[6] = {"yr", "mo", "dy", "hr", "min", "sec"};
        for (int i = 0; i < 6; ++i)
            if (w == kParts[i] && hasParam && param >= 0 && param <= 30827) c->date[i] = param;
        return;
    }
    for (const SymbolWord &s : kSymbols) {
        if (w == s.word) {
            Unit(s.unit);
            return;
        }
    }
}

int Hex(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool ReadRtf(ZAPIServices *t, IOObj *stream, Found *found) {
    Source src(stream);
    if (!src.Start()) return false;
    // The signature "{\rtf" and its version number.
    for (char expect : std::string("{\\rtf"))
        if (src.Next() != uint8_t(expect)) return false;
    while (src.Peek() >= '0' && src.Peek() <= '9') src.Next();
    if (src.Peek() == ' ') src.Next();

    Parser p;
    p.t = t;
    p.found = found;
    p.frames.push_back(Frame{}); // outside every group
    p.frames.push_back(Frame{}); // the outer group
    while (!p.done) {
        int c = src.Next();
        if (c < 0) break;
        if (c == '{') {
            if (!p.GroupOpen()) return false;
        } else if (c == '}') {
            p.GroupClose();
        } else if (c == '\\') {
            int d = src.Next();
            if (d < 0) break;
            if (IsLetter(d)) {
                std::string w(1, char(d));
                while (IsLetter(src.Peek())) {
                    if (w.size() >= 32) return false;
                    w.push_back(char(src.Next()));
                }
                bool neg = false, hasParam = false, inRange = true;
                int64_t v = 0;
                if (src.Peek() == '-') {
                    neg = true;
                    src.Next();
                }
                int digits = 0;
                while (src.Peek() >= '0' && src.Peek() <= '9') {
                    hasParam = true;
                    int e = src.Next();
                    if (++digits > 10) inRange = false;
                    else v = v * 10 + (e - '0');
                }
                if (src.Peek() == ' ') src.Next(); // the delimiter belongs to the word
                if (neg) v = -v;
                // A parameter outside the 32-bit range makes the word mean nothing.
                if (hasParam && (!inRange || v < INT32_MIN || v > INT32_MAX)) continue;
                if (w == "bin") {
                    // Binary data: stepped over, counting against the bound.
                    for (int64_t k = 0; hasParam && k < v; ++k)
                        if (src.Next() < 0) break;
                    continue;
                }
                p.Word(w, hasParam, int32_t(v));
            } else if (d == '\'') {
                int h = Hex(src.Peek());
                if (h >= 0) src.Next();
                int l = h >= 0 ? Hex(src.Peek()) : -1;
                if (l >= 0) src.Next();
                if (h < 0 || l < 0) continue;
                p.Byte(char(h * 16 + l));
            } else if (d == '*') {
                p.top().starred = true;
            } else if (d == '\\' || d == '{' || d == '}') {
                p.Byte(char(d));
            } else if (p.pendingSkip > 0) {
                --p.pendingSkip;
            } else if (d == '~') {
                p.Unit(0x00A0);
            } else if (d == '_') {
                p.Unit(0x2011);
            } else if (d == '\r' || d == '\n') {
                p.Unit(u'\n');
            }
        } else if (c == '\r' || c == '\n') {
            // Line breaks of the file are not text.
        } else {
            if (p.frames.size() == 2 && c != ' ' && c != '\t') break; // the body's first text
            p.Byte(char(c));
        }
    }
    // A head over the bound, or cut inside \info, says less than the document does: nothing
    // is reported. (Texts of groups still open were never committed.)
    if (src.overLimit() && !p.done) return false;
    if (p.infoSeen && !p.infoClosed) return false;
    return true;
}
bool ReadRtfGuarded(ZAPIServices *t, IOObj *stream, Found *found) {
    try {
        return ReadRtf(t, stream, found);
    } catch (...) {
        return false;
    }
}

} // namespace

int32_t CharsetOfCodePage(int32_t cp) {
    if (cp >= 1250 && cp <= 1258) return CHARSET_CP1250 + (cp - 1250);
    if (cp >= 28591 && cp <= 28599) return CHARSET_8859_1 + (cp - 28591);
    if (cp >= 860 && cp <= 866) return CHARSET_CP860 + (cp - 860);
    switch (cp) {
    case 874: return CHARSET_CP874;
    case 932: return CHARSET_CP932;
    case 936: return CHARSET_CP936;
    case 949: return CHARSET_CP949;
    case 950: return CHARSET_CP950;
    case 437: return CHARSET_CP437;
    case 737: return CHARSET_CP737;
    case 775: return CHARSET_CP775;
    case 850: return CHARSET_CP850;
    case 851: return CHARSET_CP851;
    case 852: return CHARSET_CP852;
    case 855: return CHARSET_CP855;
    case 857: return CHARSET_CP857;
    case 869: return CHARSET_CP869;
    case 10000: return CHARSET_MACDOC;
    case 37: return CHARSET_CP037;
    case 1026: return CHARSET_CP1026;
    case 500: return CHARSET_CP500;
    case 875: return CHARSET_CP875;
    default: return 0;
    }
}

void FillReaderInterface(ReaderInterface *r) { ztsk::FillReaderInterface<ReadRtfGuarded>(r); }

} // namespace ztrtf
