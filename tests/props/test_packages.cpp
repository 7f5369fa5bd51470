// The summary reader modules "ztdocsa.dll" and "ztsssa.dll" on OOXML and ODF packages built
// here: their fields, dates and texts, and packages that are broken or hostile.
#include <zip.h>

#include <cstring>

#include "fixture.h"
#include "formats/formats.h"
#include "modules/common/zip_io.h"
#include "modules/summary_common/summary_reader.h"

using namespace proptest;

namespace {

// Runs the summary reader modules, and the helpers below them, on ZIP packages made on the spot.
// The XML texts here are the source data: Docx and Ods wrap them into archives through Package,
// Module fetches a reader interface, and Runner takes an archive through Create, Open and Summary
// so that a test can compare the filled record. Other tests call GetSummaryProperties on sample
// files, the date and duration parsers, and the ZIP reader directly. Expected values in the tests
// are tied to these texts, so the two have to change together.
const char *kCore = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<dc:title>Plan &amp; budget</dc:title><dc:subject>Money</dc:subject><dc:creator>Ann Author</dc:creator>
<cp:keywords>plan, budget</cp:keywords><dc:description>First draft</dc:description>
<cp:lastModifiedBy>Bob Editor</cp:lastModifiedBy><cp:revision>12</cp:revision>
<dcterms:created xsi:type="dcterms:W3CDTF">2024-03-01T10:20:30Z</dcterms:created>
<dcterms:modified xsi:type="dcterms:W3CDTF">2024-03-02T08:00:00+02:00</dcterms:modified>
</cp:coreProperties>)";

// TotalTime counts minutes, so the 90 here has to come out as 90 * 60 * 10,000,000 =
// 54,000,000,000 units of 100 ns.
const char *kApp = R"(<?xml version="1.0" encoding="UTF-8"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">
<Template>Normal.dotm</Template><TotalTime>90</TotalTime><Pages>3</Pages><Words>456</Words>
<Characters>2600</Characters><Application>Writer Test</Application><DocSecurity>0</DocSecurity>
<Company>Example</Company></Properties>)";

// The creation date has a fraction and no zone, and the keywords come as two elements. The reader
// has to turn these into a UTC time that keeps the half second and into one joined string.
const char *kMeta = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3">
<office:meta><meta:generator>Calc Test</meta:generator><dc:title>Таблица</dc:title>
<meta:initial-creator>Иван</meta:initial-creator><dc:creator>Pat</dc:creator>
<meta:keyword>alpha</meta:keyword><meta:keyword>beta</meta:keyword>
<meta:creation-date>2023-12-31T23:59:59.5</meta:creation-date><dc:date>2024-01-01T00:00:00Z</dc:date>
<meta:editing-cycles>4</meta:editing-cycles><meta:editing-duration>PT1H2M3S</meta:editing-duration>
<meta:template xlink:type="simple" xlink:href="../t.ott" xlink:title="Report"/>
<meta:document-statistic meta:table-count="2" meta:page-count="5" meta:word-count="77" meta:character-count="500"/>
</office:meta></office:document-meta>)";

// A ZIP package of the given parts, built with libzip in memory.
Bytes Package(const std::vector<std::pair<std::string, Bytes>> &parts) {
    zttest::TempDir dir;
    std::string path = dir.file("p.zip");
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    // libzip borrows these bytes, as the last argument of zip_source_buffer is 0, and reads them
    // when the archive is closed. The vector gets its full size up front, so no element moves
    // after its address has been handed over, and it outlives zip_close.
    std::vector<Bytes> keep(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        keep[i] = parts[i].second;
        zip_source_t *s = zip_source_buffer(z, keep[i].data(), keep[i].size(), 0);
        zip_file_add(z, parts[i].first.c_str(), s, ZIP_FL_OVERWRITE);
    }
    // The archive reaches the disk here and not while entries are added, so the file can be read
    // back only after this call.
    zip_close(z);
    return zttest::ReadFile(path);
}

// Callers swap in their own core.xml to test a bad one; the other three parts stay the same, so a
// different result comes from that part alone.
Bytes Docx(const char *core = kCore) {
    return Package({{"[Content_Types].xml", "<Types/>"}, {"docProps/core.xml", core},
                    {"docProps/app.xml", kApp}, {"word/document.xml", "<w:document/>"}});
}
Bytes Ods() { return Package({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"meta.xml", kMeta}}); }

// Loads one module and asks its entry point, found by ordinal 17, to fill the function table. When
// the entry is not found, ok stays false and the table stays zeroed, so a caller checks ok before
// it calls through r.
struct Module {
    ReaderInterface r{};
    bool ok = false;
    Module(ZAPIServices *t, const char *name) {
        auto entry = ModuleFn<ZTGetReaderInterface>(t, name, ZT_ORDINAL(17));
        if (entry) {
            entry(&r);
            ok = true;
        }
    }
};

// Runs a module over bytes; the summary record's texts stay until `done` is called.
struct Runner {
    Module &m;
    ZTWord rec[2];
    void *ctx = nullptr;
    SummaryInfo s{};
    int32_t opened = 0, summarised = 0;
    // Each step depends on the one before: without a context nothing is opened, and without a
    // successful Open no summary is asked for. The stream is local to the constructor, so what a
    // test does with the context afterwards must not need to read the file again.
    Runner(Module &mod, ZAPIServices *t, const Bytes &file) : m(mod), rec{reinterpret_cast<ZTWord>(t), 0} {
        int32_t status = -1;
        ctx = m.r.Create(0, rec, &status, 0);
        MemIO io(file);
        DetectInfo info{};
        if (ctx) opened = m.r.Open(ctx, io.io(), &info, 3, 0, 0, &status);
        if (opened) summarised = m.r.Summary(ctx, &s, 0);
    }
    // The record's texts are given back while the context still exists, which is why the call with
    // 1 comes before Close. A context whose Open failed is closed as well.
    ~Runner() {
        if (summarised) m.r.Summary(ctx, &s, 1);
        if (ctx) m.r.Close(ctx);
    }
};

// Sets the uncompressed size that the local header (local) and the central directory (central)
// declare for the entry `name`, as a writer that lies about it would.
Bytes DeclareSize(Bytes zip, const std::string &name, uint32_t size, bool local, bool central) {
    // Finds each header by its signature and compares the name stored at a fixed distance from it.
    // Local headers have the name at 30 and the uncompressed size at 22, central ones at 46 and
    // 24. The compressed size, the checksum and the data keep their values, so the declared length
    // is the one thing that no longer fits.
    auto patch = [&](const char *sig, size_t nameAt, size_t sizeAt) {
        for (size_t at = zip.find(sig); at != Bytes::npos; at = zip.find(sig, at + 4)) {
            if (zip.compare(at + nameAt, name.size(), name) == 0) Set32(zip, at + sizeAt, size);
        }
    };
    if (local) patch("PK\x03\x04", 30, 22);
    if (central) patch("PK\x01\x02", 46, 24);
    return zip;
}

// Puts eight little-endian bytes together from the highest down, so it works at any alignment. The
// bytes 00 01 followed by six zeros give 256.
uint64_t Time(const uint8_t *f) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | f[i];
    return v;
}

} // namespace

TEST(PropsPackages, OoxmlCoreAndAppProperties) {
    auto t = zttest::MakeTable();
    t->CharsetInUse = 7;
    // The fake conversion fills in just where the table has none, so the texts compared below stay
    // within ASCII.
    if (!t->UnicodeToCharset) t->UnicodeToCharset = FakeUnicodeToCharset;
    // Both modules get the same package and must fill the record alike.
    for (const char *name : {"ztdocsa.dll", "ztsssa.dll"}) {
        Module m(t.get(), name);
        ASSERT_TRUE(m.ok) << name;
        Runner run(m, t.get(), Docx());
        ASSERT_EQ(run.opened, 1) << name;
        ASSERT_EQ(run.summarised, 1) << name;
        const SummaryInfo &s = run.s;
        // The part spells this title with &amp;amp;, so the match also shows that XML entities are
        // decoded.
        EXPECT_STREQ(s.Title, "Plan & budget");
        EXPECT_STREQ(s.Subject, "Money");
        EXPECT_STREQ(s.Author, "Ann Author");
        EXPECT_STREQ(s.Keywords, "plan, budget");
        EXPECT_STREQ(s.Comments, "First draft");
        EXPECT_STREQ(s.Template, "Normal.dotm");
        EXPECT_STREQ(s.LastAuthor, "Bob Editor");
        EXPECT_STREQ(s.RevNumber, "12");
        EXPECT_STREQ(s.AppName, "Writer Test");
        EXPECT_EQ(Time(s.EditTime), 90ull * 60 * 10000000);
        EXPECT_EQ(Time(s.Create_DTM), 133537620300000000ull); // 2024-03-01T10:20:30Z
        EXPECT_EQ(Time(s.LastSave_DTM), 133538328000000000ull); // 2024-03-02T06:00:00Z
        // The package has no print date, and a missing time reads as zero.
        EXPECT_EQ(Time(s.LastPrinted), 0u);
        EXPECT_EQ(s.PageCount, 3);
        EXPECT_EQ(s.WordCount, 456);
        EXPECT_EQ(s.CharCount, 2600);
        EXPECT_EQ(m.r.Charset(run.ctx), 7);
    }
}

TEST(PropsPackages, OdfMetaAndNonLatinTexts) {
    auto t = zttest::MakeTable();
    // Taken before the fake is put in, because the cp1251 bytes below can be expected only from a
    // real conversion. The ASCII fields are compared in either case.
    bool real = t->UnicodeToCharset != nullptr;
    if (!real) t->UnicodeToCharset = FakeUnicodeToCharset;
    t->CharsetInUse = 6; // cp1251
    Module m(t.get(), "ztsssa.dll");
    Runner run(m, t.get(), Ods());
    ASSERT_EQ(run.summarised, 1);
    const SummaryInfo &s = run.s;
    if (real) {
        EXPECT_STREQ(s.Title, "\xD2\xE0\xE1\xEB\xE8\xF6\xE0"); // Таблица in cp1251
        EXPECT_STREQ(s.Author, "\xC8\xE2\xE0\xED");
    }
    // ODF keeps the first author in meta:initial-creator and the last one in dc:creator, whereas
    // in the OOXML part dc:creator is the first author.
    EXPECT_STREQ(s.LastAuthor, "Pat");
    // Two separate meta:keyword elements are joined with a semicolon and a space.
    EXPECT_STREQ(s.Keywords, "alpha; beta");
    // The name comes from the xlink:title attribute and not from the path in xlink:href.
    EXPECT_STREQ(s.Template, "Report");
    EXPECT_STREQ(s.RevNumber, "4");
    EXPECT_STREQ(s.AppName, "Calc Test");
    // PT1H2M3S is 3600 + 120 + 3 = 3723 seconds.
    EXPECT_EQ(Time(s.EditTime), 3723ull * 10000000);
    EXPECT_EQ(Time(s.LastSave_DTM), 133485408000000000ull); // 2024-01-01T00:00:00Z
    // 23:59:59.5 lies half a second before the save time above, which is 5,000,000 units less.
    EXPECT_EQ(Time(s.Create_DTM), 133485407995000000ull); // no zone: UTC
    EXPECT_EQ(s.PageCount, 5);
    EXPECT_EQ(s.WordCount, 77);
    EXPECT_EQ(s.CharCount, 500);
    EXPECT_EQ(m.r.Charset(run.ctx), 6);
}

TEST(PropsPackages, BrokenPackagesAreRefused) {
    auto t = zttest::MakeTable();
    if (!t->UnicodeToCharset) t->UnicodeToCharset = FakeUnicodeToCharset;
    Module m(t.get(), "ztdocsa.dll");
    Bytes docx = Docx();
    // The text followed by 6 MiB of spaces is still well-formed XML, as white space may follow the
    // root element. Syntax therefore gives no ground to refuse it; its length has to.
    Bytes bomb = Package({{"docProps/core.xml", Bytes(kCore) + Bytes(6u << 20, ' ')}});
    std::string refs;
    // Each reference stands for 1000 letters, so 2500 of them make 2,500,000 per title and
    // 5,000,000 for the two titles, from about 15,000 bytes of references.
    for (int i = 0; i < 2500; ++i) refs += "&e;";
    const std::string expanding =
        R"(<?xml version="1.0"?><!DOCTYPE cp:coreProperties [<!ENTITY e ")" + std::string(1000, 'x') +
        R"(">]><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>)" +
        refs + "</dc:title><dc:title>" + refs + "</dc:title></cp:coreProperties>";
    // In the nested entity case, a is 10 letters long and each of b to h repeats the one before it
    // ten times, so a single &amp;h; stands for 10 * 10^7 = 100,000,000 letters.
    struct Case {
        const char *what;
        Bytes file;
        int32_t opened;
    } cases[] = {
        {"not a zip", Bytes(500, 'x'), 0},
        {"empty", Bytes(), 0},
        {"truncated", docx.substr(0, docx.size() / 2), 0},
        {"zip without metadata", Package({{"a.txt", "hello"}}), 0},
        {"broken XML", Docx("<cp:coreProperties><dc:title>unclosed"), 0},
        {"entity expansion", Docx(R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;"><!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;"><!ENTITY h "&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;">]><a>&h;</a>)"), 0},
        {"metadata part cut at the bound", bomb, 0},
        // Expands to 5 MB of title, still within what expat itself allows.
        {"entity expansion past the part's bound", Docx(expanding.c_str()), 0},
    };
    for (const Case &c : cases) {
        Runner run(m, t.get(), c.file);
        EXPECT_EQ(run.opened, c.opened) << c.what;
    }
}

// The bundled packages through the real detector and modules.
TEST(PropsPackages, ThroughGetSummaryProperties) {
    // The host is declared before the table that uses its memory functions, so it is destroyed
    // after it.
    zttest::CountingHost host;
    auto t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    // A detector that exports TestDetectorSet is the controllable one made for tests, and its
    // answers would say nothing about real detection.
    if (ModuleFn<void *>(t.get(), "jxad.dll", "TestDetectorSet"))
        GTEST_SKIP() << "the module directory has no detector of its own";
    t->CharsetInUse = 7;
    struct Case {
        const char *file;
        const char *lastAuthor;
        int32_t pages;
    } cases[] = {{"letter.docx", "Bob Example", 2}, {"budget.xlsx", "Eve Example", 0},
                 {"letter.odt", "Bob Example", 2}, {"budget.ods", "Eve Example", 0}};
    // A first pass loads the modules and the translation tables, which the table keeps.
    for (const Case &c : cases) {
        MemIO io(zttest::ReadFile(SamplesDir() + c.file));
        PropertyList list{};
        t->GetSummaryProperties(t.get(), io.io(), &list, 0);
        t->GetSummaryProperties(t.get(), io.io(), &list, 1);
    }
    // Counted after the first pass, since blocks that the table keeps for good would otherwise
    // look like leaks.
    long before = host.liveBlocks();
    for (const Case &c : cases) {
        MemIO io(zttest::ReadFile(SamplesDir() + c.file));
        // Starts the stream away from its beginning: the call must still recognise the file and
        // then put the position back to 5.
        io.pos = 5;
        PropertyList list{};
        ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1) << c.file;
        EXPECT_EQ(io.pos, 5);
        // The standard properties take the indexes 0 to 33, and these packages add none of their
        // own.
        ASSERT_EQ(list.count, 34);
        EXPECT_EQ(EntryText(list, 7), c.lastAuthor) << c.file;
        // Entry 13 is the page count. The spreadsheets have none, and it must then be marked
        // absent rather than present with the value 0.
        EXPECT_EQ(list.entries[13].present != 0, c.pages != 0) << c.file;
        if (c.pages) {
            EXPECT_EQ(list.entries[13].value, c.pages) << c.file;
        }
        EXPECT_TRUE(list.entries[11].present);
        // A last argument of 1 releases what the call with 0 put into the list; without it the
        // block count below would not balance.
        t->GetSummaryProperties(t.get(), io.io(), &list, 1);
    }
    EXPECT_EQ(host.liveBlocks(), before) << host.report();
}

TEST(PropsPackages, IsoTimesAndDurations) {
    // Values count units of 100 ns from 1601-01-01 UTC, so an earlier date cannot be expressed and
    // is refused. Offsets are taken off the local time: 12:20:30+02:00 and 05:20:30-0500 both give
    // 10:20:30Z. A missing time of day or missing seconds count as zero, while trailing characters
    // make the text invalid.
    struct Time {
        const char *text;
        bool ok;
        uint64_t value;
    } times[] = {
        {"1601-01-01T00:00:00Z", true, 0},
        {"1970-01-01T00:00:00Z", true, 116444736000000000ull},
        {"2024-03-01T10:20:30Z", true, 133537620300000000ull},
        {"2024-03-01T12:20:30+02:00", true, 133537620300000000ull},
        {"2024-03-01T05:20:30-0500", true, 133537620300000000ull},
        {"2024-03-01T10:20:30.25Z", true, 133537620302500000ull},
        {"2024-03-01T10:20", true, 133537620000000000ull},
        {"2024-03-01", true, 133537248000000000ull},
        {"1600-12-31T23:59:59Z", false, 0},
        {"2024-13-01T00:00:00Z", false, 0},
        {"2024-03-01T10:20:30Zjunk", false, 0},
        {"yesterday", false, 0},
        {"", false, 0},
    };
    for (const Time &c : times) {
        uint64_t v = 0;
        EXPECT_EQ(ztsum::ParseIsoTime(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // P1DT1S is 86,401 seconds, hence 864,010,000,000 units. A bare PT names no amount and is
    // refused, and 99999999999999 hours would be about 3.6 * 10^24 units, far more than 64 bits
    // hold.
    struct Dur {
        const char *text;
        bool ok;
        uint64_t value;
    } durations[] = {
        {"PT1H2M3S", true, 37230000000ull}, {"P1DT1S", true, 864010000000ull},
        {"PT0.5S", true, 5000000ull},       {"PT", false, 0},
        {"P1X", false, 0},                  {"1H", false, 0},
        {"PT99999999999999H", false, 0},
    };
    for (const Dur &c : durations) {
        uint64_t v = 0;
        EXPECT_EQ(ztsum::ParseDuration(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// The modules' ZIP reader on its own: lookups, bounds and directories that lie.
TEST(PropsPackages, ZipReaderEntriesBoundsAndLyingDirectories) {
    zttest::CountingHost host;
    auto t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    const Bytes body(3000, 'a'); // compresses well, so a lie about its size shows when inflating
    const Bytes good = Package({{"docProps/core.xml", body}, {"Word/Document.xml", "<w/>"}});
    // When opens is false the remaining columns are not looked at, which is why the name may be
    // null there. The bound is inclusive: 3000 bytes pass with a bound of 3000 and give TooLarge
    // with 2999. A false size in both headers shows up only on reading, one in the directory alone
    // already on opening. Cutting off 10 bytes damages the 22-byte end record, without which the
    // directory cannot be found.
    struct Case {
        const char *what;
        Bytes file;
        bool opens;
        const char *name;
        uint64_t bound;
        ztc::ZipStatus status;
        size_t size;
    } cases[] = {
        {"whole entry", good, true, "docProps/core.xml", 4096, ztc::ZipStatus::Ok, 3000},
        {"exact bound", good, true, "docProps/core.xml", 3000, ztc::ZipStatus::Ok, 3000},
        {"over the bound", good, true, "docProps/core.xml", 2999, ztc::ZipStatus::TooLarge, 0},
        {"name in another ASCII case", good, true, "word/document.xml", 100, ztc::ZipStatus::Ok, 4},
        {"missing entry", good, true, "docProps/app.xml", 100, ztc::ZipStatus::NotFound, 0},
        {"inflates past what both headers declare",
         DeclareSize(good, "docProps/core.xml", 100, true, true), true, "docProps/core.xml", 4096,
         ztc::ZipStatus::Broken, 0},
        {"ends before what both headers declare",
         DeclareSize(good, "docProps/core.xml", 3500, true, true), true, "docProps/core.xml", 4096,
         ztc::ZipStatus::Broken, 0},
        {"directory disagrees with the local header",
         DeclareSize(good, "docProps/core.xml", 100, false, true), false, nullptr, 0,
         ztc::ZipStatus::Ok, 0},
        {"not an archive", Bytes(200, 'x'), false, nullptr, 0, ztc::ZipStatus::Ok, 0},
        {"empty", Bytes(), false, nullptr, 0, ztc::ZipStatus::Ok, 0},
        {"cut short", good.substr(0, good.size() - 10), false, nullptr, 0, ztc::ZipStatus::Ok, 0},
    };
    long before = host.liveBlocks();
    for (const Case &c : cases) {
        MemIO io(c.file);
        ztc::ZipReader zip(&t->Memory);
        ASSERT_EQ(zip.Open(io.io()), c.opens) << c.what;
        if (!c.opens) continue;
        EXPECT_EQ(zip.Count(), 2u) << c.what;
        ztc::ZipBuffer buf;
        EXPECT_EQ(zip.Read(c.name, c.bound, &buf), c.status) << c.what;
        EXPECT_EQ(buf.size(), c.size) << c.what;
        if (c.status == ztc::ZipStatus::Ok) {
            ASSERT_NE(buf.data(), nullptr);
            // One zero byte follows the content and is not counted in size(), so the data can be
            // handed on as a C string.
            EXPECT_EQ(buf.data()[buf.size()], '\0') << c.what;
        } else {
            // A failed read leaves the buffer empty, with no partly inflated data to mistake for a
            // result.
            EXPECT_EQ(buf.data(), nullptr) << c.what;
        }
    }
    // A look at the head of an entry reads no further than asked.
    {
        MemIO io(good);
        ztc::ZipReader zip(&t->Memory);
        ASSERT_TRUE(zip.Open(io.io()));
        ztc::ZipBuffer buf;
        // Unlike Read, a limit below the entry's size is no error here: 10 of the 3000 bytes come
        // back. The 4-byte entry below gives just its 4 bytes, and the same buffer takes the new
        // content.
        ASSERT_EQ(zip.ReadHead("docProps/core.xml", 10, &buf), ztc::ZipStatus::Ok);
        EXPECT_EQ(Bytes(buf.data(), buf.size()), Bytes(10, 'a'));
        ASSERT_EQ(zip.ReadHead("word/document.xml", 10, &buf), ztc::ZipStatus::Ok);
        EXPECT_EQ(Bytes(buf.data(), buf.size()), "<w/>");
    }
    // Reads that fail part way, and buffers that cannot be had, end in a plain refusal.
    long reads = 0;
    {
        MemIO io(good);
        ztc::ZipReader zip(&t->Memory);
        ztc::ZipBuffer buf;
        ASSERT_TRUE(zip.Open(io.io()));
        ASSERT_EQ(zip.Read("docProps/core.xml", 4096, &buf), ztc::ZipStatus::Ok);
        // The number of stream reads that a good open and extraction need sets the range of the
        // loop below.
        reads = io.reads;
    }
    ASSERT_GT(reads, 2);
    // Moves the failure through each read in turn. Early ones may already stop Open, which is
    // accepted; if Open succeeds, the extraction has to report Broken.
    for (long from = 1; from <= reads; ++from) {
        MemIO io(good);
        io.failReadsFrom = from;
        ztc::ZipReader zip(&t->Memory);
        ztc::ZipBuffer buf;
        if (zip.Open(io.io())) {
            EXPECT_EQ(zip.Read("docProps/core.xml", 4096, &buf), ztc::ZipStatus::Broken) << from;
        }
    }
    {
        MemIO io(good);
        ztc::ZipReader zip(&t->Memory);
        ASSERT_TRUE(zip.Open(io.io()));
        ztc::ZipBuffer buf;
        // Set after Open, so it is the extraction that runs out of memory. The host is then reset
        // and armed again to make the opening of a second reader fail in the same way.
        host.failAt(1);
        EXPECT_EQ(zip.Read("docProps/core.xml", 4096, &buf), ztc::ZipStatus::NoMemory);
        host.reset();
        host.failAt(1);
        ztc::ZipReader other(&t->Memory);
        EXPECT_FALSE(other.Open(io.io()));
        host.reset();
    }
    // Covers the failing paths too: a refused open or read must have given back the blocks it
    // took.
    EXPECT_EQ(host.liveBlocks(), before) << host.report();
}
