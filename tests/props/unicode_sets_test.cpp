// Property sets in UTF-16 and in every mapped code page, read with the library's own conversions:
// code page 1200 sections (texts whose length counts bytes, dictionaries whose lengths count
// 16-bit units and whose entries are padded), VT_LPWSTR, a Vietnamese document, each row of the
// code-page map, and CHARSET_UNICODE as the character set in use.
#include <cstring>
#include <sstream>

#include "fixture.h"
#include "formats/formats.h"
#include "formats/propset.h"

using namespace proptest;

namespace {

Bytes Doc(const Bytes &si, const Bytes &dsi = Bytes()) {
    std::vector<std::pair<std::string, Bytes>> s;
    if (!si.empty()) s.push_back({"\005SummaryInformation", si});
    if (!dsi.empty()) s.push_back({"\005DocumentSummaryInformation", dsi});
    s.push_back({"WordDocument", Bytes(5000, 'w')});
    return WriteCfb(s);
}

struct Read {
    PropertyList list{};
    int32_t result = -1;
};

Read ReadDoc(ZAPIServices *t, const Bytes &file) {
    Read r;
    MemIO io(file);
    int32_t compound = 0;
    r.result = zt::ReadPropertySets(t, io.io(), &r.list, &compound);
    return r;
}

// True when the block the host handed out for `p` holds a 16-bit zero at an even offset.
bool EndsInZeroUnit(const zttest::CountingHost &host, const char *p) {
    size_t size = host.sizeOf(p);
    for (size_t i = 0; i + 1 < size; i += 2)
        if (p[i] == 0 && p[i + 1] == 0) return true;
    return false;
}

// Checks every text and name of a list read with CHARSET_UNICODE in use for its terminator.
void ExpectUnitTerminated(const zttest::CountingHost &host, const PropertyList &l, bool names,
                          const char *what) {
    for (int32_t i = 0; i < l.count; ++i) {
        const PropertyEntry &e = l.entries[i];
        if (e.present && e.type == PROPTYPE_TEXT) {
            EXPECT_TRUE(EndsInZeroUnit(host, reinterpret_cast<const char *>(e.value)))
                << what << ": text " << i;
        }
        if (names && i >= PROPERTY_STANDARD_COUNT && e.name) {
            EXPECT_TRUE(EndsInZeroUnit(host, e.name)) << what << ": name " << i;
        }
    }
}

// A table over the build's module directory (its translation tables), in a character set.
zttest::TablePtr RealTable(zttest::CountingHost &host, int32_t inUse) {
    zttest::TablePtr t = zttest::MakeTable(host.ops());
    if (t) t->CharsetInUse = inUse;
    return t;
}

Bytes Raw16Text(const Bytes &bytes, uint32_t length) {
    Bytes a;
    Put32(a, length);
    return VRaw(30, a + bytes);
}

} // namespace

// Code page 1200: VT_LPSTR texts are UTF-16LE with their length in bytes, measured in 16-bit
// units and never cut at a zero byte.
TEST(PropsUnicodeSets, Utf16SectionTexts) {
    struct Case {
        const char *what;
        uint32_t id;
        Bytes value;
        const char *unicode; // UTF-8 of the result with CHARSET_UNICODE in use; null: absent
        const char *cp1252;  // the result with cp1252 in use
    } cases[] = {
        {"plain", 2, VStr16("Title"), "Title", "Title"},
        {"a zero byte inside a unit", 3, VStr16("\xC4\x80 \xC3\xBC" "ber"), "\xC4\x80 \xC3\xBC" "ber", "? \xFC" "ber"},
        {"odd length: the last byte is a unit of its own", 4, Raw16Text(Bytes("H\0i\0A", 5), 5), "HiA", "HiA"},
        {"a length beyond the stream", 5, Raw16Text(Bytes("K\0\0\0", 4), 0x00100000), nullptr, nullptr},
        {"no terminator: kept whole", 6, VStr16("whole", false), "whole", "whole"},
        {"a zero unit inside ends it", 7, Raw16Text(Bytes("a\0b\0\0\0c\0d\0", 10), 10), "ab", "ab"},
        {"length 0", 8, Raw16Text(Bytes(), 0), nullptr, nullptr},
        {"outside the Basic Multilingual Plane", 9, VStr16("\xF0\x9F\x98\x80 ok"), "\xF0\x9F\x98\x80 ok", nullptr},
        {"VT_LPWSTR in the same section", 18, VWStr("Writer \xE2\x9C\x93"), "Writer \xE2\x9C\x93", "Writer ?"},
    };
    Section s;
    s.props.push_back({1, VI2(1200)});
    for (const Case &c : cases) s.props.push_back({c.id, c.value});
    s.props.push_back({14, VI4(3)});
    Bytes file = Doc(SummaryStream(s));
    for (int32_t inUse : {CHARSET_UNICODE, CHARSET_CP1252}) {
        zttest::CountingHost host;
        auto t = RealTable(host, inUse);
        ASSERT_TRUE(t);
        // A first read loads the translation tables, which the table keeps.
        Read warm = ReadDoc(t.get(), file);
        zt::ReleasePropertyList(t.get(), &warm.list);
        long before = host.liveBlocks();
        Read r = ReadDoc(t.get(), file);
        ASSERT_EQ(r.result, 1);
        EXPECT_EQ(r.list.entries[0].value, 1200);
        EXPECT_EQ(r.list.entries[13].value, 3);
        for (const Case &c : cases) {
            const PropertyEntry &e = r.list.entries[c.id - 1];
            const char *want = inUse == CHARSET_UNICODE ? c.unicode : c.cp1252;
            if (!c.unicode) {
                EXPECT_FALSE(e.present) << c.what;
                continue;
            }
            ASSERT_TRUE(e.present) << c.what;
            EXPECT_EQ(e.type, PROPTYPE_TEXT) << c.what;
            if (!want) continue; // what a character set without the character shows is its own
            EXPECT_EQ(inUse == CHARSET_UNICODE ? EntryText16(r.list, c.id - 1) : EntryText(r.list, c.id - 1),
                      want)
                << c.what << " in " << inUse;
        }
        if (inUse == CHARSET_UNICODE) ExpectUnitTerminated(host, r.list, true, "cp1200");
        zt::ReleasePropertyList(t.get(), &r.list);
        EXPECT_EQ(host.liveBlocks(), before) << host.report();
    }
}

namespace {

// A code page 1200 dictionary written by hand: each name with the length to store and whether
// its entry is padded.
struct DictName {
    uint32_t id;
    std::string utf8;
    uint32_t lengthDelta; // added to the true length in units (a lying length)
    bool pad;
};
Bytes Dictionary16(const std::vector<DictName> &names) {
    Bytes d;
    Put32(d, uint32_t(names.size()));
    for (const DictName &n : names) {
        Bytes text = U16(n.utf8) + Bytes(2, '\0');
        Put32(d, n.id);
        Put32(d, uint32_t(text.size() / 2) + n.lengthDelta);
        d += text;
        if (n.pad)
            while (d.size() % 4) d.push_back('\0');
    }
    while (d.size() % 4) d.push_back('\0');
    return d;
}

Bytes UserDoc(const Bytes &dictionary, uint16_t codePage, std::vector<std::pair<uint32_t, Bytes>> values) {
    Section first;
    first.props = {{1, VI2(codePage)}, {2, codePage == 1200 ? VStr16("Reports") : VStr("Reports")}};
    Section user;
    user.props = {{0, dictionary}, {1, VI2(codePage)}};
    user.props.insert(user.props.end(), values.begin(), values.end());
    Section si;
    si.props = {{1, VI2(codePage)}};
    return Doc(SummaryStream(si), PropertySet({first, user}));
}

} // namespace

// The dictionary of a code page 1200 section: lengths in 16-bit units, entries padded to 4
// bytes. Read as 8-bit names it would misalign, and every property after the first would be lost.
TEST(PropsUnicodeSets, Utf16Dictionary) {
    const std::vector<std::pair<uint32_t, Bytes>> values = {
        {2, VStr16("Apollo")}, {3, VI4(7)}, {4, VStr16("f\xC3\xBCnf \xE6\x97\xA5")}};
    struct Case {
        const char *what;
        Bytes file;
        std::vector<const char *> names; // UTF-8 of entries 34.., null for an unnamed entry
        std::vector<std::string> texts;  // UTF-8 of their values, "" for absent or not a text
    } cases[] = {
        {"three names, two of them padded",
         UserDoc(Dictionary16({{2, "Project", 0, true}, {3, "Ab", 0, true}, {4, "Budget \xC3\xBC", 0, true}}), 1200, values),
         {"Project", "Ab", "Budget \xC3\xBC"}, {"Apollo", "", "f\xC3\xBCnf \xE6\x97\xA5"}},
        {"an empty name",
         UserDoc(Dictionary16({{2, "", 0, true}, {3, "Ab", 0, true}, {4, "Due", 0, true}}), 1200, values),
         {"", "Ab", "Due"}, {"Apollo", "", "f\xC3\xBCnf \xE6\x97\xA5"}},
        {"a length beyond the stream ends the names, and no values are read",
         UserDoc(Dictionary16({{2, "Project", 0, true}, {3, "Ab", 0x10000000, true}, {4, "Due", 0, true}}), 1200, values),
         {"Project", nullptr, nullptr}, {"", "", ""}},
        {"a length that swallows the next entry's id misaligns the walk, which ends",
         UserDoc(Dictionary16({{2, "Project", 2, true}, {3, "Ab", 0, true}, {4, "Due", 0, true}}), 1200, values),
         {"Project", nullptr, nullptr}, {"", "", ""}},
        {"ids outside 2..D+1 and a repeated id",
         UserDoc(Dictionary16({{2, "First", 0, true}, {2, "Second", 0, true}, {9, "Far", 0, true}}), 1200, values),
         {"First", nullptr, nullptr}, {"Apollo", "", ""}},
    };
    for (const Case &c : cases) {
        zttest::CountingHost host;
        auto t = RealTable(host, CHARSET_UNICODE);
        long before = host.liveBlocks();
        Read r = ReadDoc(t.get(), c.file);
        ASSERT_EQ(r.result, 1) << c.what;
        ASSERT_EQ(r.list.count, 37) << c.what;
        EXPECT_EQ(EntryText16(r.list, 19), "Reports") << c.what;
        for (size_t k = 0; k < c.names.size(); ++k) {
            int i = PROPERTY_STANDARD_COUNT + int(k);
            if (!c.names[k]) {
                EXPECT_EQ(r.list.entries[i].name, nullptr) << c.what << " " << k;
            } else {
                EXPECT_EQ(Name16(r.list, i), c.names[k]) << c.what << " " << k;
            }
            EXPECT_EQ(EntryText16(r.list, i), c.texts[k]) << c.what << " " << k;
        }
        ExpectUnitTerminated(host, r.list, true, c.what);
        zt::ReleasePropertyList(t.get(), &r.list);
        EXPECT_EQ(host.liveBlocks(), before) << c.what << host.report();
    }
    // The first case again in cp1252: names and texts are brought into it.
    zttest::CountingHost host;
    auto t = RealTable(host, CHARSET_CP1252);
    Read r = ReadDoc(t.get(), cases[0].file);
    ASSERT_EQ(r.list.count, 37);
    EXPECT_STREQ(r.list.entries[34].name, "Project");
    EXPECT_STREQ(r.list.entries[35].name, "Ab");
    EXPECT_STREQ(r.list.entries[36].name, "Budget \xFC");
    EXPECT_EQ(EntryText(r.list, 34), "Apollo");
    EXPECT_EQ(r.list.entries[35].value, 7);
    EXPECT_EQ(EntryText(r.list, 36), "f\xFCnf ?");
    zt::ReleasePropertyList(t.get(), &r.list);
}

// Names of 8-bit dictionaries: converted when CHARSET_UNICODE is in use and the document's code
// page is known, as stored otherwise.
TEST(PropsUnicodeSets, EightBitNamesUnderUnicode) {
    auto withDict = [](uint16_t cp, const std::string &name, const Bytes &value) {
        Section first;
        first.props = {{1, VI2(cp)}};
        Section u;
        u.dictionary = {{2, name}};
        u.props = {{1, VI2(cp)}, {2, value}};
        Section si;
        si.props = {{1, VI2(cp)}};
        return Doc(SummaryStream(si), PropertySet({first, u}));
    };
    Bytes cp1251 = withDict(1251, "\xCE\xF2\xE4\xE5\xEB", VStr("\xC8\xE2\xE0\xED")); // Отдел, Иван
    Bytes utf8 = withDict(65001, "\xD0\x9E\xD1\x82", VStr("\xD0\x98\xD0\xB2"));       // От, Ив
    {
        zttest::CountingHost host;
        auto t = RealTable(host, CHARSET_UNICODE);
        Read r = ReadDoc(t.get(), cp1251);
        ASSERT_EQ(r.list.count, 35);
        EXPECT_EQ(Name16(r.list, 34), "Отдел");
        EXPECT_EQ(EntryText16(r.list, 34), "Иван");
        ExpectUnitTerminated(host, r.list, true, "cp1251 in Unicode");
        zt::ReleasePropertyList(t.get(), &r.list);
        // Unknown code page: names and texts are the stored bytes, with one zero byte.
        r = ReadDoc(t.get(), utf8);
        ASSERT_EQ(r.list.count, 35);
        EXPECT_STREQ(r.list.entries[34].name, "\xD0\x9E\xD1\x82");
        EXPECT_EQ(EntryText(r.list, 34), "\xD0\x98\xD0\xB2");
        zt::ReleasePropertyList(t.get(), &r.list);
    }
    {
        // Any other character set in use keeps the names as stored, as it always has.
        zttest::CountingHost host;
        auto t = RealTable(host, CHARSET_CP1252);
        Read r = ReadDoc(t.get(), cp1251);
        EXPECT_STREQ(r.list.entries[34].name, "\xCE\xF2\xE4\xE5\xEB");
        zt::ReleasePropertyList(t.get(), &r.list);
    }
}

// VT_LPWSTR in an 8-bit document: a count of 16-bit characters, delivered in CharsetInUse.
TEST(PropsUnicodeSets, WideStringTitle) {
    Section s;
    s.props = {{1, VI2(1252)},
               {2, VWStr("\xC3\x9Cn\xC3\xAF" "code \xE9\xA1\x8C\xE5\x90\x8D")}, // Ünïcode 題名
               {3, VStr("Caf\xE9")},
               {4, VWStr("Ann", false)}};
    Bytes file = Doc(SummaryStream(s));
    struct Case {
        int32_t inUse;
        const char *title, *subject, *author;
    } cases[] = {
        {CHARSET_UNICODE, "\xC3\x9Cn\xC3\xAF" "code \xE9\xA1\x8C\xE5\x90\x8D", "Caf\xC3\xA9", "Ann"},
        {CHARSET_CP1252, "\xDCn\xEF" "code ??", "Caf\xE9", "Ann"},
        {CHARSET_CP932, nullptr, nullptr, "Ann"},
    };
    for (const Case &c : cases) {
        zttest::CountingHost host;
        auto t = RealTable(host, c.inUse);
        Read r = ReadDoc(t.get(), file);
        ASSERT_EQ(r.result, 1);
        bool u = c.inUse == CHARSET_UNICODE;
        if (c.title) {
            EXPECT_EQ(u ? EntryText16(r.list, 1) : EntryText(r.list, 1), c.title) << c.inUse;
            EXPECT_EQ(u ? EntryText16(r.list, 2) : EntryText(r.list, 2), c.subject) << c.inUse;
        } else {
            // Japanese in use: the kanji come through as cp932, the Latin letters it lacks do not.
            EXPECT_NE(EntryText(r.list, 1).find("\x91\xE8\x96\xBC"), std::string::npos);
        }
        EXPECT_EQ(u ? EntryText16(r.list, 3) : EntryText(r.list, 3), c.author) << c.inUse;
        if (u) ExpectUnitTerminated(host, r.list, false, "LPWSTR");
        zt::ReleasePropertyList(t.get(), &r.list);
    }
}

// A Vietnamese document: cp1258 with its combining tone marks, and its code page reported.
TEST(PropsUnicodeSets, VietnameseDocument) {
    Section si;
    si.props = {{1, VI2(1258)}, {2, VStr("Ti\xEA\xECng Vi\xEA\xF2t")}, {4, VStr("Nguy\xEA\xDEn")}};
    Bytes file = Doc(SummaryStream(si), SampleDocSummary(1258));
    zttest::CountingHost host;
    auto t = RealTable(host, CHARSET_UNICODE);
    Read r = ReadDoc(t.get(), file);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(EntryText16(r.list, 1), "Ti\xC3\xAA\xCC\x81ng Vi\xC3\xAA\xCC\xA3t"); // Tiếng Việt
    EXPECT_EQ(EntryText16(r.list, 3), "Nguy\xC3\xAA\xCC\x83n");                    // Nguyễn
    EXPECT_EQ(Name16(r.list, 34), "Project");
    ExpectUnitTerminated(host, r.list, true, "cp1258");
    zt::ReleasePropertyList(t.get(), &r.list);

    auto get = ModuleFn<ZTGetOLEInterface>(t.get(), "ztolefio.dll", "GetOLEInterface");
    ASSERT_NE(get, nullptr);
    OLEInterface ole{};
    get(&ole);
    MemIO io(file);
    void *h = ole.Open(io.io(), &t->Memory);
    ASSERT_NE(h, nullptr);
    int32_t language = -1, charset = -1;
    EXPECT_EQ(t->GetPropertySetCodePage(t.get(), &ole, h, &language, &charset), 1258);
    EXPECT_EQ(language, LANGUAGE_NONE);
    EXPECT_EQ(charset, CHARSET_CP1258);
    ole.Close(h);
}

namespace {

// What Python's codecs (and glibc's charmap for code page 851, for which Python has none) make
// of a document text in every mapped 8-bit code page: lines "CP HEXBYTES UTF8HEX". Single-byte
// pages give every byte from 0x20 on that they define (SUB, which a few codecs give for codes
// left out, is no definition); the double-byte ones a sample of text.
const char *kCodecScript = R"(import sys, gzip, re
single = {37: 'cp037', 437: 'cp437', 500: 'cp500', 737: 'cp737', 775: 'cp775', 850: 'cp850',
  852: 'cp852', 855: 'cp855', 857: 'cp857', 860: 'cp860', 861: 'cp861', 862: 'cp862',
  863: 'cp863', 864: 'cp864', 865: 'cp865', 866: 'cp866', 869: 'cp869', 874: 'cp874',
  875: 'cp875', 1026: 'cp1026', 10000: 'mac_roman'}
for cp in range(1250, 1259): single[cp] = 'cp%d' % cp
for k in range(1, 10): single[28590 + k] = 'iso8859_%d' % k
def emit(cp, raw, text):
    print(cp, raw.hex() or '-', text.encode('utf-8').hex() or '-')
for cp, name in sorted(single.items()):
    raw, text = b'', ''
    for b in range(0x20, 0x100):
        try: ch = bytes([b]).decode(name)
        except UnicodeDecodeError: continue
        if ch == '\x1a': continue  # a few codecs give SUB for codes the code page leaves out
        raw += bytes([b]); text += ch
    emit(cp, raw, text)
m = {}
for line in gzip.open('/usr/share/i18n/charmaps/IBM851.gz', 'rt', encoding='latin-1'):
    g = re.match(r'<U([0-9A-F]{4})>\s+/x([0-9a-f]{2})\s', line)
    if g: m[int(g.group(2), 16)] = chr(int(g.group(1), 16))
raw = bytes(b for b in range(0x20, 0x100) if b in m)
emit(851, raw, ''.join(m[b] for b in raw))
for cp, text in ((932, '日本語の題名 ｶﾅ'), (936, '中文标题'), (949, '한국어 제목'), (950, '中文標題')):
    emit(cp, text.encode('cp%d' % cp), text)
)";

std::string Hex(const std::string &s) {
    static const char *d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) h += std::string{d[c >> 4], d[c & 15]};
    return h;
}

std::string Unhex(const std::string &h) {
    std::string s;
    if (h == "-") return s;
    for (size_t i = 0; i + 1 < h.size(); i += 2) s.push_back(char(std::stoi(h.substr(i, 2), nullptr, 16)));
    return s;
}

} // namespace

// Each row of the map carries its document's texts: the converter is asked for the row's
// character set, and with the real tables the text arrives in UTF-16 as Python's codec for that
// Windows code page reads it.
TEST(PropsUnicodeSets, EveryMappedCodePage) {
    std::istringstream rows(RunPython(kCodecScript, ""));
    std::string line;
    int checked = 0;
    zttest::CountingHost host;
    auto real = RealTable(host, CHARSET_UNICODE);
    ASSERT_TRUE(real);
    auto fake = PropsTable();
    fake->CharsetInUse = CHARSET_UNICODE;
    while (std::getline(rows, line)) {
        std::istringstream f(line);
        uint32_t cp;
        std::string raw, want;
        f >> cp >> raw >> want;
        raw = Unhex(raw);
        want = Unhex(want);
        Section s;
        s.props = {{1, VI2(uint16_t(cp))}, {2, VStr(raw)}};
        Bytes file = Doc(SummaryStream(s));

        gFakeConvertCalls = 0;
        Read r = ReadDoc(fake.get(), file);
        EXPECT_EQ(gFakeConvertCalls, 1) << cp;
        EXPECT_EQ(gFakeConvertLastSource, zt::CodePageToCharset(cp)) << cp;
        zt::ReleasePropertyList(fake.get(), &r.list);

        r = ReadDoc(real.get(), file);
        ASSERT_EQ(r.result, 1) << cp;
        EXPECT_EQ(Hex(EntryText16(r.list, 1)), Hex(want)) << "code page " << cp;
        ExpectUnitTerminated(host, r.list, false, "code page row");
        zt::ReleasePropertyList(real.get(), &r.list);
        ++checked;
    }
    // Every row but 1200 (its texts are UTF-16 already) was checked.
    EXPECT_EQ(checked, 44) << "python3 printed no codec rows?";
}

// A section without a code page of its own shares the one before it; an 8-bit section in a
// document whose summary stream is code page 1200 keeps its texts as stored, since the list
// keeps no second code page to convert them from.
TEST(PropsUnicodeSets, SectionsShareOrKeepTheirCodePage) {
    Section si;
    si.props = {{1, VI2(1200)}, {2, VStr16("Title")}};
    Section inherits;
    inherits.props = {{15, VStr16("\xC3\x96rnek A.\xC5\x9E.")}}; // Örnek A.Ş.
    Section own;
    own.props = {{1, VI2(1252)}, {15, VStr("Caf\xE9")}};
    struct Case {
        const char *what;
        Bytes dsi;
        bool asStored;
        std::string company;
    } cases[] = {
        {"no code page: shares 1200", PropertySet({inherits}), false, "\xC3\x96rnek A.\xC5\x9E."},
        {"its own 1252", PropertySet({own}), true, "Caf\xE9"},
    };
    for (const Case &c : cases) {
        zttest::CountingHost host;
        auto t = RealTable(host, CHARSET_UNICODE);
        Read r = ReadDoc(t.get(), Doc(SummaryStream(si), c.dsi));
        ASSERT_EQ(r.result, 1) << c.what;
        EXPECT_EQ(EntryText16(r.list, 1), "Title") << c.what;
        EXPECT_EQ(c.asStored ? EntryText(r.list, 32) : EntryText16(r.list, 32), c.company) << c.what;
        zt::ReleasePropertyList(t.get(), &r.list);
    }
}
