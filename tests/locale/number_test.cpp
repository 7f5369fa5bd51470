// FormatNumber: every style with its character set, the constant tables byte for byte, the
// bounds of the unbounded styles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "locale/locale.h"
#include "locale_test_util.h"
#include "test_support.h"

namespace {

// Expected character set for a style, written out apart from the code under test. Raw compares it
// with the reported set and Text decodes with it, so a wrong entry here shows up in both. Styles
// outside the listed ranges, such as -1, 0 to 8, 36 and 1000, fall through to 7.
int32_t StyleCharset(int32_t style) {
    if (style >= 9 && style <= 10) return 1;
    if (style >= 11 && style <= 12) return 3;
    if (style >= 13 && style <= 14) return 2;
    if (style >= 15 && style <= 17) return 4;
    // Styles 18 to 23 change character set from one to the next, so they need a table instead of a
    // range: style 21 reads index 3 and gives 2.
    static const int32_t kDigit[] = {1, 3, 3, 2, 4, 4};
    if (style >= 18 && style <= 23) return kDigit[style - 18];
    if (style >= 24 && style <= 28) return 1;
    if (style >= 29 && style <= 30) return 3;
    if (style >= 31 && style <= 32) return 2;
    if (style >= 33 && style <= 35) return 4;
    return 7;
}

// Each test gets a table of its own from SetUp, so a slot replaced in one test does not carry over
// into another.
class FormatNumberTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_ = zttest::MakeTable();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use t_ without
        // checking it for null.
        ASSERT_TRUE(t_);
    }
    // The raw bytes, after checking the reported character set and the return value.
    std::string Raw(int32_t value, int32_t style) {
        // The 16 spare bytes let a slightly overlong text land inside the buffer and fail the
        // length check below, instead of damaging the stack.
        char buf[zt::kMaxNumberText + 16];
        std::memset(buf, 'Q', sizeof buf); // the text replaces whatever the buffer held
        // StyleCharset never gives -1, so a call that forgets to store the character set fails the
        // comparison.
        int32_t charset = -1;
        char *r = t_->FormatNumber(t_.get(), buf, value, style, &charset);
        EXPECT_EQ(r, buf);
        EXPECT_EQ(charset, StyleCharset(style)) << "style " << style;
        // strnlen stops at the end of the buffer. A text without its terminator yields sizeof buf,
        // which then fails the bound check instead of being read past the end.
        size_t n = strnlen(buf, sizeof buf);
        EXPECT_LT(n, static_cast<size_t>(zt::kMaxNumberText)) << "style " << style << " value " << value;
        return std::string(buf, n);
    }
    // Decodes with the expected character set, not the reported one, so the case tables can hold
    // readable UTF-8 while the styles produce bytes in several encodings.
    std::string Text(int32_t value, int32_t style) {
        return zttest::ToUtf8(Raw(value, style), StyleCharset(style));
    }
    zttest::TablePtr t_;
};

// A row gives the style first and then the value, while Raw and Text take the value first; {5, 21,
// "21st"} becomes Text(21, 5).
struct Case {
    int32_t style;
    int32_t value;
    const char *text; // UTF-8
};

TEST_F(FormatNumberTest, WesternStyles) {
    // The smallest int32_t is written as -2147483647 - 1 because the literal 2147483648 does not
    // fit an int. Letters repeat after 26: for 28, (28 - 1) % 26 picks b and (28 - 1) / 26 + 1 = 2
    // copies give "bb". Ordinals take "th" for 11 to 13, also at the end of 111 to 113, and for
    // the negative values listed.
    const Case cases[] = {
        {0, 42, "42"}, {36, -7, "-7"}, {-1, 2147483647, "2147483647"},
        {1000, -2147483647 - 1, "-2147483648"},
        {5, 0, "0th"}, {5, 1, "1st"}, {5, 2, "2nd"}, {5, 3, "3rd"}, {5, 4, "4th"},
        {5, 11, "11th"}, {5, 12, "12th"}, {5, 13, "13th"}, {5, 21, "21st"}, {5, 22, "22nd"},
        {5, 23, "23rd"}, {5, 101, "101st"}, {5, 111, "111th"}, {5, 112, "112th"},
        {5, 113, "113th"}, {5, -21, "-21th"}, {5, -1, "-1th"}, {5, -22, "-22th"},
        {5, -2147483647 - 1, "-2147483648th"},
        {8, 7, "07"}, {8, 0, "00"}, {8, 123, "123"}, {8, -5, "-5"},
        {1, 1, "a"}, {1, 26, "z"}, {1, 27, "aa"}, {1, 28, "bb"}, {1, 52, "zz"}, {1, 53, "aaa"},
        {2, 1, "A"}, {2, 28, "BB"}, {1, 0, ""}, {1, -5, ""}, {2, -2147483647 - 1, ""},
        {3, 4, "iv"}, {3, 9, "ix"}, {3, 14, "xiv"}, {3, 40, "xl"}, {3, 90, "xc"},
        {3, 400, "cd"}, {3, 3999, "mmmcmxcix"}, {3, 1998, "mcmxcviii"}, {4, 1998, "MCMXCVIII"},
        {3, 4000, "mmmm"}, {3, 12345, "mmmmmmmmmmmmcccxlv"}, {3, 0, ""}, {4, -3, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(Text(c.value, c.style), c.text) << c.style << " " << c.value;
    // 676 / 26 + 1 = 27 copies, and 676 % 26 = 0 picks a.
    EXPECT_EQ(Text(677, 1), std::string(27, 'a'));
}

// Both sides of the limit are tested for letters and for numerals. For letters, 6630 gives 6629 /
// 26 + 1 = 255 copies of z, while 6631 would need 256 copies of A.
TEST_F(FormatNumberTest, LettersAndRomanNumeralsStayWithinTheBound) {
    // 255 letters is the longest text; one more gives the empty text.
    EXPECT_EQ(Raw(6630, 1), std::string(255, 'z'));
    EXPECT_EQ(Raw(6631, 2), "");
    EXPECT_EQ(Raw(2147483647, 1), "");
    EXPECT_EQ(Raw(255000, 3), std::string(255, 'm'));
    EXPECT_EQ(Raw(255001, 3), "");
    // The numeral bound counts characters, not the value: 249 M plus the six of CMXCIX make 255.
    // 250999 needs 250 + 6 = 256 and gives nothing, although it is smaller than the 255000
    // accepted above.
    EXPECT_EQ(Raw(249999, 4), std::string(249, 'M') + "CMXCIX");
    EXPECT_EQ(Raw(250999, 4), "");
    EXPECT_EQ(Raw(2147483647, 4), "");
}

TEST_F(FormatNumberTest, EnglishWords) {
    // The words use only the low 16 bits of the value: 65536 reads as 0, -1 as 65535 and 100000 as
    // 100000 - 65536 = 34464. The ordinal style changes the last word alone, so 2100 ends in "one
    // hundredth" and keeps "Two thousand".
    const Case cases[] = {
        {6, 0, "Zero"}, {7, 0, "Zeroth"}, {6, 9, "Nine"}, {7, 9, "Ninth"},
        {6, 21, "Twenty-one"}, {7, 21, "Twenty-first"}, {7, 29, "Twenty-ninth"},
        {7, 90, "Ninetieth"}, {6, 100, "One hundred"}, {7, 100, "One hundredth"},
        {6, 105, "One hundred five"}, {7, 105, "One hundred fifth"},
        {6, 120, "One hundred twenty"}, {7, 120, "One hundred twentieth"},
        {6, 1000, "One thousand"}, {7, 1000, "One thousandth"}, {6, 1001, "One thousand one"},
        {7, 1001, "One thousand first"}, {7, 1009, "One thousand ninth"},
        {6, 1100, "One thousand one hundred"}, {7, 1100, "One thousand one hundredth"},
        {7, 2000, "Two thousandth"}, {7, 2100, "Two thousand one hundredth"},
        {6, 12345, "Twelve thousand three hundred forty-five"},
        {7, 12345, "Twelve thousand three hundred forty-fifth"},
        {6, 65535, "Sixty-five thousand five hundred thirty-five"}, {6, 65536, "Zero"},
        {6, -1, "Sixty-five thousand five hundred thirty-five"},
        {6, 100000, "Thirty-four thousand four hundred sixty-four"},
        {6, 23373, "Twenty-three thousand three hundred seventy-three"},
        {7, 23377, "Twenty-three thousand three hundred seventy-seventh"},
        {7, 12, "Twelfth"}, {7, 40, "Fortieth"}, {7, 99, "Ninety-ninth"},
    };
    for (const Case &c : cases) EXPECT_EQ(Text(c.value, c.style), c.text) << c.style << " " << c.value;
}

TEST_F(FormatNumberTest, EnglishWordsStayWithinTheirLongestText) {
    size_t longest6 = 0, longest7 = 0;
    char buf[zt::kMaxNumberText];
    int32_t cs;
    // 65536 values are enough because the word styles look at the low 16 bits only.
    for (int32_t v = 0; v < 65536; ++v) {
        longest6 = std::max(longest6, std::strlen(t_->FormatNumber(t_.get(), buf, v, 6, &cs)));
        longest7 = std::max(longest7, std::strlen(t_->FormatNumber(t_.get(), buf, v, 7, &cs)));
    }
    // Lengths without the terminator. 23373 reaches 49 in style 6, and 23377 reaches 51 in style 7
    // because "seventh" is two letters longer than "three".
    EXPECT_EQ(longest6, 49u);
    EXPECT_EQ(longest7, 51u);
}

// The slot holds a plain function pointer, so the replacement cannot capture anything and leaves
// what it saw in these globals.
ZAPIServices *g_seen = nullptr;
std::string g_upperArg;
// Stands in for the UpperCase slot. It copies the text before overwriting its first byte,
// otherwise g_upperArg would hold the star. The star in the final text proves that the slot's
// result is used.
char *ZT_CALL MarkingUpperCase(ZAPIServices *t, char *text) {
    g_seen = t;
    g_upperArg = text;
    text[0] = '*';
    return text;
}

TEST_F(FormatNumberTest, EnglishWordsCapitaliseThroughTheCaseSlot) {
    auto saved = t_->UpperCase;
    t_->UpperCase = MarkingUpperCase;
    EXPECT_EQ(Raw(21, 7), "*wenty-first");
    EXPECT_EQ(g_seen, t_.get());
    EXPECT_EQ(g_upperArg, "t"); // the first byte alone
    // With an empty slot the first letter still comes out as a capital.
    t_->UpperCase = nullptr;
    EXPECT_EQ(Raw(3, 6), "Three");
    t_->UpperCase = saved;
    EXPECT_EQ(Raw(3, 6), "Three");
    char buf[64];
    int32_t cs = 0;
    // Calls the function directly because a null table has no slot to go through; the words, the
    // capital and the character set must come out all the same.
    EXPECT_STREQ(zt::FormatNumber(nullptr, buf, 8, 7, &cs), "Eighth");
    EXPECT_EQ(cs, 7);
}

TEST_F(FormatNumberTest, PositionalNumerals) {
    // The styles differ in how they treat a digit one and a gap. Style 9 drops the one before a
    // unit, so 101 is 百一, while style 10 writes it, 壱百壱. Style 13 drops it only before ten and
    // marks a run of empty places with a single 零: 1001 is 一千零一. Zero has its own character in
    // most of these styles but is empty in style 15.
    const Case cases[] = {
        {9, 0, "〇"}, {9, 10, "十"}, {9, 12, "十二"}, {9, 101, "百一"}, {9, 110, "百十"},
        {9, 1010, "千十"}, {9, 10100, "万百"}, {9, 20005, "二万五"}, {9, 10000, "万"},
        {9, 1000, "千"}, {9, 65535, "六万五千五百三十五"}, {9, 65536, "〇"},
        {10, 0, "〇"}, {10, 10, "壱拾"}, {10, 12, "壱拾弐"}, {10, 101, "壱百壱"},
        {10, 110, "壱百壱拾"}, {10, 1010, "壱阡壱拾"}, {10, 10100, "壱萬壱百"},
        {10, 20005, "弐萬伍"}, {10, 65535, "六萬伍阡伍百参拾伍"},
        {11, 0, "零"}, {11, 10, "十"}, {11, 1001, "一千零一"}, {11, 20005, "二萬零五"},
        {11, 48, "四十八"}, {11, 3090, "三千零九十"},
        {12, 10, "壹拾"}, {12, 20005, "貳萬零伍"}, {12, 6789, "陸仟柒佰捌拾玖"},
        {13, 0, "零"}, {13, 10, "十"}, {13, 12, "十二"}, {13, 100, "一百"}, {13, 101, "一百零一"},
        {13, 110, "一百十"}, {13, 1001, "一千零一"}, {13, 1010, "一千零十"},
        {13, 10100, "一万零一百"}, {13, 20005, "二万零五"}, {13, 65535, "六万五千五百三十五"},
        {13, 105, "一百零五"}, {13, 16, "十六"},
        {14, 10, "壹拾"}, {14, 20005, "贰万零伍"}, {14, 2345, "贰仟叁佰肆拾伍"},
        {15, 0, ""}, {15, 10, "십"}, {15, 12, "십이"}, {15, 101, "백일"}, {15, 110, "백십"},
        {15, 1010, "천십"}, {15, 10100, "만백"}, {15, 20005, "이만오"}, {15, 10000, "만"},
        {15, 65535, "육만오천오백삼십오"},
        {17, 0, "零"}, {17, 12, "十二"}, {17, 16, "十六"}, {17, 20005, "二万零五"},
        {17, 1001, "一千零一"},
    };
    for (const Case &c : cases) EXPECT_EQ(Text(c.value, c.style), c.text) << c.style << " " << c.value;
}

TEST_F(FormatNumberTest, NativeKorean) {
    // Covers 1 to 99 only; 0, 100 and -3 give an empty text. Each ten has its own word, followed
    // by the unit: 35 is 서른 and 다섯.
    const Case cases[] = {
        {16, 1, "하나"}, {16, 10, "열"}, {16, 11, "열하나"}, {16, 20, "스물"},
        {16, 35, "서른다섯"}, {16, 40, "마흔"}, {16, 45, "마흔다섯"}, {16, 99, "아흔아홉"},
        {16, 0, ""}, {16, 100, ""}, {16, -3, ""}, {16, 77, "일흔일곱"}, {16, 88, "여든여덟"},
        {16, 66, "예순여섯"}, {16, 53, "쉰셋"}, {16, 24, "스물넷"}, {16, 32, "서른둘"},
    };
    for (const Case &c : cases) EXPECT_EQ(Text(c.value, c.style), c.text) << c.style << " " << c.value;
}

TEST_F(FormatNumberTest, DigitByDigit) {
    // The digits stand without units, so 305 is 삼영오. For zero, styles 18, 19 and 21 write their
    // zero character while 20, 22 and 23 write nothing; the negative values listed behave like
    // zero.
    const Case cases[] = {
        {18, 1998, "一九九八"}, {18, 10, "一〇"}, {18, 0, "〇"}, {18, -5, "〇"},
        {19, 10, "一零"}, {19, 0, "零"}, {20, 10, "１０"}, {20, 0, ""}, {20, 2147483647, "２１４７４８３６４７"},
        {21, 10, "一零"}, {21, -5, "零"}, {21, 1998, "一九九八"},
        {22, 10, "일영"}, {22, 0, ""}, {22, 305, "삼영오"},
        {23, 10, "一○"}, {23, -1, ""}, {23, 2007, "二○○七"},
    };
    for (const Case &c : cases) EXPECT_EQ(Text(c.value, c.style), c.text) << c.style << " " << c.value;
    // Ten digits at two bytes each.
    EXPECT_EQ(Raw(2147483647, 19).size(), 20u);
}

TEST_F(FormatNumberTest, Lists) {
    // Some lists end and some start again. Styles 24, 29 to 33 give an empty text past their last
    // entry. Styles 25 and 26 wrap after 46, 27 and 28 after 48, 34 and 35 after 14. The entry is
    // (value - 1) % length: for 50 in style 28, 49 % 48 = 1 is the second entry, and 2147483646 is
    // a multiple of 14, so style 35 is back at its first.
    const Case cases[] = {
        {24, 1, "①"}, {24, 20, "⑳"}, {24, 21, ""}, {24, 0, ""},
        {25, 1, "ｱ"}, {25, 46, "ﾝ"}, {25, 45, "ｦ"}, {25, 47, "ｱ"}, {25, -1, ""},
        {26, 1, "ア"}, {26, 46, "ン"}, {26, 92, "ン"}, {26, 93, "ア"},
        {27, 1, "ｲ"}, {27, 25, "ヰ"}, {27, 43, "ヱ"}, {27, 48, "ﾝ"}, {27, 49, "ｲ"},
        {28, 1, "イ"}, {28, 25, "ヰ"}, {28, 43, "ヱ"}, {28, 48, "ン"}, {28, 50, "ロ"},
        {29, 1, "甲"}, {29, 10, "癸"}, {29, 11, ""},
        {30, 1, "子"}, {30, 11, "戌"}, {30, 12, "亥"}, {30, 13, ""},
        {31, 1, "甲"}, {31, 10, "癸"}, {31, 11, ""},
        {32, 11, "戌"}, {32, 12, "亥"}, {32, 13, ""},
        {33, 1, "①"}, {33, 15, "⑮"}, {33, 16, ""},
        {34, 1, "가"}, {34, 14, "하"}, {34, 15, "가"}, {34, 16, "나"}, {34, 17, "다"}, {34, 0, ""},
        {35, 1, "ㄱ"}, {35, 14, "ㅎ"}, {35, 15, "ㄱ"}, {35, 2147483647, "ㄱ"},
    };
    for (const Case &c : cases) EXPECT_EQ(Text(c.value, c.style), c.text) << c.style << " " << c.value;
}

// The texts whose bytes were wrong in earlier tables, checked byte for byte.
TEST_F(FormatNumberTest, MendedTextsByteForByte) {
    EXPECT_EQ(zttest::Hex(Raw(40, 16)), "B8 B6 C8 E7");          // 마흔
    EXPECT_EQ(zttest::Hex(Raw(10000, 15)), "B8 B8");             // 만
    EXPECT_EQ(zttest::Hex(Raw(20005, 15)), "C0 CC B8 B8 BF C0"); // 이만오
    EXPECT_EQ(zttest::Hex(Raw(11, 30)), "A6 A6");                // 戌 in Big5
    EXPECT_EQ(zttest::Hex(Raw(11, 32)), "D0 E7");                // 戌 in GB 2312
    EXPECT_EQ(zttest::Hex(Raw(15, 34)), "B0 A1");                // 가 again after 하
    EXPECT_EQ(Raw(9, 7), "Ninth");
}

TEST_F(FormatNumberTest, BytesOfTheSpecialCharacters) {
    EXPECT_EQ(zttest::Hex(Raw(0, 9)), "81 5A");  // 〇
    // The text for zero is put in front, so a stray byte written for it would appear before EC E9.
    EXPECT_EQ(zttest::Hex(Raw(0, 23) + Raw(10, 23)), "EC E9 A1 DB"); // 一○, empty for zero
    EXPECT_EQ(zttest::Hex(Raw(1, 24)), "87 40");
    EXPECT_EQ(zttest::Hex(Raw(20, 24)), "87 53");
    EXPECT_EQ(zttest::Hex(Raw(1, 33)), "A8 E7");
    EXPECT_EQ(zttest::Hex(Raw(15, 33)), "A8 F5");
    // Two entries of this style take two bytes, though other entries of the list are halfwidth
    // forms, so an entry's length cannot be assumed from the style.
    EXPECT_EQ(zttest::Hex(Raw(25, 27)), "83 90");
    EXPECT_EQ(zttest::Hex(Raw(43, 27)), "83 91");
    EXPECT_EQ(zttest::Hex(Raw(1, 25)), "B1");
}

TEST_F(FormatNumberTest, EveryStyleTerminatesAndReportsItsCharsetForAnyValue) {
    const int32_t values[] = {-2147483647 - 1, -65536, -1, 0, 1, 9, 10, 99, 100, 6630,
                              65535, 65536, 255000, 2147483647};
    // Runs from one below the first style to two past the last special one, so the plain decimal
    // fallback is covered at both ends.
    for (int32_t style = -1; style <= 37; ++style)
        for (int32_t v : values) (void)Raw(v, style); // Raw checks bound and charset
    char buf[16];
    // A null charset pointer is accepted and the text is still written.
    EXPECT_EQ(t_->FormatNumber(t_.get(), buf, 5, 3, nullptr), buf);
    EXPECT_STREQ(buf, "v");
}

} // namespace
