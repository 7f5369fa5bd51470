// `ztsa props` end to end: the table and the JSON lines for documents in different code pages,
// non-Latin texts as UTF-8, and the exit status.
#include <sys/wait.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>

#include "fixture.h"

using namespace proptest;

namespace {

// Runs the ztsa program through a shell on documents with known properties and checks its table,
// its JSON lines and its exit status. Some inputs are built here as compound files in code pages
// 932 and 1251, others are sample files, one of them repacked with new texts. For the compound
// samples a Python script reads the same file with olefile and compares the values with the JSON.
// Ztsa is the common path: it captures the output, waits for the program and returns both results.
struct Result {
    int status;
    std::string out;
};

// Runs the built ztsa with the build's module directory. The controllable test detector stands
// in when that directory has no detector of its own.
Result Ztsa(const std::string &args, bool withStderr = false) {
    // The program is expected one level above the module directory. Standard error is either
    // merged into the captured text or dropped, so a test that looks for messages or progress
    // output has to ask for it.
    std::string cmd = "LD_LIBRARY_PATH='" + zttest::TestModuleDir("detect") + "' '" +
                      zttest::ModuleDir() + "../ztsa' --modules '" + zttest::ModuleDir() + "' " +
                      args + (withStderr ? " 2>&1" : " 2>/dev/null");
    std::FILE *p = popen(cmd.c_str(), "r");
    Result r{-1, {}};
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    // Only a normal exit carries an exit code. If a signal ended the run, the status stays -1,
    // which differs from the 0, 1 and 2 that the tests expect.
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
    // The user-defined section has to be the second one in its stream, so a first section with
    // nothing but the code page goes before it.
    Section first;
    first.props = {{1, VI2(932)}};
    Section user;
    // Names property 2 of this section. The name is in code page 932 too, so it has to be
    // converted just like a value.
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
    // A question mark would point to a character lost in conversion, as the test texts contain
    // none.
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
    EXPECT_NE(r.out.find("{\"index\": 0, \"name\": \"CodePage\", \"type\": 2, \"type_name\": \"int\", \"value\": 932}"),
              std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"index\": 1, \"name\": \"Title\", \"type\": 1, \"type_name\": \"text\", \"value\": \"日本語の題名\"}"),
              std::string::npos) << r.out;
    // The id in the stream is 12 and the index 11, one lower. The raw count of 100 ns units is
    // printed beside the readable UTC form.
    EXPECT_NE(r.out.find("{\"index\": 11, \"name\": \"Create_DTM\", \"type\": 3, \"type_name\": \"time\", \"value\": "
                         "133537620300000000, \"iso\": \"2024-03-01T10:20:30Z\"}"),
              std::string::npos) << r.out;
    // Indexes 0 to 33 belong to the standard properties, so the user-defined id 2 becomes 34.
    EXPECT_NE(r.out.find("{\"index\": 34, \"name\": \"部署\", \"type\": 1, \"type_name\": \"text\", \"value\": \"R&D\"}"),
              std::string::npos) << r.out;
    // Index 10 would be id 11 of the summary stream, which JapaneseDoc does not set.
    EXPECT_EQ(r.out.find("\"index\": 10"), std::string::npos) << "absent entries are left out";

    r = Ztsa("props '" + ja + "' '" + plain + "'");
    EXPECT_EQ(r.status, 1) << "a document without properties";
    EXPECT_NE(r.out.find("no properties"), std::string::npos) << r.out;
    // The unreadable file comes first, so the title found below shows that the run went on after
    // it.
    r = Ztsa("props '" + dir.file("missing.doc") + "' '" + ja + "'");
    EXPECT_EQ(r.status, 2) << "an unreadable file";
    EXPECT_NE(r.out.find("日本語の題名"), std::string::npos) << "the others are still shown";
    r = Ztsa("props '" + dir.path() + "'");
    EXPECT_EQ(r.status, 2) << "a directory without -r";
    // Standard error is captured here, because the check for a carriage return would otherwise
    // miss a progress line written there.
    r = Ztsa("props -r '" + dir.path() + "'", /*withStderr=*/true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << "no progress line when redirected";
    EXPECT_NE(r.out.find("japanese.doc"), std::string::npos);
    EXPECT_NE(r.out.find("plain.bin"), std::string::npos);
    r = Ztsa("props");
    EXPECT_EQ(r.status, 2);
    // An unknown option gives the same status as a call without files, even though the file named
    // is good.
    r = Ztsa("props --bogus '" + ja + "'");
    EXPECT_EQ(r.status, 2);
    // A double hyphen ends the options, and the path after it is still taken as a file.
    r = Ztsa("props -- '" + ja + "'");
    EXPECT_EQ(r.status, 0);
}

// Every compound sample: `ztsa props --json` against python3-olefile's reading of the same
// property sets (the first section of each stream: texts decoded in the document's code page,
// numbers, flags and raw file times, which olefile gives in seconds), and the user-defined
// section parsed in Python from the stream bytes olefile delivers.
TEST(PropsTool, SamplesAgreeWithOlefile) {
    if (!HavePythonOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    // The script gets the document and the JSON file as one argument split at the bar. It maps ids
    // to our indexes: 1 to 19 of the summary stream become 0 to 18, and 2 to 16 of the document
    // summary become 19 to 33. User-defined ids start at 34, so id 3 is 35. Id 10, the edit time,
    // is excluded from olefile's conversion and compared as a time. Differences are looked for in
    // both directions, so an extra entry of ours fails as well as a missing one. It prints OK with
    // a count, or the list of differences.
    const char *script = R"(import sys, json, olefile
path, jpath = sys.argv[1].split('|')
ours = json.loads(open(jpath, encoding='utf-8').read())
by = {p['index']: p for p in ours['properties'] if p['index'] < 34}
ole = olefile.OleFileIO(path)
theirs = {}
si = ole.getproperties('\x05SummaryInformation', convert_time=False, no_conversion=[10])
codec = 'cp%d' % si.get(1, 1252)
for pid, v in si.items():
    if 1 <= pid <= 19: theirs[pid - 1] = v
if ole.exists('\x05DocumentSummaryInformation'):
    for pid, v in ole.getproperties('\x05DocumentSummaryInformation', convert_time=False).items():
        if 2 <= pid <= 16: theirs[pid + 17] = v
bad = []
for i, v in theirs.items():
    p = by.get(i)
    if p is None: bad.append('missing %d' % i); continue
    if isinstance(v, bytes): v = v.split(b'\0')[0].decode(codec)
    got = p['value']
    if isinstance(v, bool): got = bool(got)
    if p['type'] == 3: got //= 10**7  # olefile gives raw file times in whole seconds
    if got != v: bad.append('%d: %r != %r' % (i, got, v))
for i in by:
    if i not in theirs: bad.append('extra %d' % i)
# The user-defined section (olefile reads first sections only): parsed here from the stream
# olefile hands out, then compared with our entries from 34 on.
import struct
if ole.exists('\x05DocumentSummaryInformation'):
    d = ole.openstream('\x05DocumentSummaryInformation').read()
    if struct.unpack_from('<I', d, 24)[0] == 2:
        s2 = struct.unpack_from('<I', d, 64)[0]
        count = struct.unpack_from('<I', d, s2 + 4)[0]
        pairs = [struct.unpack_from('<II', d, s2 + 8 + 8 * k) for k in range(count)]
        at = s2 + dict(pairs)[0]
        names, values = {}, {}
        for k in range(struct.unpack_from('<I', d, at)[0]):
            pid, ln = struct.unpack_from('<II', d, at + 4)
            names[pid] = d[at + 12:at + 12 + ln].split(b'\0')[0].decode(codec)
            at += 8 + ln
        for pid, off in pairs:
            if pid < 2: continue
            vt, word = struct.unpack_from('<Ii', d, s2 + off)
            if vt == 30: word = d[s2 + off + 8:s2 + off + 8 + word].split(b'\0')[0].decode(codec)
            values[pid] = word
        user = {p['index']: p for p in ours['properties'] if p['index'] >= 34}
        for pid, name in names.items():
            p = user.get(34 + pid - 2)
            if p is None or p['name'] != name or p['value'] != values.get(pid):
                bad.append('user %d: %r' % (pid, p))
        if len(user) != len(names): bad.append('user count %d != %d' % (len(user), len(names)))
        theirs['user'] = names
print('OK %d' % len(theirs) if not bad else ' '.join(bad))
)";
    zttest::TempDir dir;
    int checked = 0;
    for (const char *name : {"letter.doc", "japanese.doc", "russian.doc", "budget.xls", "slides.ppt"}) {
        std::string path = SamplesDir() + name;
        // Samples may be absent. The counter tells a run that compared nothing, which is reported
        // as skipped, from one that passed.
        if (!zttest::FileExists(path)) continue;
        Result r = Ztsa("props --json '" + path + "'");
        ASSERT_EQ(r.status, 0) << name;
        std::string json = dir.write("out.json", r.out);
        std::string verdict = RunPython(script, path + "|" + json);
        // The check looks at the start alone, since a count follows it. If the script printed
        // nothing, the comparison fails as well.
        EXPECT_EQ(verdict.substr(0, 3), "OK ") << name << ": " << verdict;
        ++checked;
    }
    if (!checked) GTEST_SKIP() << "no compound samples";
}

// A package whose texts need a character set other than the default: the one that keeps them
// all is chosen, so the terminal sees them unharmed.
TEST(PropsTool, PackageTextsKeepTheirScript) {
    std::string sample = SamplesDir() + "letter.docx";
    if (!zttest::FileExists(sample)) GTEST_SKIP() << "no letter.docx sample";
    zttest::TempDir dir;
    // Works on a copy, because the archive is changed in place below and the sample has to stay as
    // it is.
    std::string path = dir.write("mixed.docx", zttest::ReadFile(sample));
    // The title mixes Japanese and Cyrillic. Code page 1251 has no kanji, while 932 holds both
    // scripts, so a choice made from the Cyrillic word alone would lose characters.
    const std::string core =
        R"(<?xml version="1.0" encoding="UTF-8"?><cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
        "<dc:title>報告書 Отчёт</dc:title><dc:creator>山田太郎</dc:creator></cp:coreProperties>";
    int err = 0;
    zip_t *z = zip_open(path.c_str(), 0, &err);
    ASSERT_NE(z, nullptr);
    zip_int64_t idx = zip_name_locate(z, "docProps/core.xml", 0);
    ASSERT_GE(idx, 0);
    // libzip does not copy this text and reads it when the archive is closed, so the string has to
    // live until then.
    zip_source_t *src = zip_source_buffer(z, core.data(), core.size(), 0);
    ASSERT_EQ(zip_file_replace(z, zip_uint64_t(idx), src, 0), 0);
    // The new part is written to the file here. The program must not be started earlier, or it
    // would read the old properties.
    ASSERT_EQ(zip_close(z), 0);
    Result r = Ztsa("props '" + path + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("報告書 Отчёт"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("山田太郎"), std::string::npos) << r.out;
}
