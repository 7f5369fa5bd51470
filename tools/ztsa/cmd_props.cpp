// ztsa props: the summary properties of documents, as a table or as JSON lines.
//
// For every document the character set in use is chosen so that no text is lost: a compound
// file's own code page when its property sets name one (the texts then pass through
// unconverted), otherwise the character set that keeps most of the texts (fewest '?'
// substitutions), tried in a fixed order starting from cp1252. Texts are then turned into UTF-8
// for the terminal.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "formats/propset.h"
#include "modules/jxad/jxad_formats.h"
#include "ztutil.h"

namespace ztsa {

namespace {

// ---- The document as an IOObj over its bytes. ----
// Documents are read into memory whole (the property readers jump around the file, and a
// buffered file stream would go back to the system for nearly every jump).

struct MemoryIO {
    IOObj obj;
    const std::string *data;
    int64_t pos;
};

MemoryIO *Of(IOObj *o) { return reinterpret_cast<MemoryIO *>(o); }
int32_t ZT_CALL MOpen(IOObj *o) { return 1; }
int32_t ZT_CALL MRead(IOObj *o, void *buf, int32_t n) {
    MemoryIO *m = Of(o);
    int64_t left = int64_t(m->data->size()) - m->pos;
    if (n <= 0 || left <= 0) return 0;
    int32_t k = static_cast<int32_t>(std::min<int64_t>(n, left));
    std::memcpy(buf, m->data->data() + m->pos, size_t(k));
    m->pos += k;
    return k;
}
int32_t ZT_CALL MSeek(IOObj *o, int32_t off, int32_t origin) {
    MemoryIO *m = Of(o);
    int64_t base = origin == 0 ? 0 : origin == 1 ? m->pos : origin == 2 ? int64_t(m->data->size()) : -1;
    if (base < 0 || base + off < 0) return 0;
    m->pos = base + off;
    return 1;
}
int32_t ZT_CALL MTell(IOObj *o) { return Of(o)->pos > 0x7FFFFFFF ? -1 : int32_t(Of(o)->pos); }
int32_t ZT_CALL MClose(IOObj *o) { return 1; }

void InitMemoryIO(MemoryIO *io, const std::string *data) {
    std::memset(io, 0, sizeof *io);
    io->data = data;
    io->obj.kind = IOOBJ_KIND_LIVE;
    io->obj.mode = IO_MODE_INPUT_STREAM;
    io->obj.size = -1;
    io->obj.Open = MOpen;
    io->obj.Read = MRead;
    io->obj.Seek = MSeek;
    io->obj.Tell = MTell;
    io->obj.Close = MClose;
}

// The whole file; false with errno set when it cannot be read. Files beyond what a 32-bit
// stream position reaches are refused.
bool ReadWhole(const std::string &path, std::string *out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 0x7FFFFFFF) {
        int saved = errno ? errno : EFBIG;
        close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : saved;
        return false;
    }
    out->resize(size_t(st.st_size));
    size_t have = 0;
    while (have < out->size()) {
        ssize_t n = read(fd, out->data() + have, out->size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        have += size_t(n);
    }
    int saved = errno;
    close(fd);
    out->resize(have); // a file that shrank meanwhile is taken as it now is
    errno = saved;
    return true;
}

// ---- Character sets. ----

const char *IconvName(int32_t id) {
    static const char *const kNames[] = {
        nullptr,      "CP932",      "CP936",      "CP950",      "CP949",      "CP1250",
        "CP1251",     "CP1252",     "CP1253",     "CP1254",     "CP1255",     "CP1256",
        "CP1257",     "CP1258",     "ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4",
        "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-9", "CP437",
        "CP737",      "CP775",      "CP850",      "CP851",      "CP852",      "CP855",
        "CP857",      "CP860",      "CP861",      "CP862",      "CP863",      "CP864",
        "CP865",      "CP866",      "CP869",      "CP874",      "MACINTOSH",  "CP1252",
        "ISO-8859-1", "ISO-8859-1", "CP037",      "CP1026",     "CP500",      "CP875"};
    if (id >= 1 && id < int32_t(sizeof kNames / sizeof kNames[0])) return kNames[id];
    return "CP1252";
}

// One converter to UTF-8 per character set for the whole run: opening one loads its tables.
class Converters {
public:
    Converters() = default;
    Converters(const Converters &) = delete;
    Converters &operator=(const Converters &) = delete;
    ~Converters() {
        for (auto &[id, cd] : open_)
            if (cd != iconv_t(-1)) iconv_close(cd);
    }
    iconv_t Get(int32_t charset) {
        auto it = open_.find(charset);
        if (it == open_.end()) it = open_.emplace(charset, iconv_open("UTF-8", IconvName(charset))).first;
        return it->second;
    }

private:
    std::map<int32_t, iconv_t> open_;
};

// Text in `charset` (0: UTF-8 already) as UTF-8; bytes iconv cannot take become U+FFFD.
std::string ToUtf8(Converters &conv, const std::string &s, int32_t charset) {
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    // Every character set here but the EBCDIC ones keeps ASCII as it is.
    if (charset == 0 || (ascii && (charset < 44 || charset > 47))) return s;
    iconv_t cd = conv.Get(charset);
    if (cd == iconv_t(-1)) return s;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buf[1024];
    char *in = const_cast<char *>(s.data());
    size_t left = s.size();
    while (left > 0) {
        char *o = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &in, &left, &o, &room);
        out.append(buf, size_t(o - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";
            ++in;
            --left;
        }
    }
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

constexpr int kEditTimeIndex = 9;

uint64_t TimeValue(const PropertyEntry &e) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(e.value);
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

std::string IsoTime(uint64_t ft) {
    // 100 ns since 1601-01-01; 11644473600 s lie between that and 1970.
    int64_t secs = int64_t(ft / 10000000ull) - 11644473600LL;
    std::time_t tt = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!gmtime_r(&tt, &tm)) return "?";
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// An edit time is a duration in the same unit.
std::string Duration(uint64_t ft, bool iso) {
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
        std::snprintf(c, sizeof c, "%.*g", p, d);
        if (std::strtod(c, nullptr) == d) return c;
    }
    return b;
}

struct Document {
    std::string path;
    bool detected = false;
    int32_t format = 0;
    int32_t textCharset = 7; // of the values
    int32_t nameCharset = 7; // of user-defined names (the document's code page)
    PropertyList list{};
};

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

void SetCharset(ZAPIServices *t, int32_t charset) {
    if (t->SetCodePage) t->SetCodePage(t, charset);
    t->CharsetInUse = charset;
}

// Reads one document; false when the file cannot be read at all.
bool ReadDocument(ZAPIServices *t, Document *d, std::string *error) {
    std::string bytes;
    if (!ReadWhole(d->path, &bytes)) {
        *error = std::strerror(errno);
        return false;
    }
    MemoryIO io;
    InitMemoryIO(&io, &bytes);
    DetectInfo info{};
    info.state = -1;
    info.stream = &io.obj;
    info.services = t;
    if (t->ZTSAAutoDetect && t->ZTSAAutoDetect(t, &info)) {
        d->detected = true;
        d->format = info.format;
    }
    io.pos = 0;
    // First in cp1252. A compound file that names its code page is read again in that code
    // page when it is another one, so its texts pass through unconverted.
    SetCharset(t, 7);
    d->textCharset = d->nameCharset = 7;
    if (!t->GetSummaryProperties(t, &io.obj, &d->list, 0)) return true;
    const PropertyEntry &cpEntry = d->list.entries[0];
    if (cpEntry.present && cpEntry.type == PROPTYPE_INT) {
        uint32_t cp = static_cast<uint32_t>(cpEntry.value);
        int32_t charset = zt::CodePageToCharset(cp);
        if (cp == 65001) {
            // UTF-8 property sets: outside the code-page map, so the texts came as stored.
            d->textCharset = d->nameCharset = 0;
            return true;
        }
        if (charset != 0) {
            if (charset != 7) {
                t->GetSummaryProperties(t, &io.obj, &d->list, 1);
                SetCharset(t, charset);
                t->GetSummaryProperties(t, &io.obj, &d->list, 0);
                d->textCharset = d->nameCharset = charset;
            }
            return true;
        }
    }
    // No code page to go by (summary modules, or a code page outside the map): the candidate
    // that loses fewest characters.
    int best = CountLost(d->list);
    for (size_t k = 1; best > 0 && k < sizeof kCandidates / sizeof kCandidates[0]; ++k) {
        SetCharset(t, kCandidates[k]);
        PropertyList l{};
        if (!t->GetSummaryProperties(t, &io.obj, &l, 0)) break;
        int lost = CountLost(l);
        if (lost < best) {
            t->GetSummaryProperties(t, &io.obj, &d->list, 1);
            d->list = l;
            d->textCharset = d->nameCharset = kCandidates[k];
            best = lost;
        } else {
            t->GetSummaryProperties(t, &io.obj, &l, 1);
        }
    }
    return true;
}

// Columns on a terminal: East Asian wide characters take two cells.
size_t DisplayWidth(const std::string &s) {
    size_t w = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (s[i + k] & 0x3F);
        bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                    (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                    (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                    (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
        w += wide ? 2 : 1;
        i += n;
    }
    return w;
}

// The detector's name for the format, or "" when the document was not recognised.
std::string FormatName(const Document &d) {
    if (!d.detected) return "";
    const jxad::FormatInfo *f = jxad::FindFormat(d.format);
    return f ? f->name : "format " + std::to_string(d.format);
}

struct Row {
    int32_t index;
    std::string name;
    size_t width; // of the name on a terminal
    int32_t type;
    std::string text;   // what the table shows
    std::string json;   // the JSON value (and members beside it)
};

std::vector<Row> Rows(Converters &conv, const Document &d, bool json) {
    std::vector<Row> rows;
    for (int32_t i = 0; i < d.list.count; ++i) {
        const PropertyEntry &e = d.list.entries[i];
        if (!e.present) continue;
        Row r;
        r.index = i;
        r.name = e.name ? ToUtf8(conv, e.name, i < PROPERTY_STANDARD_COUNT ? 7 : d.nameCharset) : "";
        r.width = json ? 0 : DisplayWidth(r.name);
        r.type = e.type;
        switch (e.type) {
        case PROPTYPE_TEXT:
            r.text = ToUtf8(conv, reinterpret_cast<const char *>(e.value), d.textCharset);
            if (json) r.json = Json(r.text);
            break;
        case PROPTYPE_INT:
        case PROPTYPE_BOOL: {
            int32_t v = static_cast<int32_t>(e.value);
            r.json = std::to_string(v);
            r.text = e.type == PROPTYPE_BOOL ? (v ? "true" : "false") : r.json;
            break;
        }
        case PROPTYPE_TIME: {
            uint64_t v = TimeValue(e);
            bool duration = i == kEditTimeIndex;
            r.text = duration ? Duration(v, false) : IsoTime(v);
            if (json) r.json = std::to_string(v) + ", \"iso\": " + Json(duration ? Duration(v, true) : r.text);
            break;
        }
        case PROPTYPE_DOUBLE:
            r.text = r.json = Number(DoubleValue(e));
            break;
        default:
            continue;
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

void PrintTable(const Document &d, const std::vector<Row> &rows) {
    std::string format = FormatName(d);
    std::string o = d.path + "  (" + (format.empty() ? "not recognised" : format) + ")\n";
    if (rows.empty()) o += "  no properties\n";
    size_t w = 4;
    for (const Row &r : rows) w = std::max(w, r.width);
    for (const Row &r : rows) {
        char index[16];
        std::snprintf(index, sizeof index, "  %3d  ", r.index);
        const std::string type = TypeName(r.type);
        o += index;
        o += r.name;
        o.append(w - r.width + 2, ' ');
        o += type;
        o.append(8 - std::min<size_t>(6, type.size()), ' ');
        o += r.text;
        o += '\n';
    }
    std::fwrite(o.data(), 1, o.size(), stdout);
}

void PrintJson(const Document &d, const std::vector<Row> &rows) {
    std::string format = FormatName(d);
    std::string o = "{\"file\": " + Json(d.path) + ", \"format\": " +
                    (format.empty() ? std::string("null") : Json(format)) + ", \"properties\": [";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        if (i) o += ", ";
        o += "{\"index\": " + std::to_string(r.index) + ", \"name\": " + Json(r.name) +
             ", \"type\": " + std::to_string(r.type) + ", \"value\": " + r.json + "}";
    }
    o += "]}\n";
    std::fputs(o.c_str(), stdout);
}

int Usage() {
    std::fprintf(stderr, "usage: ztsa props [--json] [-r] [--] FILE|DIR... (try 'ztsa props --help')\n");
    return 2;
}

} // namespace

int CmdProps(const Options &o, int argc, char **argv) {
    bool json = false, recursive = false, options = true;
    std::vector<std::string> inputs;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (!options) inputs.push_back(a);
        else if (a == "--") options = false;
        else if (a == "--json") json = true;
        else if (a == "-r" || a == "--recursive") recursive = true;
        else if (a == "--help" || a == "-h") {
            std::printf("usage: ztsa props [--json] [-r] [--] FILE|DIR...\n"
                        "  prints each document's summary properties; -r walks directories;\n"
                        "  --json writes one JSON object per line and file\n");
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") return Usage();
        else inputs.push_back(a);
    }
    if (inputs.empty()) return Usage();

    int status = 0;
    std::vector<std::string> files;
    for (const std::string &in : inputs) {
        std::error_code ec;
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
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(in);
        }
    }

    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, o.moduleDir.c_str(),
                                             o.formatsFile.empty() ? nullptr : o.formatsFile.c_str());
    if (!t) {
        std::fprintf(stderr, "ztsa: cannot create the services table over %s (is jxad.dll there?)\n",
                     o.moduleDir.c_str());
        return 2;
    }
    // A progress line only when someone watches both streams on a terminal.
    bool progress = files.size() > 1 && isatty(1) && isatty(2);
    Converters conv;
    for (size_t i = 0; i < files.size(); ++i) {
        if (progress) {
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
        std::vector<Row> rows = Rows(conv, d, json);
        if (json) PrintJson(d, rows);
        else PrintTable(d, rows);
        if (rows.empty() && status == 0) status = 1;
        t->GetSummaryProperties(t, nullptr, &d.list, 1);
    }
    std::fflush(stdout);
    ZTSADestroyZAPIServices(t);
    return status;
}

} // namespace ztsa
