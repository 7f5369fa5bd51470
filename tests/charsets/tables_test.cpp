// Table loading and its cache, the lead-byte test, character counting and case conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>

#include "charsets/charsets.h"
#include "counting_host.h"
#include "table_fixture.h"
#include "test_support.h"

namespace {

using zttest::TableSpec;

// Checks how translation tables are found, validated and cached, and the functions that rest on
// them: the lead-byte test, character counting and case conversion. Tests write hand-made files
// into a temporary directory, open a services table on it and call through its slots, which load a
// charset's files on first need. The from-Unicode file is tried before the to-Unicode one, and the
// tried mark in the shared state prevents a second attempt, so files have to be in place before
// the first call that needs them. Many checks therefore look at the state as well as at the
// result.
class CharsetsTables : public ::testing::Test {
protected:
    zttest::TempDir dir;
    zttest::TablePtr table;

    void write(const std::string &file, const TableSpec &spec) { dir.write(file, spec.build()); }
    // Uses EXPECT and not ASSERT because the method returns a value, and a fatal assertion can
    // only be used in a function returning void.
    ZAPIServices *open(HostMemoryOps *host = nullptr) {
        table = zttest::MakeTable(host, dir.path());
        EXPECT_TRUE(table);
        return table.get();
    }
    // Charset ids start at 1 and the arrays at 0, so id 7 is element 6. The reference points into
    // the open table and ends with it.
    zt::TranslationTable &from(int id) { return table->State->FromUnicodeTables[id - 1]; }
    zt::TranslationTable &to(int id) { return table->State->ToUnicodeTables[id - 1]; }
};

TEST(CharsetsNames, NumberingAndLookup) {
    EXPECT_STREQ(zt::CharsetName(1), "cp932");
    EXPECT_STREQ(zt::CharsetName(7), "cp1252");
    EXPECT_STREQ(zt::CharsetName(14), "8859-1");
    EXPECT_STREQ(zt::CharsetName(40), "macdoc");
    EXPECT_STREQ(zt::CharsetName(43), "pdfdoc");
    EXPECT_STREQ(zt::CharsetName(48), "lmbcs");
    EXPECT_EQ(zt::CharsetName(0), nullptr);
    EXPECT_EQ(zt::CharsetName(49), nullptr);
    EXPECT_EQ(zt::CharsetName(-1), nullptr);
    // The round trip also proves that the names differ: if two ids shared one, the lookup would
    // give the same id for both.
    for (int id = 1; id <= 48; ++id) EXPECT_EQ(zt::CharsetIdByName(zt::CharsetName(id)), id);
    // Letter case is ignored, but the whole name has to match: a name one character short or one
    // too long finds nothing.
    EXPECT_EQ(zt::CharsetIdByName("CP1252"), 7);
    EXPECT_EQ(zt::CharsetIdByName("cp125"), 0);
    EXPECT_EQ(zt::CharsetIdByName("cp12522"), 0);
    EXPECT_EQ(zt::CharsetIdByName(""), 0);
    EXPECT_EQ(zt::CharsetIdByName(nullptr), 0);
}

TEST_F(CharsetsTables, SlotsAreFilled) {
    ZAPIServices *t = open();
    EXPECT_EQ(t->IsLeadByte, &zt::IsLeadByte);
    EXPECT_EQ(t->CountChars, &zt::CountChars);
    EXPECT_EQ(t->LowerCase, &zt::LowerCase);
    EXPECT_EQ(t->UpperCase, &zt::UpperCase);
    EXPECT_EQ(t->ToHtmlEntities, &zt::ToHtmlEntities);
    EXPECT_EQ(t->CharsetToUnicode, &zt::CharsetToUnicode);
    EXPECT_EQ(t->UnicodeToCharset, &zt::UnicodeToCharset);
    EXPECT_EQ(t->ConvertCharset, &zt::ConvertCharset);
}

TEST_F(CharsetsTables, OneByteSetFromUnicodeTableOnly) {
    write("cp1252.utx", zttest::LatinFromUnicode());
    ZAPIServices *t = open();
    // The file has no lead-byte ranges, so a loaded table answers 0 for all 256 bytes. The state
    // checks below tell this from a table that was not found.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(t->IsLeadByte(t, b, 7), 0) << b;
    EXPECT_NE(from(7).file, nullptr);
    EXPECT_EQ(to(7).tried, 0); // the first table that loads answers; the other is not looked for
}

TEST_F(CharsetsTables, LeadRangesFromToUnicodeTable) {
    write("cp932.xtu", zttest::DbcsToUnicode());
    ZAPIServices *t = open();
    // Both ends of each range and the bytes just outside them. 0x181 loses its high bit and -127
    // is 0x81 in its low 8 bits, so both count as 0x81.
    const struct { int byte, lead; } cases[] = {{0x81, 1}, {0x9F, 1}, {0xE0, 1}, {0xFC, 1},
                                               {0x80, 0}, {0xA0, 0}, {0xFD, 0}, {0x41, 0},
                                               {0x181, 1}, {-127, 1}}; // only the low 8 bits count
    for (auto &c : cases) EXPECT_EQ(t->IsLeadByte(t, c.byte, 1), c.lead) << c.byte;
    // No .utx file was written: the attempt is marked and leaves no file, and the ranges then come
    // from the .xtu table.
    EXPECT_EQ(from(1).tried, 1);
    EXPECT_EQ(from(1).file, nullptr);
    EXPECT_NE(to(1).file, nullptr);
}

TEST_F(CharsetsTables, MissingFilesAreLookedForOnce) {
    ZAPIServices *t = open();
    EXPECT_EQ(t->IsLeadByte(t, 0x81, 1), 0);
    EXPECT_EQ(from(1).tried, 1);
    EXPECT_EQ(to(1).tried, 1);
    // Files that appear later are not seen: the attempt was made.
    write("cp932.utx", zttest::DbcsFromUnicode());
    write("cp932.xtu", zttest::DbcsToUnicode());
    EXPECT_EQ(t->IsLeadByte(t, 0x81, 1), 0);
    EXPECT_EQ(from(1).file, nullptr);
    EXPECT_EQ(to(1).file, nullptr);
}

TEST_F(CharsetsTables, IdsWithoutNameTouchNothing) {
    write("cp932.xtu", zttest::DbcsToUnicode());
    ZAPIServices *t = open();
    // Ids on both sides of the named range 1 to 48, including values that would index outside the
    // table arrays if they were used unchecked.
    for (int id : {0, 49, 50, 56, -1, 1000}) {
        EXPECT_EQ(t->IsLeadByte(t, 0x81, id), 0);
        // Four bytes count as four characters, where charset 1 with its table would see two pairs.
        // Id 49 is replaced by 0 for this call.
        EXPECT_EQ(t->CountChars(t, "\x81\x40\x81\x40", 4, id == 49 ? 0 : id), 4);
    }
    for (int i = 0; i < zt::kTranslationTables; ++i) {
        EXPECT_EQ(table->State->FromUnicodeTables[i].tried, 0);
        EXPECT_EQ(table->State->ToUnicodeTables[i].tried, 0);
    }
}

// Headers and page indexes that must not be taken: each row is a damaged cp932.xtu.
TEST_F(CharsetsTables, RefusedHeaders) {
    struct Row {
        const char *what;
        TableSpec spec;
    };
    // The file is a header of 40 bytes, two range records of 4 bytes, three index records of 5
    // bytes, then the pages. The cuts at 30, 44 and 55 bytes therefore fall inside the header,
    // after the first range, and 2 bytes into the second index record.
    std::vector<Row> rows;
    {
        TableSpec s = zttest::DbcsToUnicode();
        s.word6 = 1;
        rows.push_back({"word 6 not zero", s});
    }
    {
        TableSpec s = zttest::DbcsToUnicode();
        // Two ranges are accepted and a third is not. The builder shifts the page offsets to suit,
        // so the number of ranges is the sole difference from a good file.
        s.ranges.push_back({0xA0, 0xA0});
        rows.push_back({"three lead-byte ranges", s});
    }
    {
        TableSpec s = zttest::DbcsToUnicode();
        s.truncateTo = 30;
        rows.push_back({"header cut short", s});
    }
    {
        TableSpec s = zttest::DbcsToUnicode();
        s.truncateTo = 44;
        rows.push_back({"range records cut short", s});
    }
    {
        TableSpec s = zttest::DbcsToUnicode();
        s.truncateTo = 40 + 8 + 7;
        rows.push_back({"page index cut short", s});
    }
    {
        TableSpec s = zttest::DbcsToUnicode();
        // At 5 bytes a record this index would need more bytes than 32 bits can count, so the size
        // has to be checked without wrapping round.
        s.pageCount = 0x7FFFFFFF;
        rows.push_back({"page index longer than the file", s});
    }
    for (auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row has its own directory and services table, because a failed attempt is
        // remembered for the life of a table.
        zttest::TempDir d;
        d.write("cp932.xtu", row.spec.build());
        zttest::TablePtr tp = zttest::MakeTable(nullptr, d.path());
        ASSERT_TRUE(tp);
        ZAPIServices *t = tp.get();
        // 0x81 leads in the undamaged file, so 0 shows that nothing of the refused header is used.
        EXPECT_EQ(t->IsLeadByte(t, 0x81, 1), 0);
        zt::TranslationTable &r = t->State->ToUnicodeTables[0];
        EXPECT_EQ(r.file, nullptr);
        EXPECT_EQ(r.header, nullptr);
        EXPECT_EQ(r.tried, 1);
        // Not tried again, even once a good file is there.
        d.write("cp932.xtu", zttest::DbcsToUnicode().build());
        EXPECT_EQ(t->IsLeadByte(t, 0x81, 1), 0);
        EXPECT_EQ(r.file, nullptr);
    }
}

TEST_F(CharsetsTables, RangeCountZeroOrNegativeMeansNone) {
    for (int64_t n : {0, -1, -100}) {
        zttest::TempDir d;
        TableSpec s = zttest::DbcsToUnicode();
        s.rangeCount = n;
        s.ranges.clear();
        d.write("cp932.xtu", s.build());
        zttest::TablePtr tp = zttest::MakeTable(nullptr, d.path());
        ZAPIServices *t = tp.get();
        EXPECT_EQ(t->IsLeadByte(t, 0x81, 1), 0);
        // The file is accepted: having no lead-byte ranges makes it a one-byte table, not a
        // damaged one.
        EXPECT_NE(t->State->ToUnicodeTables[0].file, nullptr);
    }
}

TEST_F(CharsetsTables, LaterIndexRecordForTheSameKeyWins) {
    // Both pages have key 0 and map 0x41, the first to U+0391 and the second to U+0041. The output
    // below is the bytes 41 00, low byte first; had the first record won, it would be 91 03.
    TableSpec s{{}, {zttest::MapPage(0, {{0x41, 0x0391}}), zttest::MapPage(0, {{0x41, 0x0041}})}};
    write("cp1253.xtu", s);
    ZAPIServices *t = open();
    t->CharsetInUse = 8;
    char buf[4];
    TextSpan in{const_cast<char *>("A"), 1}, out{buf, 4};
    t->CharsetToUnicode(t, &in, &out, 0, 0);
    ASSERT_EQ(out.len, 2);
    EXPECT_EQ(std::string(buf, 2), std::string("A\0", 2));
}

// Pages are read once and kept: a file changed on disk afterwards is not read again.
TEST_F(CharsetsTables, PagesAreReadOnce) {
    write("cp1252.xtu", zttest::LatinToUnicode());
    ZAPIServices *t = open();
    t->CharsetInUse = 7;
    char buf[8];
    TextSpan in{const_cast<char *>("AB"), 2}, out{buf, 8};
    t->CharsetToUnicode(t, &in, &out, 0, 0);
    EXPECT_EQ(out.len, 4);
    // The address is kept to show that the second conversion uses the same block, and not a new
    // one with equal contents.
    const uint8_t *page = to(7).pages[0];
    ASSERT_NE(page, nullptr);
    dir.write("cp1252.xtu", std::string(600, 'x'));
    // The first call replaced the capacity in len with the 4 bytes it wrote, so the span has to be
    // set again before it is reused.
    out = {buf, 8};
    t->CharsetToUnicode(t, &in, &out, 0, 0);
    EXPECT_EQ(out.len, 4);
    EXPECT_EQ(to(7).pages[0], page);
    EXPECT_EQ(std::string(buf, 4), std::string("A\0B\0", 4));
}

// Pages that cannot serve their codes: the codes of that page are unmapped, the rest works.
TEST_F(CharsetsTables, RefusedAndUnreadablePages) {
    struct Row {
        const char *what;
        int64_t count;
        // The bad page covers 0xA0 to 0xA2 and so needs three values. A count of 1 or 0 is too
        // small, the cut of 2 bytes removes the last value, and the huge count would overflow a
        // signed 32-bit number when doubled to bytes.
        size_t cut; // bytes cut from the end of the file
    } rows[] = {{"count smaller than last - first + 1", 1, 0},
                {"count of zero", 0, 0},
                {"values cut short", -1, 2},
                {"count far beyond the file", 0x7FFFFFF0, 0}};
    for (auto &row : rows) {
        SCOPED_TRACE(row.what);
        zttest::TempDir d;
        zttest::PageSpec bad = zttest::MapPage(0x82, {{0xA0, 0x3041}, {0xA2, 0x3043}});
        bad.count = row.count;
        // The bad page has to come last in the file, so that bytes cut from the end are taken from
        // its values and not from a good page.
        TableSpec s{{{0x81, 0x9F}, {0xE0, 0xFC}},
                    {zttest::MapPage(0, {{0x41, 0x41}}), zttest::MapPage(0x81, {{0x40, 0x3000}}),
                     bad}};
        std::string file = s.build();
        file.resize(file.size() - row.cut);
        d.write("cp932.xtu", file);
        zttest::CountingHost host;
        {
            // The inner block destroys the table before the live blocks are counted, while the
            // host still exists.
            zttest::TablePtr tp = zttest::MakeTable(host.ops(), d.path());
            ZAPIServices *t = tp.get();
            t->CharsetInUse = 1;
            char buf[16];
            TextSpan in{const_cast<char *>("\x82\xA0" "A\x81\x40\x82\xA2"), 7}, out{buf, 16};
            // The last argument asks for the high byte first, so the result is U+003F, U+0041,
            // U+3000, U+003F in 8 bytes. Each pair of the bad page gives a single ?, as the
            // lead-byte ranges still hold and only its values are gone.
            EXPECT_EQ(t->CharsetToUnicode(t, &in, &out, '?', 1), 1);
            EXPECT_EQ(std::string(buf, static_cast<size_t>(out.len)),
                      std::string("\0?\0A\x30\x00\0?", 8));
            EXPECT_EQ(t->State->ToUnicodeTables[0].pages[0x82], nullptr);
        }
        EXPECT_EQ(host.liveBlocks(), 0) << host.report();
    }
}

TEST_F(CharsetsTables, HoleInsidePageIsUnmapped) {
    // The page spans 0x41 to 0x43 and its middle entry holds the unmapped value. With 0 as the
    // substitute, the B is dropped from the output and leaves no gap.
    write("cp1252.xtu", TableSpec{{}, {zttest::MapPage(0, {{0x41, 0x41}, {0x43, 0x43}})}});
    ZAPIServices *t = open();
    t->CharsetInUse = 7;
    char buf[8];
    TextSpan in{const_cast<char *>("ABC"), 3}, out{buf, 8};
    t->CharsetToUnicode(t, &in, &out, 0, 0);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(out.len)), std::string("A\0C\0", 4));
}

// The table path is built in 260 characters; a path one longer means no table, never a file
// whose name was cut short.
TEST_F(CharsetsTables, PathLengthLimit) {
    const std::string base = dir.path(); // ends in '/'
    // A path of 259 characters plus its terminator just fills 260; one of 260 characters does not
    // fit.
    for (size_t total : {259u, 260u}) {
        // base + sub + '/' + "cp1252.utx" (10) == total
        size_t subLen = total - base.size() - 1 - 10;
        std::string sub = dir.path() + std::string(subLen, total == 259 ? 'a' : 'b');
        ASSERT_EQ(0, system(("mkdir -p '" + sub + "'").c_str()));
        std::string good = zttest::LatinFromUnicode().build();
        // The decoy has lead-byte ranges and the good table has none. If the shortened name were
        // opened, 0x81 would be reported as a lead byte.
        TableSpec lead = zttest::DbcsFromUnicode();
        std::ofstream(sub + "/cp1252.utx", std::ios::binary) << good;
        // The name the 260-character path would be cut to (one character short).
        std::ofstream(sub + "/cp1252.ut", std::ios::binary) << lead.build();
        zttest::TablePtr tp = zttest::MakeTable(nullptr, sub);
        ASSERT_TRUE(tp);
        ZAPIServices *t = tp.get();
        EXPECT_EQ(t->IsLeadByte(t, 0x81, 7), 0);
        EXPECT_EQ(t->State->FromUnicodeTables[6].file != nullptr, total == 259) << total;
        // A path that is too long also uses up the one attempt, just like a missing file.
        EXPECT_EQ(t->State->FromUnicodeTables[6].tried, 1);
    }
}

TEST_F(CharsetsTables, CountChars) {
    write("cp932.xtu", zttest::DbcsToUnicode());
    ZAPIServices *t = open();
    // An empty text has no character whose lead-byte test would need a table.
    EXPECT_EQ(t->CountChars(t, "\0\x81", 2, 1), 0);
    EXPECT_EQ(from(1).tried, 0);
    EXPECT_EQ(to(1).tried, 0);
    // Three characters: A, the pair 0x81 0x40, and B, followed by zeros. With length 2 the pair is
    // cut after its first byte, and that lone lead byte counts as one character; at length 10 the
    // count stops at the first zero.
    const char text[] = "A\x81\x40" "B\0\0\0\0\0\0";
    const struct { int len, count; } rows[] = {{10, 3}, {4, 3}, {3, 2}, {2, 2}, {1, 1},
                                              {0, 0}, {-5, 0}};
    for (auto &r : rows) EXPECT_EQ(t->CountChars(t, text, r.len, 1), r.count) << r.len;
    // A null text counts as empty, whatever length is given.
    EXPECT_EQ(t->CountChars(t, nullptr, 5, 1), 0);
    // One-byte sets and sets without tables count bytes up to the terminator.
    EXPECT_EQ(t->CountChars(t, text, 10, 7), 4);
    // Unicode: two bytes per character, stopping at a 16-bit zero, never half a unit.
    const char u[] = "A\0\0B\0\0\0\0";
    // The units are 41 00 and 00 42. The two zero bytes side by side belong to different units, so
    // they do not end the text; the third unit, which is zero as a whole, does.
    EXPECT_EQ(t->CountChars(t, u, 8, CHARSET_UNICODE), 2);
    EXPECT_EQ(t->CountChars(t, u, 5, CHARSET_UNICODE), 2);
    EXPECT_EQ(t->CountChars(t, u, 3, CHARSET_UNICODE), 1);
    EXPECT_EQ(t->CountChars(t, u, 1, CHARSET_UNICODE), 0);
    EXPECT_EQ(t->CountChars(t, "\0\0", 2, CHARSET_UNICODE), 0);
}

// The count never reads beyond len: a lead byte at the end of an exactly sized block.
TEST_F(CharsetsTables, CountCharsStaysWithinLen) {
    write("cp932.xtu", zttest::DbcsToUnicode());
    ZAPIServices *t = open();
    // The block has exactly the size of the text and no terminator, so a memory checker can catch
    // a read of even one byte beyond it.
    char *block = static_cast<char *>(std::malloc(3));
    std::memcpy(block, "AB\x81", 3);
    EXPECT_EQ(t->CountChars(t, block, 3, 1), 3);
    std::free(block);
    block = static_cast<char *>(std::malloc(3));
    // One whole unit and half of another: the count has to stop after the first, without reading a
    // fourth byte.
    std::memcpy(block, "A\0B", 3);
    EXPECT_EQ(t->CountChars(t, block, 3, CHARSET_UNICODE), 1);
    std::free(block);
}

TEST_F(CharsetsTables, CaseConversionStepsOverTwoByteCharacters) {
    write("cp932.xtu", zttest::DbcsToUnicode());
    ZAPIServices *t = open();
    t->CharsetInUse = 1;
    // The byte after a lead byte keeps its case even when it is a letter: in 0x81 a a only the
    // second a changes. The characters @ [ ` { are the direct neighbours of the two letter ranges
    // and catch a bound that is off by one.
    const struct { const char *in, *upper, *lower; } rows[] = {
        {"\x81" "aa", "\x81" "aA", "\x81" "aa"},
        {"\x81" "AA", "\x81" "AA", "\x81" "Aa"},
        {"abc XYZ 09 @[`{", "ABC XYZ 09 @[`{", "abc xyz 09 @[`{"},
        {"a\xE9\xE0" "b", "A\xE9\xE0" "B", "a\xE9\xE0" "b"}, // 0xE9 leads, 0xE0 trails
        {"x\x81", "X\x81", "x\x81"}, // a lead byte before the terminator ends the walk there
        {"", "", ""},
    };
    for (auto &r : rows) {
        // The conversion works in place and returns its argument, so each direction needs its own
        // copy.
        std::string a = r.in, b = r.in;
        EXPECT_EQ(t->UpperCase(t, a.data()), a.data());
        EXPECT_EQ(a, r.upper) << r.in;
        EXPECT_EQ(t->LowerCase(t, b.data()), b.data());
        EXPECT_EQ(b, r.lower) << r.in;
    }
    // In a one-byte set accented letters stay and every ASCII letter changes.
    t->CharsetInUse = 7;
    // Charset 7 has no lead bytes, so the a after 0x81 is a character of its own and is converted.
    std::string s = "\x81" "a\xE9";
    t->UpperCase(t, s.data());
    EXPECT_EQ(s, "\x81" "A\xE9");
    EXPECT_EQ(t->UpperCase(t, nullptr), nullptr);
}

// The slot's signature has no room for test data, so the charset id it was given is passed out
// through this global.
ZTWord gSlotCharset;
int32_t ZT_CALL EveryByteLeads(ZAPIServices *t, int32_t byte, int32_t charsetId) {
    gSlotCharset = charsetId;
    return 1;
}

TEST_F(CharsetsTables, CaseConversionAsksTheSlot) {
    ZAPIServices *t = open();
    t->CharsetInUse = 5;
    t->IsLeadByte = EveryByteLeads;
    std::string s = "abcde";
    t->UpperCase(t, s.data());
    // With each byte leading, the text is walked as ab, cd and a lone e, and none of the letters
    // is converted.
    EXPECT_EQ(s, "abcde");
    EXPECT_EQ(gSlotCharset, 5);
}

// Every allocation of loading goes through the host, and a failure at any point leaves the
// table absent and nothing allocated once the services table is gone.
TEST_F(CharsetsTables, AllocationFailureWhileLoading) {
    // Both files exist, so when loading one of them fails, the other can still supply the
    // lead-byte ranges.
    write("cp932.xtu", zttest::DbcsToUnicode());
    write("cp932.utx", zttest::DbcsFromUnicode());
    zttest::CountingHost host;
    long failures = zttest::ForEachAllocationFailure(
        host,
        [&] {
            zttest::TablePtr tp = zttest::MakeTable(host.ops(), dir.path());
            // The failing allocation may be one made while creating the services table itself;
            // then there is nothing further to check.
            if (!tp) return;
            ZAPIServices *t = tp.get();
            t->CharsetInUse = 1;
            int lead = t->IsLeadByte(t, 0x81, 1);
            zt::TranslationTable &r = t->State->FromUnicodeTables[0];
            // Checked in one direction only: without this table the .xtu file may still have
            // answered, so lead can be 1 here as well.
            if (r.file) {
                EXPECT_EQ(lead, 1);
            }
            // Without any table the two bytes are two unmapped characters.
            char buf[8];
            TextSpan in{const_cast<char *>("\x82\xA0"), 2}, out{buf, 8};
            t->CharsetToUnicode(t, &in, &out, '?', 0);
            // If 0x82 leads, the two bytes are one character and give 2 bytes, whether it was
            // mapped or replaced by ?. Otherwise they are two replaced characters and give 4.
            EXPECT_EQ(out.len, lead ? 2 : 4);
        },
        [&](long n) { EXPECT_EQ(host.liveBlocks(), 0) << "failing call " << n << host.report(); });
    // Guards against a run in which the host was hardly used and the checks above proved little.
    EXPECT_GT(failures, 3);
    EXPECT_EQ(host.badFrees(), 0);
}

// Running out of memory while a table loads is passing: the next use loads it, and converts
// correctly. For every allocation that can fail, a failed conversion is followed by a good one,
// in both directions, and nothing is left allocated.
TEST_F(CharsetsTables, LoadFailedForMemoryIsTriedAgainAtTheNextUse) {
    write("cp932.xtu", zttest::DbcsToUnicode());
    write("cp932.utx", zttest::DbcsFromUnicode());
    zttest::CountingHost host;
    struct Case {
        const char *what;
        bool toUnicode;
        std::string in, good;
    };
    const Case cases[] = {
        {"to Unicode", true, "A\x82\xA0", std::string("A\0\x41\x30", 4)},
        {"from Unicode", false, std::string("A\0\x41\x30", 4), "A\x82\xA0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto convert = [&](ZAPIServices *t) {
            char buf[16];
            TextSpan in{const_cast<char *>(c.in.data()), static_cast<int32_t>(c.in.size())},
                out{buf, 16};
            int32_t rc = c.toUnicode ? t->CharsetToUnicode(t, &in, &out, '?', 0)
                                     : t->UnicodeToCharset(t, &in, &out, '?', 0);
            EXPECT_EQ(rc, 1);
            return std::string(buf, static_cast<size_t>(out.len));
        };
        // The services table is made without failures; the Nth allocation of the conversion
        // fails, for N = 1, 2, ... until a conversion needs no more than N - 1.
        long failures = 0;
        for (long n = 1; n < 100; ++n) {
            host.reset();
            zttest::TablePtr tp = zttest::MakeTable(host.ops(), dir.path());
            ASSERT_TRUE(tp);
            ZAPIServices *t = tp.get();
            t->CharsetInUse = 1;
            host.failAt(n);
            std::string first = convert(t);
            bool failed = host.failed();
            host.reset();
            if (!failed) {
                EXPECT_EQ(first, c.good);
                break;
            }
            ++failures;
            // The failure may have cost the first conversion characters; the next one is whole,
            // and the tables it needs are loaded, not given up.
            EXPECT_EQ(convert(t), c.good) << "failing allocation " << n;
            const zt::TranslationTable &used =
                c.toUnicode ? t->State->ToUnicodeTables[0] : t->State->FromUnicodeTables[0];
            EXPECT_NE(used.file, nullptr) << n;
            tp.reset();
            EXPECT_EQ(host.liveBlocks(), 0) << "failing allocation " << n << host.report();
        }
        // Loading takes three allocations per table, and pages one each.
        EXPECT_GE(failures, 4);
    }
    EXPECT_EQ(host.badFrees(), 0);
}

// Out of descriptors is passing too: the table opens at the next use once one is free again.
TEST_F(CharsetsTables, OpenFailedForDescriptorsIsTriedAgain) {
    write("cp932.xtu", zttest::DbcsToUnicode());
    write("cp932.utx", zttest::DbcsFromUnicode());
    ZAPIServices *t = open();
    t->CharsetInUse = 1;
    auto convert = [&] {
        char buf[16];
        TextSpan in{const_cast<char *>("A\x82\xA0"), 3}, out{buf, 16};
        t->CharsetToUnicode(t, &in, &out, '?', 0);
        return std::string(buf, static_cast<size_t>(out.len));
    };
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 3; // only standard input, output and error: every new descriptor is refused
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::string starved = convert();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_EQ(starved, std::string("?\0?\0?\0", 6));
    EXPECT_EQ(from(1).tried, 0);
    EXPECT_EQ(to(1).tried, 0);
    EXPECT_EQ(convert(), std::string("A\0\x41\x30", 4));
}

TEST(CharsetsGenerated, EastAsianLeadRanges) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    // Collects the answers for all 256 bytes in one string, so a single comparison covers a whole
    // charset.
    auto lead = [&](int id) {
        std::string s;
        for (int b = 0; b < 256; ++b) s += t->IsLeadByte(t, b, id) ? '1' : '0';
        return s;
    };
    // Builds the expected string in the same form; both ends of a range are included.
    auto ranges = [](std::initializer_list<std::pair<int, int>> rs) {
        std::string s(256, '0');
        for (auto &r : rs)
            for (int b = r.first; b <= r.second; ++b) s[b] = '1';
        return s;
    };
    EXPECT_EQ(lead(1), ranges({{0x81, 0x9F}, {0xE0, 0xFC}}));
    for (int id : {2, 3, 4}) EXPECT_EQ(lead(id), ranges({{0x81, 0xFE}})) << id;
    for (int id = 5; id <= 47; ++id) EXPECT_EQ(lead(id), std::string(256, '0')) << id;
    // The gap between the two ranges leaves 0x09 and 0x0A, tab and line feed, as ordinary
    // characters.
    EXPECT_EQ(lead(48), ranges({{0x01, 0x08}, {0x0B, 0x14}}));
}

} // namespace
