// FormatDateTime: the fixed patterns, the CJK forms with their eras and calendars, the direct and
// monetary codes, the locale texts, and the failure results.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <thread>

#include "counting_host.h"
#include "locale/locale.h"
#include "locale_test_util.h"
#include "test_support.h"

namespace {

using zttest::ToUtf8;

// Wednesday 16 December 1998, 15:05:09, and Sunday 4 March 2007, 09:08:07.
const int32_t kDec1998[9] = {9, 5, 15, 16, 11, 98, 3, 349, 0};
// Each time and day field here has one digit, so patterns that pad differ visibly from those that
// do not: code 10 gives 9:08 and code 11 gives 09:08. The 1998 record has the afternoon hour, 15,
// which shows the step to the 12-hour clock: 15 becomes 3 with PM.
const int32_t kMar2007[9] = {7, 8, 9, 4, 2, 107, 0, 62, 0};

// The tests share the two constant records but not the table, which SetUp makes anew for each
// test. A test may therefore overwrite Today, a slot or a locale name without putting it back.
class FormatDateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_ = zttest::MakeTable();
        ASSERT_TRUE(t_);
        // These two are what an argument of 0 falls back to. With LanguageInUse at 0 as well, a
        // language argument of 0 ends in the C locale, which is why many tests below pass 0 and
        // expect English names.
        t_->CharsetInUse = 7;
        t_->LanguageInUse = 0;
    }
    // Formats a copy of `date` (null: Today); the raw text, or "<0>" when the call returns 0.
    std::string Raw(const int32_t *date, int32_t code, int32_t charset, int32_t language,
                    int32_t size = 128) {
        // FormatDateTime corrects the record it is given in place, so the shared constants must
        // not be passed directly.
        int32_t copy[9];
        if (date) std::memcpy(copy, date, sizeof copy);
        // The string is one byte longer than the size that the call is told, and that byte is not
        // zero. A text that fills the whole buffer without a terminator therefore fails the strlen
        // check below, so direct texts of exactly the buffer's size are tested with their own
        // buffers instead.
        std::string buf(static_cast<size_t>(size) + 1, '\x7F');
        TextSpan span{buf.data(), size};
        int32_t r = t_->FormatDateTime(t_.get(), date ? copy : nullptr, code, charset, language, &span);
        // The marker keeps a refusal apart from a call that returns 1 with an empty text, which
        // comes back as "".
        if (!r) return "<0>";
        // span.len goes in as the buffer's size and comes out as the length of the text.
        EXPECT_LE(span.len, size);
        EXPECT_EQ(std::strlen(buf.c_str()), static_cast<size_t>(span.len)) << "code " << code;
        return std::string(buf.data(), static_cast<size_t>(span.len));
    }
    // Readable: converted from the code page the text is in.
    std::string Text(const int32_t *date, int32_t code, int32_t charset, int32_t language,
                     int32_t textCharset) {
        std::string raw = Raw(date, code, charset, language);
        // The refusal marker is passed on as it is, since it is not text in any code page.
        // textCharset is given apart from charset because the result is not bound to the character
        // set asked for: code 88 with charset 4 answers in Shift-JIS.
        return raw == "<0>" ? raw : ToUtf8(raw, textCharset);
    }
    // Takes the full year and a month from 1 to 12, and stores them as the record wants them: 1998
    // and 12 become 98 and 11. The weekday and day of the year stay 0, so this suits codes that
    // print neither. Returning r lets the call stand directly as an argument.
    static int32_t *Date(int32_t year, int32_t month, int32_t day, int32_t *r) {
        int32_t d[9] = {0, 0, 12, day, month - 1, year - 1900, 0, 0, 0};
        std::memcpy(r, d, sizeof d);
        return r;
    }
    zttest::TablePtr t_;
};

// One code with its expected text for each of the two records.
struct PatternCase {
    int32_t code;
    const char *dec1998;
    const char *mar2007;
};

// In the C locale (a language without a locale name), against the C library's own strftime.
TEST_F(FormatDateTimeTest, FixedPatternsInTheCLocale) {
    const PatternCase cases[] = {
        {2, "PM03:05:09", "AM09:08:07"},
        {3, "3:05 PM", "9:08 AM"},
        {4, "PM03:05", "AM09:08"},
        {5, "03:05 PM", "09:08 AM"},
        {6, "PM3:0509", "AM9:0807"},
        {7, "3:05:09 PM", "9:08:07 AM"},
        {8, "PM03:05:09", "AM09:08:07"},
        {9, "03:05:09 PM", "09:08:07 AM"},
        {10, "15:05", "9:08"},
        {11, "15:05", "09:08"},
        {12, "05:09", "08:07"},
        {13, "15:05:09", "9:08:07"},
        {14, "15:05:09", "09:08:07"},
        {15, "12/16", "03/04"},
        {16, "12/16/98", "03/4/07"},
        {17, "12/16/98", "03/04/07"},
        {18, "12/16/1998", "03/04/2007"},
        {19, "16/12", "04/03"},
        {20, "16/12/98", "04/03/07"},
        {21, "16/12/98 15:05", "04/03/07 9:08"},
        {22, "16/12 PM3:05", "04/03 AM9:08"},
        {23, "16/12 3:05 PM", "04/03 9:08 AM"},
        {24, "16/12 PM03:05", "04/03 AM09:08"},
        {25, "16/12 03:05 PM", "04/03 09:08 AM"},
        {26, "16/12/98 PM3:05", "04/03/07 AM9:08"},
        {27, "16/12/98 3:05 PM", "04/03/07 9:08 AM"},
        {28, "16/12/98 PM3:05:09", "04/03/07 AM9:08:07"},
        {29, "16/12/98 3:05:09 PM", "04/03/07 9:08:07 AM"},
        {30, "16/12/98 PM3:05:09", "04/03/07 AM9:08:07"},
        {31, "16/12/98 3:05:09 PM", "04/03/07 9:08:07 AM"},
        {32, "98/12/16 PM 03:05:09", "07/03/04 AM 09:08:07"},
        {33, "98/12/16 03:05:09 PM", "07/03/04 09:08:07 AM"},
        {34, "12/16/98 15:05", "3/4/07 9:08"},
        {35, "12/16/98 PM3:05", "3/4/07 AM9:08"},
        {36, "12/16/98 3:05 PM", "3/4/07 9:08 AM"},
        {37, "12/16 PM03:05", "03/04 AM09:08"},
        {38, "12/16 03:05 PM", "03/04 09:08 AM"},
        {39, "1216/98 PM03:05:09", "0304/07 AM09:08:07"},
        {40, "12/16/98 03:05:09 PM", "03/04/07 09:08:07 AM"},
        {41, "12/16", "3/4"},
        {42, "98/12", "07/3"},
        {43, "98/12", "07/03"},
        {44, "98/12/16", "07/3/4"},
        {45, "98/12/16", "07/03/04"},
        {46, "1998/12/16", "2007/03/04"},
        {47, "16-12-98", "04-03-07"},
        {48, "12-16", "03-04"},
        {49, "12-98", "03-07"},
        {50, "98-12-16", "07-03-04"},
        {51, "1998-12-16", "2007-03-04"},
        {52, "1998-12-16-15:05:09", "2007-03-04-09:08:07"},
        {53, "98.12.16", "07.3.4"},
        {54, "98.12.16", "07.03.04"},
        {55, "12.16", "3.4"},
        {56, "12.16", "03.04"},
        {57, "16-Dec", "04-Mar"},
        {58, "16-Dec-98", "4-Mar-07"},
        {59, "16-Dec-98", "04-Mar-07"},
        {60, "16-Dec-1998", "04-Mar-2007"},
        {61, "Dec", "Mar"},
        {62, "Dec-98", "Mar-07"},
        {63, "Dec-1998", "Mar-2007"},
        {64, "Dec-16-1998", "Mar-04-2007"},
        {65, "Dec 98", "Mar 07"},
        {66, "Dec, 98", "Mar, 07"},
        {67, "December", "March"},
        {68, "December-98", "March-07"},
        {69, "December 98", "March 07"},
        {70, "December, 98", "March, 07"},
        {71, "December-1998", "March-2007"},
        {72, "December 1998", "March 2007"},
        {73, "December, 1998", "March, 2007"},
        {74, "Dec 16, 1998", "Mar 4, 2007"},
        {75, "16 Dec, 1998", "4 Mar, 2007"},
        {76, "1998 Dec 16", "2007 Mar 4"},
        {77, "December 16, 1998", "March 4, 2007"},
        {78, "December, 1998", "March, 2007"},
        {79, "1998 December 16", "2007 March 4"},
        {80, "Wed", "Sun"},
        {81, "Wednesday", "Sunday"},
        {82, "Wed, Dec 16, 1998", "Sun, Mar 4, 2007"},
        {83, "Wednesday, December 16, 1998", "Sunday, March 4, 2007"},
        {84, "Wednesday, 16 December, 1998", "Sunday, 4 March, 2007"},
        {85, "Wed Dec 16 15:05:09 1998", "Sun Mar 04 09:08:07 2007"},
        {105, "03:05:09PM", "09:08:07AM"},
        {106, "3:05:09PM", "9:08:07AM"},
        {107, "03:05PM", "09:08AM"},
        {108, "3:05PM", "9:08AM"},
    };
    for (const PatternCase &c : cases) {
        // Two ways into the C locale: 99 is a language without an entry, and 0 falls back to
        // LanguageInUse, which is 0 here.
        EXPECT_EQ(Raw(kDec1998, c.code, 0, 99), c.dec1998) << "code " << c.code;
        EXPECT_EQ(Raw(kMar2007, c.code, 0, 0), c.mar2007) << "code " << c.code;
    }
}

TEST_F(FormatDateTimeTest, CodeZeroIsCode85InEnglishOnly) {
    ZT_REQUIRE_LOCALE("en_US.UTF-8");
    EXPECT_EQ(Raw(kDec1998, 0, 0, 6), "Wed Dec 16 15:05:09 1998");
    t_->LanguageInUse = 6;
    EXPECT_EQ(Raw(kDec1998, 0, 0, 0), "Wed Dec 16 15:05:09 1998");
    // An explicit language wins over LanguageInUse: English is in use at this point, yet asking
    // for 14 refuses code 0.
    EXPECT_EQ(Raw(kDec1998, 0, 0, 14), "<0>");
    EXPECT_EQ(Raw(kDec1998, 83, 0, 6), "Wednesday, December 16, 1998");
}

TEST_F(FormatDateTimeTest, RefusesBadCodesAndResultsAndLeavesTheBufferAlone) {
    // 1 and 111 are the nearest values on either side of the codes that format, 2 to 110; 0 is the
    // special case tested above.
    for (int32_t code : {1, 111, -1, 1000}) EXPECT_EQ(Raw(kDec1998, code, 0, 6), "<0>") << code;
    char buf[8] = "abcdefg";
    // Each unusable span is tried in turn: size zero, no buffer, negative size, no span at all.
    // The span is set again before each call so that one case cannot affect the next.
    TextSpan span{buf, 0};
    int32_t date[9];
    std::memcpy(date, kDec1998, sizeof date);
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 51, 0, 0, &span), 0);
    span = {nullptr, 8};
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 51, 0, 0, &span), 0);
    span = {buf, -3};
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 51, 0, 0, &span), 0);
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 51, 0, 0, nullptr), 0);
    span = {buf, 8};
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 0, 0, 14, &span), 0);
    // These refusals happen before anything is written, so both the text and the size survive. A
    // direct text that is too long behaves differently: it also returns 0, but empties the buffer
    // and reports the length it needs (see DirectResultsMustFitWhole).
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(span.len, 8);
}

TEST_F(FormatDateTimeTest, CorrectsTheCallersRecordAndFormatsIt) {
    // Day 40 and month 12 (months count from 0) are both out of range. Each is set to 0 rather
    // than carried over, so the month prints as 01 and the day as 00, and the year stays 1998.
    int32_t date[9] = {0, 0, 0, 40, 12, 98, 0, 0, 0};
    char buf[32];
    TextSpan span{buf, sizeof buf};
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 51, 0, 0, &span), 1);
    EXPECT_STREQ(buf, "1998-01-00");
    EXPECT_EQ(date[zt::kMon], 0);
    EXPECT_EQ(date[zt::kMday], 0);
    // Refused calls have corrected it as well.
    int32_t bad[9] = {61, 0, 0, 1, 0, 98, 0, 0, 0};
    EXPECT_EQ(t_->FormatDateTime(t_.get(), bad, 111, 0, 0, &span), 0);
    EXPECT_EQ(bad[zt::kSec], 0);
}

TEST_F(FormatDateTimeTest, NoRecordFormatsToday) {
    for (int i = 0; i < 9; ++i) t_->Today[i] = kMar2007[i];
    EXPECT_EQ(Raw(nullptr, 52, 0, 0), "2007-03-04-09:08:07");
    // Today is the host's to overwrite and is not checked: odd fields still give a bounded text.
    t_->Today[zt::kMon] = 57;
    // A month or weekday outside its table gives "?" in place of a name, so code 82 yields "?, ?
    // 4, 2007". The hour -13 still comes out as a two-digit hour of the 12-hour clock, 11 with AM.
    t_->Today[zt::kWday] = -4;
    t_->Today[zt::kHour] = -13;
    EXPECT_EQ(Raw(nullptr, 82, 0, 0), "?, ? 4, 2007");
    EXPECT_EQ(Raw(nullptr, 2, 0, 0), "AM11:08:07");
    // The largest year field plus 1900 is 2147485547, more than an int32_t holds, so the sum has
    // to be made in a wider type. The month is printed as a plain number, 57 + 1 = 58.
    t_->Today[zt::kYear] = 2147483647;
    EXPECT_EQ(Raw(nullptr, 46, 0, 0), "2147485547/58/04");
}

// Today is the host's to overwrite: whatever its words hold, every code gives a bounded,
// terminated text or a refusal, in any buffer size.
TEST_F(FormatDateTimeTest, ArbitraryTodayWordsGiveBoundedTexts) {
    // Values at and just past the edges of the fields, such as 11 and 12 for months or 59 and 60
    // for minutes, together with the ends of the int32_t range.
    const int64_t extremes[] = {INT32_MIN, -1900, -1, 0, 1, 11, 12, 59, 60, 99999, INT32_MAX};
    uint32_t seed = 12345;
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same sequence on
    // every run, so a failing round can be repeated.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const int32_t languages[] = {0, 1, 2, 6, 9, 14, 15, 99};
    const int32_t charsets[] = {0, 1, 2, 3, 4, 7};
    for (int round = 0; round < 60; ++round) {
        for (int i = 0; i < 9; ++i) t_->Today[i] = extremes[next() % 11];
        // The year is replaced by a full 32-bit value, since the short list above would try only a
        // few years.
        t_->Today[zt::kYear] = static_cast<int32_t>(next());
        int32_t language = languages[next() % 8], charset = charsets[next() % 6];
        // Sizes run from 1 to 64 within a buffer of 80 bytes, so the byte at index size exists and
        // serves as the guard checked below.
        int32_t size = 1 + static_cast<int32_t>(next() % 64);
        for (int32_t code = 0; code <= 111; ++code) {
            std::string buf(80, '\x7F');
            TextSpan span{buf.data(), size};
            int32_t r = t_->FormatDateTime(t_.get(), nullptr, code, charset, language, &span);
            EXPECT_EQ(buf[static_cast<size_t>(size)], '\x7F') << "code " << code; // nothing beyond
            // A direct text may fill the buffer exactly and then has no terminator, so strlen is
            // compared only when the text is shorter than the buffer.
            if (r && span.len < size) {
                EXPECT_EQ(std::strlen(buf.c_str()), static_cast<size_t>(span.len)) << "code " << code;
            }
            if (r) {
                EXPECT_LE(span.len, size) << "code " << code;
            }
        }
    }
}

TEST_F(FormatDateTimeTest, AnExpansionThatDoesNotFitLeavesTheEmptyText) {
    // The text has 24 characters, and an expanded pattern also needs room for its terminator: 25
    // bytes are enough, 24 are not. The call then still returns 1, with length 0 and an empty
    // text, so callers cannot tell this case by the return value.
    EXPECT_EQ(Raw(kDec1998, 85, 0, 0, 25), "Wed Dec 16 15:05:09 1998");
    char buf[24];
    std::memset(buf, 'x', sizeof buf);
    TextSpan span{buf, sizeof buf};
    int32_t date[9];
    std::memcpy(date, kDec1998, sizeof date);
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 85, 0, 0, &span), 1);
    EXPECT_EQ(span.len, 0);
    EXPECT_EQ(buf[0], '\0');
    // The expected value is the empty text and not "<0>": even one byte holds the terminator.
    EXPECT_EQ(Raw(kDec1998, 61, 0, 0, 1), "");
}

// charset is the argument passed in, while textCharset is the code page that the result is
// expected in. They differ where a code has no form for the character set asked for.
struct CjkCase {
    int32_t code;
    int32_t charset;
    int32_t language;
    int32_t textCharset;
    const char *text;
};

TEST_F(FormatDateTimeTest, CjkDateFormsByCharset) {
    ZT_REQUIRE_LOCALE("ja_JP.UTF-8");
    // Language 99 keeps the weekday of code 86 in English, which shows that the charset picks the
    // date characters and the language picks the names. For charset 7 the rows expect the Japanese
    // forms in Shift-JIS.
    const CjkCase cases[] = {
        {86, 1, 14, 1, "1998年 12月 16日 水曜日"},
        {86, 2, 99, 2, "1998年 12月 16日 Wednesday"},
        {86, 4, 99, 4, "1998년 12월 16일 Wednesday"},
        {87, 4, 0, 4, "1998년 12월 16일"},
        {87, 2, 0, 2, "1998年12月16日"},
        {87, 3, 0, 3, "1998年12月16日"},
        {87, 7, 0, 1, "1998年12月16日"},
        {88, 2, 0, 2, "1998年12月"},
        {88, 3, 0, 3, "1998年12月"},
        {88, 4, 0, 1, "1998年12月"}, // Korean has no row: Shift-JIS
        {89, 1, 0, 1, "12月16日"},
        {89, 4, 0, 1, "12月16日"},
        {90, 4, 0, 4, "98년 12월 16일"},
        {90, 2, 0, 2, "98年 12月 16日"},
        {91, 2, 0, 2, "1998年12月"},
        {91, 4, 0, 4, "1998年 12月 16日"},
        {91, 3, 0, 3, "民國87年12月16日"},
        {91, 1, 0, 1, "H10.12.16"},
        {92, 2, 0, 2, "一九九八年 十二月"},
        {92, 1, 0, 2, "1998年12月"}, // always the GB 2312 characters
        {92, 4, 0, 2, "1998年12月"},
        {93, 2, 0, 2, "一九九八年 十二月 十六日"},
        {93, 4, 0, 4, "一九九八年 十二月 十六日"},
        {93, 3, 0, 3, "中華民國87年12月16日"},
        {93, 7, 0, 1, "平成10年12月16日"},
    };
    for (const CjkCase &c : cases)
        EXPECT_EQ(Text(kDec1998, c.code, c.charset, c.language, c.textCharset), c.text)
            << "code " << c.code << " charset " << c.charset;
    // The charset argument 0 means CharsetInUse.
    t_->CharsetInUse = 3;
    // The same call with the charset left to the table must now give the Republic of China form,
    // because CharsetInUse is 3 instead of the 7 from SetUp.
    EXPECT_EQ(Text(kDec1998, 91, 0, 0, 3), "民國87年12月16日");
}

TEST_F(FormatDateTimeTest, TemplateBytesAreExact) {
    // 年 月 日 of each set and the Korean Hanja, lead byte first.
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 87, 1, 0)), "31 39 39 38 94 4E 31 32 8C 8E 31 36 93 FA");
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 87, 2, 0)), "31 39 39 38 C4 EA 31 32 D4 C2 31 36 C8 D5");
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 87, 3, 0)), "31 39 39 38 A6 7E 31 32 A4 EB 31 36 A4 E9");
    // The Korean form has a space (20) after the year and month characters, where the three sets
    // above have none.
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 87, 4, 0)),
              "31 39 39 38 B3 E2 20 31 32 BF F9 20 31 36 C0 CF");
    // For charset 4, code 91 writes Hanja where code 87 writes Hangul: the year character is D2 B4
    // here and B3 E2 there.
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 91, 4, 0)),
              "31 39 39 38 D2 B4 20 31 32 EA C5 20 31 36 EC ED");
    // For code 94 the language chooses the characters and their code page, with the charset left
    // at 0. Language 6 has no form of its own and gets the Shift-JIS one.
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 94, 0, 2)), "31 35 CA B1 30 35 B7 D6 30 39 C3 EB");
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 94, 0, 1)), "31 35 AE C9 30 35 A4 C0 30 39 AC ED");
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 94, 0, 15)), "31 35 BD C3 30 35 BA D0 30 39 C3 CA");
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 94, 0, 6)), "31 35 8E 9E 30 35 95 AA 30 39 95 62");
}

TEST_F(FormatDateTimeTest, JapaneseEras) {
    // The pairs stand on both sides of each era's first day, and the first year counts as 1:
    // 2019-04-30 is H31 and 2019-05-01 is R1. 1912-06-30 and 1926-11-30 have a day number no
    // smaller than the boundary's but an earlier month, so a comparison by day alone would fail
    // them. Dates before 1900 get the plain Western form. Code 91 pads month and day; code 93 does
    // not.
    struct {
        int32_t y, m, d;
        const char *code91;
        const char *code93;
    } cases[] = {
        {1912, 7, 29, "M45.07.29", "明治45年7月29日"}, {1912, 7, 30, "T1.07.30", "大正1年7月30日"},
        {1926, 12, 24, "T15.12.24", "大正15年12月24日"}, {1926, 12, 25, "S1.12.25", "昭和1年12月25日"},
        {1989, 1, 7, "S64.01.07", "昭和64年1月7日"},    {1989, 1, 8, "H1.01.08", "平成1年1月8日"},
        {1950, 6, 15, "S25.06.15", "昭和25年6月15日"},  {1912, 6, 30, "M45.06.30", "明治45年6月30日"},
        {1926, 11, 30, "T15.11.30", "大正15年11月30日"}, {1900, 1, 1, "M33.01.01", "明治33年1月1日"},
        {2019, 4, 30, "H31.04.30", "平成31年4月30日"},  {2019, 5, 1, "R1.05.01", "令和1年5月1日"},
        {2024, 3, 5, "R6.03.05", "令和6年3月5日"},      {1899, 3, 5, "1899/03/05", "1899/3/5"},
        {1899, 12, 31, "1899/12/31", "1899/12/31"},
    };
    int32_t r[9];
    for (auto &c : cases) {
        EXPECT_EQ(Text(Date(c.y, c.m, c.d, r), 91, 1, 99, 1), c.code91) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(Text(Date(c.y, c.m, c.d, r), 93, 1, 99, 1), c.code93) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST_F(FormatDateTimeTest, RepublicOfChinaCalendar) {
    // From 1912 on the year is the Western year less 1911, so 1998 gives 87, and year 1 is written
    // 元年. Earlier years count backwards from 1912 with 前: 1911 gives 1 and 1900 gives 12. Before
    // 1900 the date falls back to the Western form with slashes.
    struct {
        int32_t y, m, d;
        const char *code91;
        const char *code93;
    } cases[] = {
        {1912, 1, 1, "民國元年1月1日", "中華民國元年1月1日"},
        {1998, 12, 16, "民國87年12月16日", "中華民國87年12月16日"},
        {1913, 2, 3, "民國2年2月3日", "中華民國2年2月3日"},
        {1911, 10, 10, "民國前1年10月10日", "中華民國前1年10月10日"},
        {1900, 1, 1, "民國前12年1月1日", "中華民國前12年1月1日"},
        {1899, 12, 31, "1899/12/31", "1899/12/31"},
    };
    int32_t r[9];
    for (auto &c : cases) {
        EXPECT_EQ(Text(Date(c.y, c.m, c.d, r), 91, 3, 99, 3), c.code91) << c.y;
        EXPECT_EQ(Text(Date(c.y, c.m, c.d, r), 93, 3, 99, 3), c.code93) << c.y;
    }
}

// Stands in for the table's number slot and writes the value and style it was called with, so the
// formatted date shows which arguments each numeral was requested with.
char *ZT_CALL BracketNumber(ZAPIServices *, char *out, int32_t value, int32_t style, int32_t *cs) {
    std::snprintf(out, 20, "[%d:%d]", value, style);
    *cs = 99;
    return out;
}

TEST_F(FormatDateTimeTest, Codes92And93WriteNumeralsThroughTheNumberSlot) {
    t_->FormatNumber = BracketNumber;
    // The year goes through the slot in a different style from the month and day: 21 and 13 for
    // simplified Chinese, 23 and 17 for Korean.
    EXPECT_EQ(Raw(kDec1998, 92, 2, 0), zttest::FromUtf8("[1998:21]年 [12:13]月", 2));
    EXPECT_EQ(Raw(kDec1998, 93, 4, 0),
              "[1998:23]\xD2\xB4 [12:17]\xEA\xC5 [16:17]\xEC\xED");
    t_->FormatNumber = nullptr; // a table without the slot still formats
    EXPECT_EQ(Text(kDec1998, 92, 2, 0, 2), "一九九八年 十二月");
}

TEST_F(FormatDateTimeTest, YearTextsOfCodes92And93FitForAnyYear) {
    // The field is chosen so that adding 1900 gives exactly 2147483647, the largest int32_t. Its
    // ten numerals take two bytes each, so the year needs 20 bytes before its own character
    // follows.
    int32_t r[9] = {0, 0, 0, 1, 0, 2147483647 - 1900, 0, 0, 0};
    EXPECT_EQ(Text(r, 92, 2, 99, 2), "二一四七四八三六四七年 一月");
    EXPECT_EQ(Text(r, 93, 4, 99, 4), "二一四七四八三六四七年 一月 一日");
    // Here the field itself is the maximum and the sum passes the int32_t range. Code 88 writes
    // ordinary digits, which must show 2147485547 and not a wrapped negative number.
    int32_t huge[9] = {0, 0, 0, 1, 0, 2147483647, 0, 0, 0};
    EXPECT_EQ(Raw(huge, 88, 2, 0), zttest::FromUtf8("2147485547年1月", 2));
}

TEST_F(FormatDateTimeTest, CjkTimeFormsByLanguage) {
    ZT_REQUIRE_LOCALE("ko_KR.UTF-8");
    ZT_REQUIRE_LOCALE("zh_TW.UTF-8");
    ZT_REQUIRE_LOCALE("ja_JP.UTF-8");
    // Languages 1, 2 and 15 have their own characters, and the others listed share the Japanese
    // ones in Shift-JIS. The designator of codes 101 to 104 still comes from the language, so
    // English gives PM before Japanese characters.
    const CjkCase cases[] = {
        {94, 0, 14, 1, "15時05分09秒"},     {94, 0, 2, 2, "15时05分09秒"},
        {95, 0, 1, 3, "15時 5分 9秒"},      {95, 0, 2, 2, "15时5分9秒"},
        {95, 0, 15, 4, "15시 5분 9초"},     {95, 0, 14, 1, "15時5分9秒"},
        {96, 0, 15, 4, "15시 05분 09초"},   {96, 0, 1, 3, "15時05分09秒"},
        {97, 0, 15, 4, "15시05분"},         {98, 0, 15, 4, "15시 5분"},
        {98, 0, 2, 2, "15时5分"},           {99, 0, 15, 4, "15시 05분"},
        {99, 0, 14, 1, "15時05分"},         {100, 0, 1, 3, "05分09秒"},
        {101, 0, 2, 2, "下午3时05分09秒"},  {101, 0, 1, 3, "下午3時05分09秒"},
        {101, 0, 15, 4, "오후3시05분09초"}, {101, 0, 14, 1, "午後3時05分09秒"},
        {102, 0, 15, 4, "오후03시05분09초"}, {102, 0, 14, 1, "午後03時05分09秒"},
        {102, 0, 2, 2, "下午03时05分09秒"}, {103, 0, 1, 3, "下午3時05分"},
        {103, 0, 15, 4, "오후3시05분"},     {104, 0, 15, 4, "오후03시05분"},
        {104, 0, 2, 2, "下午03时05分"},     {104, 0, 14, 1, "午後03時05分"},
        {94, 0, 6, 1, "15時05分09秒"},      {101, 0, 6, 1, "PM3時05分09秒"},
        {96, 0, 99, 1, "15時05分09秒"},
    };
    for (const CjkCase &c : cases)
        EXPECT_EQ(Text(kDec1998, c.code, c.charset, c.language, c.textCharset), c.text)
            << "code " << c.code << " language " << c.language;
    // The two sides of noon: 11:59 is still 上午, while 12:00 is 下午 and keeps the hour 12 instead of
    // becoming 0.
    int32_t r[9] = {0, 59, 11, 1, 0, 98, 0, 0, 0};
    EXPECT_EQ(Text(r, 101, 0, 1, 3), "上午11時59分00秒");
    r[zt::kHour] = 12;
    r[zt::kMin] = 0;
    EXPECT_EQ(Text(r, 101, 0, 1, 3), "下午12時00分00秒");
    EXPECT_EQ(Text(r, 103, 0, 2, 2), "下午12时00分");
}

TEST_F(FormatDateTimeTest, DirectResultsMustFitWhole) {
    // 1998年12月 is 10 bytes: a buffer of exactly 10 takes it without terminator.
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    TextSpan span{buf, 10};
    int32_t date[9];
    std::memcpy(date, kDec1998, sizeof date);
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 88, 1, 0, &span), 1);
    EXPECT_EQ(span.len, 10);
    EXPECT_EQ(std::string(buf, 10), zttest::FromUtf8("1998年12月", 1));
    EXPECT_EQ(buf[10], 'x');
    // One byte too few: the call returns 0 and empties the text, but len reports the 10 bytes
    // needed, so a caller could retry with a large enough buffer. span has to be set again before
    // the next call, because len no longer holds the size.
    span = {buf, 9};
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 88, 1, 0, &span), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(span.len, 10);
    // A larger buffer is cleared to its end.
    std::memset(buf, 'x', sizeof buf);
    span = {buf, 14};
    EXPECT_EQ(t_->FormatDateTime(t_.get(), date, 89, 1, 0, &span), 1);
    EXPECT_EQ(span.len, 8);
    // The text takes 8 bytes (four digits and two double-byte characters), so 6 zero bytes fill
    // the rest of the 14, and the byte after them is untouched.
    EXPECT_EQ(std::string(buf, 14), zttest::FromUtf8("12月16日", 1) + std::string(6, '\0'));
    EXPECT_EQ(buf[14], 'x');
}

TEST_F(FormatDateTimeTest, MonetarySeparators) {
    ZT_REQUIRE_LOCALE("de_DE.UTF-8");
    ZT_REQUIRE_LOCALE("ja_JP.UTF-8");
    // Code 109 gives the group separator and code 110 the decimal point. German and Japanese use
    // the same two characters in opposite roles, so swapped codes would show.
    EXPECT_EQ(Raw(kDec1998, 109, 0, 9), ".");
    EXPECT_EQ(Raw(kDec1998, 110, 0, 9), ",");
    EXPECT_EQ(Raw(kDec1998, 109, 0, 14), ",");
    EXPECT_EQ(Raw(kDec1998, 110, 0, 14), ".");
    // Group separators that the code page lacks (the narrow no-break space of fr_FR) arrive as
    // its no-break space.
    if (zttest::HaveLocale("fr_FR.UTF-8")) {
        EXPECT_EQ(zttest::Hex(Raw(kDec1998, 109, 0, 8)), "A0");
    }
    if (zttest::HaveLocale("ru_RU.UTF-8")) {
        EXPECT_EQ(zttest::Hex(Raw(kDec1998, 109, 0, 19)), "A0");
    }
    // The C locale has none: the defaults.
    EXPECT_EQ(Raw(kDec1998, 109, 0, 0), ",");
    EXPECT_EQ(Raw(kDec1998, 110, 0, 99), ".");
    // A direct result: one byte fits a buffer of one, without terminator.
    char c[2] = {'x', 'y'};
    TextSpan span{c, 1};
    // A null record is enough here, as the separators do not depend on a date.
    EXPECT_EQ(t_->FormatDateTime(t_.get(), nullptr, 110, 0, 9, &span), 1);
    EXPECT_EQ(c[0], ',');
    EXPECT_EQ(c[1], 'y');
    EXPECT_EQ(span.len, 1);
}

// Pairs a language number with the locale its names are expected from and the charset to decode
// them with.
struct LanguageLocale {
    int32_t language;
    const char *locale;
    int32_t charset; // of the language's ANSI code page
};

// Every language's month and weekday names and designators, as its locale gives them, in its
// code page.
TEST_F(FormatDateTimeTest, NamesComeFromTheLanguagesLocaleInItsCodePage) {
    const LanguageLocale langs[] = {
        {1, "zh_TW.UTF-8", 3}, {2, "zh_CN.UTF-8", 2}, {3, "cs_CZ.UTF-8", 5}, {4, "da_DK.UTF-8", 7},
        {5, "nl_NL.UTF-8", 7}, {6, "en_US.UTF-8", 7}, {7, "fi_FI.UTF-8", 7}, {8, "fr_FR.UTF-8", 7},
        {9, "de_DE.UTF-8", 7}, {10, "el_GR.UTF-8", 8}, {11, "hu_HU.UTF-8", 5}, {12, "is_IS.UTF-8", 7},
        {13, "it_IT.UTF-8", 7}, {14, "ja_JP.UTF-8", 1}, {15, "ko_KR.UTF-8", 4}, {16, "nb_NO.UTF-8", 7},
        {17, "pl_PL.UTF-8", 5}, {18, "pt_PT.UTF-8", 7}, {19, "ru_RU.UTF-8", 6}, {20, "sk_SK.UTF-8", 5},
        {21, "es_ES.UTF-8", 7}, {22, "sv_SE.UTF-8", 7}, {23, "tr_TR.UTF-8", 9},
    };
    for (const LanguageLocale &l : langs) {
        // The macro returns from the test body, so the first locale that is not installed ends the
        // test for the languages after it too.
        ZT_REQUIRE_LOCALE(l.locale);
        // A separate locale object supplies the expected names without switching the locale of the
        // process or thread. The strings from nl_langinfo_l belong to it, so it is freed only
        // after the last comparison.
        locale_t loc = newlocale(LC_ALL_MASK, l.locale, static_cast<locale_t>(nullptr));
        ASSERT_TRUE(loc);
        int32_t r[9];
        std::memcpy(r, kDec1998, sizeof r);
        for (int m = 0; m < 12; ++m) {
            r[zt::kMon] = m;
            r[zt::kMday] = 1;
            EXPECT_EQ(Text(r, 67, 0, l.language, l.charset), nl_langinfo_l(MON_1 + m, loc)) << l.locale;
            EXPECT_EQ(Text(r, 61, 0, l.language, l.charset), nl_langinfo_l(ABMON_1 + m, loc)) << l.locale;
        }
        for (int d = 0; d < 7; ++d) {
            // The weekday is set without changing the date to match: the name follows the stored
            // field and is not worked out from year, month and day.
            r[zt::kWday] = d;
            EXPECT_EQ(Text(r, 81, 0, l.language, l.charset), nl_langinfo_l(DAY_1 + d, loc)) << l.locale;
            EXPECT_EQ(Text(r, 80, 0, l.language, l.charset), nl_langinfo_l(ABDAY_1 + d, loc)) << l.locale;
        }
        // Hours 3 and 23 cover both designators. Where a locale defines an empty one, the expected
        // text is just the time with its trailing space.
        r[zt::kHour] = 3;
        EXPECT_EQ(Text(r, 5, 0, l.language, l.charset),
                  std::string("03:05 ") + nl_langinfo_l(AM_STR, loc)) << l.locale;
        r[zt::kHour] = 23;
        EXPECT_EQ(Text(r, 5, 0, l.language, l.charset),
                  std::string("11:05 ") + nl_langinfo_l(PM_STR, loc)) << l.locale;
        freelocale(loc);
    }
}

TEST_F(FormatDateTimeTest, JapaneseNamesArriveInShiftJis) {
    ZT_REQUIRE_LOCALE("ja_JP.UTF-8");
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 81, 0, 14)), "90 85 97 6A 93 FA"); // 水曜日
    EXPECT_EQ(zttest::Hex(Raw(kDec1998, 2, 0, 14)), "8C DF 8C E3 30 33 3A 30 35 3A 30 39"); // 午後03:05:09
}

TEST_F(FormatDateTimeTest, MissingLocalesAndNamesFormatInTheCLocale) {
    ServicesState *s = t_->State;
    // A name whose locale is not installed, and an entry whose copy failed.
    zt::Free(t_.get(), s->LocaleNames[9]);
    // The table owns its locale names, so the old one is released and the new one made with the
    // table's own allocation functions.
    s->LocaleNames[9] = zt::DuplicateString(t_.get(), "xx_XX");
    zt::Free(t_.get(), s->LocaleNames[14]);
    // The entry must not keep pointing at the freed name; null is also the state that a failed
    // copy leaves.
    s->LocaleNames[14] = nullptr;
    EXPECT_EQ(Raw(kDec1998, 83, 0, 9), "Wednesday, December 16, 1998");
    EXPECT_EQ(Raw(kDec1998, 83, 0, 14), "Wednesday, December 16, 1998");
    EXPECT_EQ(Raw(kDec1998, 110, 0, 9), ".");
    // Numbers below and above the table of names must not be used as an index; they give the C
    // locale like the missing entries above.
    EXPECT_EQ(Raw(kDec1998, 83, 0, -5), "Wednesday, December 16, 1998");
    EXPECT_EQ(Raw(kDec1998, 83, 0, 24), "Wednesday, December 16, 1998");
}

TEST_F(FormatDateTimeTest, NoLocaleOfTheProcessOrThreadIsSwitched) {
    ZT_REQUIRE_LOCALE("de_DE.UTF-8");
    // Kept as a std::string because the buffer that setlocale returns may be overwritten by a
    // later call.
    std::string before = setlocale(LC_ALL, nullptr);
    // uselocale with a null argument only reports the current handle and changes nothing.
    locale_t thread = uselocale(static_cast<locale_t>(nullptr));
    EXPECT_EQ(Raw(kDec1998, 81, 0, 9), "Mittwoch");
    EXPECT_EQ(Raw(kDec1998, 110, 0, 9), ",");
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
    EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), thread);
}

TEST(FormatDateTimeThreads, TablesOnSeveralThreadsFormatTheirOwnLanguages) {
    ZT_REQUIRE_LOCALE("de_DE.UTF-8");
    ZT_REQUIRE_LOCALE("fr_FR.UTF-8");
    // Each thread makes its own table and writes only its own flag, which is read after join, so
    // the threads share no data that would need a lock. The loop stops at the first wrong result.
    auto run = [](int32_t language, const char *expected, bool *ok) {
        auto t = zttest::MakeTable();
        *ok = t != nullptr;
        for (int i = 0; i < 500 && *ok; ++i) {
            int32_t date[9];
            std::memcpy(date, kDec1998, sizeof date);
            char buf[64];
            TextSpan span{buf, sizeof buf};
            *ok = t->FormatDateTime(t.get(), date, 81, 0, language, &span) == 1 &&
                  std::string(buf) == expected;
        }
    };
    bool ok1 = false, ok2 = false;
    std::thread a(run, 9, "Mittwoch", &ok1);
    std::thread b(run, 8, "mercredi", &ok2);
    a.join();
    b.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(FormatDateTimeMemory, LocaleTextsAreMadeOncePerLanguageAndFreedWithTheTable) {
    // Declared outside the inner block so that it outlives the table, whose blocks are counted
    // once the table is gone.
    zttest::CountingHost host;
    {
        auto t = zttest::MakeTable(host.ops());
        ASSERT_TRUE(t);
        t->LanguageInUse = 0;
        int32_t date[9];
        char buf[64];
        auto format = [&](int32_t language) {
            std::memcpy(date, kDec1998, sizeof date);
            // Made anew for each call, because the previous call replaced len with the length of
            // its text.
            TextSpan span{buf, sizeof buf};
            return t->FormatDateTime(t.get(), date, 81, 0, language, &span);
        };
        // Taken after the table is built, so that only allocations made by formatting are counted.
        long before = host.allocCalls();
        EXPECT_EQ(format(9), 1);
        // The first use of a language costs one allocation and the repeat below costs none.
        // Languages 0 and 99 both mean the C locale and share one entry, so four calls add up to
        // two allocations.
        EXPECT_EQ(host.allocCalls(), before + 1);
        EXPECT_EQ(format(9), 1);
        EXPECT_EQ(format(0), 1); // the C locale's texts are one more entry
        EXPECT_EQ(format(99), 1);
        EXPECT_EQ(host.allocCalls(), before + 2);
        // Without memory for the cache the call still formats, from a local copy.
        host.failFrom(1);
        // Language 14 has not been used on this table yet, so the call needs a new entry and meets
        // the failing allocation. The result must still be complete.
        EXPECT_EQ(format(14), 1);
        if (zttest::HaveLocale("ja_JP.UTF-8")) {
            EXPECT_EQ(zttest::Hex(buf), "90 85 97 6A 93 FA");
        }
        // Ends the forced failures before the table is destroyed at the end of this block.
        host.reset();
    }
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

} // namespace
