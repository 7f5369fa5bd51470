// ztsa props: the summary properties of documents, as a table or as JSON lines.
//
// Properties are read with CHARSET_UNICODE in use, so the library hands every text of a
// document whose character set it knows over as UTF-16 and nothing is lost on the way; ztsa
// only turns UTF-16 into UTF-8. Texts of a document whose set is unknown (no code page, or one
// outside the library's map such as 65001) come as stored and are shown as UTF-8, with every
// invalid sequence as U+FFFD.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "batch.h"
#include "host.h"
#include "modules/common/charset_names.h"
#include "modules/jxad/jxad_formats.h"
#include "modules/common/utf.h"

namespace ztsa {

namespace {

const char kUsage[] =
    "usage: ztsa props [--json] [-r] [-j N] [--files-from FILE|- [-0]] [--] FILE|DIR|-...\n"
    "\n"
    "Prints each document's summary properties, one row per property present: entry index,\n"
    "name, type and value (texts in UTF-8, file times in ISO 8601 UTC, the edit time as a\n"
    "duration). Entries 0-33 are the standard properties, user-defined ones follow.\n"
    "\n"
    "  --json               one JSON object per line and document; each property has its type\n"
    "                       code (\"type\") and word (\"type_name\")\n"
    "  -r, --recursive      walk directories (regular files, in name order)\n"
    "  -j, --jobs N         work on N threads, a services table each; output in input order\n"
    "  --files-from FILE    also read the names in FILE (- for standard input), one per line\n"
    "  -0, --null           names in --files-from are separated by NUL characters\n"
    "  --help               this text\n"
    "'-' reads a document from standard input. FIFOs, devices and sockets are refused.\n"
    "\n"
    "Exit status: 0 every document had properties, 1 some had none, 2 usage error, unreadable\n"
    "input or write error.\n";

constexpr int32_t kEditTimeIndex = 9;

const char *TypeName(int32_t type) {
    switch (type) {
    case PROPTYPE_TEXT: return "text";
    case PROPTYPE_INT: return "int";
    case PROPTYPE_TIME: return "time";
    case PROPTYPE_BOOL: return "bool";
    case PROPTYPE_UTF16: return "text";
    case PROPTYPE_DOUBLE: return "double";
    default: return "other";
    }
}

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
    // 100 ns units since 1601-01-01; 11644473600 s lie between that and 1970.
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
    uint64_t s = ft / 10000000ull;
    char buf[80];
    std::snprintf(buf, sizeof buf, iso ? "PT%lluH%lluM%lluS" : "%llu:%02llu:%02llu",
                  (unsigned long long)(s / 3600), (unsigned long long)(s / 60 % 60),
                  (unsigned long long)(s % 60));
    return buf;
}

std::string Number(double d) {
    // JSON has no NaN or infinities.
    if (d != d || d > 1.7976931348623157e308 || d < -1.7976931348623157e308) return "null";
    char c[64];
    for (int p = 1; p <= 17; ++p) { // the shortest form that reads back the same
        std::snprintf(c, sizeof c, "%.*g", p, d);
        if (std::strtod(c, nullptr) == d) return c;
    }
    return c;
}

// Whether the list's texts (and user-defined names) are UTF-16: when the library knew the
// document's character set. Compound files say it by their code page; documents read by a
// summary module come converted, as the modules name their set.
bool TextsAreUtf16(const PropertyList &l, bool detected, int32_t format) {
    const PropertyEntry &cp = l.entries[0];
    if (l.count > 0 && cp.present && cp.type == PROPTYPE_INT)
        return ztc::CharsetIdForCodePage(uint32_t(cp.value)) != 0;
    bool compound = detected && format >= jxad::kWord && format <= jxad::kCompoundOther;
    return !compound;
}

std::string TextOf(const char *p, bool utf16) {
    std::string out;
    if (!p) return out;
    if (utf16) {
        const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
        size_t n = ztc::Utf16LeLength(u, SIZE_MAX / 4);
        out.resize(3 * n);
        out.resize(ztc::Utf16LeToUtf8(u, n, out.data()));
    } else {
        size_t n = std::strlen(p);
        out.resize(3 * n);
        out.resize(ztc::SanitizeUtf8(p, n, out.data()));
    }
    return out;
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

struct Row {
    int32_t index;
    std::string name;
    int32_t type;
    std::string text; // the table's cell
    std::string json; // the JSON value (and the members that follow it)
};

std::vector<Row> Rows(const PropertyList &l, bool utf16, bool json) {
    std::vector<Row> rows;
    for (int32_t i = 0; i < l.count; ++i) {
        const PropertyEntry &e = l.entries[i];
        if (!e.present) continue;
        Row r;
        r.index = i;
        // The standard names are ASCII; user-defined ones are texts like the values.
        r.name = TextOf(e.name, utf16 && i >= PROPERTY_STANDARD_COUNT);
        r.type = e.type;
        switch (e.type) {
        case PROPTYPE_TEXT:
        case PROPTYPE_UTF16:
            r.text = TextOf(reinterpret_cast<const char *>(e.value), utf16 || e.type == PROPTYPE_UTF16);
            if (json) AppendJsonString(r.json, r.text);
            break;
        case PROPTYPE_INT:
        case PROPTYPE_BOOL: {
            int32_t v = static_cast<int32_t>(e.value);
            r.text = e.type == PROPTYPE_BOOL ? (v ? "true" : "false") : std::to_string(v);
            r.json = std::to_string(v); // a bool as its stored word, exactly
            break;
        }
        case PROPTYPE_TIME: {
            if (!e.value) continue;
            uint64_t v = TimeValue(e);
            bool duration = i == kEditTimeIndex;
            r.text = duration ? Duration(v, false) : IsoTime(v);
            if (json) {
                r.json = std::to_string(v) + ", \"iso\": ";
                AppendJsonString(r.json, duration ? Duration(v, true) : r.text);
            }
            break;
        }
        case PROPTYPE_DOUBLE: {
            if (!e.value) continue;
            double d;
            std::memcpy(&d, reinterpret_cast<const void *>(e.value), 8);
            r.text = r.json = Number(d);
            break;
        }
        default:
            r.text = "(value of type " + std::to_string(e.type) + ")";
            r.json = "null";
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string Table(const std::string &path, const std::string &format, const std::vector<Row> &rows) {
    std::string o = path + "  (" + (format.empty() ? "not recognised" : format) + ")\n";
    if (rows.empty()) o += "  no properties\n";
    size_t w = 4;
    std::vector<size_t> widths;
    for (const Row &r : rows) widths.push_back(DisplayWidth(r.name)), w = std::max(w, widths.back());
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row &r = rows[k];
        char index[16];
        std::snprintf(index, sizeof index, "  %3d  ", r.index);
        const std::string type = TypeName(r.type);
        o += index;
        o += r.name;
        o.append(w - widths[k] + 2, ' ');
        o += type;
        o.append(8 - std::min<size_t>(6, type.size()), ' ');
        o += r.text;
        o += '\n';
    }
    return o;
}

std::string Json(const std::string &path, const std::string &format, const std::vector<Row> &rows) {
    std::string o = "{";
    AppendJsonPath(o, path);
    o += ", \"format\": ";
    if (format.empty()) o += "null";
    else AppendJsonString(o, format);
    o += ", \"properties\": [";
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &r = rows[i];
        if (i) o += ", ";
        o += "{\"index\": " + std::to_string(r.index) + ", \"name\": ";
        AppendJsonString(o, r.name);
        o += ", \"type\": " + std::to_string(r.type) + ", \"type_name\": \"" + TypeName(r.type) +
             "\", \"value\": " + r.json + "}";
    }
    o += "]}\n";
    return o;
}

// Documents up to this size are read whole, in one read, and handed over from memory: the
// property readers jump around the file, and memory answers every jump without a system call.
// Larger ones are read where they lie: their properties sit in a few of their sectors.
constexpr int64_t kWholeDocument = 1 << 20;

ItemResult PropsOne(ZAPIServices *t, const Host &host, const std::string &path, bool json) {
    ItemResult r;
    std::string bytes, error;
    MemoryIO mem;
    FdIO file;
    IOObj *io = &mem.obj;
    int fd = -1;
    bool readable;
    if (path == "-") {
        readable = ReadDocument(host, path, &bytes, &error);
    } else {
        int64_t size = 0;
        fd = OpenRegular(path, &size, &error);
        readable = fd >= 0;
        if (readable && size > kWholeDocument) {
            InitFdIO(&file, fd, size);
            io = &file.obj;
        } else if (readable) {
            readable = ReadAll(fd, &bytes, size_t(size));
            if (!readable) error = "cannot read '" + path + "': " + std::strerror(errno);
        }
    }
    if (!readable) {
        if (fd >= 0) close(fd);
        r.err = "ztsa: " + error + "\n";
        r.status = 2;
        if (json) {
            r.out = "{";
            AppendJsonPath(r.out, path);
            r.out += ", \"error\": ";
            AppendJsonString(r.out, error);
            r.out += "}\n";
        }
        return r;
    }
    if (io == &mem.obj) InitMemoryIO(&mem, bytes.data(), bytes.size());
    DetectInfo info;
    std::memset(&info, 0, sizeof info);
    info.state = -1;
    info.stream = io;
    info.services = t;
    bool detected = t->ZTSAAutoDetect(t, &info) != 0;
    std::string format;
    if (detected) {
        const jxad::FormatInfo *f = jxad::FindFormat(info.format);
        format = f ? f->name : "format " + std::to_string(info.format);
    }
    io->Seek(io, 0, IO_SEEK_SET);
    t->CharsetInUse = CHARSET_UNICODE;
    PropertyList list{};
    std::vector<Row> rows;
    if (t->GetSummaryProperties(t, io, &list, 0)) {
        rows = Rows(list, list.count > 0 && TextsAreUtf16(list, detected, info.format), json);
        t->GetSummaryProperties(t, io, &list, 1);
    }
    if (fd >= 0) close(fd);
    r.out = json ? Json(path, format, rows) : Table(path, format, rows);
    r.status = rows.empty() ? 1 : 0;
    return r;
}

} // namespace

int CmdProps(Host &host, int argc, char **argv) {
    return RunDocumentCommand(host, argc, argv, "props", kUsage,
                              [&host](ZAPIServices *t, const std::string &in, bool json) {
                                  return PropsOne(t, host, in, json);
                              });
}

} // namespace ztsa
