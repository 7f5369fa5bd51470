// Conversion between a character set and 16-bit Unicode, and between character sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "charsets/charsets.h"
#include "counting_host.h"
#include "table_fixture.h"
#include "test_support.h"

namespace {

// The length is passed in because UTF-16 text holds NUL bytes: S("A\0", 2) keeps both bytes,
// whereas a string built from the bare literal would stop after the 'A'.
std::string S(const char *p, size_t n) { return std::string(p, n); }

// Each test gets its own directory of small hand-made tables and a service table opened over it.
// dir is declared before table, so on destruction the table goes first and its directory after it.
class CharsetsConvert : public ::testing::Test {
protected:
    zttest::TempDir dir;
    zttest::TablePtr table;
    // Borrowed from table: open() refreshes it, and after table.reset() it must not be used until
    // the next open().
    ZAPIServices *t = nullptr;

    // The four files must exist before open() is given the directory. The tests reach the cp932
    // pair as set 1 and the cp1252 pair as set 7; set 9 has no files here, which the "set without
    // tables" rows depend on.
    void SetUp() override {
        dir.write("cp932.xtu", zttest::DbcsToUnicode().build());
        dir.write("cp932.utx", zttest::DbcsFromUnicode().build());
        dir.write("cp1252.xtu", zttest::LatinToUnicode().build());
        dir.write("cp1252.utx", zttest::LatinFromUnicode().build());
        open(nullptr);
    }
    // Assigning to table releases the previous one, so a test can call this again to swap in a
    // counting host or to start with nothing loaded. It returns void because ASSERT_TRUE needs
    // that.
    void open(HostMemoryOps *host) {
        table = zttest::MakeTable(host, dir.path());
        ASSERT_TRUE(table);
        t = table.get();
    }
    // Converts with the given capacity (-1: plenty); returns the bytes produced.
    std::string toU(int cs, const std::string &in, int dflt = 0, int be = 0, int cap = -1) {
        t->CharsetInUse = cs;
        // One input byte yields at most one 16-bit unit, so twice the input plus 8 is ample. The
        // 0x55 filler makes bytes that were counted but never written show up in the comparison.
        std::string buf(cap < 0 ? in.size() * 2 + 8 : static_cast<size_t>(cap), '\x55');
        TextSpan i{const_cast<char *>(in.data()), static_cast<int32_t>(in.size())};
        // A span's len is the capacity on the way in and the number of bytes produced on the way
        // out.
        TextSpan o{buf.data(), static_cast<int32_t>(buf.size())};
        EXPECT_EQ(t->CharsetToUnicode(t, &i, &o, dflt, be), 1);
        EXPECT_LE(o.len, static_cast<int32_t>(buf.size()));
        return buf.substr(0, static_cast<size_t>(o.len));
    }
    // The reverse of toU. A two-byte unit becomes at most two bytes, so the input size plus 8 is
    // enough here. A given cap sizes the buffer exactly, so writing past it leaves the string's
    // own storage.
    std::string fromU(int cs, const std::string &in, int dflt = 0, int be = 0, int cap = -1) {
        t->CharsetInUse = cs;
        std::string buf(cap < 0 ? in.size() + 8 : static_cast<size_t>(cap), '\x55');
        TextSpan i{const_cast<char *>(in.data()), static_cast<int32_t>(in.size())};
        TextSpan o{buf.data(), static_cast<int32_t>(buf.size())};
        EXPECT_EQ(t->UnicodeToCharset(t, &i, &o, dflt, be), 1);
        EXPECT_LE(o.len, static_cast<int32_t>(buf.size()));
        return buf.substr(0, static_cast<size_t>(o.len));
    }
};

// Results are cut at whole characters: "ABC" needs six bytes, and with five only "A\0B\0" is
// produced, the fifth byte staying unused. A default of 0 means that unmapped input is dropped;
// otherwise its low 8 bits become the character, so 0x13F gives 0x3F, '?'. An unmapped lead and
// trail byte together yield one default, not two.
TEST_F(CharsetsConvert, CharsetToUnicode) {
    struct Row {
        const char *what;
        int cs;
        std::string in;
        int dflt, be, cap;
        std::string out;
    } rows[] = {
        {"one byte, little-endian", 7, "A", 0, 0, -1, S("A\0", 2)},
        {"one byte, big-endian", 7, "A", 0, 1, -1, S("\0A", 2)},
        {"accented letter", 7, "\xE9", 0, 0, -1, S("\xE9\0", 2)},
        {"unmapped dropped", 7, "A\x80" "B", 0, 0, -1, S("A\0B\0", 4)},
        {"unmapped to default", 7, "A\x80" "B", '?', 0, -1, S("A\0?\0B\0", 6)},
        {"default's low 8 bits", 7, "\x80", 0x13F, 0, -1, S("?\0", 2)},
        {"two-byte characters", 1, "\x82\xA0" "a\x81\x40\x82\xA2", 0, 1, -1,
         S("\x30\x41\0a\x30\x00\x30\x43", 8)},
        {"unmapped pair is one character", 1, "\x82\x41" "a", '?', 0, -1, S("?\0a\0", 4)},
        {"lead byte ending the input", 1, "a\x82", '?', 0, -1, S("a\0?\0", 4)},
        {"lead byte ending the input, no default", 1, "a\x82", 0, 0, -1, S("a\0", 2)},
        {"three characters into five bytes", 7, "ABC", 0, 0, 5, S("A\0B\0", 4)},
        {"capacity 1", 7, "A", 0, 0, 1, ""},
        {"set without tables", 9, "AB", '?', 0, -1, S("?\0?\0", 4)},
        {"set without tables, no default", 9, "AB", 0, 0, -1, ""},
        {"no character set", 0, "AB", '?', 0, -1, S("?\0?\0", 4)},
    };
    for (auto &r : rows) EXPECT_EQ(toU(r.cs, r.in, r.dflt, r.be, r.cap), r.out) << r.what;
}

// The input is read in whole units, so three bytes hold one unit and the last byte is not looked
// at. U+0000 that maps to zero must still be written as one byte, even with default 0, or it would
// be confused with an unmapped unit. With two bytes of room, "a" leaves one, too little for 82 A0,
// and no half code is written.
TEST_F(CharsetsConvert, UnicodeToCharset) {
    struct Row {
        const char *what;
        int cs;
        std::string in;
        int dflt, be, cap;
        std::string out;
    } rows[] = {
        {"one byte", 7, S("A\0", 2), 0, 0, -1, "A"},
        {"big-endian", 7, S("\0A", 2), 0, 1, -1, "A"},
        {"unmapped dropped", 7, S("A\0\x01\x20" "B\0", 6), 0, 0, -1, "AB"},
        {"unmapped to default", 7, S("A\0\x01\x20" "B\0", 6), '?', 0, -1, "A?B"},
        {"two-byte code", 1, S("\x41\x30" "a\0", 4), 0, 0, -1, "\x82\xA0" "a"},
        {"mapped zero is one zero byte", 1, S("\0\0", 2), 0, 0, -1, S("\0", 1)},
        {"odd final byte ignored", 7, S("A\0B", 3), '?', 0, -1, "A"},
        {"single byte only", 7, S("A", 1), '?', 0, -1, ""},
        {"three units into two bytes", 7, S("A\0B\0C\0", 6), 0, 0, 2, "AB"},
        {"two-byte code does not fit", 1, S("a\0\x41\x30", 4), 0, 0, 2, "a"},
        {"set without tables", 9, S("A\0B\0", 4), '?', 0, -1, "??"},
    };
    for (auto &r : rows) EXPECT_EQ(fromU(r.cs, r.in, r.dflt, r.be, r.cap), r.out) << r.what;
}

TEST_F(CharsetsConvert, NoOutputBufferOrEmptyInput) {
    t->CharsetInUse = 7;
    TextSpan in{const_cast<char *>("AB"), 2};
    // A null buffer with a capacity of 100 must not be written to; the call still succeeds and has
    // to bring len down to 0.
    TextSpan out{nullptr, 100};
    EXPECT_EQ(t->CharsetToUnicode(t, &in, &out, '?', 0), 1);
    EXPECT_EQ(out.len, 0);
    // The call before has changed out.len, so the span is set up afresh for each conversion.
    out = {nullptr, 100};
    EXPECT_EQ(t->UnicodeToCharset(t, &in, &out, '?', 0), 1);
    EXPECT_EQ(out.len, 0);
    char buf[4] = {'x', 'x', 'x', 'x'};
    TextSpan empty{const_cast<char *>("AB"), 0};
    out = {buf, 4};
    EXPECT_EQ(t->CharsetToUnicode(t, &empty, &out, '?', 0), 1);
    EXPECT_EQ(out.len, 0);
    out = {buf, 4};
    EXPECT_EQ(t->UnicodeToCharset(t, &empty, &out, '?', 0), 1);
    EXPECT_EQ(out.len, 0);
    // Empty input must leave the caller's bytes alone, not just report a length of 0.
    EXPECT_EQ(buf[0], 'x');
}

// Sharing one buffer works because every unit read frees two bytes and at most two are written, so
// writing never overtakes reading. Here eight bytes shrink to six: 1 + 2 + 1 + 2.
TEST_F(CharsetsConvert, UnicodeToCharsetInPlace) {
    t->CharsetInUse = 1;
    std::string s = S("a\0\x41\x30" "b\0\x43\x30", 8);
    TextSpan span{s.data(), 8};
    EXPECT_EQ(t->UnicodeToCharset(t, &span, &span, 0, 0), 1);
    EXPECT_EQ(S(s.data(), static_cast<size_t>(span.len)), "a\x82\xA0" "b\x82\xA2");
}

// A page that cannot be had (here: its allocation fails) stays missing while the key byte does
// not change, and is fetched again once another key came between: the page of the previous
// character is kept, found or not. Long rows take the conversions' fast paths.
TEST_F(CharsetsConvert, PageIsKeptWhileTheKeyStays) {
    zttest::CountingHost host;
    auto times = [](const std::string &piece, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += piece;
        return r;
    };
    // The hand-made tables pair 82 A0 with U+3041, while the generated ones pair it with U+3042,
    // so expected bytes cannot be moved between the two groups of tests.
    const std::string pair = "\x82\xA0", unit = S("\x41\x30", 2), q = S("?\0", 2);
    // In pair + "a" + pair, the first pair meets the failed fetch and gives '?'. The "a" uses the
    // page already loaded but changes the remembered key, so the second pair fetches its page
    // again, this time with success. Without the "a", the second pair would reuse the remembered
    // miss and give '?' too.
    struct Row {
        const char *what;
        bool toUnicode;
        bool page0Loaded; // the one-byte page (in Unicode: U+0000-U+00FF) is there before the call
        std::string in, out;
    } rows[] = {
        {"lead page kept missing", true, true, pair + pair, q + q},
        {"lead page fetched again after another key", true, true, pair + "a" + pair,
         q + S("a\0", 2) + unit},
        {"one-byte page fetched again after a lead byte", true, false, "a" + pair + "b",
         q + unit + S("b\0", 2)},
        {"long text, lead page kept missing", true, true, times(pair, 600) + "a" + pair,
         times(q, 600) + S("a\0", 2) + unit},
        {"long text, one-byte page fetched again", true, false, "a" + times(pair, 600) + "b",
         q + times(unit, 600) + S("b\0", 2)},
        {"unit page kept missing", false, true, unit + unit, "??"},
        {"unit page fetched again after another key", false, true, unit + S("a\0", 2) + unit,
         "?a" + pair},
        {"U+00xx page fetched again", false, false, S("a\0", 2) + unit + S("b\0", 2),
         "?" + pair + "b"},
        {"long text, unit page kept missing", false, true, times(unit, 600) + S("a\0", 2) + unit,
         times("?", 600) + "a" + pair},
        {"long text, U+00xx page fetched again", false, false,
         S("a\0", 2) + times(unit, 600) + S("b\0", 2), "?" + times(pair, 600) + "b"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.what);
        // A new table for each row, so that no page loaded by the row before can hide the failure.
        open(host.ops());
        t->CharsetInUse = 1;
        // Both directions are loaded before the failure is armed; otherwise the failing allocation
        // could be one for the table itself instead of one for a page.
        ASSERT_NE(zt::LoadTranslationTable(t, 1, true), nullptr);
        ASSERT_NE(zt::LoadTranslationTable(t, 1, false), nullptr);
        if (r.page0Loaded) {
            // The flag selects the direction and is false for conversion to Unicode, hence the
            // negation.
            ASSERT_NE(zt::TranslationPage(t, 1, !r.toUnicode, 0), nullptr);
        }
        // Just one allocation fails, so a second attempt at the same page can succeed; that is
        // what tells "kept missing" from "fetched again".
        host.failAt(1); // the first page the call fetches
        std::string got = r.toUnicode ? toU(1, r.in, '?') : fromU(1, r.in, '?');
        // Proves that the call did reach the failing allocation, so the row tested what it claims
        // to.
        EXPECT_TRUE(host.failed());
        host.reset();
        EXPECT_EQ(got, r.out);
        // The table must be released before the blocks are counted, and while host, a local of
        // this test, still exists.
        table.reset();
        EXPECT_EQ(host.liveBlocks(), 0) << host.report();
    }
}

// Conversion runs from the given set through Unicode to CharsetInUse. For 0xE9, set 7 gives
// U+00E9, which set 1 cannot express, so the default '?' appears.
TEST_F(CharsetsConvert, ConvertCharset) {
    t->CharsetInUse = 1;
    char buf[16];
    TextSpan in{const_cast<char *>("A\xE9" "B"), 3}, out{buf, 16};
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, '?'), 1);
    EXPECT_EQ(S(buf, static_cast<size_t>(out.len)), "A?B"); // 0xE9 has no place in the target
    // The set in use is switched to the source set during the first half, so it has to be put back
    // for the caller.
    EXPECT_EQ(t->CharsetInUse, 1);
    // Three bytes of input already bring the work buffer to its first size.
    EXPECT_EQ(table->State->ConvBufSize, 8096);

    // From Unicode (49): the input is already 16-bit units.
    in = {const_cast<char *>("\x41\x30" "z\0"), 4};
    out = {buf, 16};
    EXPECT_EQ(t->ConvertCharset(t, CHARSET_UNICODE, &in, &out, 0), 1);
    EXPECT_EQ(S(buf, static_cast<size_t>(out.len)), "\x82\xA0" "z");

    // 0 means the character set in use.
    in = {const_cast<char *>("\x82\xA2" "q"), 3};
    out = {buf, 16};
    EXPECT_EQ(t->ConvertCharset(t, 0, &in, &out, 0), 1);
    EXPECT_EQ(S(buf, static_cast<size_t>(out.len)), "\x82\xA2" "q");

    // No input: nothing happens, out.len is 0.
    in = {nullptr, 5};
    out = {buf, 16};
    // A null input pointer counts as no input even though its length says 5.
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    EXPECT_EQ(out.len, 0);
}

TEST_F(CharsetsConvert, ConvertCharsetResultInWorkBuffer) {
    t->CharsetInUse = 1;
    TextSpan in{const_cast<char *>("AB"), 2}, out{nullptr, 0};
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    // The caller gets a pointer into the table's own buffer: it is not the caller's to free, and a
    // later conversion may overwrite it.
    EXPECT_EQ(out.ptr, table->State->ConvBuf);
    EXPECT_EQ(S(out.ptr, static_cast<size_t>(out.len)), "AB");

    // No buffer but a capacity: the result still stays in the work buffer.
    in = {const_cast<char *>("AB"), 2};
    out = {nullptr, 50};
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    EXPECT_EQ(out.ptr, table->State->ConvBuf);
    EXPECT_EQ(out.len, 2);

    // An empty result leaves {none, 0} as it was.
    in = {const_cast<char *>("\x80"), 1};
    out = {nullptr, 0};
    // The tables used here leave 0x80 unmapped and the default is 0, so nothing is produced.
    // out.ptr then stays null instead of pointing at the work buffer.
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    EXPECT_EQ(out.ptr, nullptr);
    EXPECT_EQ(out.len, 0);

    // In place: a result that fits stays in the caller's buffer, a longer one is left in the
    // work buffer.
    std::string s = "AB";
    TextSpan span{s.data(), 2};
    EXPECT_EQ(t->ConvertCharset(t, 7, &span, &span, 0), 1);
    EXPECT_EQ(span.ptr, s.data());
    EXPECT_EQ(span.len, 2);
    t->CharsetInUse = 1;
    std::string u = S("\x41\x30", 2);
    TextSpan uspan{u.data(), 2}; // one unit in, two bytes out: fits exactly
    EXPECT_EQ(t->ConvertCharset(t, CHARSET_UNICODE, &uspan, &uspan, 0), 1);
    EXPECT_EQ(uspan.ptr, u.data());
    EXPECT_EQ(S(u.data(), 2), "\x82\xA0");
    u = S("\x41\x30", 2);
    // Both spans cover the same memory but state different lengths: g offers two bytes of input,
    // small allows one byte of output. The result is not cut to fit; small is redirected to the
    // full two bytes, so callers converting in place must use the returned ptr and not their own.
    TextSpan g{u.data(), 2}, small{u.data(), 1}; // a capacity of 1 for a two-byte result
    EXPECT_EQ(t->ConvertCharset(t, CHARSET_UNICODE, &g, &small, 0), 1);
    EXPECT_EQ(small.ptr, table->State->ConvBuf);
    EXPECT_EQ(small.len, 2);
    EXPECT_EQ(S(small.ptr, 2), "\x82\xA0");
}

// A previous result handed back as input is read before the work buffer changes.
TEST_F(CharsetsConvert, ConvertCharsetOfItsOwnResult) {
    t->CharsetInUse = 7;
    std::string text(6000, 'A');
    TextSpan in{text.data(), 6000}, out{nullptr, 0};
    ASSERT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    ASSERT_EQ(out.len, 6000);
    // Input and output are now the same span, and its ptr is ConvBuf itself. Writing the Unicode
    // form there before reading the text would spoil the input.
    TextSpan again = out; // points into the work buffer, which the conversion writes over
    EXPECT_EQ(t->ConvertCharset(t, 7, &again, &again, 0), 1);
    EXPECT_EQ(again.len, 6000);
    EXPECT_EQ(std::string(again.ptr, 6000), text);
}

TEST_F(CharsetsConvert, WorkBufferGrowth) {
    zttest::CountingHost host;
    open(host.ops());
    t->CharsetInUse = 7;
    std::string text(4048, 'A'); // 2 x 4048 = 8096: the first size
    TextSpan in{text.data(), 4048}, out{nullptr, 0};
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    EXPECT_EQ(table->State->ConvBufSize, 8096);
    // 5000 bytes need 2 x 5000 = 10000 for the Unicode form, more than 8096, so the buffer grows
    // by 2048 to 10144.
    text.assign(5000, 'B');
    in = {text.data(), 5000};
    out = {nullptr, 0};
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    EXPECT_EQ(table->State->ConvBufSize, 10144);
    EXPECT_EQ(out.len, 5000);
    // A smaller input keeps the buffer as it is.
    in = {text.data(), 10};
    out = {nullptr, 0};
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    EXPECT_EQ(table->State->ConvBufSize, 10144);

    // A failed growth keeps the old buffer and size, and the caller's span.
    char *before = table->State->ConvBuf;
    text.assign(6000, 'C');
    char mine[4];
    in = {text.data(), 6000};
    out = {mine, 4};
    // 6000 bytes need 12000, more than the 10144 at hand, so the call has to allocate and fails.
    host.failFrom(1);
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 0);
    host.reset();
    EXPECT_EQ(out.ptr, mine);
    EXPECT_EQ(out.len, 4);
    EXPECT_EQ(table->State->ConvBuf, before);
    EXPECT_EQ(table->State->ConvBufSize, 10144);
    in = {text.data(), 3};
    out = {mine, 4};
    // After the failure the old buffer still serves any input that fits it, with no new growth.
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    EXPECT_EQ(S(mine, 3), "CCC");
    table.reset();
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

// Here there is no older buffer to fall back on: pointer and size must stay null and 0 together,
// so that the next call allocates from scratch instead of trusting a size with no memory behind
// it.
TEST_F(CharsetsConvert, FirstGrowthFailing) {
    zttest::CountingHost host;
    open(host.ops());
    t->CharsetInUse = 7;
    TextSpan in{const_cast<char *>("AB"), 2}, out{nullptr, 0};
    host.failFrom(1);
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 0);
    host.reset();
    EXPECT_EQ(table->State->ConvBuf, nullptr);
    EXPECT_EQ(table->State->ConvBufSize, 0);
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 1);
    EXPECT_EQ(table->State->ConvBufSize, 8096);
    table.reset(); // before the host goes
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

// The slots take plain functions, which cannot capture, so the counts live in globals. They start
// at zero and are not reset by the test.
int32_t gToCalls, gFromCalls;
int32_t ZT_CALL CountingToUnicode(ZAPIServices *t, const TextSpan *in, TextSpan *out, int32_t d,
                                  int32_t be) {
    ++gToCalls;
    EXPECT_EQ(t->CharsetInUse, 7); // the source set while the first half runs
    // Calls the implementation directly; going through t->CharsetToUnicode would lead back here
    // without end.
    return zt::CharsetToUnicode(t, in, out, d, be);
}
int32_t ZT_CALL CountingFromUnicode(ZAPIServices *t, const TextSpan *in, TextSpan *out, int32_t d,
                                    int32_t be) {
    ++gFromCalls;
    // By the second half the target set must be in use again, since UnicodeToCharset takes its set
    // from there.
    EXPECT_EQ(t->CharsetInUse, 1);
    zt::UnicodeToCharset(t, in, out, d, be);
    // Differs from the 1 that the conversions return, so the test can see whose answer comes back.
    return 7; // whatever the slot answers is the result
}

TEST_F(CharsetsConvert, ConvertCharsetGoesThroughTheSlots) {
    // Replacing the slots affects this test alone, as the fixture opens a new table for each one.
    t->CharsetToUnicode = CountingToUnicode;
    t->UnicodeToCharset = CountingFromUnicode;
    t->CharsetInUse = 1;
    char buf[8];
    TextSpan in{const_cast<char *>("AB"), 2}, out{buf, 8};
    // The two sevens are unrelated: the argument is the source set, the expected value is what
    // CountingFromUnicode answers.
    EXPECT_EQ(t->ConvertCharset(t, 7, &in, &out, 0), 7);
    EXPECT_EQ(gToCalls, 1);
    EXPECT_EQ(gFromCalls, 1);
    EXPECT_EQ(S(buf, 2), "AB");
}

// The generated tables: Western and Japanese text there and back.
TEST(CharsetsGenerated, RoundTripsRealText) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    struct Row {
        int cs;
        std::string text, utf16;
    } rows[] = {
        {7, "caf\xE9 \x80 \x93" "x\x94", S("c\0a\0f\0\xE9\0 \0\xAC\x20 \0\x1C\x20x\0\x1D\x20", 20)},
        {1, "\x93\xFA\x96\x7B" "A\x82\xA0\xB1", S("\xE5\x65\x2C\x67" "A\0\x42\x30\x71\xFF", 10)},
        {3, "\xA4\xA4", S("\x2D\x4E", 2)},
        {2, "\xD6\xD0", S("\x2D\x4E", 2)},
        {4, "\xB0\xA1", S("\x00\xAC", 2)},
        {44, "\xC1\x40", S("A\0 \0", 4)},
        {40, "\xDB", S("\xAC\x20", 2)},
        {42, "\x27\xE1", S("\x19\x20\xC6\x00", 4)},
        {43, "\xA0\x92", S("\xAC\x20\x22\x21", 4)},
        {23, "\x1A\x7F\xB0", S("\x1A\0\x7F\0\x91\x25", 6)},
        {48, "a\x82\x0F\x21", S("a\0\xE9\0\x01\0", 6)},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(zt::CharsetName(r.cs));
        t->CharsetInUse = r.cs;
        std::string u(r.text.size() * 2, '\0'), back(r.text.size() + 4, '\0');
        TextSpan in{r.text.data(), static_cast<int32_t>(r.text.size())};
        TextSpan out{u.data(), static_cast<int32_t>(u.size())};
        t->CharsetToUnicode(t, &in, &out, 0, 0);
        EXPECT_EQ(u.substr(0, static_cast<size_t>(out.len)), r.utf16);
        // The second conversion reads just the out.len bytes produced, not the whole of u, whose
        // unused tail of zeros would come back as extra NUL characters.
        TextSpan uin{u.data(), out.len}, bout{back.data(), static_cast<int32_t>(back.size())};
        t->UnicodeToCharset(t, &uin, &bout, 0, 0);
        EXPECT_EQ(back.substr(0, static_cast<size_t>(bout.len)), r.text);
    }
}

// Best-fit mappings stay out: what has no place in a set is unmapped, not approximated.
TEST(CharsetsGenerated, NoBestFit) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    t->CharsetInUse = 7;
    std::string u = S("\x01\x01\x00\x30\x22\x22", 6); // a with macron (U+0101), U+3000, U+2222
    TextSpan in{u.data(), 6};
    char buf[8];
    TextSpan out{buf, 8};
    t->UnicodeToCharset(t, &in, &out, 0, 0);
    EXPECT_EQ(out.len, 0);
}

} // namespace

namespace {

// Long inputs take the conversions' fast paths; they must give exactly what the character-by-
// character paths give (short pieces, or a capacity that leaves no slack).
TEST(CharsetsGenerated, LongTextMatchesShortPieces) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    // A linear congruential generator; bits 16 to 23 are taken because its lowest bits repeat
    // after short periods. The bytes are not filtered, so unmapped codes and broken pairs turn up
    // as well.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0xFF; };
    for (int cs : {1, 7, 48}) {
        for (int dflt : {0, static_cast<int>('?')}) {
            for (int be : {0, 1}) {
                SCOPED_TRACE(std::to_string(cs) + " " + std::to_string(dflt) + " " + std::to_string(be));
                t->CharsetInUse = cs;
                std::string text(5001, '\0');
                for (char &c : text) c = static_cast<char>(next());
                text.back() = '\x81'; // a lead byte in cp932 ending the input
                // a has room for two bytes per input byte, 10002, the most that can be needed. b
                // is one byte short of that, 10001, which takes away the slack.
                std::string a(2 * text.size(), '\0'), b(2 * text.size() - 1, '\0');
                TextSpan in{text.data(), static_cast<int32_t>(text.size())};
                TextSpan oa{a.data(), static_cast<int32_t>(a.size())}, ob{b.data(), static_cast<int32_t>(b.size())};
                t->CharsetToUnicode(t, &in, &oa, dflt, be);
                t->CharsetToUnicode(t, &in, &ob, dflt, be);
                // The tight buffer holds all but at most the last character.
                EXPECT_GE(ob.len, oa.len - 2);
                // Compared over the shorter result, since b may lack the last character.
                EXPECT_EQ(a.substr(0, static_cast<size_t>(ob.len)), b.substr(0, static_cast<size_t>(ob.len)));

                // Back again: the whole at once against pieces of 100 bytes.
                std::string u = a.substr(0, static_cast<size_t>(oa.len)), whole(u.size(), '\0'), pieces;
                TextSpan uin{u.data(), static_cast<int32_t>(u.size())};
                TextSpan ow{whole.data(), static_cast<int32_t>(whole.size())};
                t->UnicodeToCharset(t, &uin, &ow, dflt, be);
                // 100 is even, so no 16-bit unit is split between pieces; each full piece holds 50
                // units.
                for (size_t at = 0; at < u.size(); at += 100) {
                    std::string part = u.substr(at, 100), out(part.size(), '\0');
                    TextSpan pin{part.data(), static_cast<int32_t>(part.size())};
                    TextSpan pout{out.data(), static_cast<int32_t>(out.size())};
                    t->UnicodeToCharset(t, &pin, &pout, dflt, be);
                    pieces += out.substr(0, static_cast<size_t>(pout.len));
                }
                // Joining the pieces is a fair comparison because each unit is converted without
                // regard to its neighbours; a conversion that carried state across units would
                // need another check.
                EXPECT_EQ(whole.substr(0, static_cast<size_t>(ow.len)), pieces);
            }
        }
    }
}

} // namespace

// With CHARSET_UNICODE in use there is no table to consult: both directions hand the units on,
// in the byte order asked for, whole units only, and ConvertCharset into it yields the text as
// UTF-16LE. A host reads every text without loss this way.
TEST_F(CharsetsConvert, UnicodeInUseCopiesUnits) {
    const std::string le("A\0\xAC\x06\xCC\x06", 6); // "A", U+06AC, U+06CC
    const std::string be("\0A\x06\xAC\x06\xCC", 6);
    struct Row {
        const char *what;
        bool toUnicode;
        std::string in;
        int bigEndian, cap;
        std::string want;
    } rows[] = {
        {"to Unicode, little-endian", true, le, 0, -1, le},
        {"to Unicode, big-endian swaps", true, le, 1, -1, be},
        {"from Unicode, little-endian", false, le, 0, -1, le},
        {"from big-endian Unicode", false, be, 1, -1, le},
        {"an odd final byte is half a unit", false, le + "x", 0, -1, le},
        {"only whole units fit", true, le, 0, 5, le.substr(0, 4)},
        {"default characters are never needed", false, std::string("\xFF\xFF", 2), 0, -1,
         std::string("\xFF\xFF", 2)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::string got = r.toUnicode ? toU(CHARSET_UNICODE, r.in, '?', r.bigEndian, r.cap)
                                      : fromU(CHARSET_UNICODE, r.in, '?', r.bigEndian, r.cap);
        EXPECT_EQ(got, r.want);
    }

    // In place, as the property reader converts.
    std::string buf = be;
    t->CharsetInUse = CHARSET_UNICODE;
    TextSpan span{buf.data(), 6};
    EXPECT_EQ(t->UnicodeToCharset(t, &span, &span, '?', 1), 1);
    EXPECT_EQ(span.len, 6);
    EXPECT_EQ(buf, le);

    // ConvertCharset from a table's set into Unicode (0x80 has no mapping in the fixture's
    // table, so the default character stands for it), and from Unicode into Unicode.
    char out[32];
    TextSpan in{const_cast<char *>("A\xE9\x80"), 3}, o{out, 32};
    EXPECT_EQ(t->ConvertCharset(t, CHARSET_CP1252, &in, &o, '?'), 1);
    EXPECT_EQ(S(out, static_cast<size_t>(o.len)), std::string("A\0\xE9\0?\0", 6));
    in = {const_cast<char *>(le.data()), 6};
    o = {out, 32};
    EXPECT_EQ(t->ConvertCharset(t, CHARSET_UNICODE, &in, &o, '?'), 1);
    EXPECT_EQ(S(out, static_cast<size_t>(o.len)), le);
    EXPECT_EQ(t->CharsetInUse, CHARSET_UNICODE);
}
