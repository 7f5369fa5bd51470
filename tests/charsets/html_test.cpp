// HTML entity output in its three modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charsets/charsets.h"
#include "counting_host.h"
#include "table_fixture.h"
#include "test_support.h"

namespace {

// Checks the conversion of text to HTML entities through the ToHtmlEntities slot, whose arguments
// choose the mode: a null output pointer makes it allocate, a caller's buffer makes it cut the
// result to fit, and a stream record receives the output in pieces. The set-up writes a table file
// for charset 1 alone, so that set has lead bytes while the one-byte sets have none. The set is
// taken from CharsetInUse, which must be assigned before a call. Tests that count allocations open
// a second table on their own host and drop it before that host ends.
class CharsetsHtml : public ::testing::Test {
protected:
    zttest::TempDir dir;
    zttest::TablePtr table;
    ZAPIServices *t = nullptr;

    void SetUp() override {
        dir.write("cp932.xtu", zttest::DbcsToUnicode().build());
        open(nullptr);
    }
    void open(HostMemoryOps *host) {
        table = zttest::MakeTable(host, dir.path());
        ASSERT_TRUE(table);
        t = table.get();
    }
    // Allocating mode; the result is released through the table.
    std::string html(int cs, const std::string &in) {
        t->CharsetInUse = cs;
        // The length is passed explicitly, so a zero byte inside the text is input like the rest
        // and does not end it.
        TextSpan i{const_cast<char *>(in.data()), static_cast<int32_t>(in.size())};
        TextSpan o{nullptr, 0};
        EXPECT_EQ(t->ToHtmlEntities(t, &i, &o, nullptr), 1);
        if (!o.ptr) return "<none>";
        std::string s(o.ptr, static_cast<size_t>(o.len));
        // The terminator lies just past the reported length: len counts the text without it.
        EXPECT_EQ(o.ptr[o.len], '\0');
        zt::Free(t, o.ptr);
        return s;
    }
};

TEST_F(CharsetsHtml, OneByteSets) {
    // In one-byte sets 0x80 to 0xBF become numeric entities holding the byte value itself, so 0x80
    // gives 128, except for the three bytes with names: 0x99, 0xA9 and 0xAE. The row with a zero
    // byte needs the explicit length 3, or the string would stop after the a.
    const struct { std::string in, out; } rows[] = {
        {"a<b&c", "a&lt;b&amp;c"},
        {"\"q\">", "&quot;q&quot;&gt;"},
        {"\xE9", "&eacute;"},
        {"\xD7\xF7", "&#215;&#247;"},
        {"\x99\xA9\xAE", "&trade;&copy;&reg;"},
        {"\x80\xBF\xA0", "&#128;&#191;&#160;"},
        {"\x7F\t'", "\x7F\t'"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xC0\xC6\xD0\xDE\xDF\xF0\xFE\xFF", "&Agrave;&AElig;&ETH;&THORN;&szlig;&eth;&thorn;&yuml;"},
    };
    for (auto &r : rows) EXPECT_EQ(html(7, r.in), r.out) << r.in;
}

// Every byte from 0xC0 to 0xFF has its own entity, byte-exact.
TEST_F(CharsetsHtml, EntityTableIsExact) {
    // Indexed by byte minus 0xC0. The two numeric entries are the multiplication and division
    // signs: 0xD7 is index 23 and gives #215, 0xF7 is index 55 and gives #247.
    const char *names[] = {
        "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
        "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
        "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "#215",
        "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
        "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
        "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
        "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "#247",
        "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    for (int b = 0xC0; b <= 0xFF; ++b)
        EXPECT_EQ(html(14, std::string(1, static_cast<char>(b))),
                  std::string("&") + names[b - 0xC0] + ";")
            << b;
    for (int b = 0x80; b < 0xC0; ++b) {
        if (b == 0x99 || b == 0xA9 || b == 0xAE) continue;
        EXPECT_EQ(html(14, std::string(1, static_cast<char>(b))),
                  "&#" + std::to_string(b) + ";");
    }
    // Starts at 1 because the zero byte has its own row in OneByteSets; the four reserved
    // characters are skipped here for the same reason.
    for (int b = 1; b < 0x80; ++b) {
        if (b == '<' || b == '>' || b == '&' || b == '"') continue;
        EXPECT_EQ(html(14, std::string(1, static_cast<char>(b))), std::string(1, static_cast<char>(b)));
    }
}

TEST_F(CharsetsHtml, EastAsianSets) {
    // With lead bytes in play a reserved character can be the second half of a pair: after 0x81
    // the < must stay as it is. 0xA9 lies outside both lead ranges, yet stays a raw byte here
    // instead of becoming &copy; as in the one-byte sets. The split literal keeps the A from being
    // read as a further hex digit.
    const struct { std::string in, out; } rows[] = {
        {"\x81<", "\x81<"},           // a pair passes unchanged
        {"\xE9" "A", "\xE9" "A"},       // 0xE9 leads here
        {"\xA9<&\">", "\xA9&lt;&amp;&quot;&gt;"},
        {"a\x81", "a\x81"},           // a lead byte ending the input is written alone
    };
    for (auto &r : rows) EXPECT_EQ(html(1, r.in), r.out) << r.in;
    // Ids 2-4 without tables: no lead bytes, still only the four reserved characters.
    EXPECT_EQ(html(3, "\xE9<"), "\xE9&lt;");
}

TEST_F(CharsetsHtml, FixedBuffer) {
    t->CharsetInUse = 7;
    // The capacity includes the terminator and an entity is written whole or not at all. Two &lt;
    // take 8 bytes plus 1, so capacity 8 still gives one and 9 gives both. In the 0xE9 row,
    // &eacute; needs 8 bytes after ab, so the output ends at ab.
    const struct { std::string in; int cap; std::string out; } rows[] = {
        {"<<", 6, "&lt;"},
        {"<<", 8, "&lt;"},
        {"<<", 9, "&lt;&lt;"},
        {"<<", 10, "&lt;&lt;"},
        {"<<", 1, ""},
        {"ab\xE9", 4, "ab"},
        {"ab", 100, "ab"},
    };
    for (auto &r : rows) {
        // Four extra bytes of # follow the capacity, so a write past the end lands in memory the
        // test owns and can be seen.
        std::string buf(static_cast<size_t>(r.cap) + 4, '#');
        TextSpan in{const_cast<char *>(r.in.data()), static_cast<int32_t>(r.in.size())};
        // On entry len is the capacity; on return it is the number of bytes written, without the
        // terminator.
        TextSpan out{buf.data(), r.cap};
        EXPECT_EQ(t->ToHtmlEntities(t, &in, &out, nullptr), 1);
        EXPECT_EQ(out.len, static_cast<int32_t>(r.out.size()));
        // Reading the buffer as a C string also proves the terminator: without it the # filling
        // would show up in the comparison.
        EXPECT_EQ(std::string(buf.c_str()), r.out) << r.in << " " << r.cap;
        EXPECT_EQ(buf[static_cast<size_t>(r.cap)], '#'); // nothing beyond the capacity
    }
    // A two-byte character is never split.
    t->CharsetInUse = 1;
    char b3[3];
    // The a, the pair and the terminator need 4 bytes. With 3 there is space for the first half of
    // the pair, but the whole pair is left out.
    TextSpan in{const_cast<char *>("a\x81\x40"), 3}, out{b3, 3};
    EXPECT_EQ(t->ToHtmlEntities(t, &in, &out, nullptr), 1);
    EXPECT_STREQ(b3, "a");
    // No room for the terminator: nothing is delivered.
    char none[1] = {'#'};
    out = {none, 0};
    EXPECT_EQ(t->ToHtmlEntities(t, &in, &out, nullptr), 0);
    EXPECT_EQ(none[0], '#');
}

struct Sink {
    OutputStreamRec rec;
    std::vector<std::string> pieces;
};
// Stores each call as a separate string, so a test can compare how the output was divided into
// writes and not just the joined text.
int32_t ZT_CALL SinkWrite(OutputStreamRec *rec, const void *data, int32_t count) {
    // The cast back from the record to the Sink works because rec is its first member.
    Sink *s = reinterpret_cast<Sink *>(rec);
    s->pieces.emplace_back(static_cast<const char *>(data), static_cast<size_t>(count));
    return 0; // a failing sink is not noticed
}

TEST_F(CharsetsHtml, StreamMode) {
    t->CharsetInUse = 1;
    Sink sink{};
    sink.rec.Write = SinkWrite;
    TextSpan in{const_cast<char *>("a<\x81\x40\xE9"), 5};
    // A stream takes precedence over the output span. The pointer is deliberately unusable and the
    // length arbitrary, so the checks below show that neither was changed.
    TextSpan out{reinterpret_cast<char *>(0x1234), 77};
    EXPECT_EQ(t->ToHtmlEntities(t, &in, &out, &sink.rec), 1);
    EXPECT_EQ(sink.pieces, (std::vector<std::string>{"a", "&lt;", "\x81\x40", "\xE9"}));
    EXPECT_EQ(out.ptr, reinterpret_cast<char *>(0x1234));
    EXPECT_EQ(out.len, 77);
    EXPECT_EQ(t->ToHtmlEntities(t, &in, nullptr, &sink.rec), 1); // out may be none
    // A stream record without a Write function is refused with 0, unlike a sink whose writes fail.
    sink.rec.Write = nullptr;
    EXPECT_EQ(t->ToHtmlEntities(t, &in, nullptr, &sink.rec), 0);
}

TEST_F(CharsetsHtml, EmptyInputAllocatesNothing) {
    zttest::CountingHost host;
    open(host.ops());
    // Taken after open(), because creating the table allocates through the same host.
    long before = host.allocCalls();
    // The length 55 is there to be overwritten: an empty result must set it to 0 and not leave the
    // old value.
    TextSpan in{const_cast<char *>("x"), 0}, out{nullptr, 55};
    EXPECT_EQ(t->ToHtmlEntities(t, &in, &out, nullptr), 1);
    EXPECT_EQ(out.ptr, nullptr);
    EXPECT_EQ(out.len, 0);
    EXPECT_EQ(host.allocCalls(), before);
    EXPECT_EQ(t->ToHtmlEntities(t, &in, nullptr, nullptr), 1);
    table.reset(); // before the host goes
}

TEST_F(CharsetsHtml, AllocatingModeGrowsInChunks) {
    zttest::CountingHost host;
    open(host.ops());
    t->CharsetInUse = 7;
    std::string in(1000, '\xE9');
    long before = host.allocCalls();
    std::string out = html(7, in);
    std::string want;
    for (int i = 0; i < 1000; ++i) want += "&eacute;";
    EXPECT_EQ(out, want);
    // 8,000 bytes in chunks of at most 511: one resize per chunk of 63 entities, and the rest.
    EXPECT_EQ(host.allocCalls() - before, 16);
    table.reset();
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

TEST_F(CharsetsHtml, AllocatingModeFailure) {
    zttest::CountingHost host;
    open(host.ops());
    t->CharsetInUse = 7;
    std::string text(2000, '<');
    // Fails the first allocation, then the second, and so on, until a call finishes before
    // reaching the failing one. That call must deliver 2000 times 4 bytes, and it ends the loop.
    for (long n = 1; n <= 20; ++n) {
        TextSpan in{text.data(), 2000}, out{nullptr, 0};
        // The table's own blocks are alive too, so a failed call is compared with this count and
        // not with zero.
        long live = host.liveBlocks();
        host.failAt(n);
        int32_t rc = t->ToHtmlEntities(t, &in, &out, nullptr);
        bool failed = host.failed();
        host.reset();
        if (failed) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(out.ptr, nullptr);
            EXPECT_EQ(host.liveBlocks(), live); // the partial result is gone
        } else {
            EXPECT_EQ(rc, 1);
            EXPECT_EQ(out.len, 8000);
            zt::Free(t, out.ptr);
            break;
        }
    }
    table.reset(); // before the host goes
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

} // namespace

namespace {

// Gives the same answers as the built-in test but has another address, so the converter sees a
// host's function in the slot and asks it about each character.
int32_t ZT_CALL ForwardingLeadTest(ZAPIServices *t, int32_t byte, int32_t charsetId) {
    return zt::IsLeadByte(t, byte, charsetId);
}
int32_t ZT_CALL EveryByteLeads(ZAPIServices *, int32_t, int32_t) { return 1; }

// Runs of plain bytes are copied at once; the result, the cut in a fixed buffer and the growth
// steps must be those of piece-by-piece delivery, which a host's own lead-byte test gets.
TEST_F(CharsetsHtml, RunsMatchPieceByPiece) {
    zttest::CountingHost host;
    open(host.ops());
    std::string text;
    // The fixed seed makes the text the same in each run, so a mismatch can be reproduced.
    uint32_t seed = 99;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        uint32_t r = (seed >> 16) % 100;
        // Of 100 values, 80 give letters, 5 give <, 5 give 0x81 and the last 10 give 0xDA to 0xE3.
        // In charset 1 the bytes from 0xE0 up lead and those below do not, so runs end for
        // different reasons.
        text += r < 80 ? static_cast<char>('a' + r % 26) : r < 85 ? '<' : r < 90 ? '\x81' : static_cast<char>(0x80 + r);
    }
    for (int cs : {7, 1}) {
        t->CharsetInUse = cs;
        // A cap of 0 selects the allocating mode, whose block is copied and then freed here;
        // another cap gives a fixed buffer of that size.
        auto run = [&](bool own, int cap, long *allocs) {
            t->IsLeadByte = own ? &zt::IsLeadByte : &ForwardingLeadTest;
            TextSpan in{text.data(), static_cast<int32_t>(text.size())};
            std::string buf(cap > 0 ? static_cast<size_t>(cap) : 0, '\0');
            TextSpan out{cap > 0 ? buf.data() : nullptr, cap};
            long before = host.allocCalls();
            EXPECT_EQ(t->ToHtmlEntities(t, &in, &out, nullptr), 1);
            if (allocs) *allocs = host.allocCalls() - before;
            std::string r(out.ptr, static_cast<size_t>(out.len));
            if (cap == 0) zt::Free(t, out.ptr);
            return r;
        };
        t->IsLeadByte(t, 0x81, cs); // tables loaded before anything is counted
        long a = 0, b = 0;
        std::string whole = run(true, 0, &a);
        EXPECT_EQ(whole, run(false, 0, &b)) << cs;
        EXPECT_EQ(a, b);
        // Steps of 13 from 1 to 391 move the cut through letters, entities and pairs.
        for (int cap = 1; cap < 400; cap += 13) EXPECT_EQ(run(true, cap, nullptr), run(false, cap, nullptr)) << cap;
    }
    t->IsLeadByte = &zt::IsLeadByte;
    table.reset();
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

TEST_F(CharsetsHtml, HostLeadByteTestIsAsked) {
    // Charset 7 has no lead bytes of its own, so unescaped < characters can only come from the
    // answer of this function.
    t->IsLeadByte = EveryByteLeads;
    EXPECT_EQ(html(7, "<<<"), "<<<"); // a pair, then a lead byte ending the input
}

} // namespace
