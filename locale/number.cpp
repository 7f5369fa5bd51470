// FormatNumber: a signed integer as text in one of 35 styles, with the character set of the text.
// The slot has no size argument, so every style is bounded: no text is longer than
// kMaxNumberText bytes with its terminator, and a value whose text would be longer (letters
// above 6630, Roman numerals of more than 255 letters) gives the empty text.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "locale/locale.h"

namespace zt {

namespace {

constexpr int32_t kWestern = 7, kShiftJis = 1, kGb2312 = 2, kBig5 = 3, kKorean = 4;

struct RomanPair {
    const char *lower;
    const char *upper;
    int32_t value;
    int32_t length;
};

// From the largest down.
const RomanPair kRoman[13] = {
    {"m", "M", 1000, 1}, {"cm", "CM", 900, 2}, {"d", "D", 500, 1}, {"cd", "CD", 400, 2},
    {"c", "C", 100, 1},  {"xc", "XC", 90, 2},  {"l", "L", 50, 1},  {"xl", "XL", 40, 2},
    {"x", "X", 10, 1},   {"ix", "IX", 9, 2},   {"v", "V", 5, 1},   {"iv", "IV", 4, 2},
    {"i", "I", 1, 1},
};

struct DigitTable {
    int32_t charset;
    const char *digit[10];
    bool emptyForZero;
};

// Styles 18-23.
const DigitTable kDigits[6] = {
    // 18, Shift-JIS: 〇 一 二 三 四 五 六 七 八 九
    {kShiftJis, {"\x81\x5A", "\x88\xEA", "\x93\xF1", "\x8E\x4F", "\x8E\x6C", "\x8C\xDC",
                 "\x98\x5A", "\x8E\xB5", "\x94\xAA", "\x8B\xE3"}, false},
    // 19, Big5: 零 一 二 三 四 五 六 七 八 九
    {kBig5, {"\xB9\x73", "\xA4\x40", "\xA4\x47", "\xA4\x54", "\xA5\x7C", "\xA4\xAD", "\xA4\xBB",
             "\xA4\x43", "\xA4\x4B", "\xA4\x45"}, false},
    // 20, Big5 full-width digits ０-９
    {kBig5, {"\xA2\xAF", "\xA2\xB0", "\xA2\xB1", "\xA2\xB2", "\xA2\xB3", "\xA2\xB4", "\xA2\xB5",
             "\xA2\xB6", "\xA2\xB7", "\xA2\xB8"}, true},
    // 21, GB 2312: 零 一 二 三 四 五 六 七 八 九
    {kGb2312, {"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4", "\xCE\xE5",
               "\xC1\xF9", "\xC6\xDF", "\xB0\xCB", "\xBE\xC5"}, false},
    // 22, code page 949: 영 일 이 삼 사 오 육 칠 팔 구
    {kKorean, {"\xBF\xB5", "\xC0\xCF", "\xC0\xCC", "\xBB\xEF", "\xBB\xE7", "\xBF\xC0",
               "\xC0\xB0", "\xC4\xA5", "\xC6\xC8", "\xB1\xB8"}, true},
    // 23, code page 949: ○ (A1 DB, the white circle) 一 二 三 四 五 六 七 八 九
    {kKorean, {"\xA1\xDB", "\xEC\xE9", "\xEC\xA3", "\xDF\xB2", "\xDE\xCC", "\xE7\xE9",
               "\xD7\xBF", "\xF6\xD2", "\xF8\xA2", "\xCE\xFA"}, true},
};

// List entries, one character each (half-width katakana single bytes, the rest double-byte).
const char *const kList24[] = { // ① to ⑳
    "\x87\x40", "\x87\x41", "\x87\x42", "\x87\x43", "\x87\x44", "\x87\x45", "\x87\x46",
    "\x87\x47", "\x87\x48", "\x87\x49", "\x87\x4A", "\x87\x4B", "\x87\x4C", "\x87\x4D",
    "\x87\x4E", "\x87\x4F", "\x87\x50", "\x87\x51", "\x87\x52", "\x87\x53"};
const char *const kList25[] = { // ｱ ｲ ｳ ... ﾜ ｦ ﾝ, half-width
    "\xB1", "\xB2", "\xB3", "\xB4", "\xB5", "\xB6", "\xB7", "\xB8", "\xB9", "\xBA", "\xBB", "\xBC",
    "\xBD", "\xBE", "\xBF", "\xC0", "\xC1", "\xC2", "\xC3", "\xC4", "\xC5", "\xC6", "\xC7", "\xC8",
    "\xC9", "\xCA", "\xCB", "\xCC", "\xCD", "\xCE", "\xCF", "\xD0", "\xD1", "\xD2", "\xD3", "\xD4",
    "\xD5", "\xD6", "\xD7", "\xD8", "\xD9", "\xDA", "\xDB", "\xDC", "\xA6", "\xDD"};
const char *const kList26[] = { // ア イ ウ ... ワ ヲ ン
    "\x83\x41", "\x83\x43", "\x83\x45", "\x83\x47", "\x83\x49", "\x83\x4A", "\x83\x4C",
    "\x83\x4E", "\x83\x50", "\x83\x52", "\x83\x54", "\x83\x56", "\x83\x58", "\x83\x5A",
    "\x83\x5C", "\x83\x5E", "\x83\x60", "\x83\x63", "\x83\x65", "\x83\x67", "\x83\x69",
    "\x83\x6A", "\x83\x6B", "\x83\x6C", "\x83\x6D", "\x83\x6E", "\x83\x71", "\x83\x74",
    "\x83\x77", "\x83\x7A", "\x83\x7D", "\x83\x7E", "\x83\x80", "\x83\x81", "\x83\x82",
    "\x83\x84", "\x83\x86", "\x83\x88", "\x83\x89", "\x83\x8A", "\x83\x8B", "\x83\x8C",
    "\x83\x8D", "\x83\x8F", "\x83\x92", "\x83\x93"};
const char *const kList27[] = { // ｲ ﾛ ﾊ ... ｾ ｽ ﾝ, half-width except ヰ and ヱ
    "\xB2", "\xDB", "\xCA", "\xC6", "\xCE", "\xCD", "\xC4", "\xC1", "\xD8", "\xC7", "\xD9",
    "\xA6", "\xDC", "\xB6", "\xD6", "\xC0", "\xDA", "\xBF", "\xC2", "\xC8", "\xC5", "\xD7",
    "\xD1", "\xB3", "\x83\x90", "\xC9", "\xB5", "\xB8", "\xD4", "\xCF", "\xB9", "\xCC", "\xBA",
    "\xB4", "\xC3", "\xB1", "\xBB", "\xB7", "\xD5", "\xD2", "\xD0", "\xBC", "\x83\x91", "\xCB",
    "\xD3", "\xBE", "\xBD", "\xDD"};
const char *const kList28[] = { // イ ロ ハ ... セ ス ン
    "\x83\x43", "\x83\x8D", "\x83\x6E", "\x83\x6A", "\x83\x7A", "\x83\x77", "\x83\x67",
    "\x83\x60", "\x83\x8A", "\x83\x6B", "\x83\x8B", "\x83\x92", "\x83\x8F", "\x83\x4A",
    "\x83\x88", "\x83\x5E", "\x83\x8C", "\x83\x5C", "\x83\x63", "\x83\x6C", "\x83\x69",
    "\x83\x89", "\x83\x80", "\x83\x45", "\x83\x90", "\x83\x6D", "\x83\x49", "\x83\x4E",
    "\x83\x84", "\x83\x7D", "\x83\x50", "\x83\x74", "\x83\x52", "\x83\x47", "\x83\x65",
    "\x83\x41", "\x83\x54", "\x83\x4C", "\x83\x86", "\x83\x81", "\x83\x7E", "\x83\x56",
    "\x83\x91", "\x83\x71", "\x83\x82", "\x83\x5A", "\x83\x58", "\x83\x93"};
const char *const kList29[] = { // 甲 乙 丙 丁 戊 己 庚 辛 壬 癸
    "\xA5\xD2", "\xA4\x41", "\xA4\xFE", "\xA4\x42", "\xA5\xB3",
    "\xA4\x76", "\xA9\xB0", "\xA8\xAF", "\xA4\xD0", "\xAC\xD1"};
// The eleventh earthly branch is 戌 (Big5 A6 A6, GB 2312 D0 E7), not the look-alike 戍.
const char *const kList30[] = { // 子 丑 寅 卯 辰 巳 午 未 申 酉 戌 亥
    "\xA4\x6C", "\xA4\xA1", "\xB1\x47", "\xA5\x66", "\xA8\xB0", "\xA4\x78",
    "\xA4\xC8", "\xA5\xBC", "\xA5\xD3", "\xA8\xBB", "\xA6\xA6", "\xA5\xE8"};
const char *const kList31[] = { // 甲 乙 丙 丁 戊 己 庚 辛 壬 癸
    "\xBC\xD7", "\xD2\xD2", "\xB1\xFB", "\xB6\xA1", "\xCE\xEC",
    "\xBC\xBA", "\xB8\xFD", "\xD0\xC1", "\xC8\xC9", "\xB9\xEF"};
const char *const kList32[] = { // 子 丑 寅 卯 辰 巳 午 未 申 酉 戌 亥
    "\xD7\xD3", "\xB3\xF3", "\xD2\xFA", "\xC3\xAE", "\xB3\xBD", "\xCB\xC8",
    "\xCE\xE7", "\xCE\xB4", "\xC9\xEA", "\xD3\xCF", "\xD0\xE7", "\xBA\xA5"};
const char *const kList33[] = { // ① to ⑮
    "\xA8\xE7", "\xA8\xE8", "\xA8\xE9", "\xA8\xEA", "\xA8\xEB", "\xA8\xEC", "\xA8\xED",
    "\xA8\xEE", "\xA8\xEF", "\xA8\xF0", "\xA8\xF1", "\xA8\xF2", "\xA8\xF3", "\xA8\xF4",
    "\xA8\xF5"};
// Fourteen syllables 가 to 하, cycling: 15 gives 가 again, 16 나.
const char *const kList34[] = { // 가 나 다 라 마 바 사 아 자 차 카 타 파 하
    "\xB0\xA1", "\xB3\xAA", "\xB4\xD9", "\xB6\xF3", "\xB8\xB6", "\xB9\xD9", "\xBB\xE7",
    "\xBE\xC6", "\xC0\xDA", "\xC2\xF7", "\xC4\xAB", "\xC5\xB8", "\xC6\xC4", "\xC7\xCF"};
const char *const kList35[] = { // ㄱ ㄴ ㄷ ㄹ ㅁ ㅂ ㅅ ㅇ ㅈ ㅊ ㅋ ㅌ ㅍ ㅎ
    "\xA4\xA1", "\xA4\xA4", "\xA4\xA7", "\xA4\xA9", "\xA4\xB1", "\xA4\xB2", "\xA4\xB5",
    "\xA4\xB7", "\xA4\xB8", "\xA4\xBA", "\xA4\xBB", "\xA4\xBC", "\xA4\xBD", "\xA4\xBE"};

struct List {
    int32_t charset;
    const char *const *entries;
    int32_t count;
    bool cycle;
};

template <size_t N> constexpr int32_t Count(const char *const (&)[N]) { return static_cast<int32_t>(N); }

const List kLists[12] = {
    {kShiftJis, kList24, Count(kList24), false}, {kShiftJis, kList25, Count(kList25), true},
    {kShiftJis, kList26, Count(kList26), true},  {kShiftJis, kList27, Count(kList27), true},
    {kShiftJis, kList28, Count(kList28), true},  {kBig5, kList29, Count(kList29), false},
    {kBig5, kList30, Count(kList30), false},     {kGb2312, kList31, Count(kList31), false},
    {kGb2312, kList32, Count(kList32), false},   {kKorean, kList33, Count(kList33), false},
    {kKorean, kList34, Count(kList34), true},    {kKorean, kList35, Count(kList35), true},
};
static_assert(Count(kList25) == 46 && Count(kList26) == 46 && Count(kList27) == 48 &&
              Count(kList28) == 48 && Count(kList33) == 15 && Count(kList34) == 14);

// Reported character sets of styles 9-17 (the writers of numbers in words).
const int32_t kWordCharsets[9] = {kShiftJis, kShiftJis, kBig5, kBig5, kGb2312,
                                  kGb2312,   kKorean,   kKorean, kKorean};

void Decimal(char *out, int32_t value, bool twoDigits) {
    std::snprintf(out, 12, twoDigits ? "%02" PRId32 : "%" PRId32, value);
}

void Ordinal(char *out, int32_t value) {
    Decimal(out, value, false);
    const char *suffix = "th";
    int32_t r100 = value % 100;
    if (r100 != 11 && r100 != 12 && r100 != 13) {
        switch (value % 10) {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
        }
    }
    std::strcat(out, suffix);
}

void Letters(char *out, int32_t value, char first) {
    out[0] = '\0';
    if (value < 1) return;
    int32_t count = (value - 1) / 26 + 1;
    if (count > kMaxNumberText - 1) return;
    std::memset(out, first + (value - 1) % 26, static_cast<size_t>(count));
    out[count] = '\0';
}

void Roman(char *out, int32_t value, bool upper) {
    out[0] = '\0';
    if (value < 1) return;
    // The length first: an "m" per thousand has no natural end.
    int64_t length = 0, rest = value;
    for (const RomanPair &p : kRoman) {
        length += (rest / p.value) * p.length;
        rest %= p.value;
    }
    if (length > kMaxNumberText - 1) return;
    char *end = out;
    rest = value;
    for (const RomanPair &p : kRoman) {
        if (rest == 0) break;
        int64_t q = rest / p.value;
        rest %= p.value;
        const char *text = upper ? p.upper : p.lower;
        for (int64_t i = 0; i < q; ++i) {
            end[0] = text[0];
            if (p.length == 2) end[1] = text[1];
            end += p.length;
        }
    }
    *end = '\0';
}

void Digits(char *out, int32_t value, const DigitTable &d) {
    out[0] = '\0';
    if (value <= 0) {
        if (!d.emptyForZero) std::strcpy(out, d.digit[0]);
        return;
    }
    char reversed[10];
    int n = 0;
    for (int32_t v = value; v > 0; v /= 10) reversed[n++] = static_cast<char>(v % 10);
    char *end = out;
    while (n > 0) {
        const char *text = d.digit[static_cast<int>(reversed[--n])];
        size_t len = std::strlen(text);
        std::memcpy(end, text, len);
        end += len;
    }
    *end = '\0';
}

void Entry(char *out, int32_t value, const List &l) {
    out[0] = '\0';
    if (value < 1) return;
    int32_t index;
    if (l.cycle) {
        index = (value - 1) % l.count;
    } else {
        if (value > l.count) return;
        index = value - 1;
    }
    std::strcpy(out, l.entries[index]);
}

} // namespace

char *ZT_CALL FormatNumber(ZAPIServices *t, char *out, int32_t value, int32_t style,
                           int32_t *charsetOut) {
    if (charsetOut) *charsetOut = kWestern;
    if (!out) return out;
    switch (style) {
    case 1: Letters(out, value, 'a'); break;
    case 2: Letters(out, value, 'A'); break;
    case 3: Roman(out, value, false); break;
    case 4: Roman(out, value, true); break;
    case 5: Ordinal(out, value); break;
    case 6: WriteEnglishWords(t, out, value, false); break;
    case 7: WriteEnglishWords(t, out, value, true); break;
    case 8: Decimal(out, value, true); break;
    case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 17:
        WritePositional(out, value, style);
        break;
    case 16: WriteNativeKorean(out, value); break;
    default:
        if (style >= 18 && style <= 23)
            Digits(out, value, kDigits[style - 18]);
        else if (style >= 24 && style <= 35)
            Entry(out, value, kLists[style - 24]);
        else
            Decimal(out, value, false);
        break;
    }
    if (charsetOut) {
        if (style >= 9 && style <= 17)
            *charsetOut = kWordCharsets[style - 9];
        else if (style >= 18 && style <= 23)
            *charsetOut = kDigits[style - 18].charset;
        else if (style >= 24 && style <= 35)
            *charsetOut = kLists[style - 24].charset;
    }
    return out;
}

} // namespace zt
