// zt_tablegen: writes the translation tables NAME.xtu (character set to Unicode) and NAME.utx
// (Unicode to character set) of every named character set into a module directory.
//
// The single-byte code pages come from the mappings that single_byte.py writes at build time
// from Python's codecs (and one glibc charmap), which carry the code pages as Windows documents
// use them; the two-byte sets and LMBCS come from ICU's converters; the two PDF encodings that no
// converter carries come from their published tables in data/charsets. A .xtu maps every code
// that the source decodes to one 16-bit unit; a .utx maps a unit only when it round-trips (the
// source encodes it to a code that decodes back to it), so best-fit and fallback mappings stay
// out.
//
// usage: zt_tablegen OUTDIR DATADIR MAPDIR
#include <unicode/ucnv.h>
#include <unicode/uclean.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

struct Range {
    int lo, hi;
};

enum class Source { Icu, Map, Published };

struct SetDef {
    const char *name;
    Source source;           // Map: MAPDIR/NAME.map; Published: DATADIR/NAME.txt
    const char *icu;         // converter name for Source::Icu
    std::vector<Range> lead; // lead bytes of two-byte characters (at most two ranges)
    bool asciiControls;      // undo the IBM PC tables' rotation of 0x1A, 0x1C and 0x7F
};

// Source per set. The two-byte sets use ICU's Windows tables (windows-NNNN); ICU's cp932 table
// has the IBM PC rotation of three controls, undone here. "macdoc" is Mac OS Roman (PDF's
// MacRomanEncoding), "windoc" Windows-1252 (PDF's WinAnsiEncoding).
const std::vector<SetDef> kSets = {
    {"cp932", Source::Icu, "windows-932", {{0x81, 0x9F}, {0xE0, 0xFC}}, true},
    {"cp936", Source::Icu, "windows-936-2000", {{0x81, 0xFE}}, false},
    {"cp950", Source::Icu, "windows-950-2000", {{0x81, 0xFE}}, false},
    {"cp949", Source::Icu, "windows-949-2000", {{0x81, 0xFE}}, false},
    {"cp1250", Source::Map, nullptr, {}, false},
    {"cp1251", Source::Map, nullptr, {}, false},
    {"cp1252", Source::Map, nullptr, {}, false},
    {"cp1253", Source::Map, nullptr, {}, false},
    {"cp1254", Source::Map, nullptr, {}, false},
    {"cp1255", Source::Map, nullptr, {}, false},
    {"cp1256", Source::Map, nullptr, {}, false},
    {"cp1257", Source::Map, nullptr, {}, false},
    {"cp1258", Source::Map, nullptr, {}, false},
    {"8859-1", Source::Map, nullptr, {}, false},
    {"8859-2", Source::Map, nullptr, {}, false},
    {"8859-3", Source::Map, nullptr, {}, false},
    {"8859-4", Source::Map, nullptr, {}, false},
    {"8859-5", Source::Map, nullptr, {}, false},
    {"8859-6", Source::Map, nullptr, {}, false},
    {"8859-7", Source::Map, nullptr, {}, false},
    {"8859-8", Source::Map, nullptr, {}, false},
    {"8859-9", Source::Map, nullptr, {}, false},
    {"cp437", Source::Map, nullptr, {}, false},
    {"cp737", Source::Map, nullptr, {}, false},
    {"cp775", Source::Map, nullptr, {}, false},
    {"cp850", Source::Map, nullptr, {}, false},
    {"cp851", Source::Map, nullptr, {}, false},
    {"cp852", Source::Map, nullptr, {}, false},
    {"cp855", Source::Map, nullptr, {}, false},
    {"cp857", Source::Map, nullptr, {}, false},
    {"cp860", Source::Map, nullptr, {}, false},
    {"cp861", Source::Map, nullptr, {}, false},
    {"cp862", Source::Map, nullptr, {}, false},
    {"cp863", Source::Map, nullptr, {}, false},
    {"cp864", Source::Map, nullptr, {}, false},
    {"cp865", Source::Map, nullptr, {}, false},
    {"cp866", Source::Map, nullptr, {}, false},
    {"cp869", Source::Map, nullptr, {}, false},
    {"cp874", Source::Map, nullptr, {}, false},
    {"macdoc", Source::Map, nullptr, {}, false},
    {"windoc", Source::Map, nullptr, {}, false},
    {"stdenc", Source::Published, nullptr, {}, false},
    {"pdfdoc", Source::Published, nullptr, {}, false},
    {"cp037", Source::Map, nullptr, {}, false},
    {"cp1026", Source::Map, nullptr, {}, false},
    {"cp500", Source::Map, nullptr, {}, false},
    {"cp875", Source::Map, nullptr, {}, false},
    // LMBCS: group bytes 0x01-0x08 and 0x0B-0x0F start two-byte characters; 0x10-0x14 start
    // three-byte ones, which the table format cannot hold. They are marked as lead bytes too, so
    // a three-byte character is read as one unmapped pair and one stray byte rather than three
    // stray bytes; only the one- and two-byte characters are mapped.
    {"lmbcs", Source::Icu, "LMBCS-1", {{0x01, 0x08}, {0x0B, 0x14}}, false},
};

constexpr uint16_t kUnmapped = 0xFFFF; // a hole inside a page

struct Mapping {
    std::map<uint32_t, uint16_t> toUnicode;   // code (byte, or lead << 8 | trail) -> unit
    std::map<uint16_t, uint32_t> fromUnicode; // unit -> code
};

bool IsLead(const SetDef &s, int b) {
    for (const Range &r : s.lead)
        if (b >= r.lo && b <= r.hi) return true;
    return false;
}

// One character decoded from exactly these bytes, as a single 16-bit unit; -1 otherwise.
int32_t Decode(UConverter *c, const char *bytes, int32_t n) {
    UChar out[4];
    UErrorCode e = U_ZERO_ERROR;
    ucnv_reset(c);
    int32_t len = ucnv_toUChars(c, out, 4, bytes, n, &e);
    if (U_FAILURE(e) || len != 1 || (out[0] >= 0xD800 && out[0] <= 0xDFFF)) return -1;
    return out[0];
}

// The code a unit encodes to, when it is one or two bytes; -1 otherwise.
int64_t Encode(UConverter *c, uint16_t unit) {
    char out[8];
    UChar in = unit;
    UErrorCode e = U_ZERO_ERROR;
    ucnv_reset(c);
    int32_t len = ucnv_fromUChars(c, out, 8, &in, 1, &e);
    if (U_FAILURE(e) || len < 1 || len > 2) return -1;
    if (len == 1) return static_cast<uint8_t>(out[0]);
    return (static_cast<uint8_t>(out[0]) << 8) | static_cast<uint8_t>(out[1]);
}

bool FromIcu(const SetDef &s, Mapping &m, std::string &err) {
    UErrorCode e = U_ZERO_ERROR;
    UConverter *c = ucnv_open(s.icu, &e);
    if (U_FAILURE(e)) {
        err = std::string("ICU has no converter ") + s.icu;
        return false;
    }
    ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
    ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &e);
    ucnv_setFallback(c, false);

    for (int b = 0; b < 256; ++b) {
        char one[1] = {static_cast<char>(b)};
        if (!IsLead(s, b)) {
            int32_t u = Decode(c, one, 1);
            if (u >= 0) m.toUnicode[b] = static_cast<uint16_t>(u);
            continue;
        }
        for (int tr = 0; tr < 256; ++tr) {
            char two[2] = {static_cast<char>(b), static_cast<char>(tr)};
            int32_t u = Decode(c, two, 2);
            if (u >= 0) m.toUnicode[(b << 8) | tr] = static_cast<uint16_t>(u);
        }
    }

    std::map<uint32_t, uint32_t> fixed; // code -> unit forced by the control-code rule
    if (s.asciiControls) {
        // IBM's PC tables rotate three controls (0x1A -> U+001C, 0x1C -> U+007F,
        // 0x7F -> U+001A); Windows and every other converter keep 0x00-0x7F as ASCII.
        const uint32_t rotated[][2] = {{0x1A, 0x1C}, {0x1C, 0x7F}, {0x7F, 0x1A}};
        for (auto &r : rotated) {
            auto it = m.toUnicode.find(r[0]);
            if (it == m.toUnicode.end() || it->second != r[1]) {
                err = "unexpected control mapping in " + std::string(s.icu);
                ucnv_close(c);
                return false;
            }
            it->second = static_cast<uint16_t>(r[0]);
            fixed[r[0]] = r[0];
        }
    }

    // A unit maps back only to the code the converter itself chooses for it, and only when that
    // code decodes to the unit again.
    for (auto &kv : m.toUnicode) {
        uint16_t u = kv.second;
        if (m.fromUnicode.count(u)) continue;
        if (fixed.count(kv.first)) {
            m.fromUnicode[u] = kv.first;
            continue;
        }
        int64_t code = Encode(c, u);
        if (code < 0) continue;
        auto back = m.toUnicode.find(static_cast<uint32_t>(code));
        if (back != m.toUnicode.end() && back->second == u && !fixed.count(back->first))
            m.fromUnicode[u] = static_cast<uint32_t>(code);
    }
    ucnv_close(c);

    // The lead-byte ranges are part of the table, so they must agree with the converter: a
    // lead byte alone is an incomplete character there.
    for (const Range &r : s.lead)
        for (int b = r.lo; b <= r.hi; ++b)
            if (m.toUnicode.count(b)) {
                err = "lead byte decodes alone";
                return false;
            }
    return true;
}

// A mapping file: "0xNN U+XXXX" lines, '#' comments; a third word is a glyph name, except
// "oneway": such a code decodes to the character, but the character encodes to another code, so
// it is kept out of the from-Unicode table. Otherwise a character encodes to its first code.
bool FromMapFile(const std::string &path, Mapping &m, std::string &err) {
    std::ifstream f(path);
    if (!f) {
        err = "cannot read " + path;
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(f, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        unsigned code = 0, unit = 0;
        char flag[16] = "";
        int got = std::sscanf(line.c_str(), "0x%x U+%x %15s", &code, &unit, flag);
        bool oneway = got == 3 && std::strcmp(flag, "oneway") == 0;
        if (got < 2 || code > 0xFF || unit > 0xFFFF ||
            unit == kUnmapped || m.toUnicode.count(code)) {
            err = path + ":" + std::to_string(lineNo) + ": bad line";
            return false;
        }
        m.toUnicode[code] = static_cast<uint16_t>(unit);
        if (!oneway && !m.fromUnicode.count(static_cast<uint16_t>(unit)))
            m.fromUnicode[static_cast<uint16_t>(unit)] = code;
    }
    if (m.toUnicode.empty()) {
        err = path + ": no mappings";
        return false;
    }
    return true;
}

void Put16(std::string &out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string &out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The file: 40-byte header, lead-byte ranges, page index, pages (one per key byte, covering the
// key's lowest to highest mapped code, holes marked kUnmapped).
std::string BuildFile(const SetDef &s, int id, bool fromUnicode,
                      const std::map<uint32_t, uint32_t> &codes) {
    std::map<int, std::map<int, uint32_t>> pages; // key -> code -> value
    for (auto &kv : codes) pages[static_cast<int>(kv.first >> 8)][kv.first & 0xFF] = kv.second;

    std::string out;
    out += "ZTTB";                 // words 0-5 identify the file for people; never interpreted
    Put32(out, 1);                 // format version
    Put32(out, static_cast<uint32_t>(id));
    Put32(out, fromUnicode ? 1 : 0);
    Put32(out, static_cast<uint32_t>(codes.size()));
    Put32(out, 0);
    Put32(out, 0);                 // word 6: must be 0
    Put32(out, static_cast<uint32_t>(pages.size()));
    Put32(out, static_cast<uint32_t>(s.lead.size()));
    Put32(out, 0);
    for (const Range &r : s.lead) {
        Put16(out, static_cast<uint32_t>(r.lo));
        Put16(out, static_cast<uint32_t>(r.hi));
    }
    size_t offset = out.size() + 5 * pages.size();
    std::string body;
    for (auto &pg : pages) {
        out.push_back(static_cast<char>(pg.first));
        Put32(out, static_cast<uint32_t>(offset + body.size()));
        int first = pg.second.begin()->first, last = pg.second.rbegin()->first;
        Put16(body, static_cast<uint32_t>(first));
        Put16(body, static_cast<uint32_t>(last));
        Put32(body, static_cast<uint32_t>(last - first + 1));
        for (int c = first; c <= last; ++c) {
            auto it = pg.second.find(c);
            Put16(body, it == pg.second.end() ? kUnmapped : it->second);
        }
    }
    return out + body;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: zt_tablegen OUTDIR DATADIR MAPDIR\n");
        return 2;
    }
    std::string outDir = argv[1], dataDir = argv[2], mapDir = argv[3];
    int status = 0;
    for (size_t i = 0; i < kSets.size(); ++i) {
        const SetDef &s = kSets[i];
        Mapping m;
        std::string err;
        bool ok = s.source == Source::Icu
                      ? FromIcu(s, m, err)
                      : FromMapFile(s.source == Source::Map ? mapDir + "/" + s.name + ".map"
                                                            : dataDir + "/" + s.name + ".txt",
                                    m, err);
        if (!ok) {
            std::fprintf(stderr, "zt_tablegen: %s: %s\n", s.name, err.c_str());
            status = 1;
            continue;
        }
        std::map<uint32_t, uint32_t> xtu(m.toUnicode.begin(), m.toUnicode.end());
        std::map<uint32_t, uint32_t> utx;
        for (auto &kv : m.fromUnicode) utx[kv.first] = kv.second;
        int id = static_cast<int>(i) + 1;
        if (!WriteFile(outDir + "/" + s.name + ".xtu", BuildFile(s, id, false, xtu)) ||
            !WriteFile(outDir + "/" + s.name + ".utx", BuildFile(s, id, true, utx))) {
            std::fprintf(stderr, "zt_tablegen: %s: cannot write into %s\n", s.name, outDir.c_str());
            status = 1;
        }
    }
    u_cleanup();
    return status;
}
