// The reader-module route beyond the standard record: user-defined entries from the modules'
// UserProperty slot, texts in UTF-16, summary modules named by the formats file for further
// reader kinds, and module slots left null (never called, counted as failed calls).
#include <cstring>

#include "fixture.h"
#include "formats/formats.h"
#include "formats/propset.h"

using namespace proptest;

namespace {

// Control functions exported by one fake reader module: set hands it a configuration, log returns
// the calls it noted as text, and live returns a count that must be back at 0 once a read is over.
// They are looked up per module name, so a test can tell which of several modules was called.
struct Reader {
    FakeReaderSetFn set;
    FakeReaderLogFn log;
    FakeReaderLiveFn live;
};

Reader ReaderOf(ZAPIServices *t, const char *module) {
    return {ModuleFn<FakeReaderSetFn>(t, module, "TestReaderSet"),
            ModuleFn<FakeReaderLogFn>(t, module, "TestReaderLog"),
            ModuleFn<FakeReaderLiveFn>(t, module, "TestReaderLive")};
}

// Reads 64 bytes of 'z', which is no compound document, so the answer has to come from the reader
// module that the detected kind selects. The last argument 0 asks for a read; the tests pass 1
// with a null IOObj to release the list. The MemIO ends with this call, so nothing in the list may
// depend on it.
int32_t Get(ZAPIServices *t, PropertyList *list) {
    MemIO io(Bytes(64, 'z'));
    return t->GetSummaryProperties(t, io.io(), list, 0);
}

// Starts from all zeros: no user entries, no character set, no null slots. Text 0 turns up as
// entry 1 of the list, the Title.
FakeReaderConfig Basic() {
    FakeReaderConfig c{};
    c.texts[0] = "Module title";
    c.counts[0] = 2;
    return c;
}

// The entries carry the addresses of these two values, not the values, so they have to outlive
// every read that uses them.
double kRatio = 0.75;
uint64_t kWhen = 0x01DA000000000000ull;

// The value is the number itself for PROPTYPE_INT and PROPTYPE_BOOL, and an address cast to a word
// for text, time and double. A 0 therefore means "no value" for a text but is a real number for an
// integer.
PropertyEntry Entry(int32_t type, ZTWord value, const char *name) { return {0, type, value, const_cast<char *>(name)}; }

} // namespace

TEST(PropsModuleRoute, UserDefinedEntriesFollowTheStandardOnes) {
    // Nine entries are offered and four are dropped: index 2 (null text), 4 (no name), 6 and 7
    // (types not taken). Indexes 0, 1, 3, 5 and 8 close up without gaps and land at 34 to 38.
    const PropertyEntry user[] = {
        Entry(PROPTYPE_TEXT, reinterpret_cast<ZTWord>("ACME"), "Client"),
        Entry(PROPTYPE_INT, -42, "Budget"),
        Entry(PROPTYPE_TEXT, 0, "no value: skipped"),
        Entry(PROPTYPE_BOOL, 1, "Approved"),
        Entry(PROPTYPE_INT, 5, nullptr), // no name: skipped
        Entry(PROPTYPE_TIME, reinterpret_cast<ZTWord>(&kWhen), "Due"),
        Entry(4, 0, "type 4: skipped"),
        Entry(PROPTYPE_UTF16, reinterpret_cast<ZTWord>("x\0\0"), "type 6: skipped"),
        Entry(PROPTYPE_DOUBLE, reinterpret_cast<ZTWord>(&kRatio), "Ratio"),
    };
    zttest::CountingHost host;
    auto t = PropsTable(host.ops());
    t->CharsetInUse = CHARSET_CP1252;
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    SetDetector(t.get(), 1, READER_KIND_DOCUMENT);
    FakeReaderConfig c = Basic();
    c.withUser = 1;
    c.userCount = int(sizeof user / sizeof user[0]);
    c.user = user;
    r.set(&c);
    // Taken after the table, the module and the detector are set up, so the difference at the end
    // covers just what the read itself allocated.
    long before = host.liveBlocks();
    PropertyList list{};
    ASSERT_EQ(Get(t.get(), &list), 1);
    // The user entries are fetched between the first and second summary calls, while the reader is
    // still open. The log is no full record of them: it names user0, user1, user2 and user8, yet
    // entries 3 and 5 arrive in the list as well.
    EXPECT_STREQ(r.log(), "entry create(0,T,0,0) open(3,0,0,info,status) summary0 charset user0 user1 "
                          "user2 user8 summary1 close ");
    // The 34 standard entries are there whether filled or not, so the user-defined ones start at
    // index 34 in every list.
    ASSERT_EQ(list.count, 34 + 5);
    EXPECT_EQ(EntryText(list, 1), "Module title");
    struct Want {
        const char *name;
        int32_t type;
    } want[] = {{"Client", PROPTYPE_TEXT}, {"Budget", PROPTYPE_INT}, {"Approved", PROPTYPE_BOOL},
                {"Due", PROPTYPE_TIME},    {"Ratio", PROPTYPE_DOUBLE}};
    for (int k = 0; k < 5; ++k) {
        const PropertyEntry &e = list.entries[34 + k];
        EXPECT_STREQ(e.name, want[k].name) << k;
        EXPECT_NE(e.name, user[0].name) << "names are copies";
        // Each name has to be a block from the table's own allocator, because the list lives on
        // after the module's reader is closed.
        EXPECT_TRUE(host.owns(e.name)) << k;
        EXPECT_EQ(e.present, 1) << k;
        EXPECT_EQ(e.type, want[k].type) << k;
    }
    EXPECT_EQ(EntryText(list, 34), "ACME");
    EXPECT_TRUE(host.owns(reinterpret_cast<void *>(list.entries[34].value)));
    EXPECT_EQ(list.entries[35].value, -42);
    EXPECT_EQ(list.entries[36].value, 1);
    // For times and doubles the list holds the address of eight bytes; memcpy reads them without
    // assuming anything about alignment.
    uint64_t when;
    std::memcpy(&when, reinterpret_cast<void *>(list.entries[37].value), 8);
    EXPECT_EQ(when, kWhen);
    double ratio;
    std::memcpy(&ratio, reinterpret_cast<void *>(list.entries[38].value), 8);
    EXPECT_EQ(ratio, 0.75);
    // The reader is already gone while the list is still held, which is why the texts, names and
    // eight-byte values above must be copies.
    EXPECT_EQ(r.live(), 0);
    t->GetSummaryProperties(t.get(), nullptr, &list, 1);
    EXPECT_EQ(host.liveBlocks(), before) << host.report();
}

// Many entries: the array grows as they come, and every one arrives.
TEST(PropsModuleRoute, ManyUserDefinedEntries) {
    // Sized once and then filled by index: the entries keep c_str() pointers, and a vector that
    // grew would move its strings and leave those pointers dangling.
    std::vector<std::string> names(300);
    std::vector<PropertyEntry> user;
    for (size_t i = 0; i < names.size(); ++i) {
        names[i] = "p" + std::to_string(i);
        // Entry 0 has the value 0 and must still arrive, since a zero integer is a value and not a
        // missing one.
        user.push_back(Entry(PROPTYPE_INT, ZTWord(i), names[i].c_str()));
    }
    auto t = PropsTable();
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    SetDetector(t.get(), 1, READER_KIND_DOCUMENT);
    FakeReaderConfig c = Basic();
    c.withUser = 1;
    c.userCount = int(user.size());
    c.user = user.data();
    r.set(&c);
    PropertyList list{};
    ASSERT_EQ(Get(t.get(), &list), 1);
    ASSERT_EQ(list.count, 34 + 300);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(list.entries[34 + i].name, names[size_t(i)]);
        EXPECT_EQ(list.entries[34 + i].value, i);
    }
    zt::ReleasePropertyList(t.get(), &list);

    // A module that never answers 0 still comes to an end, with nothing it could not take.
    c.neverEnds = 1;
    // The list is reused here after its release, so ReleasePropertyList has to leave it fit for
    // another read.
    r.set(&c);
    // The read still succeeds: the standard entries stay and the list ends at 34, with no
    // user-defined entry kept.
    ASSERT_EQ(Get(t.get(), &list), 1);
    EXPECT_EQ(list.count, 34);
    zt::ReleasePropertyList(t.get(), &list);
}

// Texts and names of user-defined entries are converted like the standard texts; UTF-16 texts
// of a module are copied up to their 16-bit zero.
TEST(PropsModuleRoute, CharacterSetsOfModuleTexts) {
    // The first letter is U+0100, stored as the bytes 00 01, so a copy that measured the text byte
    // by byte would take it for empty. The two zero bytes are added by hand because a std::string
    // ends in a single one.
    const std::string title16 = U16("\xC4\x80 Title") + Bytes(2, '\0'); // Ā Title: a zero byte early
    const std::string name16 = U16("Kunde") + Bytes(2, '\0');
    const std::string value16 = U16("\xC3\x9C" "ber") + Bytes(2, '\0'); // Über
    const PropertyEntry user16[] = {
        Entry(PROPTYPE_TEXT, reinterpret_cast<ZTWord>(value16.data()), name16.data())};
    // Bytes above 0x7F show whether the fake converter ran: it turns each into "xx", so E4 "rger"
    // becomes "xxrger" and the two such bytes in the name give "Grxxxxe". A plain copy leaves them
    // as they are.
    const PropertyEntry user8[] = {
        Entry(PROPTYPE_TEXT, reinterpret_cast<ZTWord>("\xE4rger"), "Gr\xFC\xDF" "e")};
    // A conversion is due when the module names a character set and it differs from the one in
    // use. It then costs three calls: the title, the user entry's name and its value. Standard
    // names are not converted. With both sets equal, or a module set of 0, the count is 0. In the
    // second row U+0100 has no place in cp1252 and comes out as "?".
    struct Case {
        const char *what;
        int32_t moduleCharset, inUse;
        bool utf16;
        int conversions;
        std::string title, name, value; // as the list holds them (UTF-16 decoded when inUse is 49)
    } cases[] = {
        {"UTF-16 module, UTF-16 in use: copied whole", CHARSET_UNICODE, CHARSET_UNICODE, true, 0,
         "\xC4\x80 Title", "Kunde", "\xC3\x9C" "ber"},
        {"UTF-16 module, cp1252 in use: converted", CHARSET_UNICODE, CHARSET_CP1252, true, 3,
         "? Title", "Kunde", "\xDC" "ber"},
        {"cp1251 module, cp1252 in use: converted", CHARSET_CP1251, CHARSET_CP1252, false, 3,
         "Module title", "Grxxxxe", "xxrger"},
        {"cp1251 module, UTF-16 in use: converted", CHARSET_CP1251, CHARSET_UNICODE, false, 3,
         "Module title", "Grxxxxe", "xxrger"},
        {"no character set: copied", 0, CHARSET_CP1252, false, 0, "Module title", "Gr\xFC\xDF" "e",
         "\xE4rger"},
        {"the set in use: copied", CHARSET_CP1252, CHARSET_CP1252, false, 0, "Module title",
         "Gr\xFC\xDF" "e", "\xE4rger"},
    };
    for (const Case &k : cases) {
        zttest::CountingHost host;
        auto t = PropsTable(host.ops());
        t->CharsetInUse = k.inUse;
        Reader r = ReaderOf(t.get(), "ztdocsa.dll");
        SetDetector(t.get(), 1, READER_KIND_DOCUMENT);
        FakeReaderConfig c = Basic();
        c.charset = k.moduleCharset;
        c.textsUtf16 = k.utf16;
        if (k.utf16) c.texts[0] = title16.data();
        c.withUser = 1;
        c.userCount = 1;
        c.user = k.utf16 ? user16 : user8;
        r.set(&c);
        // The counter is global and shared by all tests, so it starts again at zero before each
        // read.
        gFakeConvertCalls = 0;
        long before = host.liveBlocks();
        PropertyList list{};
        ASSERT_EQ(Get(t.get(), &list), 1) << k.what;
        EXPECT_EQ(gFakeConvertCalls, k.conversions) << k.what;
        ASSERT_EQ(list.count, 35) << k.what;
        // With CHARSET_UNICODE in use the list holds 16-bit texts, which need the decoding
        // helpers; a plain char comparison would stop at the first zero byte.
        bool u = k.inUse == CHARSET_UNICODE;
        EXPECT_EQ(u ? EntryText16(list, 1) : EntryText(list, 1), k.title) << k.what;
        EXPECT_EQ(u ? Name16(list, 34) : std::string(list.entries[34].name), k.name) << k.what;
        EXPECT_EQ(u ? EntryText16(list, 34) : EntryText(list, 34), k.value) << k.what;
        EXPECT_STREQ(list.entries[1].name, "Title") << "standard names stay ASCII";
        if (u) {
            // Each text ends in a 16-bit zero inside its own block.
            for (int i : {1, 34}) {
                const char *p = reinterpret_cast<const char *>(list.entries[i].value);
                // The walk goes by 16-bit units and is held inside the block by its allocated
                // size. For the seven-unit title it stops at n = 14, and 15 must still lie within
                // the block; a text without its 16-bit zero would run to the end and fail the
                // check below.
                size_t size = host.sizeOf(p), n = 0;
                while (n + 1 < size && (p[n] || p[n + 1])) n += 2;
                EXPECT_LT(n + 1, size) << k.what << " " << i;
            }
        }
        zt::ReleasePropertyList(t.get(), &list);
        EXPECT_EQ(host.liveBlocks(), before) << k.what << host.report();
    }
}

// Forty entries, texts and times in turn, each needing a copied name and a copied value, with
// every text converted from UTF-16. The read is repeated with a different allocation failing, and
// whatever step it hits, all blocks and the reader must be given back.
TEST(PropsModuleRoute, EveryAllocationFailureWithUserEntriesLeavesNothing) {
    const std::string value16 = U16("Wert") + Bytes(2, '\0');
    const std::string name16 = U16("Name") + Bytes(2, '\0');
    std::vector<PropertyEntry> user;
    for (int i = 0; i < 40; ++i)
        user.push_back(i % 2 ? Entry(PROPTYPE_TEXT, reinterpret_cast<ZTWord>(value16.data()), name16.data())
                             : Entry(PROPTYPE_TIME, reinterpret_cast<ZTWord>(&kWhen), name16.data()));
    zttest::CountingHost host;
    auto t = PropsTable(host.ops());
    t->CharsetInUse = CHARSET_CP1252;
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    SetDetector(t.get(), 1, READER_KIND_DOCUMENT);
    long before = host.liveBlocks();
    long failures = zttest::ForEachAllocationFailure(
        host,
        [&] {
            FakeReaderConfig c = Basic();
            c.charset = CHARSET_UNICODE;
            c.textsUtf16 = 1;
            // Built once and kept, so the pointer given to the module stays valid in each attempt.
            static const std::string title16 = U16("Titel") + Bytes(2, '\0');
            c.texts[0] = title16.data();
            c.withUser = 1;
            c.userCount = int(user.size());
            c.user = user.data();
            r.set(&c);
            PropertyList list{};
            // A read that reports failure must hand back no entries at all, not a half-filled
            // array.
            if (!Get(t.get(), &list)) {
                EXPECT_EQ(list.entries, nullptr);
            }
            // A read may succeed in spite of a failed allocation, but no user-defined entry may be
            // left without its name.
            for (int32_t i = 0; i < list.count; ++i) EXPECT_TRUE(list.entries[i].name || i < 34);
            // Runs after failed reads too, so releasing an empty list has to work.
            t->GetSummaryProperties(t.get(), nullptr, &list, 1);
            EXPECT_EQ(r.live(), 0);
        },
        [&](long n) { EXPECT_EQ(host.liveBlocks(), before) << "attempt " << n << "\n" << host.report(); });
    // Guards the test itself: with fewer failures than entries, the loop would not have reached
    // the copies of the user entries.
    EXPECT_GT(failures, 40);
}

// A ReaderInterface slot the module left null is not called: the call counts as failed.
TEST(PropsModuleRoute, NullReaderSlotsAreNeverCalled) {
    // The logs show the order a reader is driven in: create, open, summary, close. A failing step
    // skips to close once create has succeeded, so a null Open still gives "create close", while a
    // null Create gives no close. Close is the one slot whose absence leaves the result at 1.
    struct Case {
        const char *what;
        int nullSlots;
        int32_t result;
        const char *log;
    } cases[] = {
        {"Create", FAKE_NULL_CREATE, 0, "entry "},
        {"Open", FAKE_NULL_OPEN, 0, "entry create(0,T,0,0) close "},
        {"Summary", FAKE_NULL_SUMMARY, 0, "entry create(0,T,0,0) open(3,0,0,info,status) close "},
        {"Close", FAKE_NULL_CLOSE, 1, "entry create(0,T,0,0) open(3,0,0,info,status) summary0 charset summary1 "},
        {"Open and Close", FAKE_NULL_OPEN | FAKE_NULL_CLOSE, 0, "entry create(0,T,0,0) "},
    };
    zttest::CountingHost host;
    auto t = PropsTable(host.ops());
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    SetDetector(t.get(), 1, READER_KIND_DOCUMENT);
    for (const Case &k : cases) {
        FakeReaderConfig c = Basic();
        c.nullSlots = k.nullSlots;
        r.set(&c);
        long before = host.liveBlocks();
        PropertyList list{};
        EXPECT_EQ(Get(t.get(), &list), k.result) << k.what;
        EXPECT_STREQ(r.log(), k.log) << k.what;
        EXPECT_EQ(list.count, k.result ? 34 : 0) << k.what;
        zt::ReleasePropertyList(t.get(), &list);
        EXPECT_EQ(host.liveBlocks(), before) << k.what;
        EXPECT_EQ(r.live(), 0) << k.what;
    }
}

namespace {

// A document of the trivial container that tests/modules/props/fake_ole.cpp reads.
Bytes FakeContainer(const std::vector<std::pair<std::string, Bytes>> &streams) {
    // A nine-byte mark, then for each stream the name's length, the name, the data's length and
    // the data. No stream count is stored, so the streams simply run to the end of the bytes. The
    // summary stream's name counts 19, its leading \005 included.
    Bytes b = "ZTFAKEOLE";
    for (auto &[name, data] : streams) {
        Put32(b, uint32_t(name.size()));
        b += name;
        Put32(b, uint32_t(data.size()));
        b += data;
    }
    return b;
}

} // namespace

// An OLEInterface slot the module left null is not called: the call counts as failed.
TEST(PropsModuleRoute, NullStorageSlotsAreNeverCalled) {
    // The slot is a bit position in the mask given to TestOleNull, with -1 for none. The list and
    // the code page are judged apart, as they need different slots: without Seek the list is still
    // complete, but GetPropertySetCodePage finds 0. A code page of -1 skips that second half.
    struct Case {
        const char *what;
        int slot;
        int32_t result, compound;
        const char *title; // what the list's Title holds
        int32_t codePage;  // what GetPropertySetCodePage finds
    } cases[] = {
        {"none", -1, 1, 1, "Quarterly report", 1252},
        {"Open: not a compound file", 0, 0, 0, "", -1},
        {"OpenStream: no streams", 2, 0, 0, "", 0},
        {"Seek: the streams are still read whole", 3, 1, 1, "Quarterly report", 0},
        {"Tell", 4, 1, 1, "Quarterly report", 1252},
        {"Read: no byte-order mark", 5, 0, 1, "", 0},
        {"Close", 6, 1, 1, "Quarterly report", 1252},
        {"CloseStream", 8, 1, 1, "Quarterly report", 1252},
    };
    Bytes file = FakeContainer({{"\005SummaryInformation", SampleSummary()},
                                {"\005DocumentSummaryInformation", SampleDocSummary()}});
    auto t = PropsTable(nullptr, "props_nullole");
    ASSERT_TRUE(t);
    t->CharsetInUse = CHARSET_CP1252;
    auto setNull = ModuleFn<void (*)(int)>(t.get(), "ztolefio.dll", "TestOleNull");
    auto handles = ModuleFn<int (*)()>(t.get(), "ztolefio.dll", "TestOleOpenHandles");
    auto releaseHandles = ModuleFn<void (*)()>(t.get(), "ztolefio.dll", "TestOleReleaseHandles");
    auto get = ModuleFn<ZTGetOLEInterface>(t.get(), "ztolefio.dll", "GetOLEInterface");
    ASSERT_TRUE(setNull && handles && releaseHandles && get);
    for (const Case &k : cases) {
        // The case without a null slot is handled apart because shifting by -1 is undefined.
        setNull(k.slot < 0 ? 0 : 1 << k.slot);
        // Handles are compared with the count from before the read, so the one left open by a null
        // Close shows as a difference of 1; releaseHandles then clears it for the next case.
        int open = handles();
        MemIO io(file);
        PropertyList list{};
        // Neither 0 nor 1, so a match below proves that the function wrote the result, on failure
        // as well.
        int32_t compound = -7;
        EXPECT_EQ(zt::ReadPropertySets(t.get(), io.io(), &list, &compound), k.result) << k.what;
        EXPECT_EQ(compound, k.compound) << k.what;
        EXPECT_EQ(EntryText(list, 1), k.title) << k.what;
        if (k.result) {
            EXPECT_EQ(list.count, 39) << k.what;
        }
        EXPECT_EQ(handles() - open, k.slot == 6 ? 1 : 0) << k.what << ": the handle is closed when it can be";
        releaseHandles();
        zt::ReleasePropertyList(t.get(), &list);

        if (k.codePage < 0) continue;
        // One interface is filled with the mask on and the other with it off. The handle is opened
        // and closed through the full one, so the code-page lookup is the single step that meets
        // the null slot.
        OLEInterface ole{};
        get(&ole);
        setNull(0);
        OLEInterface full{};
        get(&full);
        setNull(k.slot < 0 ? 0 : 1 << k.slot);
        void *h = full.Open(io.io(), &t->Memory);
        ASSERT_NE(h, nullptr);
        // Starting from -1 makes an expected 0 something the lookup must have written.
        int32_t language = -1, charset = -1;
        EXPECT_EQ(t->GetPropertySetCodePage(t.get(), &ole, h, &language, &charset), k.codePage) << k.what;
        EXPECT_EQ(charset, k.codePage ? CHARSET_CP1252 : 0) << k.what;
        full.Close(h);
    }
    // The mask is held by the storage module and not by the table, so it is cleared once the cases
    // are done.
    setNull(0);
}

// A compound file whose module cannot open it (Open left null) gets the reader modules.
TEST(PropsModuleRoute, NullStorageOpenFallsToTheReaderModules) {
    auto t = PropsTable(nullptr, "props_nullole");
    auto setNull = ModuleFn<void (*)(int)>(t.get(), "ztolefio.dll", "TestOleNull");
    ASSERT_NE(setNull, nullptr);
    setNull(1 << 0);
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    FakeReaderConfig c = Basic();
    r.set(&c);
    SetDetector(t.get(), 1, READER_KIND_DOCUMENT);
    // This container has a summary of its own titled "Quarterly report". Getting "Module title"
    // instead shows that the reader module answered.
    MemIO io(FakeContainer({{"\005SummaryInformation", SampleSummary()}}));
    PropertyList list{};
    EXPECT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1);
    EXPECT_EQ(EntryText(list, 1), "Module title");
    zt::ReleasePropertyList(t.get(), &list);
    setNull(0);
}

namespace {

// The directory belongs to the caller and has to outlive the table, which may read the formats
// file at any later call. Returns null when the table could not be made; the fake converters are
// set only on a real one.
zttest::TablePtr TableWithFormats(zttest::TempDir &dir, const std::string &formats) {
    std::string path = dir.write("formats.ini", formats);
    zttest::TablePtr t = zttest::MakeTable(nullptr, zttest::TestModuleDir("props"), path.c_str());
    if (t) {
        t->ConvertCharset = FakeConvert;
        t->UnicodeToCharset = FakeUnicodeToCharset;
    }
    return t;
}

// Stands in for the profile slot and returns 0 without touching the buffer, as for a key that has
// no value.
int32_t ZT_CALL NoProfile(ZAPIServices *, const char *, const char *, const char *, char *,
                          int32_t, int32_t) {
    return 0;
}

} // namespace

// Reader kinds beyond 1 and 2 find their summary module in the formats file's section
// "SummaryReaders", by the kind's number; kinds 1 and 2 keep their fixed modules.
TEST(PropsModuleRoute, FurtherReaderKindsFromTheFormatsFile) {
    const std::string section =
        "[Formats]\n100=abc\n[SummaryReaders]\n2=ztfakesa.dll\n4=ztfakesa.dll\n5=../props/ztfakesa.dll\n"
        "6=\n7=missing.dll\n-1=ztfakesa.dll\n";
    struct Case {
        const char *what;
        std::string formats;
        int32_t kind;
        int32_t result;
        const char *module; // the module whose log shows the calls; null: none
    } cases[] = {
        {"kind 4 named", section, READER_KIND_PDF, 1, "ztfakesa.dll"},
        {"kind 2 keeps ztsssa.dll", section, READER_KIND_SPREADSHEET, 1, "ztsssa.dll"},
        {"kind 1 keeps ztdocsa.dll", section, READER_KIND_DOCUMENT, 1, "ztdocsa.dll"},
        {"a path is not a module name", section, READER_KIND_RTF, 0, nullptr},
        {"an empty value", section, READER_KIND_HTML, 0, nullptr},
        {"a module that is not there", section, 7, 0, nullptr},
        {"a negative kind", section, -1, 1, "ztfakesa.dll"},
        {"kind 3 not named", section, READER_KIND_IMAGE, 0, nullptr},
        {"no such section", "[Formats]\n100=abc\n", READER_KIND_PDF, 0, nullptr},
        {"no formats file", "", READER_KIND_PDF, 0, nullptr},
    };
    for (const Case &k : cases) {
        // Declared before the table and so destroyed after it, which keeps the formats file in
        // place as long as the table exists.
        zttest::TempDir dir;
        auto t = k.formats.empty() ? PropsTable() : TableWithFormats(dir, k.formats);
        ASSERT_TRUE(t) << k.what;
        const char *modules[] = {"ztfakesa.dll", "ztsssa.dll", "ztdocsa.dll"};
        FakeReaderConfig c = Basic();
        // All three modules are ready to answer, so a wrong choice would show up in a log instead
        // of merely failing.
        for (const char *m : modules) ReaderOf(t.get(), m).set(&c);
        SetDetector(t.get(), 1, k.kind);
        // Detection once without a summary: the detector's and storage module's loads are done.
        int32_t loaded = t->State->ModuleCount;
        PropertyList list{};
        EXPECT_EQ(Get(t.get(), &list), k.result) << k.what;
        if (k.result) {
            EXPECT_EQ(EntryText(list, 1), "Module title") << k.what;
        } else {
            EXPECT_EQ(list.count, 0) << k.what;
        }
        for (const char *m : modules) {
            bool called = k.module && std::strcmp(m, k.module) == 0;
            // Exactly the expected module may have a log; for the rows that name none, all three
            // must be empty.
            EXPECT_EQ(std::string(ReaderOf(t.get(), m).log()).empty(), !called) << k.what << ": " << m;
        }
        // Only the storage module may have been added (a first property-set read loads it).
        EXPECT_LE(t->State->ModuleCount - loaded, 1) << k.what << ": nothing else is loaded";
        zt::ReleasePropertyList(t.get(), &list);
    }
    // The section is read through the table's slot 7, as every formats-file value.
    zttest::TempDir dir;
    auto t = TableWithFormats(dir, section);
    FakeReaderConfig c = Basic();
    ReaderOf(t.get(), "ztfakesa.dll").set(&c);
    SetDetector(t.get(), 1, READER_KIND_PDF);
    // The file still names a module for this kind, so a result of 0 shows that the lookup went
    // through the replaced slot.
    t->GetFormatsProfileString = NoProfile;
    PropertyList list{};
    EXPECT_EQ(Get(t.get(), &list), 0);
    // With the slot null the lookup must count as "not named", neither calling through it nor
    // reading the file another way.
    t->GetFormatsProfileString = nullptr;
    EXPECT_EQ(Get(t.get(), &list), 0);
    EXPECT_STREQ(ReaderOf(t.get(), "ztfakesa.dll").log(), "");
}
