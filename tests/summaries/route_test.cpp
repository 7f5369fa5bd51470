// The PDF, RTF and HTML summary readers end to end: GetSummaryProperties on the writer samples
// with the shipped module directory and formats.ini (section [SummaryReaders]), with Unicode in
// use and with a code page in use, and `ztsa props` as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>

#include "counting_host.h"
#include "mem_stream.h"
#include "modules/common/utf.h"
#include "runner.h"
#include "test_support.h"

using namespace sumtest;

namespace {

// Turns a zero-terminated UTF-16LE text into UTF-8 so it can be compared with the literals in
// kRows. The search for the terminator stops after 1 << 24 units.
std::string U8(const char *utf16le) {
    const auto *u = reinterpret_cast<const unsigned char *>(utf16le);
    size_t n = ztc::Utf16LeLength(u, 1u << 24);
    // Three bytes per 16-bit unit is the worst case: a unit such as U+5831 takes three, while a
    // surrogate pair takes four for its two units. The resize then cuts the buffer to the bytes
    // written.
    std::string out(n * 3, '\0');
    out.resize(ztc::Utf16LeToUtf8(u, n, out.data()));
    return out;
}

struct Row {
    const char *file;
    const char *title, *author;
    const char *userName, *userValue; // the first user-defined entry (index 34)
};
// Titles and values are compared byte for byte with the output of U8, so this source has to stay
// in UTF-8. Both PDFs are expected to give Producer as their first user-defined entry.
const Row kRows[] = {
    {"lo-ja.pdf", "報告書：四半期の結果", "山田太郎", "Producer", "LibreOffice 7.4"},
    {"gs-pdfmark.pdf", "Отчёт — 報告書", "Jérôme Müller", "Producer", "GPL Ghostscript 10.00.0"},
    {"lo-ar.rtf", "تقرير ربع سنوي", "أحمد علي", "Department", "المالية"},
    {"lo-ru.html", "Квартальный отчёт", "Иван Петров", "classification", "Финансы"},
};

TEST(SummaryRoute, UnicodeInUse) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    // Decides the encoding of the texts in the list, so it is set before the first call; U8 below
    // relies on it.
    t->CharsetInUse = CHARSET_UNICODE;
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.file);
        zttest::MemStream io(ReadSample(r.file));
        io.pos = 5; // the route puts the stream back where it found it
        PropertyList list{};
        ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1);
        EXPECT_EQ(io.pos, 5);
        // More entries than the standard ones means at least one user-defined entry, which makes
        // the index PROPERTY_STANDARD_COUNT below valid.
        ASSERT_GT(list.count, PROPERTY_STANDARD_COUNT);
        ASSERT_TRUE(list.entries[1].present);
        EXPECT_EQ(U8(reinterpret_cast<const char *>(list.entries[1].value)), r.title);
        EXPECT_EQ(U8(reinterpret_cast<const char *>(list.entries[3].value)), r.author);
        const PropertyEntry &user = list.entries[PROPERTY_STANDARD_COUNT];
        ASSERT_TRUE(user.present);
        EXPECT_EQ(U8(user.name), r.userName);
        EXPECT_EQ(user.type, PROPTYPE_TEXT);
        EXPECT_EQ(U8(reinterpret_cast<const char *>(user.value)), r.userValue);
        // A last argument of 1 gives the list back. The texts are read before this, since the
        // entries belong to the library.
        EXPECT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 1), 1);
    }
}

// With a code page in use the texts come as single bytes ending in one zero byte, so the title is
// compared as a plain C string and not through U8.
TEST(SummaryRoute, CodePageInUse) {
    auto t = zttest::MakeTable();
    t->CharsetInUse = CHARSET_CP1251;
    zttest::MemStream io(ReadSample("lo-ru.rtf"));
    PropertyList list{};
    ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1);
    // "Квартальный отчёт" in windows-1251.
    EXPECT_STREQ(reinterpret_cast<const char *>(list.entries[1].value),
                 "\xca\xe2\xe0\xf0\xf2\xe0\xeb\xfc\xed\xfb\xe9 \xee\xf2\xf7\xb8\xf2");
    t->GetSummaryProperties(t.get(), io.io(), &list, 1);
}

TEST(SummaryRoute, WithoutTheSectionNoModuleIsAsked) {
    zttest::TempDir dir;
    // This formats.ini has a [Formats] section but no [SummaryReaders], and the module directory
    // is the usual one. The same sample succeeds in UnicodeInUse, so the missing section alone
    // must account for the 0 and the untouched list.
    std::string ini = dir.write("formats.ini", "[Formats]\n130=pdf\n");
    auto t = zttest::MakeTable(nullptr, zttest::ModuleDir(), ini.c_str());
    ASSERT_TRUE(t);
    zttest::MemStream io(ReadSample("lo-ja.pdf"));
    PropertyList list{};
    EXPECT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.entries, nullptr);
}

// Fails the allocations made under GetSummaryProperties one at a time and checks that each round
// ends with as many live blocks as it began with.
TEST(SummaryRoute, AllocationFailuresThroughTheLibrary) {
    zttest::CountingHost host;
    auto t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    t->CharsetInUse = CHARSET_UNICODE;
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.file);
        std::string bytes = ReadSample(r.file);
        { // loads the module and the tables once; they stay with the table
            zttest::MemStream io(bytes);
            PropertyList list{};
            ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1);
            t->GetSummaryProperties(t.get(), io.io(), &list, 1);
        }
        // Taken after the warm-up call; before it, the module and tables that stay loaded would
        // count as leaks in the first round.
        long base = host.liveBlocks();
        zttest::ForEachAllocationFailure(
            host,
            [&] {
                // A fresh stream and a zeroed list for each round, so nothing from a failed round
                // reaches the next.
                zttest::MemStream io(bytes);
                PropertyList list{};
                if (t->GetSummaryProperties(t.get(), io.io(), &list, 0) != 1) {
                    EXPECT_EQ(list.count, 0);
                }
                // Called after a failure too, so mode 1 has to cope with an empty list as well as
                // a full one.
                t->GetSummaryProperties(t.get(), io.io(), &list, 1);
            },
            [&](long n) { EXPECT_EQ(host.liveBlocks(), base) << n << "\n" << host.report(); });
    }
}

// Runs the tool through the shell. The quotes keep a path with spaces in one piece, and stderr is
// merged into the output so that a failing check prints the tool's own messages.
TEST(SummaryRoute, ZtsaPropsShowsThem) {
    for (const Row &r : kRows) {
        std::string cmd = std::string(ZTSA_PATH) + " props '" + SamplePath(r.file) + "' 2>&1";
        FILE *p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        // Reached once the output is read to its end, so the tool is not cut off while still
        // writing. Zero means it exited normally with status 0.
        EXPECT_EQ(pclose(p), 0) << out;
        EXPECT_NE(out.find(r.title), std::string::npos) << out;
        EXPECT_NE(out.find(r.userValue), std::string::npos) << out;
    }
}

} // namespace
