// The PDF, RTF and HTML summary readers on documents that real writers made on this machine
// (samples/writers/, see its README): every field is compared with what exiftool reads from the
// same file, and the texts set when the documents were made (Japanese, Arabic, Cyrillic) must
// come out whole.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "modules/sumkit/sumkit.h"
#include "runner.h"
#include "test_support.h"

using namespace sumtest;

namespace {

// Checks the summary modules against two references: the tags exiftool reads from the same sample,
// and texts, page counts and dates written down here. A sample's extension picks both its module
// and its mapping table. Each table row names a field, the exiftool tags that hold it and the way
// to compare it, and Compare walks the rows. kKnown drives the first two tests, while the date and
// password tests name their samples themselves. Only the exiftool comparison needs that program,
// so the other tests run without it. Extensions match in lower case only, and any other name
// counts as HTML.
const char *ModuleOf(const std::string &file) {
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".pdf") == 0) return "ztpdfsa.dll";
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".rtf") == 0) return "ztrtfsa.dll";
    return "zthtmsa.dll";
}

// exiftool joins list items (PDF keywords split at blanks and commas) with ", "; both sides are
// compared as their lists of words.
std::vector<std::string> Words(const std::string &s) {
    // Runs of separators give no empty words, so "a, b", "a;b" and "a b" all become {a, b}; the
    // order still counts. The separators are ASCII and cannot occur inside a multi-byte UTF-8
    // character, so an Arabic comma stays part of its word.
    std::vector<std::string> out;
    std::string w;
    for (char c : s) {
        if (c == ',' || c == ';' || c == ' ') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w.push_back(c);
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

// The three bytes are U+FFFD in UTF-8, the character a decoder puts in place of what it cannot
// read.
bool HasReplacement(const std::string &s) { return s.find("\xEF\xBF\xBD") != std::string::npos; }

struct Tags {
    std::multimap<std::string, std::string> all;
    // The first value of a tag, or null.
    const std::string *get(const std::string &tag) const {
        // The pointer returned aims into the map, so it must not be used after this object is
        // gone.
        auto it = all.find(tag);
        return it == all.end() ? nullptr : &it->second;
    }
};

// One of our fields and where exiftool keeps it: the XMP tag (PDF only; it wins unless its text
// is damaged and the other is not) and the plain tag.
struct Mapping {
    const char *ours;
    const char *xmpTag;
    const char *tag;
    // Also selects the map of Result to look in: kText and kWords use text, kTime uses time,
    // kCount uses count and kUser uses user.
    enum { kText, kWords, kTime, kCount, kUser } how;
};

const Mapping kPdf[] = {
    {"Title", "XMP-dc:Title", "PDF:Title", Mapping::kText},
    {"Subject", "XMP-dc:Description", "PDF:Subject", Mapping::kText},
    {"Author", "XMP-dc:Creator", "PDF:Author", Mapping::kText},
    {"Keywords", "XMP-pdf:Keywords", "PDF:Keywords", Mapping::kWords},
    {"AppName", "XMP-xmp:CreatorTool", "PDF:Creator", Mapping::kText},
    {"Create_DTM", "XMP-xmp:CreateDate", "PDF:CreateDate", Mapping::kTime},
    {"LastSave_DTM", "XMP-xmp:ModifyDate", "PDF:ModifyDate", Mapping::kTime},
    {"PageCount", nullptr, "PDF:PageCount", Mapping::kCount},
    {"Producer", nullptr, "PDF:Producer", Mapping::kUser},
};
// The RTF and HTML rows compare keywords as one whole text, separators included, unlike the PDF
// row.
const Mapping kRtf[] = {
    {"Title", nullptr, "RTF:Title", Mapping::kText},
    {"Subject", nullptr, "RTF:Subject", Mapping::kText},
    {"Author", nullptr, "RTF:Author", Mapping::kText},
    {"Keywords", nullptr, "RTF:Keywords", Mapping::kText},
    {"Comments", nullptr, "RTF:Comments", Mapping::kText},
    {"LastAuthor", nullptr, "RTF:LastModifiedBy", Mapping::kText},
    {"Create_DTM", nullptr, "RTF:CreateDate", Mapping::kTime},
    {"LastSave_DTM", nullptr, "RTF:ModifyDate", Mapping::kTime},
    {"LastPrinted", nullptr, "RTF:LastPrinted", Mapping::kTime},
    {"Company", nullptr, "RTF:Company", Mapping::kUser},
    {"Manager", nullptr, "RTF:Manager", Mapping::kUser},
    {"Category", nullptr, "RTF:Category", Mapping::kUser},
};
const Mapping kHtml[] = {
    {"Title", nullptr, "HTML:Title", Mapping::kText},
    {"Author", nullptr, "HTML:Author", Mapping::kText},
    {"Comments", nullptr, "HTML:Description", Mapping::kText},
    {"Keywords", nullptr, "HTML:Keywords", Mapping::kText},
    {"AppName", nullptr, "HTML:Generator", Mapping::kText},
    {"LastAuthor", nullptr, "HTML:Changedby", Mapping::kText},
    {"Subject", nullptr, "HTML-dc:Subject", Mapping::kText},
    {"Create_DTM", nullptr, "HTML:Created", Mapping::kTime},
    {"LastSave_DTM", nullptr, "HTML:Changed", Mapping::kTime},
};

bool AnyTime(const std::string &s, uint64_t *ft) {
    // exiftool's colon form is tried first, then the ISO form. *ft may be read only when the
    // result is true.
    if (ExifTime(s, ft)) return true;
    return ztsk::ParseIsoTime(s, ft);
}

// Compares every field that both exiftool and the module read; counts them in *agreed.
void Compare(const std::string &file, const Result &r, const Tags &tags, int *agreed) {
    const Mapping *begin, *end;
    // The name must contain a dot: without one rfind gives npos and substr throws.
    std::string ext = file.substr(file.rfind('.'));
    if (ext == ".pdf") begin = std::begin(kPdf), end = std::end(kPdf);
    else if (ext == ".rtf") begin = std::begin(kRtf), end = std::end(kRtf);
    else begin = std::begin(kHtml), end = std::end(kHtml);
    for (const Mapping *m = begin; m != end; ++m) {
        const std::string *x = m->xmpTag ? tags.get(m->xmpTag) : nullptr;
        const std::string *plain = tags.get(m->tag);
        const std::string *want = x;
        // With no XMP text the plain tag is taken, and that may be null too. A damaged XMP text
        // yields only to an undamaged plain one; if both are damaged, the XMP text stays the
        // expected value.
        if (!want || (HasReplacement(*want) && plain && !HasReplacement(*plain))) want = plain;
        if (!want) continue; // exiftool does not read it
        SCOPED_TRACE(file + " " + m->ours);
        switch (m->how) {
        case Mapping::kText:
        case Mapping::kWords: {
            auto it = r.text.find(m->ours);
            // A field that exiftool reads and the module lacks is a failure, not a skip. ASSERT
            // returns from Compare, so the rows after it go unchecked and *agreed keeps the count
            // reached so far.
            ASSERT_NE(it, r.text.end()) << "exiftool reads " << *want;
            if (m->how == Mapping::kWords) EXPECT_EQ(Words(it->second), Words(*want));
            else EXPECT_EQ(it->second, *want);
            break;
        }
        case Mapping::kTime: {
            uint64_t ft;
            // When neither parser takes the value, the module must have given no time at all. The
            // break below still reaches the counter, so an agreed absence counts as a compared
            // field.
            if (!AnyTime(*want, &ft)) {
                // exiftool shows a zero date ("0000:00:00 00:00:00") as it is stored: no date.
                EXPECT_EQ(r.time.count(m->ours), 0u) << *want;
                break;
            }
            auto it = r.time.find(m->ours);
            ASSERT_NE(it, r.time.end()) << "exiftool reads " << *want;
            EXPECT_EQ(it->second, ft) << *want;
            break;
        }
        case Mapping::kCount: {
            auto it = r.count.find(m->ours);
            ASSERT_NE(it, r.count.end()) << "exiftool reads " << *want;
            // The number is compared as decimal text, so 2 matches "2" but not "02".
            EXPECT_EQ(std::to_string(it->second), *want);
            break;
        }
        case Mapping::kUser: {
            auto it = r.user.find(m->ours);
            ASSERT_NE(it, r.user.end()) << "exiftool reads " << *want;
            EXPECT_EQ(it->second, *want);
            break;
        }
        }
        // Reached after a failed EXPECT as well: this tells how many fields were compared, not how
        // many matched.
        ++*agreed;
    }
}

// What one sample must give. Fields left out of texts and user are not checked, so a module may
// hand out more than is listed.
struct Known {
    const char *file;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::string> user;
    // 0 means that the page count is not checked, as for the RTF and HTML samples.
    int32_t pages;
};

// These three maps must stay above kKnown, which copies them while it is initialised: dynamic
// initialisation within one source file runs in order of definition.
const std::map<std::string, std::string> kJa = {
    {"Title", "報告書：四半期の結果"}, {"Author", "山田太郎"}, {"Keywords", "報告, 四半期"}};
const std::map<std::string, std::string> kAr = {
    {"Title", "تقرير ربع سنوي"}, {"Author", "أحمد علي"}, {"Keywords", "تقرير، ربع"}};
const std::map<std::string, std::string> kRu = {
    {"Title", "Квартальный отчёт"}, {"Author", "Иван Петров"}, {"Keywords", "отчёт, квартал"}};

// m is a copy, so the shared base is left unchanged. On an equal key the value from more wins;
// kJa's three texts with Subject and AppName added make five.
std::map<std::string, std::string> With(std::map<std::string, std::string> m,
                                        std::map<std::string, std::string> more) {
    for (auto &kv : more) m[kv.first] = kv.second;
    return m;
}

const Known kKnown[] = {
    {"lo-ja.pdf", With(kJa, {{"Subject", "財務"}, {"AppName", "Writer"}}), {{"Producer", "LibreOffice 7.4"}}, 1},
    {"lo-ar.pdf", With(kAr, {{"Subject", "المالية"}, {"AppName", "Writer"}}), {{"Producer", "LibreOffice 7.4"}}, 1},
    {"lo-ru.pdf", With(kRu, {{"Subject", "Финансы"}, {"AppName", "Writer"}}), {{"Producer", "LibreOffice 7.4"}}, 1},
    {"lo-ja.rtf", With(kJa, {{"Subject", "財務"}, {"Comments", "日本語のサンプル文書です。"}}), {{"Department", "財務"}}, 0},
    {"lo-ar.rtf", With(kAr, {{"Subject", "المالية"}, {"Comments", "وثيقة نموذجية باللغة العربية"}}), {{"Department", "المالية"}}, 0},
    {"lo-ru.rtf", With(kRu, {{"Subject", "Финансы"}, {"Comments", "Пример документа на русском языке"}}), {{"Department", "Финансы"}}, 0},
    {"lo-ja.html", With(kJa, {{"Comments", "日本語のサンプル文書です。"}, {"LastAuthor", "佐藤花子"}}), {{"Department", "財務"}, {"classification", "財務"}}, 0},
    {"lo-ar.html", With(kAr, {{"Comments", "وثيقة نموذجية باللغة العربية"}, {"LastAuthor", "فاطمة حسن"}}), {{"Department", "المالية"}}, 0},
    {"lo-ru.html", With(kRu, {{"Comments", "Пример документа на русском языке"}, {"LastAuthor", "Мария Иванова"}}), {{"Department", "Финансы"}}, 0},
    // The XMP packet ghostscript writes damages the non-Latin title and keywords; the Info
    // dictionary's texts win there.
    {"gs-pdfmark.pdf", {{"Title", "Отчёт — 報告書"}, {"Author", "Jérôme Müller"}, {"Keywords", "отчёт, 報告"},
                        {"Subject", "Ghostscript pdfmark sample"}, {"AppName", "ztutil sample script"}},
     {{"Producer", "GPL Ghostscript 10.00.0"}}, 2},
    {"gs-owner-only.pdf", {{"Title", "Отчёт — 報告書"}, {"Author", "Jérôme Müller"}}, {}, 2},
};

class Writers : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no table is shared between tests.
    zttest::TablePtr t = zttest::MakeTable();
};

TEST_F(Writers, AgreeWithExiftoolFieldByField) {
    if (!HaveExiftool()) GTEST_SKIP() << "exiftool (libimage-exiftool-perl) is not installed";
    for (const Known &k : kKnown) {
        SCOPED_TRACE(k.file);
        auto entry = Entry(t.get(), ModuleOf(k.file));
        ASSERT_NE(entry, nullptr);
        Result r = RunBytes(t.get(), entry, ReadSample(k.file));
        ASSERT_TRUE(r.summarised);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(r.problems.empty()) << r.problems.front();
        Tags tags{Exiftool(SamplePath(k.file))};
        // With no tags Compare would skip each row, so an exiftool run that gave nothing must stop
        // the test here.
        ASSERT_FALSE(tags.all.empty());
        int agreed = 0;
        Compare(k.file, r, tags, &agreed);
        // Compare passes silently over fields that exiftool does not read; the minimum keeps a
        // sample from passing with next to nothing compared.
        EXPECT_GE(agreed, 3) << "too few fields to compare";
    }
}

TEST_F(Writers, TextsComeOutWhole) {
    for (const Known &k : kKnown) {
        SCOPED_TRACE(k.file);
        Result r = RunBytes(t.get(), Entry(t.get(), ModuleOf(k.file)), ReadSample(k.file));
        ASSERT_TRUE(r.summarised);
        EXPECT_EQ(r.charset, CHARSET_UNICODE);
        // operator[] adds an empty text for a missing field, so the gap shows up as a mismatch and
        // the loop goes on to the remaining fields.
        for (auto &[field, value] : k.texts) EXPECT_EQ(r.text[field], value) << field;
        for (auto &[name, value] : k.user) EXPECT_EQ(r.user[name], value) << name;
        if (k.pages) {
            // A missing PageCount reads as 0 here, which differs from the nonzero number expected.
            EXPECT_EQ(r.count["PageCount"], k.pages);
        }
    }
}

// Expected times are in UTC: the Ghostscript creation time of 03:04:05 at +01:00 must come out as
// 02:04:05Z. The RTF rows are whole minutes, while the HTML rows for the same dates keep their
// seconds.
TEST_F(Writers, DatesOfTheSamples) {
    struct Row {
        const char *file, *field, *iso;
    } rows[] = {
        {"lo-ru.rtf", "Create_DTM", "2024-05-06T07:08:00Z"},
        {"lo-ru.rtf", "LastSave_DTM", "2024-06-07T10:11:00Z"},
        {"lo-ja.html", "Create_DTM", "2024-05-06T07:08:09Z"},
        {"lo-ja.html", "LastSave_DTM", "2024-06-07T10:11:12Z"},
        {"gs-pdfmark.pdf", "Create_DTM", "2024-01-02T02:04:05Z"}, // written +01:00
        {"gs-pdfmark.pdf", "LastSave_DTM", "2024-02-03T04:05:06Z"},
    };
    for (const Row &row : rows) {
        Result r = RunBytes(t.get(), Entry(t.get(), ModuleOf(row.file)), ReadSample(row.file));
        uint64_t want;
        // Stops the test before want could be used without a value.
        ASSERT_TRUE(ztsk::ParseIsoTime(row.iso, &want));
        EXPECT_EQ(r.time[row.field], want) << row.file << " " << row.field;
    }
    // LibreOffice writes an unset print time as a zero date: no date.
    Result r = RunBytes(t.get(), Entry(t.get(), "ztrtfsa.dll"), ReadSample("lo-ja.rtf"));
    // count() tells an absent field from one stored as zero; operator[] would give 0 for both.
    EXPECT_EQ(r.time.count("LastPrinted"), 0u);
}

// Open itself must refuse the document, and the refusal must not be recorded as a problem.
// gs-owner-only.pdf in kKnown is the counterpart that must still be read.
TEST_F(Writers, PasswordProtectedPdfGivesNothing) {
    Result r = RunBytes(t.get(), Entry(t.get(), "ztpdfsa.dll"), ReadSample("gs-user-password.pdf"));
    EXPECT_FALSE(r.opened);
    EXPECT_TRUE(r.problems.empty());
}

} // namespace
