// ztsa props: the summary properties of documents, as a table or as JSON lines.
//
// For every document the character set in use is chosen so that no text is lost: a compound
// file's own code page when its property sets name one (the texts then pass through
// unconverted), otherwise the character set that keeps most of the texts (fewest '?'
// substitutions), tried in a fixed order starting from cp1252. Texts are then turned into UTF-8
// for the terminal.
#include <iconv.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "ztutil.h"

namespace ztsa {

namespace {

// ---- The document as an IOObj over a file. ----

struct FileIO {
    // It must stay the first member: FileOf casts the IOObj pointer that the callbacks receive
    // straight back to a FileIO pointer, which holds only while both share one address.
    IOObj obj;
    // Borrowed from ReadDocument, which opens it and closes it once all passes over the document
    // are done.
    std::FILE *f;
};

std::FILE *FileOf(IOObj *o) { return reinterpret_cast<FileIO *>(o)->f; }
int32_t ZT_CALL FOpen(IOObj *o) { return FileOf(o) ? 1 : 0; }
int32_t ZT_CALL FRead(IOObj *o, void *buf, int32_t n) {
    // A zero or negative count reads nothing, which also keeps it from turning into a huge size_t.
    // Near the end of the file the result is the shorter count that fread delivered.
    return n > 0 ? static_cast<int32_t>(std::fread(buf, 1, size_t(n), FileOf(o))) : 0;
}
int32_t ZT_CALL FSeek(IOObj *o, int32_t off, int32_t origin) {
    // The origin goes to fseek unchanged, so callers must use the numbering of SEEK_SET, SEEK_CUR
    // and SEEK_END. The result is 1 for success, the reverse of fseek's own convention.
    return std::fseek(FileOf(o), off, origin) == 0 ? 1 : 0;
}
int32_t ZT_CALL FTell(IOObj *o) {
    long p = std::ftell(FileOf(o));
    // The interface carries positions as 32-bit signed values, so one past 0x7FFFFFFF is reported
    // as -1, like a failed ftell, rather than wrapped.
    return p < 0 || p > 0x7FFFFFFF ? -1 : static_cast<int32_t>(p);
}
// Reports success but leaves the FILE open, because ReadDocument rewinds and reads the same stream
// again after a library call may have closed the object.
int32_t ZT_CALL FClose(IOObj *o) { return 1; }

void InitFileIO(FileIO *io, std::FILE *f) {
    // Clears the whole structure first, so members not assigned below are zero rather than stack
    // garbage.
    std::memset(io, 0, sizeof *io);
    io->f = f;
    io->obj.kind = IOOBJ_KIND_LIVE;
    io->obj.mode = IO_MODE_INPUT_STREAM;
    io->obj.size = -1;
    io->obj.Open = FOpen;
    io->obj.Read = FRead;
    io->obj.Seek = FSeek;
    io->obj.Tell = FTell;
    io->obj.Close = FClose;
}

// ---- Character sets. ----

const char *IconvName(int32_t id) {
    // The position in this array is the character set id, so entries must not be reordered: 1
    // gives CP932, 7 gives CP1252 and 47, the last, gives CP875.
    static const char *const kNames[] = {
        nullptr,      "CP932",      "CP936",      "CP950",      "CP949",      "CP1250",
        "CP1251",     "CP1252",     "CP1253",     "CP1254",     "CP1255",     "CP1256",
        "CP1257",     "CP1258",     "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4",
        "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-9", "CP437",
        "CP737",      "CP775",      "CP850",      "CP851",      "CP852",      "CP855",
        "CP857",      "CP860",      "CP861",      "CP862",      "CP863",      "CP864",
        "CP865",      "CP866",      "CP869",      "CP874",      "MACINTOSH",  "CP1252",
        "ISO-8859-1", "ISO-8859-1", "CP037",      "CP1026",     "CP500",      "CP875"};
    // Id 0 is kept out because its entry is null; it and ids past the end fall back to CP1252, so
    // iconv_open never receives a null name.
    if (id >= 1 && id < int32_t(sizeof kNames / sizeof kNames[0])) return kNames[id];
    return "CP1252";
}

// Text in `charset` (0: UTF-8 already) as UTF-8; bytes iconv cannot take become U+FFFD.
std::string ToUtf8(const std::string &s, int32_t charset) {
    if (charset == 0) return s;
    iconv_t cd = iconv_open("UTF-8", IconvName(charset));
    // Without a converter for this pair the bytes are handed back unconverted, so the text still
    // appears in some form.
    if (cd == iconv_t(-1)) return s;
    std::string out;
    char buf[1024];
    char *in = const_cast<char *>(s.data());
    size_t left = s.size();
    while (left > 0) {
        char *o = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &in, &left, &o, &room);
        out.append(buf, size_t(o - buf));
        // E2BIG only means that buf is full: iconv has already advanced in and left, so the next
        // round carries on from there. Other errors leave in at the offending byte.
        if (r == size_t(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";
            // Stepping over exactly one byte guarantees progress, so the loop ends even on input
            // that is invalid throughout. A multibyte character cut off at the end gets one
            // replacement per remaining byte.
            ++in;
            --left;
        }
    }
    iconv_close(cd);
    return out;
}

// The candidates for texts whose character set the document does not give: Western first,
// then the others of the code-page map, so the first that keeps everything is also the most
// usual one.
const int32_t kCandidates[] = {7, 6, 1, 2, 4, 3, 5, 8, 9, 10, 11, 12, 39};

// ---- Formatting values. ----

const char *TypeName(int32_t type) {
    switch (type) {
    case PROPTYPE_TEXT: return "text";
    case PROPTYPE_INT: return "int";
    case PROPTYPE_TIME: return "time";
    case PROPTYPE_BOOL: return "bool";
    case PROPTYPE_DOUBLE: return "double";
    default: return "other";
    }
}

// Position in the property list of the one time value that is a length of time; Rows sends it to
// Duration instead of IsoTime.
constexpr int kEditTimeIndex = 9;

// For time entries e.value holds the address of eight bytes, not the number itself. They are
// joined from the last byte down, so the stored order is little-endian whatever the host: 00 01
// followed by six zero bytes gives 256.
uint64_t TimeValue(const PropertyEntry &e) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(e.value);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

std::string IsoTime(uint64_t ft) {
    // 100 ns since 1601-01-01; 11644473600 s lie between that and 1970.
    int64_t secs = int64_t(ft / 10000000ull) - 11644473600LL;
    // For example, 116444736000000000 divides to 11644473600 s, which becomes 0 here and prints as
    // 1970-01-01T00:00:00Z. Earlier dates give negative seconds, hence the signed type.
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!gmtime_r(&tt, &tm)) return "?";
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// An edit time is a duration in the same unit.
std::string Duration(uint64_t ft, bool iso) {
    // Fractions of a second are dropped. 36610000000 units are 3661 s, shown as 1:01:01 in the
    // table and PT1H1M1S in ISO form; hours are not folded into days.
    uint64_t s = ft / 10000000ull;
    char buf[64];
    if (iso)
        std::snprintf(buf, sizeof buf, "PT%lluH%lluM%lluS", (unsigned long long)(s / 3600),
                      (unsigned long long)(s / 60 % 60), (unsigned long long)(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu", (unsigned long long)(s / 3600),
                      (unsigned long long)(s / 60 % 60), (unsigned long long)(s % 60));
    return buf;
}

double DoubleValue(const PropertyEntry &e) {
    double d;
    // The value is again an address. Copying the bytes avoids any demand on its alignment, and
    // they are taken in the host's byte order.
    std::memcpy(&d, reinterpret_cast<const void *>(e.value), 8);
    return d;
}

std::string Json(const std::string &s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o.push_back('\\');
            o.push_back(char(c));
        } else if (c < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04x", c);
            o += b;
        } else {
            o.push_back(char(c));
        }
    }
    return o + "\"";
}

std::string Number(double d) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", d);
    // Shortest form that reads back the same.
    for (int p = 1; p <= 17; ++p) {
        char c[64];
        // Precision grows until parsing gives back the identical double: 0.1 stops at one digit,
        // while one third needs sixteen. Seventeen digits are enough for any finite double.
        std::snprintf(c, sizeof c, "%.*g", p, d);
        if (std::strtod(c, nullptr) == d) return c;
    }
    return b;
}

struct Document {
    std::string path;
    int32_t format = 0;
    // Both ids start at 7 (CP1252) and keep it when no properties are found; 0 means that the
    // strings are UTF-8 already.
    int32_t textCharset = 7; // of the values
    int32_t nameCharset = 7; // of user-defined names (the document's code page)
    // Filled by ReadDocument. CmdProps gives it back to the library after printing, so a copy of a
    // Document must not be released a second time.
    PropertyList list{};
};

// Scores one candidate character set by the '?' bytes in its text values. A question mark that
// really belongs to the text counts too, so the score is useful for comparing candidates, not as
// an exact number of losses.
int CountLost(const PropertyList &l) {
    int n = 0;
    for (int32_t i = 0; i < l.count; ++i)
        if (l.entries[i].present && l.entries[i].type == PROPTYPE_TEXT)
            n += int(std::count(reinterpret_cast<const char *>(l.entries[i].value),
                                reinterpret_cast<const char *>(l.entries[i].value) +
                                    std::strlen(reinterpret_cast<const char *>(l.entries[i].value)),
                                '?'));
    return n;
}

// The table is shared by all documents and keeps this setting, so ReadDocument calls this before
// each read of the properties. CharsetInUse is assigned last and therefore holds the requested id
// whatever the optional SetCodePage did.
void SetCharset(ZAPIServices *t, int32_t charset) {
    if (t->SetCodePage) t->SetCodePage(t, charset);
    t->CharsetInUse = charset;
}

// The compound file's own code page, or 0.
int32_t PropertySetCodePage(ZAPIServices *t, IOObj *io, int32_t *charset) {
    *charset = 0;
    ZTHMODULE m = nullptr;
    if (!t->ZTSALoadLibrary(t, "ztolefio.dll", &m)) return 0;
    auto get = reinterpret_cast<ZTGetOLEInterface>(t->ZTSAGetProcAddress(t, m, "GetOLEInterface"));
    // Each early return leaves *charset at 0, which sends ReadDocument to the candidate search
    // instead of failing the document.
    if (!get || !t->GetPropertySetCodePage) return 0;
    OLEInterface ole{};
    get(&ole);
    void *h = ole.Open(io, &t->Memory);
    if (!h) return 0;
    int32_t language = 0;
    int32_t cp = t->GetPropertySetCodePage(t, &ole, h, &language, charset);
    // The handle is closed before the caller goes back to the same stream for the properties.
    ole.Close(h);
    return cp;
}

// Reads one document; false when the file cannot be read at all.
bool ReadDocument(ZAPIServices *t, Document *d, std::string *error) {
    std::FILE *f = std::fopen(d->path.c_str(), "rb");
    if (!f) {
        *error = std::strerror(errno);
        return false;
    }
    FileIO io;
    InitFileIO(&io, f);
    DetectInfo info{};
    info.state = -1;
    info.stream = &io.obj;
    info.services = t;
    // A failed detection is not an error: format stays 0 and the properties are still tried.
    if (t->ZTSAAutoDetect && t->ZTSAAutoDetect(t, &info)) d->format = info.format;
    std::fseek(f, 0, SEEK_SET);
    int32_t charset = 0;
    int32_t cp = PropertySetCodePage(t, &io.obj, &charset);
    // Detection and the code page lookup both move the stream, so each is followed by a rewind
    // before the next reader starts.
    std::fseek(f, 0, SEEK_SET);
    // Tested before charset, since this code page has no id of its own. A code page that is
    // neither UTF-8 nor mapped leaves charset at 0 and takes the last branch.
    if (cp == 65001) {
        // UTF-8 property sets: nothing in the map, so the texts come through as stored.
        SetCharset(t, 7);
        d->textCharset = d->nameCharset = 0;
        t->GetSummaryProperties(t, &io.obj, &d->list, 0);
    } else if (charset != 0) {
        SetCharset(t, charset);
        d->textCharset = d->nameCharset = charset;
        t->GetSummaryProperties(t, &io.obj, &d->list, 0);
    } else {
        // -1 means that no candidate has been read yet, so the first successful one is accepted
        // whatever its score.
        int best = -1;
        for (int32_t c : kCandidates) {
            SetCharset(t, c);
            PropertyList l{};
            if (!t->GetSummaryProperties(t, &io.obj, &l, 0)) break; // no properties at all
            int lost = CountLost(l);
            // The strict comparison lets the earlier candidate win a tie: with losses of 3, 0 for
            // cp1252 and cp1251 the second is kept, with 3, 3 the first stays.
            if (best < 0 || lost < best) {
                // A last argument of 1 gives a list back, where 0 fills one. The previous best
                // goes first; the plain assignment below then hands l's contents to d->list, so l
                // itself must not be released in this branch.
                t->GetSummaryProperties(t, &io.obj, &d->list, 1);
                d->list = l;
                d->textCharset = c;
                best = lost;
            } else {
                t->GetSummaryProperties(t, &io.obj, &l, 1);
            }
            // No later candidate can lose fewer than none, so the remaining reads are skipped.
            if (best == 0) break;
        }
        d->nameCharset = d->textCharset;
    }
    std::fclose(f);
    return true;
}

struct Row {
    int32_t index;
    std::string name;
    int32_t type;
    std::string text;   // what the table shows
    std::string json;   // the JSON value (and members beside it)
};

// Copies everything it needs into strings of its own, so the rows do not depend on the library's
// list once it has been released.
std::vector<Row> Rows(const Document &d) {
    std::vector<Row> rows;
    for (int32_t i = 0; i < d.list.count; ++i) {
        const PropertyEntry &e = d.list.entries[i];
        if (!e.present) continue;
        Row r;
        r.index = i;
        // Standard entries have names decoded as CP1252 in every document; only the entries after
        // them follow the document's own character set.
        r.name = e.name ? ToUtf8(e.name, i < PROPERTY_STANDARD_COUNT ? 7 : d.nameCharset) : "";
        r.type = e.type;
        switch (e.type) {
        case PROPTYPE_TEXT:
            r.text = ToUtf8(reinterpret_cast<const char *>(e.value), d.textCharset);
            r.json = Json(r.text);
            break;
        case PROPTYPE_INT:
        case PROPTYPE_BOOL: {
            int32_t v = static_cast<int32_t>(e.value);
            r.text = e.type == PROPTYPE_BOOL ? (v ? "true" : "false") : std::to_string(v);
            r.json = std::to_string(v);
            break;
        }
        case PROPTYPE_TIME: {
            uint64_t v = TimeValue(e);
            bool duration = i == kEditTimeIndex;
            r.text = duration ? Duration(v, false) : IsoTime(v);
            // PrintJson places this text right after "value": so the extra piece becomes a sibling
            // member, as in "value": 116444736000000000, "iso": "1970-01-01T00:00:00Z".
            r.json = std::to_string(v) + ", \"iso\": " + Json(duration ? Duration(v, true) : IsoTime(v));
            break;
        }
        case PROPTYPE_DOUBLE:
            r.text = r.json = Number(DoubleValue(e));
            break;
        default:
            // Applies to the for loop, not the switch, so an entry of another type yields no row
            // at all.
            continue;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

void PrintTable(const Document &d, const std::vector<Row> &rows) {
    std::printf("%s  (format %d)\n", d.path.c_str(), d.format);
    if (rows.empty()) {
        std::printf("  no properties\n");
        return;
    }
    size_t w = 4;
    for (const Row &r : rows) w = std::max(w, r.name.size());
    for (const Row &r : rows) {
        // Names may hold multibyte UTF-8: pad by bytes beyond what the text takes.
        std::printf("  %3d  %-*s  %-6s  %s\n", r.index, int(w), r.name.c_str(), TypeName(r.type),
                    r.text.c_str());
    }
}

void PrintJson(const Document &d, const std::vector<Row> &rows) {
    std::string o = "{\"file\": " + Json(d.path) + ", \"format\": " + std::to_string(d.format) +
                    ", \"properties\": [";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        if (i) o += ", ";
        // r.json goes in as it is because Rows has already encoded it; passing it through Json
        // again would turn numbers into strings.
        o += "{\"index\": " + std::to_string(r.index) + ", \"name\": " + Json(r.name) +
             ", \"type\": " + std::to_string(r.type) + ", \"value\": " + r.json + "}";
    }
    o += "]}\n";
    std::fputs(o.c_str(), stdout);
}

int Usage() {
    std::fprintf(stderr, "usage: ztsa props [--json] [-r] FILE|DIR...\n");
    return 2;
}

} // namespace

int CmdProps(const Options &o, int argc, char **argv) {
    bool json = false, recursive = false;
    std::vector<std::string> inputs;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--json") json = true;
        else if (a == "-r" || a == "--recursive") recursive = true;
        else if (a == "--help" || a == "-h") {
            std::printf("usage: ztsa props [--json] [-r] FILE|DIR...\n"
                        "  prints each document's summary properties; -r walks directories\n");
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") return Usage();
        else inputs.push_back(a);
    }
    if (inputs.empty()) return Usage();

    int status = 0;
    std::vector<std::string> files;
    for (const std::string &in : inputs) {
        std::error_code ec;
        // A path that does not exist is not a directory either, so it joins the files and is
        // reported when ReadDocument fails to open it.
        if (std::filesystem::is_directory(in, ec)) {
            if (!recursive) {
                std::fprintf(stderr, "ztsa: %s is a directory (use -r)\n", in.c_str());
                status = 2;
                continue;
            }
            std::vector<std::string> found;
            for (auto it = std::filesystem::recursive_directory_iterator(in, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec)) found.push_back(it->path().string());
            // Directory iteration has no defined order. Sorting each walk makes the output
            // repeatable, while the inputs themselves keep their command-line order.
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(in);
        }
    }

    // One table serves the whole run and has to outlive every property list read through it.
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, o.moduleDir.c_str(),
                                             o.formatsFile.empty() ? nullptr : o.formatsFile.c_str());
    if (!t) {
        std::fprintf(stderr, "ztsa: cannot create the services table over %s (is jxad.dll there?)\n",
                     o.moduleDir.c_str());
        return 2;
    }
    // A progress line only when someone watches both streams on a terminal.
    bool progress = files.size() > 1 && isatty(1) && isatty(2);
    for (size_t i = 0; i < files.size(); ++i) {
        if (progress) {
            // Returns to the first column and erases the line, so each count replaces the last.
            // The same sequence after the read clears it before results or errors are printed.
            std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", i + 1, files.size(), files[i].c_str());
            std::fflush(stderr);
        }
        Document d;
        d.path = files[i];
        std::string error;
        bool ok = ReadDocument(t, &d, &error);
        if (progress) std::fprintf(stderr, "\r\033[K");
        if (!ok) {
            std::fprintf(stderr, "ztsa: cannot read %s: %s\n", d.path.c_str(), error.c_str());
            status = 2;
            continue;
        }
        std::vector<Row> rows = Rows(d);
        if (json) PrintJson(d, rows);
        else PrintTable(d, rows);
        // Status 1 never hides an earlier 2, whereas an unreadable file later in the run still
        // raises 1 to 2.
        if (rows.empty() && status == 0) status = 1;
        t->GetSummaryProperties(t, nullptr, &d.list, 1);
    }
    std::fflush(stdout);
    ZTSADestroyZAPIServices(t);
    return status;
}

} // namespace ztsa
