// The summary reader modules "ztdocsa.dll" and "ztsssa.dll" on OOXML and ODF packages built
// here: their fields, dates and texts (UTF-16LE, in every script), user-defined properties of
// every type, and packages that are broken or hostile.
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "fixture.h"
#include "formats/formats.h"
#include "modules/common/utf.h"
#include "modules/common/zip_io.h"
#include "modules/summary_common/summary_reader.h"

using namespace proptest;

namespace {

// The expected values in the tests depend on details of this text: `&amp;` must come out as a
// plain `&`, the modified time carries a +02:00 zone that has to be taken off, and there is no
// last-printed element, so that time must stay zero. Change a value here and the checks that
// compare against it must follow.
const char *kCore = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<dc:title>Plan &amp; budget</dc:title><dc:subject>Money</dc:subject><dc:creator>Ann Author</dc:creator>
<cp:keywords>plan, budget</cp:keywords><dc:description>First draft</dc:description>
<cp:lastModifiedBy>Bob Editor</cp:lastModifiedBy><cp:revision>12</cp:revision>
<dcterms:created xsi:type="dcterms:W3CDTF">2024-03-01T10:20:30Z</dcterms:created>
<dcterms:modified xsi:type="dcterms:W3CDTF">2024-03-02T08:00:00+02:00</dcterms:modified>
</cp:coreProperties>)";

// TotalTime is in minutes here, while the summary record holds edit time in 100-nanosecond ticks,
// so 90 must come out as 90 * 60 * 10000000 = 54000000000.
const char *kApp = R"(<?xml version="1.0" encoding="UTF-8"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">
<Template>Normal.dotm</Template><TotalTime>90</TotalTime><Pages>3</Pages><Words>456</Words>
<Characters>2600</Characters><Application>Writer Test</Application><DocSecurity>0</DocSecurity>
<Company>Example</Company></Properties>)";

// Covers what ODF does differently: one element per keyword, the first author in
// `meta:initial-creator` and the last in `dc:creator`, counts held as attributes, a template named
// by its `xlink:title`, and a creation date with half a second and no zone.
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
    // libzip writes to a path, so the package is built in a temporary directory and then read back
    // as bytes.
    zttest::TempDir dir;
    std::string path = dir.file("p.zip");
    int err = 0;
    zip_t *z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    // zip_source_buffer is given 0 as its last argument, so libzip neither copies nor frees the
    // data, and it reads it only in zip_close. These copies must therefore live past that call.
    // The vector is sized up front because growing it would move the strings and leave the earlier
    // sources pointing at old memory.
    std::vector<Bytes> keep(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        keep[i] = parts[i].second;
        zip_source_t *s = zip_source_buffer(z, keep[i].data(), keep[i].size(), 0);
        zip_file_add(z, parts[i].first.c_str(), s, ZIP_FL_OVERWRITE);
    }
    // The archive is written here, not by zip_file_add, so the file can be read only after this
    // call.
    zip_close(z);
    return zttest::ReadFile(path);
}

// Only the core part can be swapped; the other parts stay the same. A case that passes a broken
// core part therefore differs from the good package in that part alone.
Bytes Docx(const char *core = kCore) {
    return Package({{"[Content_Types].xml", "<Types/>"}, {"docProps/core.xml", core},
                    {"docProps/app.xml", kApp}, {"word/document.xml", "<w:document/>"}});
}
// There is no content part: the summary tests need nothing beyond the type string and meta.xml.
Bytes Ods() { return Package({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"meta.xml", kMeta}}); }

// Looks up a module's reader interface through the table by ordinal 17 and lets the module fill
// `r`. If the export is not found, `r` stays zeroed and `ok` false, so a test should check `ok`
// before it calls through the pointers in `r`.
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
    // Held by reference, so the Module must outlive every Runner made from it: the destructor
    // still calls through `m.r`.
    Module &m;
    // The first word carries the services table as an integer, which is how Create receives it;
    // the second is left zero.
    ZTWord rec[2];
    void *ctx = nullptr;
    // The texts this record points to belong to the reader and stay valid until Summary is called
    // again with 1, so tests must read them while the Runner is alive.
    SummaryInfo s{};
    int32_t opened = 0, summarised = 0;
    // Each step runs only if the one before it succeeded, so a refused file leaves `summarised`,
    // and perhaps `opened`, at 0 instead of failing here. Tests inspect these two to tell how far
    // the module got.
    Runner(Module &mod, ZAPIServices *t, const Bytes &file) : m(mod), rec{reinterpret_cast<ZTWord>(t), 0} {
        int32_t status = -1;
        ctx = m.r.Create(0, rec, &status, 0);
        // Local to the constructor: the file is gone once it returns. Later calls such as
        // UserProperty and Charset must therefore work from what Open and Summary have already
        // read.
        MemIO io(file);
        DetectInfo info{};
        if (ctx) opened = m.r.Open(ctx, io.io(), &info, 3, 0, 0, &status);
        if (opened) summarised = m.r.Summary(ctx, &s, 0);
    }
    // Undoes the constructor in reverse: the record's texts are given back first, while the
    // context is still open, and then the context is closed. A context whose Open was refused
    // still gets its Close.
    ~Runner() {
        if (summarised) m.r.Summary(ctx, &s, 1);
        if (ctx) m.r.Close(ctx);
    }
};

// Sets the uncompressed size that the local header (local) and the central directory (central)
// declare for the entry `name`, as a writer that lies about it would.
Bytes DeclareSize(Bytes zip, const std::string &name, uint32_t size, bool local, bool central) {
    // Finds every header that starts with `sig` and, where the entry name at offset `nameAt`
    // matches, overwrites the 32-bit size at `sizeAt`. Only `name.size()` bytes are compared, so a
    // name that begins another entry's name would match both. The compressed data, its length and
    // its checksum stay as they were, so only the declared size lies.
    auto patch = [&](const char *sig, size_t nameAt, size_t sizeAt) {
        for (size_t at = zip.find(sig); at != Bytes::npos; at = zip.find(sig, at + 4)) {
            if (zip.compare(at + nameAt, name.size(), name) == 0) Set32(zip, at + sizeAt, size);
        }
    };
    // In the ZIP format a local header has 30 fixed bytes before the name, with the uncompressed
    // size at 22; a central directory record has 46 bytes before the name, with that size at 24.
    if (local) patch("PK\x03\x04", 30, 22);
    if (central) patch("PK\x01\x02", 46, 24);
    return zip;
}

// Reads eight bytes as a little-endian number, the last byte first, so that the bytes 00 01 00 00
// 00 00 00 00 give 256. Going byte by byte works at any alignment. The times in the records are
// ticks of 100 nanoseconds since 1601-01-01 UTC.
uint64_t Time(const uint8_t *f) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | f[i];
    return v;
}

// A UTF-16LE text ending in a 16-bit zero as UTF-8 (the units read one by one, so a text that
// is not UTF-16 shows as something else); "<null>" for a null pointer.
std::string U8(const void *p) {
    if (!p) return "<null>";
    const unsigned char *b = static_cast<const unsigned char *>(p);
    // The second argument bounds the search, so a text that lacks its terminator cannot send the
    // scan on without end.
    size_t n = ztc::Utf16LeLength(b, 1u << 20);
    // Three bytes per unit is the worst case: a single unit needs at most three in UTF-8, and a
    // surrogate pair needs four for its two units. An emoji reserves 6 bytes and uses 4; the
    // resize below cuts the string to what was written.
    std::string out(3 * n, '\0');
    out.resize(ztc::Utf16LeToUtf8(b, n, out.data()));
    return out;
}

// The UTF-16LE units of a text, terminator included, as a module must hand them out.
Bytes Utf16Le(const std::string &utf8) {
    // UTF-8 never has fewer bytes than the same text has UTF-16 units, so the byte count is enough
    // room: "علی" is 6 bytes and 3 units. The extra element keeps the buffer non-empty for an
    // empty text.
    std::vector<uint16_t> units(utf8.size() + 1);
    units.resize(ztc::Utf8ToUtf16(utf8.data(), utf8.size(), units.data()));
    Bytes out;
    for (uint16_t u : units) Put16(out, u);
    // The terminator is part of the result because Raw16 returns it too; the two are compared as
    // whole byte strings. An empty text is thus two zero bytes, not an empty string.
    Put16(out, 0);
    return out;
}

// The raw bytes of a UTF-16LE text up to and including its 16-bit zero.
Bytes Raw16(const void *p) {
    // Here `p` must not be null; U8 is the helper that accepts a null pointer. The length is
    // counted in units, so "Plan & budget" with 13 units gives 2 * 13 + 2 = 28 bytes.
    const unsigned char *b = static_cast<const unsigned char *>(p);
    return Bytes(reinterpret_cast<const char *>(b), 2 * ztc::Utf16LeLength(b, 1u << 20) + 2);
}

} // namespace

// Both modules must give the same answers for the same OOXML package, so one set of expectations
// runs for each name.
TEST(PropsPackages, OoxmlCoreAndAppProperties) {
    auto t = zttest::MakeTable();
    // Set to a single-byte character set on purpose: the module's own texts must still be
    // UTF-16LE, as the Charset check below confirms.
    t->CharsetInUse = CHARSET_CP1252;
    for (const char *name : {"ztdocsa.dll", "ztsssa.dll"}) {
        Module m(t.get(), name);
        ASSERT_TRUE(m.ok) << name;
        Runner run(m, t.get(), Docx());
        ASSERT_EQ(run.opened, 1) << name;
        ASSERT_EQ(run.summarised, 1) << name;
        const SummaryInfo &s = run.s;
        EXPECT_EQ(U8(s.Title), "Plan & budget");
        // U8 above gives a readable message on failure; this compares the exact bytes, including
        // the 16-bit terminator.
        EXPECT_EQ(Raw16(s.Title), Utf16Le("Plan & budget"));
        EXPECT_EQ(U8(s.Subject), "Money");
        EXPECT_EQ(U8(s.Author), "Ann Author");
        EXPECT_EQ(U8(s.Keywords), "plan, budget");
        EXPECT_EQ(U8(s.Comments), "First draft");
        EXPECT_EQ(U8(s.Template), "Normal.dotm");
        EXPECT_EQ(U8(s.LastAuthor), "Bob Editor");
        EXPECT_EQ(U8(s.RevNumber), "12");
        EXPECT_EQ(U8(s.AppName), "Writer Test");
        EXPECT_EQ(Time(s.EditTime), 90ull * 60 * 10000000);
        EXPECT_EQ(Time(s.Create_DTM), 133537620300000000ull); // 2024-03-01T10:20:30Z
        // 08:00 at +02:00 is 06:00 UTC; a reader that ignored the zone would be two hours, or
        // 72000000000 ticks, too high.
        EXPECT_EQ(Time(s.LastSave_DTM), 133538328000000000ull); // 2024-03-02T06:00:00Z
        // The core part has no such element, and an absent time is reported as zero.
        EXPECT_EQ(Time(s.LastPrinted), 0u);
        EXPECT_EQ(s.PageCount, 3);
        EXPECT_EQ(s.WordCount, 456);
        EXPECT_EQ(s.CharCount, 2600);
        // Whatever the table has in use, the texts are Unicode: the library converts them.
        EXPECT_EQ(m.r.Charset(run.ctx), CHARSET_UNICODE);
        // Checked with ASSERT because the next lines call through this pointer.
        ASSERT_NE(m.r.UserProperty, nullptr);
        PropertyEntry e{};
        EXPECT_EQ(m.r.UserProperty(run.ctx, 0, &e), 0) << "a package without custom.xml has none";
    }
}

// The ODF side of the same record: each field comes from a different element or attribute than in
// OOXML, but must end up in the same member of SummaryInfo.
TEST(PropsPackages, OdfMetaAndNonLatinTexts) {
    auto t = zttest::MakeTable();
    t->CharsetInUse = CHARSET_CP1251;
    Module m(t.get(), "ztsssa.dll");
    Runner run(m, t.get(), Ods());
    ASSERT_EQ(run.summarised, 1);
    const SummaryInfo &s = run.s;
    EXPECT_EQ(U8(s.Title), "Таблица");
    // The roles are easy to swap: the initial creator is the author, while `dc:creator` names
    // whoever saved last.
    EXPECT_EQ(U8(s.Author), "Иван");
    EXPECT_EQ(U8(s.LastAuthor), "Pat");
    // The two separate keyword elements are joined into one text with "; " between them.
    EXPECT_EQ(U8(s.Keywords), "alpha; beta");
    // The template is named by its link title; the path in `xlink:href` is not used.
    EXPECT_EQ(U8(s.Template), "Report");
    EXPECT_EQ(U8(s.RevNumber), "4");
    EXPECT_EQ(U8(s.AppName), "Calc Test");
    // PT1H2M3S is 3600 + 120 + 3 = 3723 seconds.
    EXPECT_EQ(Time(s.EditTime), 3723ull * 10000000);
    EXPECT_EQ(Time(s.LastSave_DTM), 133485408000000000ull); // 2024-01-01T00:00:00Z
    // This is 5000000 ticks below the save time above, the half second between 23:59:59.5 and
    // midnight, which shows that fractions are kept.
    EXPECT_EQ(Time(s.Create_DTM), 133485407995000000ull); // no zone: UTC
    EXPECT_EQ(s.PageCount, 5);
    EXPECT_EQ(s.WordCount, 77);
    EXPECT_EQ(s.CharCount, 500);
    EXPECT_EQ(m.r.Charset(run.ctx), CHARSET_UNICODE);
}

// Titles in every script come out unit for unit, in both package kinds; characters beyond the
// Basic Multilingual Plane as surrogate pairs.
TEST(PropsPackages, TextsInEveryScriptAreUtf16) {
    auto t = zttest::MakeTable();
    t->CharsetInUse = CHARSET_CP1256;
    Module m(t.get(), "ztdocsa.dll");
    ASSERT_TRUE(m.ok);
    struct Case {
        const char *what;
        const char *title;
        // Written out by hand, without the terminator, instead of being derived from `title` with
        // Utf8ToUtf16, so a mistake in that conversion cannot hide on both sides of the
        // comparison. In the last case &#x1F600; exceeds 16 bits: 0x1F600 - 0x10000 = 0xF600,
        // whose upper ten bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        std::vector<uint16_t> units;
    } cases[] = {
        {"Persian, with Farsi yeh", "گزارش سالیانه", {0x06AF, 0x0632, 0x0627, 0x0631, 0x0634, 0x0020,
                                                      0x0633, 0x0627, 0x0644, 0x06CC, 0x0627, 0x0646, 0x0647}},
        {"Arabic", "تقرير سنوي", {0x062A, 0x0642, 0x0631, 0x064A, 0x0631, 0x0020, 0x0633, 0x0646,
                                  0x0648, 0x064A}},
        {"Chinese", "年度报告", {0x5E74, 0x5EA6, 0x62A5, 0x544A}},
        {"Japanese", "報告書・第３版", {0x5831, 0x544A, 0x66F8, 0x30FB, 0x7B2C, 0xFF13, 0x7248}},
        {"Korean", "연례 보고서", {0xC5F0, 0xB840, 0x0020, 0xBCF4, 0xACE0, 0xC11C}},
        {"emoji", "Plan 😀🚀", {0x0050, 0x006C, 0x0061, 0x006E, 0x0020, 0xD83D, 0xDE00, 0xD83D, 0xDE80}},
        {"character reference", "&#x1F600;&#1740;", {0xD83D, 0xDE00, 0x06CC}},
    };
    for (const Case &c : cases) {
        // The title is pasted into the XML unescaped, which is what lets the character reference
        // case reach the parser as a reference. A title with a bare `&` or `<` would break the
        // document.
        const std::string core = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>)") +
                                 c.title + "</dc:title><dc:creator>" + c.title +
                                 "</dc:creator></cp:coreProperties>";
        const std::string meta = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/"><office:meta><dc:title>)") +
                                 c.title + "</dc:title></office:meta></office:document-meta>";
        Bytes expected;
        for (uint16_t u : c.units) Put16(expected, u);
        Put16(expected, 0);
        // Each title goes through both formats. The ODF package holds meta.xml and nothing else,
        // so the module has to recognise it without a mimetype entry. The packages in the braces
        // live until the loop ends, so the reference is good throughout.
        for (const Bytes &file : {Docx(core.c_str()), Package({{"meta.xml", meta}})}) {
            Runner run(m, t.get(), file);
            ASSERT_EQ(run.summarised, 1) << c.what;
            // Raw16 cannot take a null pointer, so a missing title has to stop the test here.
            ASSERT_NE(run.s.Title, nullptr) << c.what;
            EXPECT_EQ(Raw16(run.s.Title), expected) << c.what;
        }
    }
}

// Sixteen properties, of which thirteen are expected to come out: the vector "Tags", the one
// without a name and the "Blob" are left out. The others test the edges: a signed "+7", a number
// past 32 bits, `true` and `0` as booleans, an integer that is not a number, and an empty text.
// Other tests rely on the count of 13 and on this order.
const char *kCustom = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/custom-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="2" name="Client"><vt:lpwstr>Acme ی</vt:lpwstr></property>
<property fmtid="{D5CDD505-2E9C-101B-9397-08002B2CF9AE}" pid="3" name="Count"><vt:i4>-42</vt:i4></property>
<property pid="4" name="Small"><vt:i2>+7</vt:i2></property>
<property pid="5" name="Big"><vt:i8>9000000000</vt:i8></property>
<property pid="6" name="Done"><vt:bool>true</vt:bool></property>
<property pid="7" name="Off"><vt:bool>0</vt:bool></property>
<property pid="8" name="Ratio"><vt:r8>2.5</vt:r8></property>
<property pid="9" name="Cost"><vt:cy>12.3400</vt:cy></property>
<property pid="10" name="Due"><vt:filetime>2024-03-01T10:20:30Z</vt:filetime></property>
<property pid="11" name="Tags"><vt:vector size="2" baseType="lpwstr"><vt:lpwstr>a</vt:lpwstr><vt:lpwstr>b</vt:lpwstr></vt:vector></property>
<property pid="12" name="名前"><vt:lpstr>値</vt:lpstr></property>
<property pid="13" name="Odd"><vt:i4>many</vt:i4></property>
<property pid="14"><vt:lpwstr>nameless</vt:lpwstr></property>
<property pid="15" name="Blob"><vt:blob>AAEC</vt:blob></property>
<property pid="16" name="😀 mood"><vt:lpwstr>fine 🚀</vt:lpwstr></property>
<property pid="17" name="Empty"><vt:lpwstr></vt:lpwstr></property>
</Properties>)";

// Eleven fields, ten of which are expected: the one without a name is dropped. The value type
// decides how each is read; fields without one are texts, and "Unreadable" claims to be a float
// but must fall back to its text.
const char *kMetaUser = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/">
<office:meta><dc:title>With fields</dc:title>
<meta:user-defined meta:name="Client">Acme ی</meta:user-defined>
<meta:user-defined meta:name="Amount" meta:value-type="float">3.5</meta:user-defined>
<meta:user-defined meta:name="Share" meta:value-type="percentage">0.25</meta:user-defined>
<meta:user-defined meta:name="Approved" meta:value-type="boolean">true</meta:user-defined>
<meta:user-defined meta:name="Rejected" meta:value-type="boolean">false</meta:user-defined>
<meta:user-defined meta:name="Due" meta:value-type="date">2024-03-01T10:20:30</meta:user-defined>
<meta:user-defined meta:name="Spent" meta:value-type="time">PT1H30M</meta:user-defined>
<meta:user-defined meta:name="Label" meta:value-type="string">x</meta:user-defined>
<meta:user-defined meta:name="Unreadable" meta:value-type="float">lots</meta:user-defined>
<meta:user-defined meta:name="日付">令和</meta:user-defined>
<meta:user-defined>no name</meta:user-defined>
</office:meta></office:document-meta>)";

// What one user-defined property must come out as: its name, type and value (texts in UTF-8,
// numbers and times as the value).
struct UserCase {
    // Which member is compared depends on `type`: `text` for texts, `number` for integers,
    // booleans and times, `real` for doubles. The initialisers are positional, so a double has to
    // fill the two before it, as in {"Ratio", PROPTYPE_DOUBLE, "", 0, 2.5}.
    const char *name;
    int32_t type;
    std::string text;
    int64_t number = 0;
    double real = 0;
};

// Walks the properties by index in the expected order, then asks for one past the end, so an
// extra, missing or reordered property fails. The ASSERTs leave only this helper, not the test
// that called it.
void CheckUsers(const ReaderInterface &r, void *ctx, const std::vector<UserCase> &want,
                const char *what) {
    int32_t i = 0;
    for (; i < static_cast<int32_t>(want.size()); ++i) {
        const UserCase &w = want[size_t(i)];
        PropertyEntry e{};
        ASSERT_EQ(r.UserProperty(ctx, i, &e), 1) << what << " " << w.name;
        EXPECT_EQ(e.present, 1) << w.name;
        EXPECT_EQ(Raw16(e.name), Utf16Le(w.name)) << what << " " << w.name;
        // An ASSERT because the switch reads `e.value` by type: with the wrong type a plain number
        // would be followed as a pointer.
        ASSERT_EQ(e.type, w.type) << what << " " << w.name;
        switch (w.type) {
        case PROPTYPE_TEXT:
            // For texts, times and doubles the value word is the address of the data; for integers
            // and booleans it is the data itself.
            EXPECT_EQ(Raw16(reinterpret_cast<const char *>(e.value)), Utf16Le(w.text)) << w.name;
            break;
        case PROPTYPE_INT:
        case PROPTYPE_BOOL:
            // Only the low 32 bits count, taken as signed, so -42 compares equal however wide the
            // word is.
            EXPECT_EQ(static_cast<int32_t>(e.value), w.number) << w.name;
            break;
        case PROPTYPE_TIME:
            EXPECT_EQ(Time(reinterpret_cast<const uint8_t *>(e.value)), uint64_t(w.number)) << w.name;
            break;
        case PROPTYPE_DOUBLE: {
            double d;
            // Copied rather than read through a double pointer, so nothing is assumed about the
            // alignment of the module's buffer.
            std::memcpy(&d, reinterpret_cast<const void *>(e.value), 8);
            // An exact comparison: 2.5, 3.5 and 0.25 have exact binary values, and 12.3400 must be
            // parsed to the same nearest double as the literal 12.34.
            EXPECT_EQ(d, w.real) << w.name;
            break;
        }
        }
    }
    // `i` now equals the number of expected properties. With an empty list it is 0, so the same
    // line checks that there are no properties at all.
    PropertyEntry e{};
    EXPECT_EQ(r.UserProperty(ctx, i, &e), 0) << what << ": nothing past the last";
    EXPECT_EQ(r.UserProperty(ctx, -1, &e), 0) << what;
}

TEST(PropsPackages, UserDefinedPropertiesOfEveryType) {
    auto t = zttest::MakeTable();
    Module m(t.get(), "ztdocsa.dll");
    ASSERT_TRUE(m.ok);
    // The "Due" field in both XML texts. The ODF one has no zone and must be read as UTC to give
    // the same value.
    const int64_t due = 133537620300000000; // 2024-03-01T10:20:30Z
    {
        // Only the two property parts are present, without content types or relationships, so the
        // reader has to find them by name.
        Runner run(m, t.get(), Package({{"docProps/core.xml", kCore}, {"docProps/custom.xml", kCustom}}));
        ASSERT_EQ(run.summarised, 1);
        EXPECT_EQ(U8(run.s.Title), "Plan & budget");
        // Indexes run without gaps over the properties that are kept: "Tags" is skipped, so "名前"
        // is at index 9 directly after "Due" at 8, although their pids are 12 and 10.
        CheckUsers(m.r, run.ctx,
                   {{"Client", PROPTYPE_TEXT, "Acme ی"},
                    {"Count", PROPTYPE_INT, "", -42},
                    {"Small", PROPTYPE_INT, "", 7},
                    {"Big", PROPTYPE_TEXT, "9000000000"}, // past 32 bits: the text, unrounded
                    {"Done", PROPTYPE_BOOL, "", 1},
                    {"Off", PROPTYPE_BOOL, "", 0},
                    {"Ratio", PROPTYPE_DOUBLE, "", 0, 2.5},
                    {"Cost", PROPTYPE_DOUBLE, "", 0, 12.34},
                    {"Due", PROPTYPE_TIME, "", due},
                    {"名前", PROPTYPE_TEXT, "値"},
                    {"Odd", PROPTYPE_TEXT, "many"},
                    {"😀 mood", PROPTYPE_TEXT, "fine 🚀"},
                    {"Empty", PROPTYPE_TEXT, ""}},
                   "custom.xml");
        // Released with the record: nothing is handed out any more.
        m.r.Summary(run.ctx, &run.s, 1);
        // The record was just released by hand; clearing this keeps the Runner's destructor from
        // releasing it a second time. The context is still open, which is what allows the
        // UserProperty call below, and the destructor still closes it.
        run.summarised = 0;
        PropertyEntry e{};
        EXPECT_EQ(m.r.UserProperty(run.ctx, 0, &e), 0);
    }
    {
        Runner run(m, t.get(), Package({{"meta.xml", kMetaUser}}));
        ASSERT_EQ(run.summarised, 1);
        EXPECT_EQ(U8(run.s.Title), "With fields");
        // A percentage comes out as a double, while a duration such as PT1H30M keeps its text.
        CheckUsers(m.r, run.ctx,
                   {{"Client", PROPTYPE_TEXT, "Acme ی"},
                    {"Amount", PROPTYPE_DOUBLE, "", 0, 3.5},
                    {"Share", PROPTYPE_DOUBLE, "", 0, 0.25},
                    {"Approved", PROPTYPE_BOOL, "", 1},
                    {"Rejected", PROPTYPE_BOOL, "", 0},
                    {"Due", PROPTYPE_TIME, "", due},
                    {"Spent", PROPTYPE_TEXT, "PT1H30M"},
                    {"Label", PROPTYPE_TEXT, "x"},
                    {"Unreadable", PROPTYPE_TEXT, "lots"},
                    {"日付", PROPTYPE_TEXT, "令和"}},
                   "meta.xml");
        // The user-defined fields are not also read as standard ones.
        EXPECT_EQ(run.s.Comments, nullptr);
    }
    {
        // A custom part that does not parse costs its properties, not the package.
        Runner run(m, t.get(), Package({{"docProps/core.xml", kCore}, {"docProps/custom.xml", "<Properties><property"}}));
        // The standard fields come from the core part, which is intact, so the summary must still
        // succeed, with no user-defined property from the half-read part.
        ASSERT_EQ(run.summarised, 1);
        EXPECT_EQ(U8(run.s.Title), "Plan & budget");
        CheckUsers(m.r, run.ctx, {}, "broken custom.xml");
    }
}

// Every allocation failing in turn, through the table's host: the module ends in a plain
// refusal or in the full result, and leaves nothing allocated.
TEST(PropsPackages, EveryFailingAllocationOfTheModule) {
    // Declared before the table so that it is destroyed after it: the table allocates and frees
    // through this host.
    zttest::CountingHost host;
    auto t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    Module m(t.get(), "ztdocsa.dll");
    ASSERT_TRUE(m.ok);
    struct Case {
        const char *what;
        Bytes file;
        // How many properties a complete read gives; a run that reports success with fewer has
        // silently lost one.
        int users;
    } cases[] = {
        {"OOXML with custom properties",
         Package({{"docProps/core.xml", kCore}, {"docProps/app.xml", kApp}, {"docProps/custom.xml", kCustom}}), 13},
        {"ODF with user-defined fields", Package({{"meta.xml", kMetaUser}}), 10},
        {"ODF", Ods(), 0},
    };
    for (const Case &c : cases) {
        // Taken after the module is loaded, so that what loading allocated is not counted as a
        // leak.
        long before = host.liveBlocks();
        // Counts the runs so that a failed expectation can say which allocation was refused.
        long failing = 0;
        long failures = zttest::ForEachAllocationFailure(
            host,
            [&] {
                ++failing;
                // Lives inside the callback, so its destructor has released the record and the
                // context before the second callback compares the live blocks.
                Runner run(m, t.get(), c.file);
                // A refusal is a valid outcome when memory runs out. What is not valid is a
                // success with parts missing, which the checks below look for.
                if (!run.summarised) return;
                EXPECT_NE(run.s.Title, nullptr) << c.what;
                int n = 0;
                PropertyEntry e{};
                while (m.r.UserProperty(run.ctx, n, &e)) ++n;
                EXPECT_EQ(n, c.users) << c.what << " with allocation " << failing << " failing";
            },
            [&](long n) { EXPECT_EQ(host.liveBlocks(), before) << c.what << " at " << n << host.report(); });
        // Guards the test itself: if the module took its memory elsewhere, no allocation would
        // fail and the checks above would prove nothing.
        EXPECT_GT(failures, 10) << c.what << ": the module allocates through the table";
    }
}

TEST(PropsPackages, BrokenPackagesAreRefused) {
    auto t = zttest::MakeTable();
    Module m(t.get(), "ztdocsa.dll");
    Bytes docx = Docx();
    // The core part is well formed and followed by 6 MB of spaces, which XML allows after the root
    // element. The parser would have no objection, so the refusal has to come from the limit on
    // the part's size. The spaces deflate to very little, so the package itself is small.
    Bytes bomb = Package({{"docProps/core.xml", Bytes(kCore) + Bytes(6u << 20, ' ')}});
    std::string refs;
    // 2500 references to a 1000-character entity make 2500000 characters in each title, from only
    // 7500 bytes of markup, and the document has two such titles.
    for (int i = 0; i < 2500; ++i) refs += "&e;";
    const std::string expanding =
        R"(<?xml version="1.0"?><!DOCTYPE cp:coreProperties [<!ENTITY e ")" + std::string(1000, 'x') +
        R"(">]><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>)" +
        refs + "</dc:title><dc:title>" + refs + "</dc:title></cp:coreProperties>";
    // Each case must be turned away at Open, except the document type without entities. The nested
    // entities grow tenfold per level, from 10 characters in `a` to 100000000 in `h`. Declaring an
    // entity is enough for a refusal even if it is never used, while a bare DOCTYPE is accepted.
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
        {"an entity declared, never used",
         Docx(R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e "x">]><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>t</dc:title></cp:coreProperties>)"), 0},
        {"an external entity",
         Docx(R"(<?xml version="1.0"?><!DOCTYPE a [<!ENTITY e SYSTEM "/etc/passwd">]><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>&e;</dc:title></cp:coreProperties>)"), 0},
        {"a document type without entities",
         Docx(R"(<?xml version="1.0"?><!DOCTYPE a><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>t</dc:title></cp:coreProperties>)"), 1},
        {"a text that is not UTF-8", Docx("<cp:coreProperties><dc:title>\xC3\x28</dc:title></cp:coreProperties>"), 0},
    };
    for (const Case &c : cases) {
        // After a refusal the Runner closes the context if Create gave one, so these cases also
        // exercise Close on a reader that never opened a file.
        Runner run(m, t.get(), c.file);
        EXPECT_EQ(run.opened, c.opened) << c.what;
    }
}

// The bundled packages through the real detector and modules: standard entries, then the
// user-defined ones after them, in the character set in use.
TEST(PropsPackages, ThroughGetSummaryProperties) {
    zttest::CountingHost host;
    auto t = zttest::MakeTable(host.ops());
    // Only the test detector exports this name, so a null result confirms that the real one is
    // loaded; with the test detector the results below would say nothing about detection.
    ASSERT_TRUE(t);
    // The build's module directory has the real detector.
    ASSERT_EQ(ModuleFn<void *>(t.get(), "jxad.dll", "TestDetectorSet"), nullptr);
    t->CharsetInUse = CHARSET_CP1252;
    struct User {
        const char *name;
        int32_t type;
        // Null where only the presence, name and type are checked, as for the boolean and double
        // fields.
        const char *text;
    };
    struct Case {
        const char *file;
        const char *lastAuthor;
        // 0 means that the sample has no page count, and the entry must then be marked absent
        // rather than present with the value 0.
        int32_t pages;
        std::vector<User> users;
    } cases[] = {
        {"letter.docx", "Bob Example", 2, {}},
        {"budget.xlsx", "Eve Example", 0, {}},
        {"letter.odt", "Bob Example", 2,
         {{"Department", PROPTYPE_TEXT, "Finance"}, {"Reviewed", PROPTYPE_BOOL, nullptr},
          {"Priority", PROPTYPE_DOUBLE, nullptr}}},
        {"budget.ods", "Eve Example", 0,
         {{"Owner", PROPTYPE_TEXT, "Controlling"}, {"Year", PROPTYPE_DOUBLE, nullptr},
          {"Final", PROPTYPE_BOOL, nullptr}}},
    };
    // A first pass loads the modules and the translation tables, which the table keeps.
    for (const Case &c : cases) {
        MemIO io(zttest::ReadFile(SamplesDir() + c.file));
        PropertyList list{};
        // The last argument is 0 to fill the list and 1 to release it. Results are not checked in
        // this pass.
        t->GetSummaryProperties(t.get(), io.io(), &list, 0);
        t->GetSummaryProperties(t.get(), io.io(), &list, 1);
    }
    // Taken only after the first pass, because the modules and tables it loaded stay allocated and
    // would otherwise look like leaks.
    long before = host.liveBlocks();
    for (const Case &c : cases) {
        MemIO io(zttest::ReadFile(SamplesDir() + c.file));
        // An arbitrary position other than the start: the call must read the file from its
        // beginning and still put the position back, which is checked right after it.
        io.pos = 5;
        PropertyList list{};
        ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1) << c.file;
        EXPECT_EQ(io.pos, 5);
        // The standard entries are always counted, present or not, so the user-defined ones begin
        // at a fixed index whatever the document contains.
        ASSERT_EQ(list.count, PROPERTY_STANDARD_COUNT + int32_t(c.users.size())) << c.file;
        EXPECT_EQ(EntryText(list, 7), c.lastAuthor) << c.file;
        EXPECT_EQ(list.entries[13].present != 0, c.pages != 0) << c.file;
        if (c.pages) {
            EXPECT_EQ(list.entries[13].value, c.pages) << c.file;
        }
        EXPECT_TRUE(list.entries[11].present);
        for (size_t i = 0; i < c.users.size(); ++i) {
            const PropertyEntry &e = list.entries[PROPERTY_STANDARD_COUNT + i];
            EXPECT_TRUE(e.present) << c.file << " " << c.users[i].name;
            ASSERT_NE(e.name, nullptr);
            // With a single-byte character set in use, names are ordinary C strings; in Unicode
            // mode they are UTF-16LE and this comparison would not work.
            EXPECT_STREQ(e.name, c.users[i].name) << c.file;
            EXPECT_EQ(e.type, c.users[i].type) << c.file << " " << c.users[i].name;
            if (c.users[i].text) {
                EXPECT_EQ(EntryText(list, PROPERTY_STANDARD_COUNT + int(i)), c.users[i].text);
            }
        }
        // Every list that was filled has to be released before the live blocks are compared after
        // the loop.
        t->GetSummaryProperties(t.get(), io.io(), &list, 1);
    }
    EXPECT_EQ(host.liveBlocks(), before) << host.report();
}

// letter.docx with the given core and custom parts in place of its own.
Bytes LetterWith(const std::string &core, const std::string &custom) {
    // Starts from a complete document because these packages go through the detector as well, and
    // changes a copy, so the sample itself is never touched.
    zttest::TempDir dir;
    std::string path = dir.write("l.docx", zttest::ReadFile(SamplesDir() + "letter.docx"));
    int err = 0;
    // Without ZIP_CREATE or ZIP_TRUNCATE the existing archive is opened for changes and its other
    // entries are kept.
    zip_t *z = zip_open(path.c_str(), 0, &err);
    EXPECT_NE(z, nullptr);
    if (!z) return Bytes();
    // The buffers are not copied, so `core` and `custom` must stay alive until zip_close; as
    // parameters of this function they do. ZIP_FL_OVERWRITE replaces an entry of that name and
    // adds it if there is none.
    zip_file_add(z, "docProps/core.xml", zip_source_buffer(z, core.data(), core.size(), 0),
                 ZIP_FL_OVERWRITE);
    zip_file_add(z, "docProps/custom.xml", zip_source_buffer(z, custom.data(), custom.size(), 0),
                 ZIP_FL_OVERWRITE);
    // If writing fails, the file on disk keeps its old contents and the caller would test the
    // unchanged sample, so the result is checked.
    EXPECT_EQ(zip_close(z), 0);
    return zttest::ReadFile(path);
}

// With CHARSET_UNICODE in use, texts in every script and user-defined properties of every type
// reach the list unit for unit, names included.
TEST(PropsPackages, UnicodeInUseKeepsEveryTextThroughTheLibrary) {
    zttest::CountingHost host;
    auto t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    // Mixes several scripts and a surrogate pair, so that no single-byte character set could hold
    // it all.
    const std::string title = "گزارش سالیانه · 年度报告 · تقرير · 😀";
    const std::string core = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>)") +
                             title + "</dc:title><dc:creator>علی</dc:creator></cp:coreProperties>";
    const Bytes file = LetterWith(core, kCustom);
    // The same file and table are used twice with only the character set changed, so any
    // difference in the texts comes from the library's conversion.
    for (int32_t inUse : {CHARSET_UNICODE, CHARSET_CP1256}) {
        t->CharsetInUse = inUse;
        MemIO io(file);
        PropertyList list{};
        ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1) << inUse;
        // The 13 properties kept from kCustom, in either character set: a text that cannot be
        // fully converted is still listed.
        ASSERT_EQ(list.count, PROPERTY_STANDARD_COUNT + 13) << inUse;
        if (inUse == CHARSET_UNICODE) {
            EXPECT_EQ(Raw16(reinterpret_cast<const char *>(list.entries[1].value)), Utf16Le(title));
            EXPECT_EQ(Raw16(reinterpret_cast<const char *>(list.entries[3].value)), Utf16Le("علی"));
            // The offsets from here follow the order in kCustom without the skipped "Tags": 0
            // Client, 1 Count, 4 Done, 6 Ratio, 8 Due, 9 名前, 11 😀 mood.
            const PropertyEntry *u = &list.entries[PROPERTY_STANDARD_COUNT];
            EXPECT_EQ(Raw16(u[0].name), Utf16Le("Client"));
            EXPECT_EQ(u[0].type, PROPTYPE_TEXT);
            EXPECT_EQ(Raw16(reinterpret_cast<const char *>(u[0].value)), Utf16Le("Acme ی"));
            EXPECT_EQ(u[1].type, PROPTYPE_INT);
            EXPECT_EQ(int32_t(u[1].value), -42);
            EXPECT_EQ(u[4].type, PROPTYPE_BOOL);
            EXPECT_EQ(u[6].type, PROPTYPE_DOUBLE);
            EXPECT_EQ(u[8].type, PROPTYPE_TIME);
            EXPECT_EQ(Time(reinterpret_cast<const uint8_t *>(u[8].value)), 133537620300000000ull);
            EXPECT_EQ(Raw16(u[9].name), Utf16Le("名前"));
            EXPECT_EQ(Raw16(reinterpret_cast<const char *>(u[9].value)), Utf16Le("値"));
            EXPECT_EQ(Raw16(u[11].name), Utf16Le("😀 mood"));
        } else {
            // cp1256 has the Arabic yeh but not the Farsi one (U+06CC): what a single-byte set
            // lacks becomes '?', which is why a host that wants every text asks for Unicode.
            EXPECT_EQ(EntryText(list, 3), "\xDA\xE1?");
            EXPECT_EQ(EntryText(list, PROPERTY_STANDARD_COUNT), "Acme ?");
            EXPECT_STREQ(list.entries[PROPERTY_STANDARD_COUNT].name, "Client");
        }
        t->GetSummaryProperties(t.get(), io.io(), &list, 1);
    }
}

// Documents that a real writer made: LibreOffice Writer, run headless on this machine, saves a
// flat ODF document with Persian, emoji and typed user-defined fields as .docx and .odt.
// Through the detector and the modules, with Unicode in use, every text arrives unit for unit.
TEST(PropsPackages, RealWriterDocumentsKeepEveryText) {
    // The test depends on a program that may not be installed; without it the test is skipped, not
    // failed.
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
    zttest::TempDir dir;
    const std::string meta = R"(<office:meta><dc:title>گزارش سالیانه 😀</dc:title><meta:initial-creator>علی</meta:initial-creator>
<meta:user-defined meta:name="مشتری">شرکت ی</meta:user-defined>
<meta:user-defined meta:name="Amount" meta:value-type="float">3.5</meta:user-defined>
<meta:user-defined meta:name="Approved" meta:value-type="boolean">true</meta:user-defined>
<meta:user-defined meta:name="Due" meta:value-type="date">2024-03-01T10:20:30</meta:user-defined>
</office:meta>)";
    const std::string head = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3" )";
    // The flat format is one XML file, so the input can be written as text, with no package to
    // build.
    dir.write("doc.fodt", head + R"(office:mimetype="application/vnd.oasis.opendocument.text">)" + meta +
                              "<office:body><office:text><text:p>x</text:p></office:text></office:body></office:document>");
    // Changing to the temporary directory makes the input name resolve and the output land there.
    // HOME and the profile also point into it, so the user's own settings are neither read nor
    // changed, and the timeout ends a conversion that hangs.
    const std::string run = "cd '" + dir.path() + "' && HOME='" + dir.path() +
                            "' timeout 100 soffice --headless --norestore -env:UserInstallation=file://" +
                            dir.path() + "profile --convert-to ";
    // Each string holds the target format and then the input file. The runs follow one another,
    // since both use the same profile.
    for (const char *cmd : {"docx doc.fodt", "odt doc.fodt"})
        ASSERT_EQ(std::system((run + cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;

    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    t->CharsetInUse = CHARSET_UNICODE;
    for (const char *file : {"doc.docx", "doc.odt"}) {
        MemIO io(zttest::ReadFile(dir.file(file)));
        // The converter can report success without having written a file, so the output itself is
        // checked.
        ASSERT_FALSE(io.data.empty()) << file;
        PropertyList list{};
        ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1) << file;
        EXPECT_EQ(Raw16(reinterpret_cast<const char *>(list.entries[1].value)),
                  Utf16Le("گزارش سالیانه 😀")) << file;
        EXPECT_EQ(Raw16(reinterpret_cast<const char *>(list.entries[3].value)), Utf16Le("علی")) << file;
        // The writer may order the fields its own way: look them up by name.
        std::map<std::string, const PropertyEntry *> users;
        // Names are UTF-16LE in this mode and are turned into UTF-8 for use as keys. The map
        // stores pointers into the list, so it must not be used after the release at the end of
        // the loop body.
        for (int32_t i = PROPERTY_STANDARD_COUNT; i < list.count; ++i)
            if (list.entries[i].present && list.entries[i].name) users[U8(list.entries[i].name)] = &list.entries[i];
        ASSERT_EQ(users.size(), 4u) << file;
        // Checked before indexing: operator[] would insert a null pointer for a missing name, and
        // the next line would follow it.
        ASSERT_TRUE(users.count("مشتری")) << file;
        EXPECT_EQ(users["مشتری"]->type, PROPTYPE_TEXT);
        EXPECT_EQ(U8(reinterpret_cast<const char *>(users["مشتری"]->value)), "شرکت ی") << file;
        ASSERT_TRUE(users.count("Amount") && users.count("Approved") && users.count("Due")) << file;
        EXPECT_EQ(users["Amount"]->type, PROPTYPE_DOUBLE) << file;
        double d = 0;
        std::memcpy(&d, reinterpret_cast<const void *>(users["Amount"]->value), 8);
        EXPECT_EQ(d, 3.5) << file;
        EXPECT_EQ(users["Approved"]->type, PROPTYPE_BOOL) << file;
        // Any nonzero value counts as true here.
        EXPECT_NE(users["Approved"]->value, 0) << file;
        EXPECT_EQ(users["Due"]->type, PROPTYPE_TIME) << file;
        // The source date has no zone, and must still arrive as 10:20:30 UTC after the writer has
        // stored it in its own form.
        EXPECT_EQ(Time(reinterpret_cast<const uint8_t *>(users["Due"]->value)), 133537620300000000ull) << file;
        t->GetSummaryProperties(t.get(), io.io(), &list, 1);
    }
}

TEST(PropsPackages, IsoTimesAndDurations) {
    // Inside this test the struct hides the helper function Time. `ok` is separate from the value
    // because 0 is a valid result: it is 1601-01-01, the start of the count, and anything earlier
    // is refused. Forms with a zone are moved to UTC, so 12:20:30+02:00 and 05:20:30-0500 both
    // equal 10:20:30Z. Without seconds the value is 300000000 ticks lower, and a date alone means
    // midnight.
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
        // On a refusal only the return value is checked, so nothing here promises what `v` then
        // holds.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // P1DT1S is 86401 seconds, or 864010000000 ticks. A bare "PT" has no component, "1H" lacks the
    // leading P, and the last text would need about 3.6e24 ticks, far past 64 bits, so it must be
    // refused and not wrap round.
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
    // The second name has capitals so that the lookup in another case has something to find.
    const Bytes good = Package({{"docProps/core.xml", body}, {"Word/Document.xml", "<w/>"}});
    struct Case {
        const char *what;
        Bytes file;
        // Whether Open itself must succeed. When it is false the later members are placeholders,
        // because the loop moves on before using them.
        bool opens;
        const char *name;
        // The most bytes the caller accepts. The entry has 3000, so a bound of 3000 passes and
        // 2999 is TooLarge. The lying entries use 4096, above every size involved, so their
        // refusal comes from the mismatch and not from the bound.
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
        // Declared after `io`, so it is destroyed first and never outlives the file it reads from.
        ztc::ZipReader zip(&t->Memory);
        ASSERT_EQ(zip.Open(io.io()), c.opens) << c.what;
        if (!c.opens) continue;
        EXPECT_EQ(zip.Count(), 2u) << c.what;
        ztc::ZipBuffer buf;
        EXPECT_EQ(zip.Read(c.name, c.bound, &buf), c.status) << c.what;
        EXPECT_EQ(buf.size(), c.size) << c.what;
        if (c.status == ztc::ZipStatus::Ok) {
            ASSERT_NE(buf.data(), nullptr);
            // The buffer has a zero byte after its contents, not counted in size(), so the text
            // can also be used as a C string.
            EXPECT_EQ(buf.data()[buf.size()], '\0') << c.what;
        } else {
            // A failed read must leave no partial data behind for a caller to use by mistake.
            EXPECT_EQ(buf.data(), nullptr) << c.what;
        }
    }
    // A look at the head of an entry reads no further than asked.
    {
        MemIO io(good);
        ztc::ZipReader zip(&t->Memory);
        ASSERT_TRUE(zip.Open(io.io()));
        ztc::ZipBuffer buf;
        // Unlike the bound of Read, this limit is not an error: the entry has 3000 bytes, and
        // asking for 10 gives the first 10.
        ASSERT_EQ(zip.ReadHead("docProps/core.xml", 10, &buf), ztc::ZipStatus::Ok);
        EXPECT_EQ(Bytes(buf.data(), buf.size()), Bytes(10, 'a'));
        // An entry shorter than the limit comes back whole, 4 bytes here. The same buffer is used
        // again, so the new contents must replace the old.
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
        // The number of reads that a complete open and extraction take, which sets how many
        // failure points the loop below tries.
        reads = io.reads;
    }
    // Makes sure that the loop has several points to fail at and cannot pass by doing almost
    // nothing.
    ASSERT_GT(reads, 2);
    for (long from = 1; from <= reads; ++from) {
        MemIO io(good);
        // From this read on, every one fails, as with a file that becomes unreadable part way.
        io.failReadsFrom = from;
        ztc::ZipReader zip(&t->Memory);
        ztc::ZipBuffer buf;
        // Early failures stop Open. If it succeeds, the failing read must still lie ahead, because
        // `from` is no larger than the number a full run needs, so Read has to hit it and report
        // Broken.
        if (zip.Open(io.io())) {
            EXPECT_EQ(zip.Read("docProps/core.xml", 4096, &buf), ztc::ZipStatus::Broken) << from;
        }
    }
    {
        MemIO io(good);
        ztc::ZipReader zip(&t->Memory);
        ASSERT_TRUE(zip.Open(io.io()));
        ztc::ZipBuffer buf;
        // Armed only after Open has succeeded, so the refused allocation is one made by Read,
        // which must report NoMemory and not blame the archive.
        host.failAt(1);
        EXPECT_EQ(zip.Read("docProps/core.xml", 4096, &buf), ztc::ZipStatus::NoMemory);
        host.reset();
        host.failAt(1);
        // Open returns only true or false, so running out of memory there looks the same as a bad
        // archive.
        ztc::ZipReader other(&t->Memory);
        EXPECT_FALSE(other.Open(io.io()));
        host.reset();
    }
    // Covers every block above: readers and buffers are local to their scopes, so after refused,
    // broken and failed runs alike nothing may remain allocated.
    EXPECT_EQ(host.liveBlocks(), before) << host.report();
}
