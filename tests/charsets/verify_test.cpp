// Every generated translation table against a second converter, glibc's iconv: each code of each
// set goes to Unicode and back through the library and through iconv, and the two must agree or
// differ for a known reason. The run writes the report charsets.md beside the test program
// (and, with ZT_UPDATE_DOCS=1, docs/charsets.md).
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "charsets/charsets.h"
#include "test_support.h"

namespace {

struct SetInfo {
    const char *iconv;  // iconv's name for the set, or null
    const char *source; // where the tables come from
    const char *note;   // decisions and limits
};

// Indexed by CharsetId - 1.
const SetInfo kInfo[48] = {
    {"CP932", "ICU windows-932 (ibm-943_P15A-2003)", "Shift-JIS as Windows has it; lead bytes 0x81-0x9F, 0xE0-0xFC; 0x00-0x7F are ASCII (the IBM rotation of 0x1A, 0x1C, 0x7F in ICU's table undone)."},
    {"CP936", "ICU windows-936-2000", "GBK; lead bytes 0x81-0xFE."},
    {"CP950", "ICU windows-950-2000", "Big5 as Windows has it; lead bytes 0x81-0xFE."},
    {"CP949", "ICU windows-949-2000", "Unified Hangul Code; lead bytes 0x81-0xFE."},
    {"CP1250", "Python codec cp1250", ""},
    {"CP1251", "Python codec cp1251", ""},
    {"CP1252", "Python codec cp1252", ""},
    {"CP1253", "Python codec cp1253", ""},
    {"CP1254", "Python codec cp1254", ""},
    {"CP1255", "Python codec cp1255", ""},
    {"CP1256", "Python codec cp1256", ""},
    {"CP1257", "Python codec cp1257", ""},
    {"CP1258", "Python codec cp1258", "Vietnamese with combining marks: each code is one unit; no composition."},
    {"ISO-8859-1", "Python codec iso8859_1", ""},
    {"ISO-8859-2", "Python codec iso8859_2", ""},
    {"ISO-8859-3", "Python codec iso8859_3", ""},
    {"ISO-8859-4", "Python codec iso8859_4", ""},
    {"ISO-8859-5", "Python codec iso8859_5", ""},
    {"ISO-8859-6", "Python codec iso8859_6", ""},
    {"ISO-8859-7", "Python codec iso8859_7", ""},
    {"ISO-8859-8", "Python codec iso8859_8", ""},
    {"ISO-8859-9", "Python codec iso8859_9", ""},
    {"CP437", "Python codec cp437", ""},
    {"CP737", "Python codec cp737", ""},
    {"CP775", "Python codec cp775", ""},
    {"CP850", "Python codec cp850", ""},
    {"IBM851", "glibc charmap IBM851", "Python has no codec for code page 851: the table comes from glibc's charmap, and the comparison is with glibc's converter for it, which is built separately."},
    {"CP852", "Python codec cp852", ""},
    {"CP855", "Python codec cp855", ""},
    {"CP857", "Python codec cp857", ""},
    {"CP860", "Python codec cp860", ""},
    {"CP861", "Python codec cp861", ""},
    {"CP862", "Python codec cp862", ""},
    {"CP863", "Python codec cp863", ""},
    {"CP864", "Python codec cp864", "0x25 is the Arabic percent sign, as Windows has it."},
    {"CP865", "Python codec cp865", ""},
    {"CP866", "Python codec cp866", ""},
    {"CP869", "Python codec cp869", ""},
    {"WINDOWS-874", "Python codec cp874", "Thai as Windows has it."},
    {"MACINTOSH", "Python codec mac_roman", "\"macdoc\" is Mac OS Roman, the text encoding of Macintosh documents and PDF's MacRomanEncoding; 0xDB is the euro sign (Mac OS 8.5 and later) where older tables have the currency sign."},
    {"CP1252", "Python codec cp1252", "\"windoc\" is the Windows document encoding, Windows-1252 (PDF's WinAnsiEncoding); the same tables as cp1252."},
    {nullptr, "data/charsets/stdenc.txt (published table)", "Adobe StandardEncoding. No converter on the system knows it; compared with ISO-8859-1 for the codes they share by design."},
    {nullptr, "data/charsets/pdfdoc.txt (published table)", "PDFDocEncoding. No converter on the system knows it; compared with ISO-8859-1, which it follows in 0x20-0x7E and 0xA1-0xFF."},
    {"IBM037", "Python codec cp037", "EBCDIC US/Canada."},
    {"IBM1026", "Python codec cp1026", "EBCDIC Turkish."},
    {"IBM500", "Python codec cp500", "EBCDIC International."},
    {"IBM875", "Python codec cp875", "EBCDIC Greek. Python's codec fills the codes it leaves undefined with SUB (U+001A) besides the SUB code 0x3F itself; those codes are undefined here."},
    {nullptr, "ICU LMBCS-1", "Lotus Multi-Byte Character Set, default group 1 (code page 850). The tables hold the one-byte characters and the two-byte characters of groups 0x01-0x08 and 0x0B-0x0F. Missing: the three-byte characters of the double-byte groups 0x10-0x13 (Japanese, Korean, Chinese) and of the Unicode group 0x14, which the two-byte table format cannot hold; their group bytes are lead bytes (0x01-0x08 and 0x0B-0x14), so such a character reads as one unmapped character and one stray byte. glibc has no LMBCS: one-byte codes are compared with CP850, two-byte codes of the groups with the group's code page."},
};

// LMBCS groups with a one-byte code page behind them (group byte, then a byte from 0x80 up).
const char *LmbcsGroup(int g) {
    switch (g) {
    case 0x01: return "CP850";
    case 0x02: return "IBM851";
    case 0x03: return "CP1255";
    case 0x04: return "CP1256";
    case 0x05: return "CP1251";
    case 0x06: return "CP852";
    case 0x08: return "CP1254";
    case 0x0B: return "WINDOWS-874";
    default: return nullptr;
    }
}

class Iconv {
public:
    Iconv(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // The whole input converted, or false.
    bool run(const std::string &in, std::string &out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[32];
        char *ip = const_cast<char *>(in.data()), *op = buf;
        size_t il = in.size(), ol = sizeof buf;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
        out.assign(buf, static_cast<size_t>(op - buf));
        return true;
    }

private:
    iconv_t cd_;
};

std::string CodeBytes(uint32_t code) {
    if (code < 256) return std::string(1, static_cast<char>(code));
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}
struct Diff {
    uint32_t code;
    int32_t lib, other; // decode: the characters; encode: the codes (-1 none)
    bool encode;
    std::string reason;
};

struct SetReport {
    int codes = 0, mapped = 0, roundTrip = 0, encodable = 0, compared = 0, bothDefined = 0,
        agreeing = 0;
    std::string against;
    std::vector<Diff> diffs;
};

// The differences that remain, set by set, with the reason: the pair of characters (or codes,
// for an encoding difference; -1 for none) that the library and glibc give. Any difference that
// neither this list nor a rule in Reason explains fails the test.
struct KnownPair {
    int id;
    int32_t lib, other;
    const char *why;
};
const KnownPair kPairs[] = {
    {40, 0x2206, 0x0394, "Python's codec follows Apple's current table, which has the increment sign; glibc's has Greek capital delta, as Apple's tables before Mac OS 8.5"},
    {40, 0xF8FF, 0xE01E, "the Apple logo: Apple's private-use U+F8FF against glibc's own private-use character"},
    {45, 0x00B8, 0x02DB, "Python's codec follows Microsoft's table, which has the cedilla; glibc's IBM table has the ogonek"},
    {45, 0x00AF, 0x2014, "Python's codec follows Microsoft's table, which has the macron; glibc's IBM table has the em dash"},
    {47, 0x007C, -1, "Python's codec follows Microsoft's table, which has the vertical line; glibc's IBM table leaves the code undefined"},
    {47, 0x00A0, 0x2207, "Python's codec follows Microsoft's table, which has the no-break space; glibc's IBM table has the nabla"},
    {47, 0x0387, 0x00B7, "Python's codec follows Microsoft's table, which has the Greek ano teleia; glibc's IBM table has the middle dot it is equivalent to"},
    {48, 0x039C, 0x039D, "ICU's LMBCS has Mu and Nu of group 0x02 (code page 851) the other way round"},
    {48, 0x039D, 0x039C, "ICU's LMBCS has Mu and Nu of group 0x02 (code page 851) the other way round"},
    {48, 0x00B8, 0x02DB, "ICU's LMBCS has IBM's cedilla in group 0x02 (code page 851), glibc the ogonek"},
    {48, -1, 0x00AC, "ICU's LMBCS has IBM's code page 852 in group 0x06, which leaves 0xAA undefined where Windows has the not sign"},
};

bool Pua(int32_t u) { return u >= 0xE000 && u <= 0xF8FF; }

std::map<uint32_t, std::string> ReadPublished(const std::string &name) {
    std::map<uint32_t, std::string> glyphs;
    std::ifstream f(std::string(ZT_SOURCE_DIR) + "data/charsets/" + name + ".txt");
    std::string line;
    while (std::getline(f, line)) {
        unsigned code, unit;
        char glyph[64];
        if (line.empty() || line[0] == '#') continue;
        if (std::sscanf(line.c_str(), "0x%x U+%x %63s", &code, &unit, glyph) == 3)
            glyphs[code] = glyph;
    }
    return glyphs;
}

// Why the two converters differ on a code.
std::string Reason(int id, const Diff &d, const std::map<uint32_t, std::string> &glyphs) {
    if (d.encode) {
        if (d.lib < 0)
            return "the library's source decodes the code to the character but encodes the "
                   "character to another code: a one-way mapping, kept out of the .utx";
        if (d.other < 0) return "glibc decodes the code to the character but does not encode it";
        return "several codes decode to the character; the converters choose different ones";
    }
    if (id == 42 || id == 43) {
        auto it = glyphs.find(d.code);
        if (it == glyphs.end())
            return id == 42 ? "StandardEncoding has no character at this code"
                            : "PDFDocEncoding leaves this code undefined";
        return "the published table has " + it->second + " here";
    }
    // The rules by kind hold for the tables from ICU (the two-byte sets and LMBCS) only: every
    // single-byte table has to agree with glibc, or be listed in kPairs.
    bool icu = id <= 4 || id == 48;
    if (icu && d.lib >= 0 && d.other < 0 && d.lib >= 0x80 && d.lib <= 0x9F &&
        d.code == static_cast<uint32_t>(d.lib))
        return "a code the vendor leaves undefined: ICU passes it through as the C1 control of "
               "the same value, glibc leaves it undefined";
    if (icu && d.lib >= 0 && d.other < 0 && Pua(d.lib))
        return "user-defined or unassigned code: ICU assigns it a private-use character, glibc "
               "leaves it undefined";
    if (icu && d.lib < 0 && d.other >= 0 && Pua(d.other))
        return "user-defined or unassigned code: glibc assigns it a private-use character, ICU "
               "leaves it undefined";
    for (const KnownPair &p : kPairs)
        if (p.id == id && p.lib == d.lib && p.other == d.other) return p.why;
    if (id == 48 && d.lib >= 0 && d.other < 0)
        return "LMBCS defines the code where the group's code page has no character";
    if (id == 48 && d.lib < 0 && d.other >= 0 && d.code >= 0x15 && d.code <= 0x1F)
        return "ICU's LMBCS converter does not decode this control byte alone: LMBCS reserves "
               "0x15-0x1F next to its group bytes";
    return ""; // unexplained
}

std::string Code(uint32_t c) {
    char b[16];
    std::snprintf(b, sizeof b, c < 256 ? "0x%02X" : "0x%04X", c);
    return b;
}
std::string Char(int32_t u) {
    if (u < 0) return "none";
    char b[16];
    std::snprintf(b, sizeof b, "U+%04X", u);
    return b;
}

// The decoded unit of one code through the library, or -1.
int32_t LibDecode(ZAPIServices *t, const std::string &bytes) {
    char buf[8];
    TextSpan in{const_cast<char *>(bytes.data()), static_cast<int32_t>(bytes.size())}, out{buf, 8};
    t->CharsetToUnicode(t, &in, &out, 0, 0);
    if (out.len != 2) return -1;
    return static_cast<uint8_t>(buf[0]) | (static_cast<uint8_t>(buf[1]) << 8);
}
// The code the library encodes a unit to, or -1.
int32_t LibEncode(ZAPIServices *t, int32_t unit) {
    char u[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char buf[8];
    TextSpan in{u, 2}, out{buf, 8};
    t->UnicodeToCharset(t, &in, &out, 0, 0);
    if (out.len == 1) return static_cast<uint8_t>(buf[0]);
    if (out.len == 2) return (static_cast<uint8_t>(buf[0]) << 8) | static_cast<uint8_t>(buf[1]);
    return -1;
}
int32_t BytesToCode(const std::string &b) {
    if (b.size() == 1) return static_cast<uint8_t>(b[0]);
    if (b.size() == 2) return (static_cast<uint8_t>(b[0]) << 8) | static_cast<uint8_t>(b[1]);
    return -1;
}

std::string RenderReport(const std::vector<SetReport> &reports) {
    std::ostringstream o;
    o << "# Character-set translation tables\n\n"
         "Generated by the test `CharsetsVerify.EveryTableAgainstIconv` (tests/charsets/verify_test.cpp) "
         "from the tables that the build writes into the module directory; do not edit by hand.\n\n"
         "The tables come from `tools/tablegen` (`zt_tablegen`), run by the build. The single-byte "
         "code pages follow the Windows code pages that documents are written in, as Python's "
         "codecs carry them (read by `tools/tablegen/single_byte.py` at build time; code page 851, "
         "which Python lacks, from glibc's charmap IBM851); the two-byte sets cp932, cp936, cp950, "
         "cp949 and LMBCS come from ICU's converters; \"stdenc\" and \"pdfdoc\" from the published "
         "tables in `data/charsets/`. A `.xtu` "
         "maps every code that the source decodes to one 16-bit unit; a `.utx` maps a unit only when it "
         "round-trips (the source encodes it to a code that decodes back to it), so best-fit and fallback "
         "mappings stay out. Inside a page, a value of 0xFFFF marks a code without a mapping (the file "
         "format has no other way to leave a hole; 0xFFFF is never a real value in either direction).\n\n"
         "The test converts every code of each set (every byte that is not a lead byte, and every "
         "lead byte with every trail byte) to Unicode and back through the library, and through glibc's "
         "iconv, and lists each disagreement with its reason. Consecutive codes that disagree for the "
         "same reason are listed as one range. A disagreement without a listed reason fails the "
         "test.\n\n"
         "Columns: *Codes* tried; *Mapped* codes that decode; *Round trip* codes that decode and encode "
         "back to themselves; *Encodable* 16-bit units that the `.utx` maps; *Compared* codes that the "
         "second converter was asked about; *Agree* codes where both give the same character and the "
         "same code back.\n\n";
    o << "| Id | Name | Source | Codes | Mapped | Round trip | Encodable | Compared with | Compared | Agree | Disagreements |\n"
         "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (int id = 1; id <= 48; ++id) {
        const SetReport &r = reports[id - 1];
        o << "| " << id << " | " << zt::CharsetName(id) << " | " << kInfo[id - 1].source << " | "
          << r.codes << " | " << r.mapped << " | " << r.roundTrip << " | " << r.encodable << " | "
          << r.against << " | " << r.compared << " | " << r.agreeing << " | " << r.diffs.size()
          << " |\n";
    }
    o << "\n";
    for (int id = 1; id <= 48; ++id) {
        const SetReport &r = reports[id - 1];
        o << "## " << id << " " << zt::CharsetName(id) << "\n\n";
        o << "Source: " << kInfo[id - 1].source << ". ";
        if (*kInfo[id - 1].note) o << kInfo[id - 1].note;
        o << "\n\n";
        if (r.diffs.empty()) {
            o << "No disagreements with " << r.against << ".\n\n";
            continue;
        }
        o << "Disagreements with " << r.against << ":\n\n";
        for (size_t i = 0; i < r.diffs.size();) {
            size_t j = i + 1;
            while (j < r.diffs.size() && r.diffs[j].code == r.diffs[j - 1].code + 1 &&
                   r.diffs[j].reason == r.diffs[i].reason && r.diffs[j].encode == r.diffs[i].encode)
                ++j;
            const Diff &a = r.diffs[i], &b = r.diffs[j - 1];
            o << "- " << Code(a.code);
            if (j - i > 1) o << "-" << Code(b.code) << " (" << (j - i) << " codes)";
            o << ": ";
            if (a.encode) {
                o << "the character encodes to " << (a.lib < 0 ? std::string("none") : Code(static_cast<uint32_t>(a.lib)))
                  << " in the library, " << (a.other < 0 ? std::string("none") : Code(static_cast<uint32_t>(a.other)))
                  << " in glibc";
            } else {
                o << "library " << Char(a.lib);
                if (j - i > 1 && a.lib >= 0) o << "-" << Char(b.lib);
                o << ", glibc " << Char(a.other);
                if (j - i > 1 && a.other >= 0) o << "-" << Char(b.other);
            }
            std::string why = a.reason;
            if (!why.empty() && why[0] >= 'a' && why[0] <= 'z') why[0] = static_cast<char>(why[0] - 32);
            o << ". " << why << ".\n";
            i = j;
        }
        o << "\n";
    }
    return o.str();
}

TEST(CharsetsVerify, EveryTableAgainstIconv) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    std::vector<SetReport> reports(48);

    for (int id = 1; id <= 48; ++id) {
        SCOPED_TRACE(zt::CharsetName(id));
        const SetInfo &info = kInfo[id - 1];
        SetReport &rep = reports[id - 1];
        std::map<uint32_t, std::string> glyphs;
        if (id == 42 || id == 43) glyphs = ReadPublished(zt::CharsetName(id));
        rep.against = info.iconv ? info.iconv : (id == 48 ? "CP850 and the groups' code pages"
                                                          : "ISO-8859-1");
        t->CharsetInUse = id;
        for (int32_t u = 0; u < 0x10000; ++u)
            if (LibEncode(t, u) >= 0) ++rep.encodable;

        std::vector<uint32_t> codes;
        for (uint32_t b = 0; b < 256; ++b) {
            if (t->IsLeadByte(t, static_cast<int32_t>(b), id))
                for (uint32_t tr = 0; tr < 256; ++tr) codes.push_back(b << 8 | tr);
            else
                codes.push_back(b);
        }
        std::map<std::string, std::pair<Iconv *, Iconv *>> converters;
        std::vector<std::unique_ptr<Iconv>> keep;
        auto conv = [&](const char *name) {
            auto it = converters.find(name);
            if (it != converters.end()) return it->second;
            keep.emplace_back(new Iconv("UTF-16LE", name));
            Iconv *dec = keep.back().get();
            keep.emplace_back(new Iconv(name, "UTF-16LE"));
            Iconv *enc = keep.back().get();
            EXPECT_TRUE(dec->ok() && enc->ok()) << name;
            return converters[name] = {dec, enc};
        };

        for (uint32_t code : codes) {
            ++rep.codes;
            std::string bytes = CodeBytes(code);
            int32_t lib = LibDecode(t, bytes);
            int32_t back = -1;
            if (lib >= 0) {
                ++rep.mapped;
                back = LibEncode(t, lib);
                if (back == static_cast<int32_t>(code)) ++rep.roundTrip;
                // Whatever the library encodes a character to decodes to it again.
                if (back >= 0) {
                    EXPECT_EQ(LibDecode(t, CodeBytes(static_cast<uint32_t>(back))), lib) << Code(code);
                }
            }

            const char *name = info.iconv;
            std::string otherBytes = bytes;
            bool compareEncoding = true;
            if (id == 42 || id == 43) name = "ISO-8859-1";
            if (id == 48) {
                compareEncoding = false; // no second converter encodes LMBCS
                if (code < 256) {
                    name = "CP850";
                } else if (LmbcsGroup(static_cast<int>(code >> 8)) && (code & 0xFF) >= 0x80) {
                    name = LmbcsGroup(static_cast<int>(code >> 8));
                    otherBytes = std::string(1, static_cast<char>(code & 0xFF));
                } else {
                    continue;
                }
            }
            auto [dec, enc] = conv(name);
            if (!dec->ok() || !enc->ok()) continue;
            ++rep.compared;
            std::string u;
            int32_t other = -1;
            if (dec->run(otherBytes, u) && u.size() == 2)
                other = static_cast<uint8_t>(u[0]) | (static_cast<uint8_t>(u[1]) << 8);
            if (lib >= 0 && other >= 0) ++rep.bothDefined;
            if (lib != other) {
                Diff d{code, lib, other, false, ""};
                d.reason = Reason(id, d, glyphs);
                EXPECT_FALSE(d.reason.empty()) << "unlisted difference at " << Code(code)
                                               << ": library " << Char(lib) << ", glibc " << Char(other);
                if (d.reason.empty()) d.reason = "UNLISTED difference";
                rep.diffs.push_back(d);
                continue;
            }
            if (lib < 0) {
                ++rep.agreeing;
                continue;
            }
            int32_t otherBack = -1;
            if (compareEncoding) {
                std::string ub{static_cast<char>(lib & 0xFF), static_cast<char>(lib >> 8)}, ob;
                if (enc->run(ub, ob)) otherBack = BytesToCode(ob);
            } else {
                otherBack = back;
            }
            if (otherBack != back) {
                Diff d{code, back, otherBack, true, ""};
                d.reason = Reason(id, d, glyphs);
                EXPECT_FALSE(d.reason.empty()) << "unlisted difference at " << Code(code);
                if (d.reason.empty()) d.reason = "UNLISTED difference";
                rep.diffs.push_back(d);
            } else {
                ++rep.agreeing;
            }
        }
        EXPECT_GT(rep.mapped, 0);
        EXPECT_GT(rep.encodable, 0);
        // Where both converters define a code they agree on nearly all of them: a generator
        // that broke a whole table would show here.
        if (id != 42 && id != 43) {
            EXPECT_GE(rep.agreeing, rep.bothDefined * 95 / 100)
                << rep.agreeing << " of " << rep.bothDefined;
        }
    }

    // The report goes beside the test program; with ZT_UPDATE_DOCS=1 it also replaces the
    // committed docs/charsets.md, so that a test run never changes the source tree by itself.
    std::string report = RenderReport(reports);
    std::vector<std::string> paths = {"charsets.md"};
    if (const char *u = std::getenv("ZT_UPDATE_DOCS"); u && std::string(u) == "1")
        paths.push_back(std::string(ZT_SOURCE_DIR) + "docs/charsets.md");
    for (const std::string &path : paths) {
        if (zttest::ReadFile(path) == report) continue;
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << report;
        EXPECT_TRUE(static_cast<bool>(f)) << "cannot write the report " << path;
    }
}

// The published PDF tables against what the library loaded from them.
TEST(CharsetsVerify, PublishedTablesLoadedExactly) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    for (int id : {42, 43}) {
        t->CharsetInUse = id;
        std::ifstream f(std::string(ZT_SOURCE_DIR) + "data/charsets/" + zt::CharsetName(id) + ".txt");
        std::map<uint32_t, int32_t> want;
        std::string line;
        while (std::getline(f, line)) {
            unsigned code, unit;
            if (!line.empty() && line[0] != '#' && std::sscanf(line.c_str(), "0x%x U+%x", &code, &unit) == 2)
                want[code] = static_cast<int32_t>(unit);
        }
        ASSERT_GT(want.size(), 100u);
        for (uint32_t c = 0; c < 256; ++c) {
            auto it = want.find(c);
            EXPECT_EQ(LibDecode(t, CodeBytes(c)), it == want.end() ? -1 : it->second) << id << " " << c;
            if (it != want.end()) {
                EXPECT_EQ(LibEncode(t, it->second), static_cast<int32_t>(c));
            }
        }
    }
}

// Rows where the IBM-flavoured tables differ from the Windows code pages that documents are
// written in: each must decode as Windows has it and encode back to the same code.
TEST(CharsetsVerify, WindowsRowsOfTheSingleByteCodePages) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    struct Row {
        int32_t id;
        uint32_t code;
        int32_t unit; // -1: undefined
    };
    const Row rows[] = {
        {CHARSET_CP852, 0xAA, 0x00AC},  {CHARSET_CP437, 0xE6, 0x00B5},
        {CHARSET_CP860, 0xE6, 0x00B5},  {CHARSET_CP861, 0xE6, 0x00B5},
        {CHARSET_CP862, 0xE6, 0x00B5},  {CHARSET_CP863, 0xE6, 0x00B5},
        {CHARSET_CP865, 0xE6, 0x00B5},  {CHARSET_CP864, 0x25, 0x066A},
        {CHARSET_CP864, 0xD7, 0xFEC1},  {CHARSET_CP864, 0xD8, 0xFEC5},
        {CHARSET_CP864, 0xF1, 0x0651},  {CHARSET_CP869, 0x88, 0x00B7},
        {CHARSET_CP869, 0xEF, 0x0384},  {CHARSET_CP1026, 0x9A, 0x00AA},
        {CHARSET_CP437, 0x1A, 0x001A},  {CHARSET_CP437, 0x7F, 0x007F},
        {CHARSET_CP1252, 0x80, 0x20AC}, {CHARSET_CP1252, 0x81, -1},
        {CHARSET_CP1251, 0x98, -1},     {CHARSET_CP874, 0x80, 0x20AC},
        {CHARSET_MACDOC, 0xDB, 0x20AC},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << zt::CharsetName(r.id) << " " << Code(r.code));
        t->CharsetInUse = r.id;
        EXPECT_EQ(LibDecode(t, CodeBytes(r.code)), r.unit);
        if (r.unit >= 0) {
            EXPECT_EQ(LibEncode(t, r.unit), static_cast<int32_t>(r.code));
        }
    }
}

// Each single-byte table holds exactly the mapping the generator read from its source: the
// files in the build's map directory, one per set.
TEST(CharsetsVerify, SingleByteTablesLoadedExactlyFromTheirSource) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    int sets = 0;
    for (int id = 5; id <= 47; ++id) {
        if (id == 42 || id == 43) continue;
        std::ifstream f(std::string(ZT_MAP_DIR) + zt::CharsetName(id) + ".map");
        ASSERT_TRUE(f) << zt::CharsetName(id);
        ++sets;
        t->CharsetInUse = id;
        std::map<uint32_t, std::pair<int32_t, bool>> want;
        std::string line;
        while (std::getline(f, line)) {
            unsigned code, unit;
            char flag[16] = "";
            int got = std::sscanf(line.c_str(), "0x%x U+%x %15s", &code, &unit, flag);
            if (got >= 2) want[code] = {static_cast<int32_t>(unit), std::string(flag) == "oneway"};
        }
        for (uint32_t c = 0; c < 256; ++c) {
            auto it = want.find(c);
            int32_t unit = it == want.end() ? -1 : it->second.first;
            EXPECT_EQ(LibDecode(t, CodeBytes(c)), unit) << zt::CharsetName(id) << " " << Code(c);
            if (unit >= 0 && !it->second.second) {
                EXPECT_EQ(LibEncode(t, unit), static_cast<int32_t>(c)) << zt::CharsetName(id);
            }
        }
    }
    EXPECT_EQ(sets, 41);
}

} // namespace
