// `ztsa props` end to end: the table and the JSON lines for documents in different code pages,
// non-Latin texts as UTF-8, and the exit status.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "fixture.h"

using namespace proptest;

namespace {

// Writes compound documents with known properties into a temporary directory, runs the ztsa
// program on them through a shell and searches its output. JapaneseDoc and RussianDoc build the
// property streams in code pages 932 and 1251, and Ztsa returns the captured standard output with
// the exit status. The tests then look for the texts as UTF-8, which shows that each document was
// decoded by its own code page.
struct Result {
    int status;
    std::string out;
};

// Runs the built ztsa with the build's module directory. The controllable test detector stands
// in when that directory has no detector of its own.
Result Ztsa(const std::string &args) {
    // The program is expected one level above the module directory. Error output is dropped, so
    // the tests see standard output alone.
    std::string cmd = "LD_LIBRARY_PATH='" + zttest::TestModuleDir("detect") + "' '" +
                      zttest::ModuleDir() + "../ztsa' --modules '" + zttest::ModuleDir() + "' " +
                      args + " 2>/dev/null";
    std::FILE *p = popen(cmd.c_str(), "r");
    Result r{-1, {}};
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    // The status from pclose is a wait status, and its exit code has meaning only after a normal
    // exit. A run ended by a signal gives -1, which no test expects.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

Bytes JapaneseDoc() {
    Section si;
    si.props = {{1, VI2(932)},
                {2, VStr("\x93\xFA\x96\x7B\x8C\xEA\x82\xCC\x91\xE8\x96\xBC")}, // 日本語の題名
                {4, VStr("\x8E\x52\x93\x63\x91\xBE\x98\x59")},                 // 山田太郎
                {10, VTime(3723ull * 10000000)},
                {12, VTime(133537620300000000ull)},
                {14, VI4(2)}};
    // User-defined properties belong to the second section of this stream, so a first section has
    // to come before them even though it holds just the code page.
    Section first;
    first.props = {{1, VI2(932)}};
    Section user;
    // The dictionary gives property 2 its name, stored in the document's code page like the
    // values.
    user.dictionary = {{2, "\x95\x94\x8F\x90"}}; // 部署
    user.props = {{1, VI2(932)}, {2, VStr("R&D")}};
    return WriteCfb({{"\005SummaryInformation", SummaryStream(si)},
                     {"\005DocumentSummaryInformation", PropertySet({first, user})}});
}

Bytes RussianDoc() {
    Section si;
    si.props = {{1, VI2(1251)},
                {2, VStr("\xCE\xF2\xF7\xB8\xF2")},                                  // Отчёт
                {4, VStr("\xC8\xE2\xE0\xED\x20\xCF\xE5\xF2\xF0\xEE\xE2")},         // Иван Петров
                {19, VBool(1)}};
    return WriteCfb({{"\005SummaryInformation", SummaryStream(si)}});
}

} // namespace

TEST(PropsTool, TablesShowNonLatinTextsAsUtf8) {
    zttest::TempDir dir;
    std::string ja = dir.write("japanese.doc", JapaneseDoc());
    std::string ru = dir.write("russian.doc", RussianDoc());
    Result r = Ztsa("props '" + ja + "' '" + ru + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Title"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("日本語の題名"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("山田太郎"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("部署"), std::string::npos) << "user-defined names too\n" << r.out;
    EXPECT_NE(r.out.find("Отчёт"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Иван Петров"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2024-03-01T10:20:30Z"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1:02:03"), std::string::npos) << "edit time as a duration\n" << r.out;
    EXPECT_EQ(r.out.find('?'), std::string::npos) << r.out;
    // User-defined properties come after the standard ones.
    EXPECT_LT(r.out.find("PageCount"), r.out.find("部署")) << r.out;
}

TEST(PropsTool, JsonLinesAndExitStatus) {
    zttest::TempDir dir;
    std::string ja = dir.write("japanese.doc", JapaneseDoc());
    std::string plain = dir.write("plain.bin", Bytes(100, '\x01'));
    Result r = Ztsa("props --json '" + ja + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one line per file";
    EXPECT_NE(r.out.find("{\"file\": \"" + ja + "\", \"format\": "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"index\": 0, \"name\": \"CodePage\", \"type\": 2, \"value\": 932}"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"index\": 1, \"name\": \"Title\", \"type\": 1, \"value\": \"日本語の題名\"}"),
              std::string::npos) << r.out;
    // Indexes of this stream are one below the property ids: id 12 becomes 11.
    EXPECT_NE(r.out.find("{\"index\": 11, \"name\": \"Create_DTM\", \"type\": 3, \"value\": "
                         "133537620300000000, \"iso\": \"2024-03-01T10:20:30Z\"}"),
              std::string::npos) << r.out;
    // The standard entries end at 33, so the first user-defined property, id 2, gets 34.
    EXPECT_NE(r.out.find("{\"index\": 34, \"name\": \"部署\", \"type\": 1, \"value\": \"R&D\"}"),
              std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"index\": 10"), std::string::npos) << "absent entries are left out";

    // One document without properties is enough for status 1, although the other one was shown.
    r = Ztsa("props '" + ja + "' '" + plain + "'");
    EXPECT_EQ(r.status, 1) << "a document without properties";
    EXPECT_NE(r.out.find("no properties"), std::string::npos) << r.out;
    // A file that cannot be read gives 2, but does not stop the run.
    r = Ztsa("props '" + dir.file("missing.doc") + "' '" + ja + "'");
    EXPECT_EQ(r.status, 2) << "an unreadable file";
    EXPECT_NE(r.out.find("日本語の題名"), std::string::npos) << "the others are still shown";
    r = Ztsa("props '" + dir.path() + "'");
    EXPECT_EQ(r.status, 2) << "a directory without -r";
    // The recursive run meets plain.bin as well, hence status 1.
    r = Ztsa("props -r '" + dir.path() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("japanese.doc"), std::string::npos);
    EXPECT_NE(r.out.find("plain.bin"), std::string::npos);
    r = Ztsa("props");
    EXPECT_EQ(r.status, 2);
}
