// Compound documents read by the library with CHARSET_UNICODE in use, compared text for text
// with Debian's python3-olefile: the bundled samples and documents made here in code page 1200
// (with a three-name dictionary), with VT_LPWSTR texts, in cp1258, cp932, cp1251 and cp1252.
//
// olefile opens the container and reads the first section of each stream; it gives VT_LPSTR
// bytes (with their zero bytes removed, so only 8-bit texts can be decoded from them) and
// decodes VT_LPWSTR itself. The script takes each section's layout, the code page 1200 texts and
// the user-defined section (which olefile does not read) from the stream bytes olefile hands out.
#include <cstdio>
#include <cstring>

#include "fixture.h"
#include "formats/formats.h"
#include "formats/propset.h"

using namespace proptest;

namespace {

// Takes one argument, the document's path and the JSON's path joined by '|'. It rebuilds the list
// from the stream bytes: summary ids move down by one (2 to entry 1), document summary ids up by
// 17 (15 to entry 32), user-defined ids to 32 + id. The comparison runs both ways, so extra
// entries count as well as missing or differing ones, and times are compared in whole seconds. It
// prints "OK" and the number of values, or the differences. A user-defined section is read when
// the first section starts at 68, just after a header with two section entries (28 + 2 * 20).
const char *kScript = R"(import sys, json, struct, olefile
path, jpath = sys.argv[1].split('|')
ours = json.load(open(jpath, encoding='utf-8'))
values = {p['index']: p for p in ours['values']}
names = {int(k): v for k, v in ours['names'].items()}
ole = olefile.OleFileIO(path)
bad = []
theirs, their_names = {}, {}
def codec(cp):
    return {1200: 'utf-16-le', 10000: 'mac_roman'}.get(cp, 'cp%d' % cp)
def u32(d, at): return struct.unpack_from('<I', d, at)[0]
def pairs(d, base): return [struct.unpack_from('<II', d, base + 8 + 8 * k) for k in range(u32(d, base + 4))]
def value(d, at, cp, olefile_value):
    vt = u32(d, at)
    if vt == 30:
        raw = d[at + 8:at + 8 + u32(d, at + 4)]
        text = raw.decode(codec(cp)).split('\0')[0]
        if cp != 1200 and olefile_value is not None and '\0' not in raw.decode(codec(cp)).rstrip('\0'):
            # olefile's reading of an 8-bit text must say the same
            if olefile_value.decode(codec(cp)) != text: bad.append('olefile %r != %r' % (olefile_value, text))
        return text if raw else None  # a length of 0 is no value; 1 is an empty text
    if vt == 31:
        if u32(d, at + 4) == 0: return None
        return (olefile_value if olefile_value is not None else
                d[at + 8:at + 8 + 2 * u32(d, at + 4)].decode('utf-16-le')).split('\0')[0]
    if vt == 2: return u32(d, at + 4) & 0xFFFF
    if vt == 3: return struct.unpack_from('<i', d, at + 4)[0]
    if vt == 11: return ('bool', bool(u32(d, at + 4)))
    if vt == 64: return ('time', struct.unpack_from('<Q', d, at + 4)[0] // 10**7)
    if vt == 5: return struct.unpack_from('<d', d, at + 4)[0]
    return None
def read_section(name, d, base, lo, hi, shift, cp, props):
    for pid, off in pairs(d, base):
        if lo <= pid <= hi:
            v = value(d, base + off, cp, props.get(pid) if props is not None else None)
            if v is not None: theirs[pid + shift] = v
def codepage(d, base, default):
    for pid, off in pairs(d, base):
        if pid == 1 and u32(d, base + off) in (2, 3): return u32(d, base + off + 4) & 0xFFFF
    return default
cp = 0
if ole.exists('\x05SummaryInformation'):
    d = ole.openstream('\x05SummaryInformation').read()
    props = ole.getproperties('\x05SummaryInformation', convert_time=False)
    cp = codepage(d, 48, 0)
    read_section('si', d, 48, 1, 19, -1, cp, props)
if ole.exists('\x05DocumentSummaryInformation'):
    d = ole.openstream('\x05DocumentSummaryInformation').read()
    props = ole.getproperties('\x05DocumentSummaryInformation', convert_time=False)
    s1 = u32(d, 44)
    cp1 = codepage(d, s1, cp)
    read_section('dsi', d, s1, 2, 16, 17, cp1, props)
    if s1 == 68 and u32(d, 24) >= 2:
        s2 = u32(d, 64)
        cp2 = codepage(d, s2, cp1)
        ps = pairs(d, s2)
        at = s2 + dict(ps)[0]
        count = u32(d, at)
        at += 4
        for k in range(count):
            pid, ln = u32(d, at), u32(d, at + 4)
            size = 2 * ln if cp2 == 1200 else ln
            if 2 <= pid < count + 2 and 34 + pid - 2 not in their_names:
                their_names[34 + pid - 2] = d[at + 8:at + 8 + size].decode(codec(cp2)).split('\0')[0]
            at += 8 + size
            if cp2 == 1200: at += -size % 4
        for pid, off in ps:
            if 2 <= pid < count + 2 and 34 + pid - 2 in their_names:
                v = value(d, s2 + off, cp2, None)
                if v is not None: theirs[34 + pid - 2] = v
for i, v in theirs.items():
    p = values.get(i)
    if p is None: bad.append('missing %d %r' % (i, v)); continue
    got = p['value']
    if isinstance(v, tuple):
        v = v[1]
        got = bool(got) if isinstance(v, bool) else got // 10**7
    if got != v: bad.append('%d: %r != %r' % (i, got, v))
for i in values:
    if i not in theirs: bad.append('extra %d' % i)
if names != their_names: bad.append('names %r != %r' % (names, their_names))
print('OK %d' % len(theirs) if not bad else ' '.join(bad))
)";

std::string JsonString(const std::string &s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            o += buf;
        } else {
            o += char(c);
        }
    }
    return o + "\"";
}

// The list as JSON: present values by index, and the names of the user-defined entries.
std::string ListJson(const PropertyList &l) {
    std::string values, names;
    for (int32_t i = 0; i < l.count; ++i) {
        const PropertyEntry &e = l.entries[i];
        // Handled before the check for a value, because a name from the dictionary counts even
        // when its entry holds none; the script collects names the same way.
        if (i >= PROPERTY_STANDARD_COUNT && e.name)
            names += (names.empty() ? "" : ", ") + JsonString(std::to_string(i)) + ": " + JsonString(FromU16(e.name));
        if (!e.present) continue;
        std::string v;
        if (e.type == PROPTYPE_TEXT) {
            // Valid because the test reads with CHARSET_UNICODE in use; in another character set
            // these bytes would not be UTF-16.
            v = JsonString(FromU16(reinterpret_cast<const char *>(e.value)));
        } else if (e.type == PROPTYPE_TIME) {
            // Written as the full 64-bit count; the script does the division to seconds on both
            // sides.
            uint64_t t;
            std::memcpy(&t, reinterpret_cast<void *>(e.value), 8);
            v = std::to_string(t);
        } else if (e.type == PROPTYPE_DOUBLE) {
            double d;
            std::memcpy(&d, reinterpret_cast<void *>(e.value), 8);
            char buf[40];
            // Seventeen significant digits bring a double back exactly, which matters because the
            // script compares with plain equality.
            std::snprintf(buf, sizeof buf, "%.17g", d);
            v = buf;
        } else {
            // Integers and booleans are stored in the word itself. The narrowing keeps the sign,
            // so -3 is written as -3, and the script turns a boolean's number back into true or
            // false.
            v = std::to_string(static_cast<int32_t>(e.value));
        }
        values += std::string(values.empty() ? "" : ", ") + "{\"index\": " + std::to_string(i) + ", \"value\": " + v + "}";
    }
    return "{\"values\": [" + values + "], \"names\": {" + names + "}}";
}

// An empty argument leaves its stream out altogether, which differs from a stream of no bytes. The
// 5000 bytes of WordDocument exceed the 4096-byte limit below which compound files usually keep
// streams in the mini stream.
Bytes Doc(const Bytes &si, const Bytes &dsi) {
    std::vector<std::pair<std::string, Bytes>> s;
    if (!si.empty()) s.push_back({"\005SummaryInformation", si});
    if (!dsi.empty()) s.push_back({"\005DocumentSummaryInformation", dsi});
    s.push_back({"WordDocument", Bytes(5000, 'w')});
    return WriteCfb(s);
}

// Documents made here, named by what they show.
std::vector<std::pair<std::string, Bytes>> HandMade() {
    std::vector<std::pair<std::string, Bytes>> docs;
    {
        // Covers right-to-left and East Asian texts and, in id 5, a character beyond U+FFFF that
        // takes two 16-bit units and must not be split.
        Section si;
        si.props = {{1, VI2(1200)},
                    {2, VStr16("\xD8\xB9\xD9\x86\xD9\x88\xD8\xA7\xD9\x86 \xC4\x80")}, // عنوان Ā
                    {4, VStr16("\xE5\xB1\xB1\xE7\x94\xB0")},                            // 山田
                    {5, VWStr("\xF0\x9F\x93\x88 emoji")},
                    {12, VTime(133537620300000000ull)},
                    {14, VI4(7)}};
        Section first;
        first.props = {{1, VI2(1200)}, {15, VStr16("\xD0\x9E\xD0\x9E\xD0\x9E \xC2\xAB\xD0\x90\xC2\xBB")}}; // ООО «А»
        // The three names differ in padding. With its zero, "Ab" is 3 units or 6 bytes and is
        // padded to 8, while "Projekt" takes 16 bytes and needs none. A reader that forgot the
        // padding would find the third name two bytes too early.
        Section user;
        user.utf16 = true;
        user.dictionary = {{2, "Projekt"}, {3, "Ab"}, {4, "\xD9\x85\xD8\xB4\xD8\xB1\xD9\x88\xD8\xB9"}}; // مشروع
        user.props = {{1, VI2(1200)}, {2, VStr16("Apollo \xE2\x9C\x93")}, {3, VI4(-3)}, {4, VBool(1)}};
        docs.push_back({"cp1200 with a three-name dictionary", Doc(SummaryStream(si), PropertySet({first, user}))});
    }
    {
        // VT_LPWSTR is UTF-16 whatever the section's code page says. The last character of id 2
        // does not exist in cp1252, so treating the text as cp1252 would lose it.
        Section si;
        si.props = {{1, VI2(1252)}, {2, VWStr("\xC3\x9Cnicode \xE9\xA1\x8C")}, {3, VStr("Caf\xE9")}, {8, VWStr("Zo\xC3\xAB")}};
        docs.push_back({"VT_LPWSTR in cp1252", Doc(SummaryStream(si), Bytes())});
    }
    {
        // Code page 1258 writes some tones as separate combining marks: EA EC is ê followed by
        // U+0301. The script compares code points without normalizing, so the library must keep
        // the pair and not merge it into one letter.
        Section si;
        si.props = {{1, VI2(1258)}, {2, VStr("Ti\xEA\xECng Vi\xEA\xF2t")}, {4, VStr("Nguy\xEA\xDEn")}};
        Section first;
        first.props = {{1, VI2(1258)}, {15, VStr("C\xF4ng ty")}};
        Section user;
        // The first literal is split since a hex escape swallows every hex digit after it, and the
        // "a" would become part of \xF1.
        user.dictionary = {{2, "D\xF1" "a \xF0i\xEA\xECm"}}; // Địa điểm-ish
        user.props = {{1, VI2(1258)}, {2, VStr("H\xE0 N\xF4\xD2i")}};
        docs.push_back({"cp1258", Doc(SummaryStream(si), PropertySet({first, user}))});
    }
    {
        Section si;
        // Second bytes of cp932 characters can fall in the ASCII range, such as 7B in 96 7B, so
        // the text cannot be decoded byte by byte. The time is a span of 3723 seconds, 1:02:03,
        // and not a date.
        si.props = {{1, VI2(932)}, {2, VStr("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x91\xE8\x96\xBC")}, {10, VTime(3723ull * 10000000)}};
        Section first;
        // Holds nothing but its code page, yet it is needed: the user-defined section is the
        // second one in the stream.
        first.props = {{1, VI2(932)}};
        Section user;
        user.dictionary = {{2, "\x95\x94\x8F\x90"}, {3, "Plain"}};
        user.props = {{1, VI2(932)}, {2, VStr("R&D \x8A\x4A\x94\xAD")}, {3, VDouble(2.5)}};
        docs.push_back({"cp932", Doc(SummaryStream(si), PropertySet({first, user}))});
    }
    docs.push_back({"cp1251", Doc(SampleSummary(1251), SampleDocSummary(1251))});
    docs.push_back({"cp1252", Doc(SampleSummary(1252), SampleDocSummary(1252))});
    return docs;
}

} // namespace

// Each document is read by the library first; the list then goes to the script as JSON next to the
// very same file bytes, so both sides judge one input.
TEST(PropsOlefile, CompoundDocumentsAgreeTextForText) {
    if (!HavePythonOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    std::vector<std::pair<std::string, Bytes>> docs = HandMade();
    for (const char *name : {"letter.doc", "japanese.doc", "russian.doc", "budget.xls", "slides.ppt"}) {
        std::string path = SamplesDir() + name;
        // A sample that is not there is passed over without a failure; the documents made above
        // are compared in any case.
        if (zttest::FileExists(path)) docs.push_back({name, zttest::ReadFile(path)});
    }
    zttest::TempDir dir;
    zttest::CountingHost host;
    // The converters are left as MakeTable sets them, not replaced by the fakes, as the texts have
    // to match real decoding.
    auto t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    t->CharsetInUse = CHARSET_UNICODE;
    for (const auto &[what, file] : docs) {
        MemIO io(file);
        PropertyList list{};
        int32_t compound = 0;
        ASSERT_EQ(zt::ReadPropertySets(t.get(), io.io(), &list, &compound), 1) << what;
        // Both files are overwritten for each document, which works because the script has
        // finished before the next round.
        std::string path = dir.write("doc.bin", file);
        std::string json = dir.write("ours.json", ListJson(list));
        std::string verdict = RunPython(kScript, path + "|" + json);
        // Checks just the start, since the number of values differs by document; on a mismatch the
        // verdict lists what differed.
        EXPECT_EQ(verdict.substr(0, 3), "OK ") << what << ": " << verdict;
        zt::ReleasePropertyList(t.get(), &list);
    }
}
