// The property-set reader: values of every type into the 34 standard entries and the
// user-defined ones, the final character-set pass, malformed streams, allocation failure, and
// the property-set code page of slot 92.
#include <cstring>

#include "fixture.h"
#include "formats/formats.h"
#include "formats/propset.h"

using namespace proptest;

namespace proptest {

// SampleDocSummary and the tests below count on these ids: property id n of this stream lands in
// entry n - 1, so id 2 is entry 1 and id 19 is entry 18.
Bytes SampleSummary(uint16_t codePage) {
    Section s;
    // Ids 11 and 17 are left out on purpose of the checks: id 11 would be entry 10, which the
    // first test expects to be absent. The times of ids 12 and 13 differ by one unit, so that a
    // mix-up of the two entries can be told apart.
    s.props = {{1, VI2(codePage)},
               {2, VStr("Quarterly report")},
               {3, VStr("Finance")},
               {4, VStr("Ann Author")},
               {5, VStr("q3 money")},
               {6, VStr("A comment")},
               {7, VStr("Normal.dot")},
               {8, VStr("Bob Editor")},
               {9, VStr("7")},
               {10, VTime(36000000000ull)},        // one hour of editing
               {12, VTime(0x01D9A0B0C0D0E0F0ull)}, // created
               {13, VTime(0x01D9A0B0C0D0E0F1ull)},
               {14, VI4(3)},
               {15, VI4(1234)},
               {16, VI4(-5)},
               {18, VStr("ztsa tests")},
               {19, VI4(0)}};
    return SummaryStream(s);
}

// In the first section id n lands in entry n + 17: id 2 is entry 19, id 16 is entry 33. The second
// section fills the entries from 34 on.
Bytes SampleDocSummary(uint16_t codePage) {
    Section first;
    first.props = {{1, VI2(codePage)},  {2, VStr("Reports")}, {5, VI4(40)},
                   {6, VI4(8)},         {11, VBool(0)},       {14, VStr("Carol Boss")},
                   {15, VStr("Example Ltd")}, {16, VBool(0xFFFF)}};
    Section user;
    // A dictionary id names entry 34 + id - 2, so these five ids take entries 34 to 38.
    user.dictionary = {{2, "Project"}, {3, "Budget"}, {4, "Approved"}, {5, "Due"}, {6, "Ratio"}};
    // The truncation test computes offsets from the shape of this section: six properties plus the
    // dictionary make seven id/offset pairs. Adding or removing a property here means changing the
    // factor 7 there.
    user.props = {{1, VI2(codePage)}, {2, VStr("Apollo")}, {3, VI4(250000)}, {4, VBool(1)},
                  {5, VTime(0x01DA000000000000ull)}, {6, VDouble(0.75)}};
    return PropertySet({first, user});
}

} // namespace proptest

namespace {

// The start values are ones that the reader does not produce in these tests, so a field that still
// holds -7 or -1 shows that nothing was written to it.
struct Read {
    PropertyList list{};
    int32_t compound = -7;
    int32_t result = -1;
};

// The start list is copied shallowly: its entries pointer moves into the result, and the reader
// then deals with the old entries. Afterwards the caller releases the returned list and must not
// release the one passed in.
Read ReadDoc(ZAPIServices *t, const Bytes &file, PropertyList start = {}) {
    Read r;
    r.list = start;
    MemIO io(file);
    r.result = zt::ReadPropertySets(t, io.io(), &r.list, &r.compound);
    return r;
}

// An empty argument means that the stream is not in the container at all, rather than there with
// size 0. The WordDocument stream is always added, so a file with neither property stream is still
// a proper compound file.
Bytes Doc(const Bytes &si, const Bytes &dsi) {
    std::vector<std::pair<std::string, Bytes>> s;
    if (!si.empty()) s.push_back({"\005SummaryInformation", si});
    if (!dsi.empty()) s.push_back({"\005DocumentSummaryInformation", dsi});
    s.push_back({"WordDocument", Bytes(5000, 'w')});
    return WriteCfb(s);
}

// A missing entry is reported but does not stop the test, since ASSERT macros cannot be used in a
// function that returns a value.
int64_t IntOf(const PropertyList &l, int i) {
    EXPECT_TRUE(l.entries[i].present) << i;
    return l.entries[i].value;
}

// A time is not held in the value word itself: the word is a pointer to 8 bytes, hence the type
// check before it is followed. Absent entries and other types give 0, which fails against the
// nonzero times the tests expect.
uint64_t TimeOf(const PropertyList &l, int i) {
    if (!l.entries[i].present || l.entries[i].type != PROPTYPE_TIME) return 0;
    uint64_t v;
    std::memcpy(&v, reinterpret_cast<void *>(l.entries[i].value), 8);
    return v;
}

} // namespace

TEST(PropsPropset, ReadsStandardAndUserDefinedProperties) {
    auto t = PropsTable();
    t->CharsetInUse = 7; // the document's own character set: nothing to convert
    Read r = ReadDoc(t.get(), Doc(SampleSummary(), SampleDocSummary()));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.compound, 1);
    // 34 standard entries plus one for each of the five dictionary names.
    ASSERT_EQ(r.list.count, 34 + 5);
    const PropertyList &l = r.list;
    // The names are filled in for the whole standard part, including entries such as 10 whose
    // value was not stored.
    for (int i = 0; i < 34; ++i) EXPECT_STREQ(l.entries[i].name, zt::kStandardPropertyNames[i]);
    EXPECT_EQ(IntOf(l, 0), 1252);
    EXPECT_EQ(EntryText(l, 1), "Quarterly report");
    EXPECT_EQ(EntryText(l, 3), "Ann Author");
    EXPECT_EQ(EntryText(l, 7), "Bob Editor");
    EXPECT_EQ(EntryText(l, 8), "7");
    EXPECT_EQ(TimeOf(l, 9), 36000000000ull);
    EXPECT_FALSE(l.entries[10].present) << "LastPrinted was not stored";
    EXPECT_EQ(TimeOf(l, 11), 0x01D9A0B0C0D0E0F0ull);
    EXPECT_EQ(IntOf(l, 13), 3);
    EXPECT_EQ(IntOf(l, 15), -5);
    EXPECT_EQ(EntryText(l, 17), "ztsa tests");
    EXPECT_EQ(IntOf(l, 18), 0) << "a stored 0 is present in a property set";
    // From here on the values come from the first section of DocumentSummaryInformation, where the
    // entry is id + 17.
    EXPECT_EQ(EntryText(l, 19), "Reports");
    EXPECT_EQ(IntOf(l, 22), 40);
    EXPECT_EQ(l.entries[28].type, PROPTYPE_BOOL);
    EXPECT_EQ(IntOf(l, 28), 0);
    EXPECT_EQ(EntryText(l, 31), "Carol Boss");
    EXPECT_EQ(EntryText(l, 32), "Example Ltd");
    // The boolean keeps its stored word: FFFF comes back as 65535, not as 1 or -1.
    EXPECT_EQ(IntOf(l, 33), 0xFFFF);
    const char *names[] = {"Project", "Budget", "Approved", "Due", "Ratio"};
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(l.entries[34 + i].name, names[i]);
    EXPECT_EQ(EntryText(l, 34), "Apollo");
    EXPECT_EQ(IntOf(l, 35), 250000);
    EXPECT_EQ(l.entries[36].type, PROPTYPE_BOOL);
    EXPECT_EQ(TimeOf(l, 37), 0x01DA000000000000ull);
    // This has to be an ASSERT: the value is followed as a pointer to 8 bytes just below, which
    // would be wrong for an integer entry.
    ASSERT_EQ(l.entries[38].type, PROPTYPE_DOUBLE);
    double d;
    std::memcpy(&d, reinterpret_cast<void *>(l.entries[38].value), 8);
    EXPECT_EQ(d, 0.75);
    EXPECT_EQ(gFakeConvertCalls, 0);
    zt::ReleasePropertyList(t.get(), &r.list);
}

TEST(PropsPropset, ValueTypes) {
    // For rows with present false, the type, word and text columns are not looked at. Some rows by
    // number: the I2 bytes 34 12 99 99 give 1234 hex, as the upper half is dropped; the odd blob
    // 41 00 42 gives "AB", its last byte standing for a whole unit; the LPWSTR count 1000 hex asks
    // for 8192 bytes where 4 follow; a count of FFFFFFFF would wrap in 32 bits when doubled to
    // bytes.
    struct Case {
        const char *what;
        Bytes value;
        bool present;
        int32_t type;
        int64_t word;       // for integers and booleans
        const char *text;   // for texts (after the final pass)
    } cases[] = {
        {"VT_I2 FFFF", VI2(0xFFFF), true, PROPTYPE_INT, 65535, nullptr},
        {"VT_I2 keeps 16 bits", VRaw(2, Bytes("\x34\x12\x99\x99", 4)), true, PROPTYPE_INT, 0x1234, nullptr},
        {"VT_I4 negative", VI4(-2), true, PROPTYPE_INT, -2, nullptr},
        {"VT_BOOL FF FF 00 00", VBool(0xFFFF), true, PROPTYPE_BOOL, 65535, nullptr},
        {"VT_BOOL whole word", VBool(0x12345678), true, PROPTYPE_BOOL, 0x12345678, nullptr},
        {"VT_LPSTR", VStr("abc"), true, PROPTYPE_TEXT, 0, "abc"},
        {"VT_LPSTR of length 0", VRaw(30, Bytes(4, '\0')), false, 0, 0, nullptr},
        {"VT_LPSTR without a zero is kept whole", VStr("whole", false), true, PROPTYPE_TEXT, 0, "whole"},
        {"VT_LPSTR zero inside ends it", VRaw(30, Bytes("\x06\0\0\0ab\0cd\0", 10)), true, PROPTYPE_TEXT, 0, "ab"},
        {"VT_LPSTR longer than the stream", VRaw(30, Bytes("\xff\xff\xff\x7f", 4)), false, 0, 0, nullptr},
        {"VT_BLOB UTF-16", VBlob(Bytes("H\0i\0\0\0", 6)), true, PROPTYPE_TEXT, 0, "Hi"},
        {"VT_BLOB without a zero unit", VBlob(Bytes("O\0K\0", 4)), true, PROPTYPE_TEXT, 0, "OK"},
        {"VT_BLOB odd size", VBlob(Bytes("A\0B", 3)), true, PROPTYPE_TEXT, 0, "AB"},
        {"VT_BLOB empty", VBlob(Bytes()), true, PROPTYPE_TEXT, 0, ""},
        {"VT_EMPTY skipped", VRaw(0, Bytes()), false, 0, 0, nullptr},
        {"VT_NULL skipped", VRaw(1, Bytes()), false, 0, 0, nullptr},
        {"VT_LPWSTR", VRaw(31, Bytes("\x02\0\0\0a\0\0\0", 8)), true, PROPTYPE_TEXT, 0, "a"},
        {"VT_LPWSTR without its terminator", VRaw(31, Bytes("\x02\0\0\0o\0k\0", 8)), true, PROPTYPE_TEXT, 0, "ok"},
        {"VT_LPWSTR count 0", VRaw(31, Bytes(4, '\0')), false, 0, 0, nullptr},
        {"VT_LPWSTR longer than the stream", VRaw(31, Bytes("\x00\x10\0\0a\0\0\0", 8)), false, 0, 0, nullptr},
        {"VT_LPWSTR count overflowing", VRaw(31, Bytes("\xff\xff\xff\xff", 4)), false, 0, 0, nullptr},
        {"vector type skipped", VRaw(0x101E, Bytes(4, '\0')), false, 0, 0, nullptr},
        {"type word with high bits", VRaw(0x10003, Bytes(4, '\x01')), false, 0, 0, nullptr},
    };
    auto t = PropsTable();
    for (const Case &c : cases) {
        Section s;
        // The value under test goes to entry 1 and a plain text follows it in entry 2, so a value
        // that is skipped or refused must not end the walk. There is no id 1, so no code page is
        // known and the byte texts stay as stored.
        s.props = {{2, c.value}, {3, VStr("after")}};
        Read r = ReadDoc(t.get(), Doc(SummaryStream(s), Bytes()));
        ASSERT_EQ(r.result, 1) << c.what;
        const PropertyEntry &e = r.list.entries[1];
        EXPECT_EQ(e.present, c.present ? 1 : 0) << c.what;
        if (c.present) {
            EXPECT_EQ(e.type, c.type) << c.what;
            // A null text column marks a number, which is compared as the raw value word; texts
            // are pointers and need EntryText.
            if (c.text) EXPECT_EQ(EntryText(r.list, 1), c.text) << c.what;
            else EXPECT_EQ(e.value, c.word) << c.what;
        }
        EXPECT_EQ(EntryText(r.list, 2), "after") << c.what << ": the walk goes on";
        zt::ReleasePropertyList(t.get(), &r.list);
    }
}

TEST(PropsPropset, WhichStreamsBuildTheList) {
    auto t = PropsTable();
    Bytes badBom = SampleSummary();
    // The stream begins with its byte-order mark, so changing byte 0 makes the whole stream
    // invalid while the container stays intact.
    badBom[0] = 'x';
    struct Case {
        const char *what;
        Bytes file;
        // The two flags are independent. In these rows compound is 1 whenever the
        // SummaryInformation stream exists, even with a bad mark, while result is 1 when at least
        // one stream could be read. A file with only DSI therefore gives result 1 and compound 0.
        int32_t result, compound;
        int32_t count;
    } cases[] = {
        {"both streams", Doc(SampleSummary(), SampleDocSummary()), 1, 1, 39},
        {"only DSI", Doc(Bytes(), SampleDocSummary()), 1, 0, 39},
        {"only SI", Doc(SampleSummary(), Bytes()), 1, 1, 34},
        {"neither", Doc(Bytes(), Bytes()), 0, 0, 0},
        {"SI with a wrong byte-order mark, no DSI", Doc(badBom, Bytes()), 0, 1, 0},
        {"SI with a wrong byte-order mark, DSI", Doc(badBom, SampleDocSummary()), 1, 1, 39},
        {"not a compound file", Bytes(3000, 'p'), 0, 0, 0},
        {"empty stream", Bytes(), 0, 0, 0},
    };
    for (const Case &c : cases) {
        Read r = ReadDoc(t.get(), c.file);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.compound, c.compound) << c.what;
        EXPECT_EQ(r.list.count, c.count) << c.what;
        if (!c.result) {
            EXPECT_EQ(r.list.entries, nullptr) << c.what;
        }
        // Releasing is also done after a failed read, so it has to cope with an empty list.
        zt::ReleasePropertyList(t.get(), &r.list);
    }
    // Only DSI: no code page entry, so its texts stay as stored.
    gFakeConvertCalls = 0;
    // The stream does hold code page 1251 as its id 1, but entry 0 is filled from
    // SummaryInformation alone, so the final pass has no source character set to convert from.
    Read r = ReadDoc(t.get(), Doc(Bytes(), SampleDocSummary(1251)));
    EXPECT_FALSE(r.list.entries[0].present);
    EXPECT_EQ(gFakeConvertCalls, 0);
    zt::ReleasePropertyList(t.get(), &r.list);
}

TEST(PropsPropset, UserDefinedSectionRules) {
    auto t = PropsTable();
    Section first;
    first.props = {{1, VI2(1252)}, {2, VStr("cat")}};
    Section user;
    // Ids 0 and 1 name nothing; 9 lies outside 2..D+1; id 3 appears twice: the first name holds.
    user.dictionary = {{2, "Alpha"}, {3, "Beta"}, {3, "Gamma"}, {9, "Outside"}};
    // Repeats are settled the other way round than in the dictionary: there the first name stays,
    // here the last value does. Id 5 is within range and has entry 37, but no name, so its text is
    // dropped.
    user.props = {{1, VStr("cp text")}, {2, VStr("a")}, {3, VStr("b")}, {5, VStr("unnamed")},
                  {9, VStr("outside")}, {2, VStr("a again")}};
    Read r = ReadDoc(t.get(), Doc(Bytes(), PropertySet({first, user})));
    ASSERT_EQ(r.result, 1);
    ASSERT_EQ(r.list.count, 34 + 4);
    EXPECT_STREQ(r.list.entries[34].name, "Alpha");
    EXPECT_STREQ(r.list.entries[35].name, "Beta");
    EXPECT_EQ(r.list.entries[36].name, nullptr);
    EXPECT_EQ(r.list.entries[37].name, nullptr);
    EXPECT_EQ(EntryText(r.list, 34), "a again") << "a repeated id replaces the value";
    EXPECT_EQ(EntryText(r.list, 35), "b");
    EXPECT_FALSE(r.list.entries[37].present) << "unnamed entries take no value";
    EXPECT_FALSE(r.list.entries[0].present) << "DSI id 1 fills no entry";
    zt::ReleasePropertyList(t.get(), &r.list);

    // Section 1 not at 68 (here: a one-section stream moved by 4 bytes): no user-defined read.
    Bytes moved = PropertySet({first, user});
    // The field at 44 holds the offset of section 1. It is raised from 68 to 72 and four zero
    // bytes are put in at 68, so the section really is where the field says and its standard
    // properties can still be read.
    Set32(moved, 44, 72);
    moved.insert(68, 4, '\0');
    r = ReadDoc(t.get(), Doc(Bytes(), moved));
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.list.count, 34);
    EXPECT_EQ(EntryText(r.list, 19), "cat");
    zt::ReleasePropertyList(t.get(), &r.list);
}

TEST(PropsPropset, FinalCharacterSetPass) {
    // The expected source is the number of the character set that the code page maps to, as passed
    // to ConvertCharset. A code page with no mapping gives 0, and its text is then left as it is.
    struct Case {
        const char *what;
        uint16_t codePage;
        int32_t inUse;
        int32_t expectSource; // 0: no ConvertCharset call
    } cases[] = {
        {"cp1251 into cp1252", 1251, 7, 6},
        {"cp932 into cp1252", 932, 7, 1},
        {"Thai cp874 is converted too", 874, 7, 39},
        {"the same character set", 1252, 7, 0},
        {"a code page outside the map", 65001, 7, 0},
        {"Vietnamese cp1258", 1258, 7, 13},
        {"DOS cp437", 437, 7, 23},
    };
    auto t = PropsTable();
    for (const Case &c : cases) {
        Section s;
        // The fake conversion turns each E9 byte into "xx", so this text grows from 8 to 11 bytes.
        // The blob is UTF-16 and does not go through ConvertCharset, so it adds nothing to the
        // call count.
        s.props = {{1, VI2(c.codePage)}, {2, VStr("Caf\xe9 \xe9t\xe9")}, {3, VBlob(Bytes("U\0\0\0", 4))}};
        t->CharsetInUse = c.inUse;
        // The counter is a global shared by the tests, so it is cleared before each read.
        gFakeConvertCalls = 0;
        Read r = ReadDoc(t.get(), Doc(SummaryStream(s), Bytes()));
        ASSERT_EQ(r.result, 1) << c.what;
        if (c.expectSource) {
            EXPECT_EQ(gFakeConvertCalls, 1) << c.what;
            EXPECT_EQ(gFakeConvertLastSource, c.expectSource) << c.what;
            // The converted text is longer than its buffer: it left the work buffer for a
            // buffer of the entry's own.
            EXPECT_EQ(EntryText(r.list, 1), "Cafxx xxtxx") << c.what;
        } else {
            EXPECT_EQ(gFakeConvertCalls, 0) << c.what;
            EXPECT_EQ(EntryText(r.list, 1), "Caf\xe9 \xe9t\xe9") << c.what;
        }
        EXPECT_EQ(EntryText(r.list, 2), "U") << c.what << ": UTF-16 is always converted";
        zt::ReleasePropertyList(t.get(), &r.list);
    }
    // A failed conversion leaves the entry absent.
    Section s;
    s.props = {{1, VI2(1251)}, {2, VStr("one")}, {3, VStr("two")}};
    t->CharsetInUse = 7;
    gFakeConvertCalls = 0;
    // Calls are counted from the reset above: the first converts "one", the second fails on "two".
    // The failure costs that one entry and leaves the earlier one in place.
    gFakeConvertFailAt = 2;
    Read r = ReadDoc(t.get(), Doc(SummaryStream(s), Bytes()));
    EXPECT_EQ(EntryText(r.list, 1), "one");
    EXPECT_FALSE(r.list.entries[2].present);
    zt::ReleasePropertyList(t.get(), &r.list);
    // The setting is global, so leaving it at 2 would make conversions fail in tests that run
    // later.
    gFakeConvertFailAt = 0;
}

// Every row of the map, its neighbours and the code pages it leaves out.
TEST(PropsPropset, CodePageMap) {
    // Both functions answer 0 for a code page they do not know, so 0 doubles as "no mapping". A
    // language is given for just five rows: 932, 936, 949, 950 and 1252.
    struct Row {
        uint32_t cp;
        int32_t charset, language;
    } rows[] = {
        {37, CHARSET_CP037, 0},   {437, CHARSET_CP437, 0},  {500, CHARSET_CP500, 0},
        {737, CHARSET_CP737, 0},  {775, CHARSET_CP775, 0},  {850, CHARSET_CP850, 0},
        {851, CHARSET_CP851, 0},  {852, CHARSET_CP852, 0},  {855, CHARSET_CP855, 0},
        {857, CHARSET_CP857, 0},  {860, CHARSET_CP860, 0},  {861, CHARSET_CP861, 0},
        {862, CHARSET_CP862, 0},  {863, CHARSET_CP863, 0},  {864, CHARSET_CP864, 0},
        {865, CHARSET_CP865, 0},  {866, CHARSET_CP866, 0},  {869, CHARSET_CP869, 0},
        {874, CHARSET_CP874, 0},  {875, CHARSET_CP875, 0},
        {932, CHARSET_CP932, LANGUAGE_JAPANESE},            {936, CHARSET_CP936, LANGUAGE_CHINESE_SIMPLIFIED},
        {949, CHARSET_CP949, LANGUAGE_KOREAN},              {950, CHARSET_CP950, LANGUAGE_CHINESE_TRADITIONAL},
        {1026, CHARSET_CP1026, 0}, {1200, CHARSET_UNICODE, 0},
        {1250, CHARSET_CP1250, 0}, {1251, CHARSET_CP1251, 0}, {1252, CHARSET_CP1252, LANGUAGE_ENGLISH},
        {1253, CHARSET_CP1253, 0}, {1254, CHARSET_CP1254, 0}, {1255, CHARSET_CP1255, 0},
        {1256, CHARSET_CP1256, 0}, {1257, CHARSET_CP1257, 0}, {1258, CHARSET_CP1258, 0},
        {10000, CHARSET_MACDOC, 0},
        {28591, CHARSET_8859_1, 0}, {28592, CHARSET_8859_2, 0}, {28593, CHARSET_8859_3, 0},
        {28594, CHARSET_8859_4, 0}, {28595, CHARSET_8859_5, 0}, {28596, CHARSET_8859_6, 0},
        {28597, CHARSET_8859_7, 0}, {28598, CHARSET_8859_8, 0}, {28599, CHARSET_8859_9, 0},
        // Outside the map: neighbours of its rows, UTF-8, the ends of the range.
        {0, 0, 0}, {36, 0, 0}, {858, 0, 0}, {867, 0, 0}, {868, 0, 0}, {1201, 0, 0},
        {1259, 0, 0}, {10001, 0, 0}, {28590, 0, 0}, {28600, 0, 0}, {28605, 0, 0},
        {65001, 0, 0}, {0xFFFFFFFFu, 0, 0},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(zt::CodePageToCharset(r.cp), r.charset) << r.cp;
        EXPECT_EQ(zt::CodePageToLanguage(r.cp), r.language) << r.cp;
    }
}

TEST(PropsPropset, HostileAndTruncatedStreamsEndQuietly) {
    auto t = PropsTable();
    // Overwrites any 32-bit field of a new copy of the sample, so it serves for offsets and name
    // lengths as well as counts.
    auto withCount = [](size_t at, uint32_t v) {
        Bytes b = SampleDocSummary();
        Set32(b, at, v);
        return b;
    };
    // Offsets in SampleDocSummary: section 1 at 68 (count at 72), section 2's offset at 64.
    Bytes dsi = SampleDocSummary();
    // Two bytes of the offset are enough for a sample this small. The casts to uint8_t keep a byte
    // of 80 hex or more from being sign-extended.
    uint32_t s2 = uint32_t(uint8_t(dsi[64])) | uint32_t(uint8_t(dsi[65])) << 8;
    // Inside section 2 come 8 bytes of size and count, then seven pairs of 8 bytes, so the
    // dictionary starts at s2 + 64 with its count. Its first id follows at s2 + 68 and the first
    // name length at s2 + 72.
    std::vector<Bytes> streams = {
        withCount(72, 0x7FFFFFFF),                 // property count far beyond the stream
        withCount(s2 + 8 + 8 * 7, 0x40000000),     // dictionary count of a billion
        withCount(s2 + 8 + 8 * 7 + 8, 0x7FFFFFF0), // first name length far beyond the stream
        withCount(64, 0xFFFFFFF0),                 // section 2 beyond reach
        withCount(44, 0x7FFFFFFF),                 // section 1 beyond reach
    };
    // A step of 7 shares no factor with the 4-byte fields, so the cuts fall at every position
    // within a field and not just between fields. The first cut is empty, which Doc turns into no
    // stream at all.
    for (size_t cut = 0; cut < dsi.size(); cut += 7) streams.push_back(dsi.substr(0, cut));
    zttest::CountingHost host;
    auto ht = PropsTable(host.ops());
    for (const Bytes &s : streams) {
        long live = host.liveBlocks();
        Read r = ReadDoc(ht.get(), Doc(SampleSummary(), s));
        // The intact SummaryInformation is enough for success, whatever happens to the second
        // stream.
        EXPECT_EQ(r.result, 1);
        // Measured before the release, while the list still holds its memory.
        EXPECT_LT(host.liveBytes(), size_t(1) << 20) << "no allocation for a count the stream cannot hold";
        zt::ReleasePropertyList(ht.get(), &r.list);
        EXPECT_EQ(host.liveBlocks(), live);
    }
}

TEST(PropsPropset, EveryAllocationFailureLeavesNothing) {
    zttest::CountingHost host;
    auto t = PropsTable(host.ops());
    // The file says 1251, so a target of 7 makes the final pass convert the texts, and the
    // allocations of that pass are made to fail too.
    t->CharsetInUse = 7;
    const Bytes file = Doc(SampleSummary(1251), SampleDocSummary(1251));
    long before = host.liveBlocks();
    // The same list serves all attempts, so each release must leave it fit to be passed to the
    // reader again.
    PropertyList list{};
    long failures = zttest::ForEachAllocationFailure(
        host,
        [&] {
            MemIO io(file);
            int32_t compound = 0;
            int32_t r = zt::ReadPropertySets(t.get(), io.io(), &list, &compound);
            // The count is checked just for failed reads; a read that returns 1 has a list of its
            // own, which the release below frees.
            if (!r) {
                EXPECT_EQ(list.count, 0);
            }
            zt::ReleasePropertyList(t.get(), &list);
        },
        [&](long n) { EXPECT_EQ(host.liveBlocks(), before) << "attempt " << n << "\n" << host.report(); });
    // Guards against a run that ends after a few allocations and so proves little.
    EXPECT_GT(failures, 40);
}

TEST(PropsPropset, AListPassedAgainIsReleasedFirst) {
    zttest::CountingHost host;
    auto t = PropsTable(host.ops());
    long before = host.liveBlocks();
    const Bytes file = Doc(SampleSummary(), SampleDocSummary());
    Read r = ReadDoc(t.get(), file);
    ASSERT_EQ(r.result, 1);
    // The old entries now belong to this call, and r.list is left with a stale pointer. Only
    // again.list is released below; releasing both would free the same memory twice.
    Read again = ReadDoc(t.get(), file, r.list);
    ASSERT_EQ(again.result, 1);
    zt::ReleasePropertyList(t.get(), &again.list);
    EXPECT_EQ(host.liveBlocks(), before) << host.report();
}

TEST(PropsPropset, MissingModuleOrEntry) {
    // Both sets still give a usable table, so the failure shows up in the read itself.
    for (const char *set : {"props_noole", "props_noentry"}) {
        auto t = PropsTable(nullptr, set);
        ASSERT_TRUE(t) << set;
        Read r = ReadDoc(t.get(), Doc(SampleSummary(), SampleDocSummary()));
        EXPECT_EQ(r.result, 0) << set;
        // Unlike here, a file that is not a compound file does get the flag set to 0, so callers
        // can tell the two apart only if they set a start value.
        EXPECT_EQ(r.compound, -7) << set << ": the flag is not written";
        EXPECT_EQ(r.list.count, 0);
    }
}

namespace {

// A structured-storage interface over one set of streams in memory, counting its calls.
struct FakeOle {
    std::map<std::string, Bytes> streams;
    // Points into the streams map, which must not change while a stream is open. Null means that
    // no stream is open, which the test uses to check that streams get closed.
    const Bytes *cur = nullptr;
    int32_t pos = 0;
    int calls = 0;
    // The callbacks are plain functions and ignore the handle, so they find their object here.
    // Just one FakeOle can be in use at a time.
    static FakeOle *self;
    // Opening starts again at position 0. An unknown name returns 0 and leaves the current stream
    // as it was.
    static int32_t ZT_CALL OpenStream(void *h, const char *name) {
        ++self->calls;
        auto it = self->streams.find(name);
        if (it == self->streams.end()) return 0;
        self->cur = &it->second;
        self->pos = 0;
        return 1;
    }
    // Origin 1 counts from the current position and any other value from the start. The sum is
    // made in 64 bits so that it cannot overflow. The position right at the end is allowed;
    // anything beyond returns -1 and does not move.
    static int32_t ZT_CALL Seek(void *h, int32_t off, int32_t origin) {
        ++self->calls;
        int64_t to = (origin == 1 ? self->pos : 0) + int64_t(off);
        if (to < 0 || to > int64_t(self->cur->size())) return -1;
        return self->pos = int32_t(to);
    }
    static int32_t ZT_CALL Tell(void *h) {
        ++self->calls;
        return self->pos;
    }
    // Reads short at the end of the stream and returns 0 there. Seek keeps pos within the stream,
    // so the remaining length is never negative. A stream must be open.
    static int32_t ZT_CALL Read(void *h, void *buf, int32_t n) {
        ++self->calls;
        int32_t k = std::min<int32_t>(n, int32_t(self->cur->size()) - self->pos);
        std::memcpy(buf, self->cur->data() + self->pos, size_t(k));
        self->pos += k;
        return k;
    }
    static void ZT_CALL CloseStream(void *h, const char *) {
        ++self->calls;
        self->cur = nullptr;
    }
    // Must be called before the interface is used, since it also makes this object the one the
    // callbacks work on. Members that are not set here stay null.
    OLEInterface iface() {
        self = this;
        OLEInterface o{};
        o.OpenStream = OpenStream;
        o.Seek = Seek;
        o.Tell = Tell;
        o.Read = Read;
        o.CloseStream = CloseStream;
        return o;
    }
};
FakeOle *FakeOle::self = nullptr;

// With before set, a text with the same id 1 comes first, so the search has to pass over it and go
// on to the number behind it.
Bytes CodePageOnly(Bytes value, bool before = false) {
    Section s;
    if (before) s.props.push_back({1, VStr("not a number")});
    s.props.push_back({1, value});
    s.props.push_back({2, VStr("x")});
    return SummaryStream(s);
}

} // namespace

TEST(PropsPropset, PropertySetCodePage) {
    auto t = PropsTable();
    Section dsiSection;
    dsiSection.props = {{1, VI2(1251)}};
    // The code page is returned even when it has no character set: 65001 comes back with language
    // 0 and charset 0. It is stored as the 16-bit value FDE9, so it must be read as unsigned.
    struct Case {
        const char *what;
        Bytes si, dsi;
        int32_t cp, language, charset;
    } cases[] = {
        {"1252", CodePageOnly(VI2(1252)), Bytes(), 1252, 6, 7},
        {"932 as VT_I4", CodePageOnly(VI4(932)), Bytes(), 932, 14, 1},
        {"65001 stored as FDE9", CodePageOnly(VI2(0xFDE9)), Bytes(), 65001, 0, 0},
        {"1200: UTF-16", CodePageOnly(VI2(1200)), Bytes(), 1200, 0, CHARSET_UNICODE},
        {"1258", CodePageOnly(VI2(1258)), Bytes(), 1258, 0, CHARSET_CP1258},
        {"437", CodePageOnly(VI4(437)), Bytes(), 437, 0, CHARSET_CP437},
        {"0 in SI searches DSI", CodePageOnly(VI2(0)), PropertySet({dsiSection}), 1251, 0, 6},
        {"no SI", Bytes(), PropertySet({dsiSection}), 1251, 0, 6},
        {"other type passed over", CodePageOnly(VI2(950), true), Bytes(), 950, 1, 3},
        {"nothing", Bytes(), Bytes(), 0, 0, 0},
        {"bad byte-order mark", Bytes("xx") + CodePageOnly(VI2(1252)).substr(2), Bytes(), 0, 0, 0},
    };
    for (const Case &c : cases) {
        FakeOle ole;
        if (!c.si.empty()) ole.streams["\005SummaryInformation"] = c.si;
        if (!c.dsi.empty()) ole.streams["\005DocumentSummaryInformation"] = c.dsi;
        OLEInterface iface = ole.iface();
        // Starting at -1 makes sure that a 0 in the results was really written by the call.
        int32_t language = -1, charset = -1;
        // Only the address matters, as a handle that is not null; the fake never looks at it.
        int32_t handle;
        EXPECT_EQ(t->GetPropertySetCodePage(t.get(), &iface, &handle, &language, &charset), c.cp)
            << c.what;
        EXPECT_EQ(language, c.language) << c.what;
        EXPECT_EQ(charset, c.charset) << c.what;
        EXPECT_EQ(ole.cur, nullptr) << c.what << ": every opened stream is closed";
    }
    FakeOle ole;
    OLEInterface iface = ole.iface();
    int32_t language = -1, charset = -1;
    // A null handle still clears both outputs, but the interface is not called at all.
    EXPECT_EQ(t->GetPropertySetCodePage(t.get(), &iface, nullptr, &language, &charset), 0);
    EXPECT_EQ(language, 0);
    EXPECT_EQ(charset, 0);
    EXPECT_EQ(ole.calls, 0);
    int32_t handle;
    EXPECT_EQ(t->GetPropertySetCodePage(nullptr, &iface, &handle, &language, &charset), 0);
    EXPECT_EQ(ole.calls, 0);
}

// Through the real module on a real container, as a format reader would call it.
TEST(PropsPropset, PropertySetCodePageThroughTheModule) {
    auto t = PropsTable();
    auto get = ModuleFn<ZTGetOLEInterface>(t.get(), "ztolefio.dll", "GetOLEInterface");
    ASSERT_NE(get, nullptr);
    OLEInterface ole{};
    get(&ole);
    MemIO io(Doc(SampleSummary(932), SampleDocSummary(932)));
    // The container gets its memory from the table, and h has to stay open until the code page has
    // been read.
    void *h = ole.Open(io.io(), &t->Memory);
    ASSERT_NE(h, nullptr);
    int32_t language = 0, charset = 0;
    EXPECT_EQ(t->GetPropertySetCodePage(t.get(), &ole, h, &language, &charset), 932);
    EXPECT_EQ(language, 14);
    EXPECT_EQ(charset, 1);
    ole.Close(h);
}

// The final pass with the library's own conversions: a cp1251 text into cp932 grows (one byte
// per letter becomes two) and leaves the work buffer for a buffer of its own; a UTF-16 blob
// loses what cp932 cannot show to '?'.
TEST(PropsPropset, RealConversionsIntoCp932) {
    zttest::CountingHost host;
    // The build's module directory: it holds the translation tables.
    auto t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    ASSERT_NE(t->ConvertCharset, nullptr);
    ASSERT_NE(t->UnicodeToCharset, nullptr);
    // Character set 1 is the one that 932 maps to, so both texts below are converted into cp932.
    t->CharsetInUse = 1;
    Section s;
    s.props = {{1, VI2(1251)},
               {2, VStr("\xCE\xF2\xF7\xB8\xF2 \xC4")}, // Отчёт Д
               {3, VBlob(Bytes("W\0\xF6\0r\0t\0e\0r\0\0\0", 14))}};
    Read r = ReadDoc(t.get(), Doc(SummaryStream(s), Bytes()));
    ASSERT_EQ(r.result, 1);
    // Six letters of two bytes each and one space: 13 bytes out of the 7 that were stored.
    EXPECT_EQ(EntryText(r.list, 1), "\x84\x4F\x84\x84\x84\x89\x84\x76\x84\x84\x20\x84\x44");
    EXPECT_TRUE(host.owns(reinterpret_cast<void *>(r.list.entries[1].value)))
        << "the entry owns its text, not the work buffer";
    // The letter F6 has no place in cp932 and becomes '?'; the others are ASCII and stay.
    EXPECT_EQ(EntryText(r.list, 2), "W?rter");
    zt::ReleasePropertyList(t.get(), &r.list);
}
