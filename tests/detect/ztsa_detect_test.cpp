// `ztsa detect`, run as a program over the bundled samples: its lines, messages and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "samples.h"
#include "test_support.h"

namespace {

// These tests run the ztsa program through the shell and judge its output, error text and exit
// status, kept together in a Result. Ztsa builds and runs the command, the small helpers below it
// supply quoted arguments and expected lines, and tests that depend on optional table slots first
// assert that those are present. A status of -1 means that the program could not be started or did
// not exit normally, so it matches none of the expected codes 0, 1 and 2.
struct Result {
    int status = -1;
    std::string out, err;
};

// popen captures standard output only, so standard error goes to a file in a temporary directory.
// The shell parses args as given, which is why callers pass paths through Quoted.
Result Ztsa(const std::string &args) {
    zttest::TempDir tmp;
    std::string errFile = tmp.file("stderr");
    std::string cmd = std::string("'") + ZTSA_PATH + "' " + args + " 2>'" + errFile + "'";
    Result r;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose waits for the command to end; the error file is complete only after that, and must be
    // read before tmp goes out of scope.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = zttest::ReadFile(errFile);
    return r;
}

// Nothing is escaped, so s must not contain a single quote.
std::string Quoted(const std::string &s) { return "'" + s + "'"; }

// The trailing space lets callers append the subcommand directly.
std::string Modules() { return "--modules " + Quoted(zttest::ModuleDir()) + " "; }

bool NamedStreamsBuilt() {
    auto t = zttest::MakeTable();
    return t && t->InitNamedInputStream && t->ZTSAInputStreamToInternal && t->ReleaseNamedInputStream;
}

bool ResolutionBuilt() {
    auto t = zttest::MakeTable();
    return t && t->ResolveReaderModule;
}

// For a recognised sample this is only the start of the line, up to "), ", because the reader part
// that follows varies: letter.doc gives "letter.doc: Word document (format 100, kind 1,
// refinements 8.3.0), " after its directory. Format 0 returns early, so FindFormat is asked only
// about nonzero formats.
std::string LineFor(const zttest::SampleCase &c) {
    std::string path = zttest::SamplePath(c.file);
    if (!c.format) return path + ": not recognised";
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s: %s (format %d, kind %d, refinements %d.%d.%d), ",
                  path.c_str(), jxad::FindFormat(c.format)->name, c.format, c.kind, c.r1, c.r2, c.r3);
    return buf;
}

TEST(ZtsaDetect, HelpAndUsageErrors) {
    Result help = Ztsa("detect --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: ztsa"), std::string::npos);
    EXPECT_NE(help.out.find("Exit status"), std::string::npos);

    Result none = Ztsa(Modules() + "detect");
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("usage:"), std::string::npos);
    EXPECT_TRUE(none.out.empty());

    Result bad = Ztsa(Modules() + "detect --frobnicate x");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--frobnicate"), std::string::npos);
}

TEST(ZtsaDetect, ModuleDirectoryWithoutDetector) {
    zttest::TempDir empty;
    Result r = Ztsa("--modules " + Quoted(empty.path()) + " detect " +
                 Quoted(zttest::SamplePath("letter.doc")));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("jxad.dll"), std::string::npos);
    // The first newline being the last character proves a single, terminated line. With empty text
    // both sides would equal npos, so the check for jxad.dll above is needed too.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1); // one line
}

TEST(ZtsaDetect, EverySampleGetsItsLine) {
    ASSERT_TRUE(NamedStreamsBuilt());
    std::string all;
    for (const auto &c : zttest::kSamples) all += Quoted(zttest::SamplePath(c.file)) + " ";
    Result r = Ztsa(Modules() + "detect " + all);
    EXPECT_EQ(r.status, 1) << r.err; // truncated.doc and empty.txt are not recognised
    EXPECT_TRUE(r.err.empty()) << r.err;
    // Offset of the next unread line; output must follow the order of the arguments.
    size_t at = 0;
    for (const auto &c : zttest::kSamples) {
        size_t eol = r.out.find('\n', at);
        ASSERT_NE(eol, std::string::npos) << r.out;
        std::string line = r.out.substr(at, eol - at);
        std::string want = LineFor(c);
        EXPECT_EQ(line.compare(0, want.size(), want), 0) << line << "\nwanted: " << want;
        if (c.format) {
            bool reader = line.find("), reader ") != std::string::npos;
            // "no reader" has 9 characters; the length test keeps size() - 9 from wrapping on a
            // shorter line.
            EXPECT_TRUE(reader || (line.size() >= 9 && line.compare(line.size() - 9, 9, "no reader") == 0)) << line;
        }
        at = eol + 1;
    }
    // No output may follow the last sample's line.
    EXPECT_EQ(at, r.out.size());
}

TEST(ZtsaDetect, ExitStatusFollowsTheWorstFile) {
    ASSERT_TRUE(NamedStreamsBuilt());
    std::string good = Quoted(zttest::SamplePath("letter.doc")) + " " +
                       Quoted(zttest::SamplePath("report.pdf"));
    EXPECT_EQ(Ztsa(Modules() + "detect " + good).status, 0);
    EXPECT_EQ(Ztsa(Modules() + "detect " + good + " " + Quoted(zttest::SamplePath("empty.txt"))).status, 1);

    zttest::TempDir tmp;
    std::string missing = tmp.file("no-such-file.doc");
    Result r = Ztsa(Modules() + "detect " + good + " " + Quoted(missing) + " " +
                 Quoted(zttest::SamplePath("truncated.doc")));
    // The missing file (2) outranks truncated.doc (1) although it comes earlier, so the status is
    // the worst one, not the last.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(missing), std::string::npos);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err; // exactly one line
    EXPECT_NE(r.out.find("report.pdf: PDF document"), std::string::npos); // the others still run
    EXPECT_NE(r.out.find("truncated.doc: not recognised"), std::string::npos);

    Result dir = Ztsa(Modules() + "detect " + Quoted(tmp.path()));
    EXPECT_EQ(dir.status, 2);
    EXPECT_NE(dir.err.find("directory"), std::string::npos);
}

TEST(ZtsaDetect, ReaderFromTheFormatsFile) {
    ASSERT_TRUE(NamedStreamsBuilt() && ResolutionBuilt());
    struct Row {
        const char *file, *reader;
    } shipped[] = {
        {"letter.doc", "reader docsr.dll docGetReaderInterface"},
        {"budget.xls", "reader xlssr.dll xlsGetSSReaderInterface"},
        {"budget.ods", "reader odssr.dll odsGetSSReaderInterface"},
        {"notes.txt", "reader txtsr.dll txtGetReaderInterface"},
        {"logo.png", "reader pngsr.dll pngGetReaderInterface"},
    };
    for (const Row &row : shipped) {
        Result r = Ztsa(Modules() + "detect " + Quoted(zttest::SamplePath(row.file)));
        EXPECT_EQ(r.status, 0) << row.file;
        EXPECT_NE(r.out.find(row.reader), std::string::npos) << r.out;
    }
    zttest::TempDir tmp;
    // Only format 100 is listed: "custom" must yield customsr.dll and customGetReaderInterface,
    // while format 130 has no entry and must report no reader.
    std::string ini = tmp.write("other.ini", "[Formats]\n100=custom\n");
    Result r = Ztsa(Modules() + "--formats " + Quoted(ini) + " detect " +
                 Quoted(zttest::SamplePath("letter.doc")) + " " + Quoted(zttest::SamplePath("report.pdf")));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("letter.doc: Word document (format 100, kind 1, refinements 8.3.0), "
                         "reader customsr.dll customGetReaderInterface\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("report.pdf: PDF document (format 130, kind 4, refinements 1.4.0), no reader\n"),
              std::string::npos) << r.out;
}

} // namespace
