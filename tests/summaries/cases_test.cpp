// Hand-made documents for the cases the writer samples do not reach: code pages and escapes of
// RTF, character-set declarations of HTML, PDF text strings, dates and the XMP rules, and the
// bounds every reader keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "modules/sumkit/sumkit.h"
#include "modules/zthtmsa/html_summary.h"
#include "modules/ztpdfsa/pdf_summary.h"
#include "modules/ztrtfsa/rtf_summary.h"
#include "runner.h"
#include "test_support.h"
#include "mem_stream.h"

using namespace sumtest;

namespace {

// Expected times go through ztsk::ParseIsoTime, so they come out in the unit the readers report
// and compare by plain equality. A string that does not parse fails the running test without
// stopping it.
uint64_t Iso(const char *s) {
    uint64_t ft = 0;
    EXPECT_TRUE(ztsk::ParseIsoTime(s, &ft)) << s;
    return ft;
}

// gtest builds a new fixture for each TEST_F, so each test gets a table of its own, while all the
// documents read within one test share it. The three helpers differ just in the module whose entry
// they look up; the lookup is repeated on each call and nothing is kept between calls.
class Cases : public ::testing::Test {
protected:
    zttest::TablePtr t = zttest::MakeTable();
    Result Rtf(const std::string &s) { return RunBytes(t.get(), Entry(t.get(), "ztrtfsa.dll"), s); }
    Result Html(const std::string &s) { return RunBytes(t.get(), Entry(t.get(), "zthtmsa.dll"), s); }
    Result Pdf(const std::string &s) { return RunBytes(t.get(), Entry(t.get(), "ztpdfsa.dll"), s); }
};

// ---- RTF ----

TEST_F(Cases, RtfTexts) {
    struct Row {
        const char *what;
        std::string rtf;
        const char *field;
        const char *want; // null: absent
    } rows[] = {
        {"code page 1251 escapes", R"({\rtf1\ansi\ansicpg1251{\info{\title \'cf\'f0\'e8\'ec\'e5\'f0}}})", "Title", "Пример"},
        {"code page 932 pairs", R"({\rtf1\ansi\ansicpg932{\info{\title \'95\'f1\'8d\'90\'8f\'91}}})", "Title", "報告書"},
        {"no code page: 1252", R"({\rtf1\ansi{\info{\author J\'e9r\'f4me}}})", "Author", "Jérôme"},
        {"\\mac", R"({\rtf1\mac{\info{\author \'8e}}})", "Author", "é"},
        {"\\u with one fallback", R"({\rtf1\ansi{\info{\title \u1055?\u1088?}}})", "Title", "Пр"},
        {"\\uc2 skips two", R"({\rtf1\ansi{\info{\title \uc2\u1055\'3f\'3f x}}})", "Title", "П x"},
        {"\\uc0 skips none", R"({\rtf1\ansi{\info{\title \uc0\u1055\u1088}}})", "Title", "Пр"},
        {"negative \\u", R"({\rtf1\ansi{\info{\title \u-3913?}}})", "Title", "\xEF\x82\xB7"}, // U+F0B7
        {"fallback ends at a group", R"({\rtf1\ansi{\info{\title {\uc3\u1055}ab}}})", "Title", "Пab"},
        {"nested formatting", R"({\rtf1\ansi{\info{\title Big {\b bold} end}}})", "Title", "Big bold end"},
        {"escaped braces", R"({\rtf1\ansi{\info{\title a\{b\}c\\d}}})", "Title", "a{b}c\\d"},
        {"symbols", R"({\rtf1\ansi{\info{\title \lquote x\rquote\~\emdash}}})", "Title", "‘x’\xC2\xA0—"},
        {"first author wins", R"({\rtf1\ansi{\info{\author A}{\author B}}})", "Author", "A"},
        {"operator", R"({\rtf1\ansi{\info{\operator Op}}})", "LastAuthor", "Op"},
        {"doccomm", R"({\rtf1\ansi{\info{\doccomm Note}}})", "Comments", "Note"},
        {"\\ud beats \\upr", R"({\rtf1\ansi{\info{\upr{\title ??}{\*\ud{\title \u1055\'3f\u1088\'3f}}}}})", "Title", "Пр"},
        {"unknown ignorable group dropped", R"({\rtf1\ansi{\info{\title a{\*\foo hidden}b}}})", "Title", "ab"},
        {"generator", R"({\rtf1\ansi{\*\generator Msftedit 5.41.21.2510;}{\info{\title x}}})", "AppName", "Msftedit 5.41.21.2510"},
        {"version", R"({\rtf1\ansi{\info\version7{\title x}}})", "RevNumber", "7"},
        {"binary data stepped over", "{\\rtf1\\ansi{\\info{\\title a\\bin3 }{}b}}}", "Title", "ab"},
        {"parameter out of range ignored", R"({\rtf1\ansi{\info{\title a\u99999999999 b}}})", "Title", "ab"},
        {"UTF-8 code page", "{\\rtf1\\ansi\\ansicpg65001{\\info{\\title \\'d0\\'9f}}}", "Title", "П"},
        {"info after the body starts is not read", R"({\rtf1\ansi\pard text{\info{\title x}}})", "Title", nullptr},
    };
    // An absent field is looked for with count, which tells it from a field that is there but
    // empty. The absent row does not ask whether the document was summarised. For the others the
    // ASSERT ends the whole test, so the rows after a failing one are not run.
    for (const Row &r : rows) {
        Result got = Rtf(r.rtf);
        EXPECT_TRUE(got.problems.empty()) << r.what;
        if (!r.want) {
            EXPECT_EQ(got.text.count(r.field), 0u) << r.what;
            continue;
        }
        ASSERT_TRUE(got.summarised) << r.what;
        EXPECT_EQ(got.text[r.field], r.want) << r.what;
    }
}

TEST_F(Cases, RtfNumbersDatesAndUserProperties) {
    // The adjacent literals join into one document, so braces balance across the pieces and not
    // within each. The user properties stand in a group of their own after the info group and
    // before \pard, where the body begins.
    Result r = Rtf(R"({\rtf1\ansi{\info{\title T}{\creatim\yr2023\mo2\dy3\hr4\min5\sec6})"
                   R"({\revtim\yr2023\mo3\dy4\hr5\min6}{\printim\yr0\mo0\dy0}\edmins42\nofpages3)"
                   R"(\nofwords100\nofchars600{\*\company Co}{\manager M}}{\*\userprops {\propname Num})"
                   R"(\proptype3{\staticval 42}{\propname Flag}\proptype11{\staticval 1}{\propname Text})"
                   R"(\proptype30{\staticval \u1055?}{\propname Real}\proptype5{\staticval 2.5}}\pard Body\par})");
    ASSERT_TRUE(r.summarised);
    // RTF times name no zone; the expected values take their digits as UTC unchanged. \revtim has
    // no \sec, which counts as second 0.
    EXPECT_EQ(r.time["Create_DTM"], Iso("2023-02-03T04:05:06Z"));
    EXPECT_EQ(r.time["LastSave_DTM"], Iso("2023-03-04T05:06:00Z"));
    // A \printim whose year, month and day are all 0 is no date and must leave the field out, not
    // report some earliest time.
    EXPECT_EQ(r.time.count("LastPrinted"), 0u);
    // An editing time is a duration in the same 100-nanosecond units as the times: 42 minutes are
    // 42 * 60 * 10000000 = 25200000000.
    EXPECT_EQ(r.time["EditTime"], uint64_t(42) * 60 * 10000000);
    EXPECT_EQ(r.count["PageCount"], 3);
    EXPECT_EQ(r.count["WordCount"], 100);
    EXPECT_EQ(r.count["CharCount"], 600);
    // The map is compared whole, so a surplus property fails as surely as a lost one. \company and
    // \manager arrive here beside the named properties and not among the texts. Values are text
    // whatever their \proptype, and the real number 2.5 is written with six decimals.
    std::map<std::string, std::string> want = {{"Company", "Co"}, {"Manager", "M"}, {"Num", "42"},
                                               {"Flag", "1"},     {"Text", "П"},    {"Real", "2.500000"}};
    EXPECT_EQ(r.user, want);
}

TEST_F(Cases, RtfThatGivesNothing) {
    // Each row must be turned down quietly: not opened, and no problem recorded. The cut document
    // shows that a complete \title is given up too when the info group never closes. The last two
    // rows hold a readable title as well, so it is the 300 nested groups and the 40-letter control
    // word that make the reader give up.
    struct Row {
        const char *what;
        std::string rtf;
    } rows[] = {
        {"not RTF", "{\\rtx1 hello}"},
        {"empty", ""},
        {"an empty info group", R"({\rtf1\ansi{\info}})"},
        {"cut inside the info group", R"({\rtf1\ansi{\info{\title Whole}{\author Cut)"},
        {"groups nested past the bound", "{\\rtf1{\\info" + std::string(300, '{') + "\\title x" + std::string(300, '}') + "}}"},
        {"a control word of 40 letters", "{\\rtf1{\\info{\\title x}\\" + std::string(40, 'a') + "}}"},
    };
    for (const Row &r : rows) {
        Result got = Rtf(r.rtf);
        EXPECT_FALSE(got.opened) << r.what;
        EXPECT_TRUE(got.problems.empty()) << r.what;
    }
}

TEST_F(Cases, RtfAgreesWithExiftoolOnCodePages) {
    if (!HaveExiftool()) GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    zttest::TempDir dir;
    std::string path = dir.write("cp.rtf", R"({\rtf1\ansi\ansicpg1251{\info{\title \'cf\'f0\'e8\'ec\'e5\'f0})"
                                           R"({\author \'c8\'e2\'e0\'ed}{\operator \u1052?\u1072?}}\pard x\par})");
    Result r = Rtf(zttest::ReadFile(path));
    auto tags = Exiftool(path);
    ASSERT_EQ(tags.count("RTF:Title"), 1u);
    EXPECT_EQ(r.text["Title"], tags.find("RTF:Title")->second);
    EXPECT_EQ(r.text["Author"], tags.find("RTF:Author")->second);
    EXPECT_EQ(r.text["LastAuthor"], tags.find("RTF:LastModifiedBy")->second);
}

TEST(RtfCodePages, MapToTheLibrarysCharsets) {
    EXPECT_EQ(ztrtf::CharsetOfCodePage(1251), CHARSET_CP1251);
    EXPECT_EQ(ztrtf::CharsetOfCodePage(1258), CHARSET_CP1258);
    EXPECT_EQ(ztrtf::CharsetOfCodePage(932), CHARSET_CP932);
    EXPECT_EQ(ztrtf::CharsetOfCodePage(874), CHARSET_CP874);
    EXPECT_EQ(ztrtf::CharsetOfCodePage(866), CHARSET_CP866);
    EXPECT_EQ(ztrtf::CharsetOfCodePage(28595), CHARSET_8859_5);
    EXPECT_EQ(ztrtf::CharsetOfCodePage(10000), CHARSET_MACDOC);
    // 0 is the answer for UTF-8 as well as for a number that is not known, such as 1. A caller
    // that has to decode UTF-8 must therefore look at the code page itself and not at this result.
    EXPECT_EQ(ztrtf::CharsetOfCodePage(65001), 0);
    EXPECT_EQ(ztrtf::CharsetOfCodePage(1), 0);
}

// ---- HTML ----

TEST_F(Cases, HtmlCharsets) {
    const std::string cyr1251 = "\xcf\xf0\xe8\xec\xe5\xf0"; // "Пример" in windows-1251
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // It is 2 bytes of byte-order mark plus 17 units of 2 bytes (7 for the opening tag, 2 letters,
    // 8 for the closing tag), 36 in all. Change the markup and this number has to change with it.
    const std::string u16le("\xff\xfe<\0t\0i\0t\0l\0e\0>\0\x1f\x04@\x04<\0/\0t\0i\0t\0l\0e\0>\0", 36);
    // The same 17 units with the high byte first, so U+041F is stored as 04 1F here and as 1F 04
    // above.
    const std::string u16be("\xfe\xff\0<\0t\0i\0t\0l\0e\0>\x04\x1f\x04@\0<\0/\0t\0i\0t\0l\0e\0>", 36);
    // The order of authority is byte-order mark, then XML declaration, then the first meta. In the
    // koi8-unknown row the first meta settles the matter although its label is not known: it falls
    // back to windows-1252, where E9 is é. Had the later utf-8 been used, the lone E9 would have
    // become U+FFFD. The damaged UTF-8 row splits its literal before "b", since b is a hex digit
    // and would be drawn into the \xff escape.
    struct Row {
        const char *what;
        std::string html;
        const char *want;
    } rows[] = {
        {"UTF-8 byte-order mark beats meta", "\xef\xbb\xbf<meta charset=windows-1251><title>\xd0\x9f</title>", "П"},
        {"UTF-16LE byte-order mark", u16le, "Пр"},
        {"UTF-16BE byte-order mark", u16be, "Пр"},
        {"XML declaration", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><html><head><title>" + cyr1251 + "</title></head></html>", "Пример"},
        {"XML declaration beats meta", "<?xml version='1.0' encoding='utf-8'?><html><head><meta charset=\"windows-1251\"/><title>\xd0\x9f</title></head></html>", "П"},
        {"meta charset", "<html><head><meta charset=\"windows-1251\"><title>" + cyr1251 + "</title></head></html>", "Пример"},
        {"meta http-equiv", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-unknown\"><meta charset=utf-8><title>\xe9</title></head></html>", "é"},
        {"http-equiv first", "<html><head><meta http-equiv=\"content-type\" content=\"text/html;charset=windows-1251\"><title>" + cyr1251 + "</title></head></html>", "Пример"},
        {"Shift_JIS", "<html><head><meta charset=\"Shift_JIS\"><title>\x95\xf1\x8d\x90\x8f\x91</title></head></html>", "報告書"},
        {"default windows-1252", "<html><head><title>caf\xe9 \x80</title></head></html>", "café €"},
        {"ISO-8859-1 read as windows-1252", "<html><head><meta charset=iso-8859-1><title>\x93q\x94</title></head></html>", "“q”"},
        {"UTF-8 damaged bytes become U+FFFD", "<meta charset=utf-8><title>a\xff" "b</title>", "a\xEF\xBF\xBD" "b"},
        {"entities", "<title>Fish &amp; chips &eacute; &#x41F;</title>", "Fish & chips é П"},
    };
    // Damaged input is no problem to report: the row with the stray FF byte must also leave the
    // problem list empty.
    for (const Row &r : rows) {
        Result got = Html(r.html);
        ASSERT_TRUE(got.summarised) << r.what;
        EXPECT_EQ(got.text["Title"], r.want) << r.what;
        EXPECT_TRUE(got.problems.empty()) << r.what;
    }
}

TEST_F(Cases, HtmlMetaNames) {
    // Names compare without regard to case, and a plain name beats its Dublin Core counterpart
    // whichever comes first: the title element wins over DC.title, AUTHOR over dc.creator. A meta
    // with property in place of name is passed over, and so is one in the body.
    Result r = Html("<!DOCTYPE html><html><head><title> The  title </title>"
                    "<meta name=\"DC.title\" content=\"DC title\"><meta name=\"AUTHOR\" content=\"Ann\">"
                    "<meta name=\"dc.creator\" content=\"Not used\"><meta name=\"DC.Subject\" content=\"Topic\">"
                    "<meta name=\"description\" content=\"About\"><meta name=\"keywords\" content=\"a, b\">"
                    "<meta name=\"generator\" content=\"Gen 1\"><meta name=\"DCTERMS.created\" content=\"2020-01-02\">"
                    "<meta name=\"dc.date.modified\" content=\"2020-01-03T04:05:06+02:00\">"
                    "<meta name=\"robots\" content=\"noindex\"><meta property=\"og:title\" content=\"x\">"
                    "</head><body><meta name=\"late\" content=\"not in the head\"></body></html>");
    ASSERT_TRUE(r.summarised);
    // Blanks at both ends are trimmed, while the two between the words stay.
    EXPECT_EQ(r.text["Title"], "The  title");
    EXPECT_EQ(r.text["Author"], "Ann");
    EXPECT_EQ(r.text["Subject"], "Topic");
    EXPECT_EQ(r.text["Comments"], "About");
    EXPECT_EQ(r.text["Keywords"], "a, b");
    EXPECT_EQ(r.text["AppName"], "Gen 1");
    EXPECT_EQ(r.time["Create_DTM"], Iso("2020-01-02T00:00:00Z"));
    // The offset is taken off to reach UTC: 04:05:06+02:00 is 02:05:06Z.
    EXPECT_EQ(r.time["LastSave_DTM"], Iso("2020-01-03T02:05:06Z"));
    // Just the name without a standard field ends up here. The Dublin Core values that lost to a
    // plain name must not reappear as user properties.
    std::map<std::string, std::string> user = {{"robots", "noindex"}};
    EXPECT_EQ(r.user, user);

    // Dublin Core fills in what the plain names do not give.
    Result dc = Html("<head><meta name=\"DC.title\" content=\"DC title\"><meta name=\"DC.creator\" content=\"Bo\">"
                     "<meta name=\"DC.description\" content=\"D\"></head>");
    EXPECT_EQ(dc.text["Title"], "DC title");
    EXPECT_EQ(dc.text["Author"], "Bo");
    EXPECT_EQ(dc.text["Comments"], "D");
}

TEST_F(Cases, HtmlCutShortSaysNothingOfWhatWasCut) {
    // The author's tag is complete and is kept; the title has no end tag, so half of it must not
    // pass for the whole. This differs from RTF, where a cut info group gives nothing.
    Result cut = Html("<html><head><meta name=\"author\" content=\"Ann\"><title>Half a ti");
    EXPECT_EQ(cut.text.count("Title"), 0u);
    EXPECT_EQ(cut.text["Author"], "Ann");
    // Here the cut falls inside the attribute value, so not one complete item is left and the
    // document does not open.
    Result none = Html("<html><head><meta name=\"author\" content=\"An");
    EXPECT_FALSE(none.opened);
    EXPECT_FALSE(Html("").opened);
    EXPECT_FALSE(Html("<html><body><p>No head at all</p></body></html>").opened);
}

TEST(HtmlLabels, AsBrowsersReadThem) {
    // Blanks around a label and its case do not matter. 0 means UTF-8, and a UTF-16 label gives
    // -1, a value apart from the character sets. A label that is not known gives windows-1252,
    // whereas the RTF mapping answers 0 for an unknown number.
    EXPECT_EQ(zthtm::CharsetOfLabel(" UTF-8 "), 0);
    EXPECT_EQ(zthtm::CharsetOfLabel("utf-16le"), -1);
    EXPECT_EQ(zthtm::CharsetOfLabel("US-ASCII"), CHARSET_CP1252);
    EXPECT_EQ(zthtm::CharsetOfLabel("EUC-KR"), CHARSET_CP949);
    EXPECT_EQ(zthtm::CharsetOfLabel("big5"), CHARSET_CP950);
    EXPECT_EQ(zthtm::CharsetOfLabel("x-unknown"), CHARSET_CP1252);
}

// ---- PDF ----

// A PDF with the given objects (1 the catalog, 2 the pages), a correct cross-reference table and
// a trailer naming the Info dictionary when there is one.
std::string MakePdf(const std::vector<std::string> &objects, bool withInfo) {
    // The comment line with four bytes above 0x7F is the customary sign that a PDF holds binary
    // data.
    std::string out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    // The offset is taken before the object is written, so it points at the object's number.
    // Numbers start at 1, because entry 0 of the table is the head of the free list; that entry is
    // also why the table and /Size count one more than there are objects.
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        // A cross-reference entry is exactly 20 bytes long: ten digits, a blank, five digits, a
        // blank, the letter, a blank and the newline. Readers may step through the table by that
        // size, so the blank before the newline has to stay.
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    // The Info dictionary is taken to be object 3, so a caller passing withInfo must put it third
    // in the list. A metadata stream then comes fourth, as the catalogs that refer to 4 0 R
    // expect.
    if (withInfo) out += " /Info 3 0 R";
    // startxref holds the byte offset of the word xref, which was noted before the table was
    // added.
    out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// /Length counts the data alone; the newline before endstream does not belong to it. There is no
// /Filter, so the stored bytes are the decoded ones.
std::string Stream(const std::string &data) {
    return "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(data.size()) + " >>\nstream\n" +
           data + "\nendstream";
}

// The rdf:Description start tag is left open, so the body must first finish it: either with
// attributes and then ">", as in "xmp:CreatorTool='Tool from XMP'>", or with ">" at once.
std::string Xmp(const std::string &body) {
    return "<?xpacket begin='\xef\xbb\xbf' id='W5M0MpCehiHzreSzNTczkc9d'?>"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
           "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/' " +
           body + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

TEST_F(Cases, PdfInfoAndXmp) {
    // The rule under test is that XMP beats Info, unless the XMP value holds U+FFFD and the Info
    // value does not. Subject and Keywords are both damaged here, so that the Info dictionary
    // below decides which of them is replaced.
    std::string xmp = Xmp("xmp:CreatorTool='Tool from XMP'>"
                          "<dc:title><rdf:Alt><rdf:li xml:lang='de'>Titel</rdf:li><rdf:li xml:lang='x-default'>XMP title</rdf:li></rdf:Alt></dc:title>"
                          "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bo</rdf:li></rdf:Seq></dc:creator>"
                          "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>Sub\xef\xbf\xbd</rdf:li></rdf:Alt></dc:description>"
                          "<pdf:Keywords>k\xef\xbf\xbd</pdf:Keywords>"
                          "<xmp:CreateDate>2021-02-03T04:05:06+01:00</xmp:CreateDate>");
    // Info's Keywords is "k", U+FFFD and " too", damaged but longer than the XMP value, so the
    // result shows which source was used. CreationDate lies in 1999 for the same reason: the wrong
    // choice could not go unnoticed.
    std::string pdf = MakePdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>",
                               "<< /Type /Pages /Kids [] /Count 7 >>",
                               "<< /Title (Info title) /Author <FEFF041F0440> /Subject (Info subject)"
                               " /Keywords <FEFF006BFFFD00200074006F006F> /Creator (Info creator) /Producer (Maker \\(1\\))"
                               " /CreationDate (D:19990101000000Z) /ModDate (D:20220304050607-05'30')"
                               " /Company (ACME) /Trapped /False /Count 5 >>",
                               Stream(xmp)},
                              true);
    Result r = Pdf(pdf);
    ASSERT_TRUE(r.summarised);
    EXPECT_EQ(r.text["Title"], "XMP title");           // x-default of the Alt
    EXPECT_EQ(r.text["Author"], "Ann; Bo");            // the Seq, joined
    EXPECT_EQ(r.text["Subject"], "Info subject");      // damaged in XMP, whole in Info
    EXPECT_EQ(r.text["Keywords"], "k\xef\xbf\xbd");    // damaged in both: XMP's
    EXPECT_EQ(r.text["AppName"], "Tool from XMP");     // the attribute form
    EXPECT_EQ(r.time["Create_DTM"], Iso("2021-02-03T03:05:06Z"));
    // The XMP has no modification date, so Info's is used: 05:06:07 at five and a half hours
    // behind UTC is 10:36:07Z.
    EXPECT_EQ(r.time["LastSave_DTM"], Iso("2022-03-04T10:36:07Z"));
    EXPECT_EQ(r.count["PageCount"], 7);
    // The escaped parentheses lose their backslashes, the name /False becomes the text False, and
    // the number under /Count is left out. The page count of 7 comes from the pages object and not
    // from this /Count 5.
    std::map<std::string, std::string> user = {{"Producer", "Maker (1)"}, {"Company", "ACME"}, {"Trapped", "False"}};
    EXPECT_EQ(r.user, user);
}

TEST_F(Cases, PdfWithoutXmpOrInfo) {
    // In PDFDocEncoding the byte A0 is the euro sign, not the no-break space of Latin-1. The
    // author starts with an escape unit, the unit 656E (the letters "en") and a second escape
    // unit; all three go and "A" remains.
    Result info = Pdf(MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>",
                               "<< /Title (Caf\xe9 \xa0) /Author <FEFF001B656E001B0041> >>"},
                              true));
    ASSERT_TRUE(info.summarised);
    EXPECT_EQ(info.text["Title"], "Café €"); // PDFDocEncoding
    EXPECT_EQ(info.text["Author"], "A");     // the language escape dropped
    // A /Count of 0 leaves the page count out and does not report it as zero.
    EXPECT_EQ(info.count.count("PageCount"), 0u);
    // Nothing at all to say: no properties.
    EXPECT_FALSE(Pdf(MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}, false)).opened);
}

TEST_F(Cases, PdfXmpBombIsNotRead) {
    // A metadata stream that decodes to more than the bound is ignored; the Info is still read.
    std::string big(5u << 20, ' ');
    // The padding is 5 MiB of blanks after a complete, well-formed packet. Its title X would beat
    // Info's if the stream were read, so getting "Info" back proves that the whole stream was
    // passed over.
    Result r = Pdf(MakePdf({"<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>", "<< /Type /Pages /Kids [] /Count 1 >>",
                            "<< /Title (Info) >>", Stream(Xmp("><dc:title><rdf:Alt><rdf:li>X</rdf:li></rdf:Alt></dc:title>") + big)},
                           true));
    ASSERT_TRUE(r.summarised);
    EXPECT_EQ(r.text["Title"], "Info");
}

TEST_F(Cases, PdfStreamWithoutTell) {
    std::string pdf = MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 2 >>",
                               "<< /Title (No tell) >>"},
                              true);
    // Telling the position is something the reader can do without; seeking is not, and the stream
    // without it below must not open.
    zttest::MemStream m(pdf, /*withTell=*/false);
    Result r = sumtest::Run(t.get(), Entry(t.get(), "ztpdfsa.dll"), m.io());
    EXPECT_EQ(r.text["Title"], "No tell");
    zttest::MemStream noSeek(pdf, true, /*withSeek=*/false);
    EXPECT_FALSE(sumtest::Run(t.get(), Entry(t.get(), "ztpdfsa.dll"), noSeek.io()).opened);
    zttest::MemStream failing(pdf);
    // The flag is set before the run, and a stream whose reads fail must end as not opened, even
    // though its bytes are a good PDF.
    failing.failReads = true;
    EXPECT_FALSE(sumtest::Run(t.get(), Entry(t.get(), "ztpdfsa.dll"), failing.io()).opened);
}

// Long texts come out whole from every reader: no length limit below the document's own bounds.
TEST_F(Cases, LongTextsComeOutWhole) {
    // Three spellings of one text grow together: 100000 rounds of two letters make 200000
    // characters, or 400000 bytes of UTF-8. pdf16 begins with FEFF so that the hex string is read
    // as UTF-16BE.
    std::string want, rtf = R"({\rtf1\ansi{\info{\title )", html = "<meta charset=utf-8><title>", pdf16 = "FEFF";
    for (int i = 0; i < 100000; ++i) {
        want += "Пр";
        rtf += "\\u1055?\\u1088?";
        html += "Пр";
        pdf16 += "041F0440";
    }
    rtf += "}}}";
    html += "</title>";
    EXPECT_EQ(Rtf(rtf).text["Title"], want);
    EXPECT_EQ(Html(html).text["Title"], want);
    EXPECT_EQ(Pdf(MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 1 >>",
                           "<< /Title <" + pdf16 + "> >>"},
                          true))
                  .text["Title"],
              want);
}

TEST(PdfDates, Forms) {
    // The D: prefix may be left off, and a month or day not given counts as 1. Offsets are removed
    // to reach UTC: 03:04:05 at -05'30 is 08:34:05Z. Z may be followed by a stray apostrophe or by
    // a zero offset. Refused are 30 February, a field cut to one digit (2024013) and the year
    // 1500, though its form is right.
    struct Row {
        const char *pdf;
        const char *iso; // null: not a date
    } rows[] = {
        {"D:20240102030405+01'00'", "2024-01-02T02:04:05Z"},
        {"D:20240102030405-05'30", "2024-01-02T08:34:05Z"},
        {"D:20240102030405Z", "2024-01-02T03:04:05Z"},
        {"D:20240102030405Z'", "2024-01-02T03:04:05Z"},
        {"D:20240102030405Z00'00'", "2024-01-02T03:04:05Z"},
        {"D:20240102", "2024-01-02T00:00:00Z"},
        {"D:2024", "2024-01-01T00:00:00Z"},
        {"20240102030405", "2024-01-02T03:04:05Z"},
        {"D:20240230", nullptr},
        {"D:2024013", nullptr},
        {"D:15000101", nullptr},
        {"yesterday", nullptr},
        {"", nullptr},
    };
    for (const Row &r : rows) {
        uint64_t ft = 0;
        bool ok = ztpdf::ParsePdfDate(r.pdf, &ft);
        if (!r.iso) {
            EXPECT_FALSE(ok) << r.pdf;
            continue;
        }
        ASSERT_TRUE(ok) << r.pdf;
        EXPECT_EQ(ft, Iso(r.iso)) << r.pdf;
    }
}

TEST(IsoDates, Forms) {
    uint64_t a, b;
    // Both parses are asserted because a and b start without a value and the subtraction below
    // reads them.
    ASSERT_TRUE(ztsk::ParseIsoTime("2024-05-06T07:08:09.5Z", &a));
    ASSERT_TRUE(ztsk::ParseIsoTime("2024-05-06T07:08:09Z", &b));
    // Half a second is 5000000 units, which fixes the unit at 100 nanoseconds and shows that the
    // fraction is kept.
    EXPECT_EQ(a - b, 5000000u);
    // A date may stop after the year or the month, but a time has to give its minutes: T07 alone
    // is refused below. So are month 13, an offset of 25 hours and text after the date.
    EXPECT_TRUE(ztsk::ParseIsoTime("2024", &a));
    EXPECT_TRUE(ztsk::ParseIsoTime("2024-05", &a));
    EXPECT_FALSE(ztsk::ParseIsoTime("2024-13-01", &a));
    EXPECT_FALSE(ztsk::ParseIsoTime("2024-05-06T07", &a));
    EXPECT_FALSE(ztsk::ParseIsoTime("2024-05-06T07:08:09+25:00", &a));
    EXPECT_FALSE(ztsk::ParseIsoTime("2024-05-06 junk", &a));
}

TEST(PdfText, Strings) {
    // The length 8 is needed for the zero byte at the end. D83D DE00 is a surrogate pair: 0x10000
    // + (0x3D << 10) + 0x200 = U+1F600, one character out of two units.
    EXPECT_EQ(ztsk::ToUtf8(ztpdf::DecodeTextString(std::string("\xfe\xff\x04\x1f\xd8\x3d\xde\x00", 8))), "П😀");
    EXPECT_EQ(ztsk::ToUtf8(ztpdf::DecodeTextString("\xef\xbb\xbf\xd0\x9f")), "П");
    // Without a byte-order mark the bytes are PDFDocEncoding, where 8D and 8E are the curly double
    // quotes. The literal is split because "a" would otherwise count as a further hex digit.
    EXPECT_EQ(ztsk::ToUtf8(ztpdf::DecodeTextString("\x8d" "a\x8e")), "“a”");
    // A high surrogate with nothing after it becomes one U+FFFD; it is neither dropped nor written
    // out as invalid UTF-8.
    EXPECT_EQ(ztsk::ToUtf8(ztpdf::DecodeTextString(std::string("\xfe\xff\xd8\x3d", 4))), "\xEF\xBF\xBD");
}

} // namespace
