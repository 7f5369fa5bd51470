// GetSummaryProperties (slot 67): the choice between the property sets and the reader-module
// route, the route's calls in order and every failure path, the summary-to-list conversion and
// the stream position.
#include <cstring>

#include "fixture.h"
#include "formats/formats.h"
#include "formats/propset.h"

using namespace proptest;

namespace {

FakeReaderConfig FullConfig() {
    FakeReaderConfig c{};
    c.charset = 0;
    c.texts[0] = "Module title";
    c.texts[2] = "Module author";
    c.texts[8] = "Module app";
    c.times[0] = 600000000ull; // one minute of editing
    c.times[2] = 0x01D9000000000000ull;
    c.counts[0] = 4;  // pages
    c.counts[1] = 0;  // words: absent
    c.counts[3] = 2;  // security
    return c;
}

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

int32_t Get(ZAPIServices *t, MemIO &io, PropertyList *list) {
    return t->GetSummaryProperties(t, io.io(), list, 0);
}

const char *kFullLog = "entry create(0,T,0,0) open(3,0,0,info,status) summary0 charset summary1 close ";

} // namespace

TEST(PropsSummary, ReaderModuleRouteFillsTheStandardEntries) {
    auto t = PropsTable();
    for (int kind : {1, 2}) {
        const char *module = kind == 1 ? "ztdocsa.dll" : "ztsssa.dll";
        Reader r = ReaderOf(t.get(), module);
        ASSERT_TRUE(r.set && r.log) << module;
        FakeReaderConfig c = FullConfig();
        r.set(&c);
        SetDetector(t.get(), 1, kind);
        MemIO io(Bytes(2000, 'z'));
        PropertyList list{};
        ASSERT_EQ(Get(t.get(), io, &list), 1) << module;
        EXPECT_STREQ(r.log(), kFullLog);
        EXPECT_EQ(r.live(), 0) << "Summary mode 1 released the module's texts";
        ASSERT_EQ(list.count, 34);
        EXPECT_EQ(EntryText(list, 1), "Module title");
        EXPECT_EQ(EntryText(list, 3), "Module author");
        EXPECT_EQ(EntryText(list, 17), "Module app");
        EXPECT_STREQ(list.entries[3].name, "Author");
        ASSERT_TRUE(list.entries[9].present);
        EXPECT_EQ(list.entries[9].type, PROPTYPE_TIME);
        EXPECT_EQ(list.entries[13].value, 4);
        EXPECT_EQ(list.entries[18].value, 2);
        for (int i : {0, 2, 10, 12, 14, 15, 16, 19, 25, 33}) {
            EXPECT_FALSE(list.entries[i].present) << i;
            EXPECT_EQ(list.entries[i].name, nullptr) << i;
        }
        t->GetSummaryProperties(t.get(), io.io(), &list, 1);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.entries, nullptr);
    }
}

TEST(PropsSummary, RouteFailuresCallWhatTheyMust) {
    struct Case {
        const char *what;
        int32_t detect, kind;
        void (*tweak)(FakeReaderConfig &);
        const char *log;
    } cases[] = {
        {"not detected", 0, 1, [](FakeReaderConfig &) {}, ""},
        {"reader kind 3", 1, 3, [](FakeReaderConfig &) {}, ""},
        {"Create fails", 1, 1, [](FakeReaderConfig &c) { c.createFails = 1; }, "entry create(0,T,0,0) "},
        {"Open fails", 1, 1, [](FakeReaderConfig &c) { c.openFails = 1; },
         "entry create(0,T,0,0) open(3,0,0,info,status) close "},
        {"Summary fails", 1, 1, [](FakeReaderConfig &c) { c.summaryFails = 1; },
         "entry create(0,T,0,0) open(3,0,0,info,status) summary0 close "},
    };
    zttest::CountingHost host;
    auto t = PropsTable(host.ops());
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    {
        SetDetector(t.get(), 0, 0); // loads the structured-storage module once
        MemIO io(Bytes(10, 'n'));
        PropertyList list{};
        Get(t.get(), io, &list);
    }
    int32_t modulesBefore = t->State->ModuleCount;
    for (const Case &c : cases) {
        FakeReaderConfig cfg = FullConfig();
        c.tweak(cfg);
        r.set(&cfg);
        SetDetector(t.get(), c.detect, c.kind);
        long live = host.liveBlocks();
        MemIO io(Bytes(100, 'n'));
        PropertyList list{};
        EXPECT_EQ(Get(t.get(), io, &list), 0) << c.what;
        EXPECT_EQ(list.count, 0) << c.what;
        EXPECT_EQ(list.entries, nullptr) << c.what;
        EXPECT_STREQ(r.log(), c.log) << c.what;
        EXPECT_EQ(r.live(), 0) << c.what;
        EXPECT_EQ(host.liveBlocks(), live) << c.what;
    }
    EXPECT_EQ(t->State->ModuleCount, modulesBefore) << "kind 3 loads no module";
}

TEST(PropsSummary, MissingReaderEntryGivesNothing) {
    auto t = PropsTable(nullptr, "props_noord");
    SetDetector(t.get(), 1, 1);
    MemIO io(Bytes(100, 'n'));
    PropertyList list{};
    EXPECT_EQ(Get(t.get(), io, &list), 0);
    EXPECT_EQ(list.count, 0);
}

TEST(PropsSummary, MissingStructuredStorageStillTriesTheReaderModules) {
    for (const char *set : {"props_noole", "props_noentry"}) {
        auto t = PropsTable(nullptr, set);
        Reader r = ReaderOf(t.get(), "ztdocsa.dll");
        FakeReaderConfig c = FullConfig();
        r.set(&c);
        SetDetector(t.get(), 1, 1);
        // Even a compound file: without the module nobody can read its property sets.
        MemIO io(WriteCfb({{"\005SummaryInformation", SampleSummary()}}));
        PropertyList list{};
        EXPECT_EQ(Get(t.get(), io, &list), 1) << set;
        EXPECT_EQ(EntryText(list, 1), "Module title") << set;
        zt::ReleasePropertyList(t.get(), &list);
    }
}

TEST(PropsSummary, CompoundFilesAreAnsweredByTheirPropertySets) {
    auto t = PropsTable();
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    FakeReaderConfig c = FullConfig();
    r.set(&c);
    SetDetector(t.get(), 1, 1);
    t->CharsetInUse = 7;
    Bytes badBom = SampleSummary();
    badBom[1] = 0;
    struct Case {
        const char *what;
        Bytes file;
        int32_t result;
        const char *title;
        const char *log;
    } cases[] = {
        {"SI present", WriteCfb({{"\005SummaryInformation", SampleSummary()}}), 1, "Quarterly report", ""},
        {"SI with a wrong mark, no DSI", WriteCfb({{"\005SummaryInformation", badBom}}), 0, "", ""},
        {"only DSI: the modules are asked too", WriteCfb({{"\005DocumentSummaryInformation", SampleDocSummary()}}),
         1, "", ""},
        {"no property sets", WriteCfb({{"Book", Bytes(10, 'b')}}), 1, "Module title", kFullLog},
    };
    for (const Case &k : cases) {
        r.set(&c);
        MemIO io(k.file);
        PropertyList list{};
        EXPECT_EQ(Get(t.get(), io, &list), k.result) << k.what;
        EXPECT_EQ(EntryText(list, 1), k.title) << k.what;
        EXPECT_STREQ(r.log(), k.log) << k.what;
        zt::ReleasePropertyList(t.get(), &list);
    }
}

TEST(PropsSummary, StreamPositionIsRestored) {
    auto t = PropsTable();
    SetDetector(t.get(), 0, 0);
    Bytes file = WriteCfb({{"\005SummaryInformation", SampleSummary()}});
    {
        MemIO io(file);
        io.pos = 1234;
        PropertyList list{};
        EXPECT_EQ(Get(t.get(), io, &list), 1);
        EXPECT_EQ(io.pos, 1234);
        zt::ReleasePropertyList(t.get(), &list);
    }
    {
        MemIO io(file, /*withTell=*/true);
        io.pos = 99;
        io.fakeTell = true;
        io.tellResult = -1; // a failed tell counts as position 0
        PropertyList list{};
        Get(t.get(), io, &list);
        EXPECT_EQ(io.pos, 0);
        zt::ReleasePropertyList(t.get(), &list);
    }
    {
        // Without Tell the compound reader cannot size the file, yet still reads it.
        MemIO io(file, /*withTell=*/false);
        io.pos = 77;
        PropertyList list{};
        EXPECT_EQ(Get(t.get(), io, &list), 1);
        EXPECT_EQ(io.pos, 0);
        EXPECT_EQ(EntryText(list, 1), "Quarterly report");
        zt::ReleasePropertyList(t.get(), &list);
    }
    {
        MemIO io(Bytes(50, 'q'), true, /*withSeek=*/false);
        PropertyList list{};
        EXPECT_EQ(Get(t.get(), io, &list), 0) << "no Seek: nothing to read, nothing to restore";
    }
}

TEST(PropsSummary, ModuleTextsAreConvertedWhenTheirCharsetDiffers) {
    auto t = PropsTable();
    t->CharsetInUse = 7;
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    SetDetector(t.get(), 1, 1);
    struct Case {
        const char *what;
        int charsetNull;
        int32_t charset;
        int calls;
        const char *title;
    } cases[] = {
        {"Charset slot null", 1, 6, 0, "Gr\xfc\xdf"},
        {"Charset 0", 0, 0, 0, "Gr\xfc\xdf"},
        {"Charset equals CharsetInUse", 0, 7, 0, "Gr\xfc\xdf"},
        {"Charset differs: longer result, own buffer", 0, 6, 3, "Grxxxx"},
    };
    for (const Case &k : cases) {
        FakeReaderConfig c = FullConfig();
        c.texts[0] = "Gr\xfc\xdf";
        c.charsetNull = k.charsetNull;
        c.charset = k.charset;
        r.set(&c);
        gFakeConvertCalls = 0;
        MemIO io(Bytes(10, 'x'));
        PropertyList list{};
        ASSERT_EQ(Get(t.get(), io, &list), 1) << k.what;
        EXPECT_EQ(gFakeConvertCalls, k.calls) << k.what;
        EXPECT_EQ(EntryText(list, 1), k.title) << k.what;
        zt::ReleasePropertyList(t.get(), &list);
    }
}

TEST(PropsSummary, EveryAllocationFailureOfTheRouteLeavesNothing) {
    zttest::CountingHost host;
    auto t = PropsTable(host.ops());
    t->CharsetInUse = 7;
    Reader r = ReaderOf(t.get(), "ztdocsa.dll");
    SetDetector(t.get(), 1, 1);
    long before = host.liveBlocks();
    long failures = zttest::ForEachAllocationFailure(
        host,
        [&] {
            FakeReaderConfig c = FullConfig();
            c.charset = 6;
            c.texts[1] = "\xe4";
            r.set(&c);
            MemIO io(Bytes(10, 'x'));
            PropertyList list{};
            int32_t got = Get(t.get(), io, &list);
            if (!got) {
                EXPECT_EQ(list.entries, nullptr);
            }
            t->GetSummaryProperties(t.get(), io.io(), &list, 1);
            EXPECT_EQ(r.live(), 0);
        },
        [&](long n) { EXPECT_EQ(host.liveBlocks(), before) << "attempt " << n << "\n" << host.report(); });
    EXPECT_GT(failures, 5);
}

TEST(PropsSummary, ReleaseAndNullArguments) {
    auto t = PropsTable();
    PropertyList list{};
    EXPECT_EQ(t->GetSummaryProperties(t.get(), nullptr, &list, 1), 1);
    EXPECT_EQ(t->GetSummaryProperties(t.get(), nullptr, nullptr, 1), 1);
    EXPECT_EQ(t->GetSummaryProperties(t.get(), nullptr, nullptr, 0), 0);
}
