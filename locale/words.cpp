// Numbers in words: English cardinal and ordinal words, the positional numerals of Chinese,
// Japanese and Korean, and native Korean numerals. Texts are built in the caller's buffer.

#include "locale/locale.h"

namespace zt {

namespace {

struct Word {
    const char *word;  // inside a number
    int32_t value;
    const char *final; // when the number ends with this record
};

// Records by position: zero, 1-19, then 20-90, then hundred and thousand.
enum { kHundred = 28, kThousand = 29, kWordCount = 30 };

const Word kCardinal[kWordCount] = {
    {"zero", 0, "zero"},         {"one", 1, "one"},           {"two", 2, "two"},
    {"three", 3, "three"},       {"four", 4, "four"},         {"five", 5, "five"},
    {"six", 6, "six"},           {"seven", 7, "seven"},       {"eight", 8, "eight"},
    {"nine", 9, "nine"},         {"ten", 10, "ten"},          {"eleven", 11, "eleven"},
    {"twelve", 12, "twelve"},    {"thirteen", 13, "thirteen"}, {"fourteen", 14, "fourteen"},
    {"fifteen", 15, "fifteen"},  {"sixteen", 16, "sixteen"},  {"seventeen", 17, "seventeen"},
    {"eighteen", 18, "eighteen"}, {"nineteen", 19, "nineteen"}, {"twenty", 20, "twenty"},
    {"thirty", 30, "thirty"},    {"forty", 40, "forty"},      {"fifty", 50, "fifty"},
    {"sixty", 60, "sixty"},      {"seventy", 70, "seventy"},  {"eighty", 80, "eighty"},
    {"ninety", 90, "ninety"},    {"hundred", 100, "hundred"}, {"thousand", 1000, "thousand"},
};

// The ordinal of nine is "ninth" (so 29 Twenty-ninth, 1009 One thousand ninth).
const Word kOrdinal[kWordCount] = {
    {"zero", 0, "zeroth"},           {"one", 1, "first"},           {"two", 2, "second"},
    {"three", 3, "third"},           {"four", 4, "fourth"},         {"five", 5, "fifth"},
    {"six", 6, "sixth"},             {"seven", 7, "seventh"},       {"eight", 8, "eighth"},
    {"nine", 9, "ninth"},            {"ten", 10, "tenth"},          {"eleven", 11, "eleventh"},
    {"twelve", 12, "twelfth"},       {"thirteen", 13, "thirteenth"}, {"fourteen", 14, "fourteenth"},
    {"fifteen", 15, "fifteenth"},    {"sixteen", 16, "sixteenth"},  {"seventeen", 17, "seventeenth"},
    {"eighteen", 18, "eighteenth"},  {"nineteen", 19, "nineteenth"}, {"twenty", 20, "twentieth"},
    {"thirty", 30, "thirtieth"},     {"forty", 40, "fortieth"},     {"fifty", 50, "fiftieth"},
    {"sixty", 60, "sixtieth"},       {"seventy", 70, "seventieth"}, {"eighty", 80, "eightieth"},
    {"ninety", 90, "ninetieth"},     {"hundred", 100, "hundredth"}, {"thousand", 1000, "thousandth"},
};

// Appends at the end of the text so far, keeping it terminated; the writers' texts are bounded
// by their tables (at most 51 bytes).
struct Out {
    char *end;
    explicit Out(char *buf) : end(buf) { *end = '\0'; }
    void add(const char *s) {
        while (*s) *end++ = *s++;
        *end = '\0';
    }
};

// Words for 1-99; the tens record for 20-99 is at position 18 + tens.
void TwoDigits(const Word *w, Out &out, unsigned n, bool final) {
    if (n < 1 || n > 99) return;
    if (n <= 19) {
        out.add(final ? w[n].final : w[n].word);
        return;
    }
    unsigned tens = n / 10, ones = n % 10;
    const Word &t = w[18 + tens];
    if (final && ones == 0) {
        out.add(t.final);
        return;
    }
    out.add(t.word);
    if (ones != 0) {
        out.add("-");
        out.add(final ? w[ones].final : w[ones].word);
    }
}

// Positional numeral table: the zero digit, digits 1-9, then ten, hundred, thousand, ten
// thousand; every text one double-byte character (style 15's zero is empty).
struct Positional {
    const char *digit[10];
    const char *place[4]; // ten, hundred, thousand, ten thousand
    bool zeroForEmpty;
    bool innerZeros;
    bool oneBefore[4];    // ten, hundred, thousand, ten thousand
};

// Styles 9-15, then 17 (index 7).
const Positional kPositional[8] = {
    // 9, Shift-JIS: 〇 一 二 三 四 五 六 七 八 九 / 十 百 千 万
    {{"\x81\x5A", "\x88\xEA", "\x93\xF1", "\x8E\x4F", "\x8E\x6C", "\x8C\xDC", "\x98\x5A",
      "\x8E\xB5", "\x94\xAA", "\x8B\xE3"},
     {"\x8F\x5C", "\x95\x53", "\x90\xE7", "\x96\x9C"}, true, false, {false, false, false, false}},
    // 10, Shift-JIS: 〇 壱 弐 参 四 伍 六 七 八 九 / 拾 百 阡 萬
    {{"\x81\x5A", "\x88\xEB", "\x93\xF3", "\x8E\x51", "\x8E\x6C", "\x8C\xDE", "\x98\x5A",
      "\x8E\xB5", "\x94\xAA", "\x8B\xE3"},
     {"\x8F\x45", "\x95\x53", "\xE8\x94", "\xE4\xDD"}, true, false, {true, true, true, true}},
    // 11, Big5: 零 一 二 三 四 五 六 七 八 九 / 十 百 千 萬
    {{"\xB9\x73", "\xA4\x40", "\xA4\x47", "\xA4\x54", "\xA5\x7C", "\xA4\xAD", "\xA4\xBB",
      "\xA4\x43", "\xA4\x4B", "\xA4\x45"},
     {"\xA4\x51", "\xA6\xCA", "\xA4\x64", "\xB8\x55"}, true, true, {false, true, true, true}},
    // 12, Big5: 零 壹 貳 參 肆 伍 陸 柒 捌 玖 / 拾 佰 仟 萬
    {{"\xB9\x73", "\xB3\xFC", "\xB6\x4C", "\xB0\xD1", "\xB8\x76", "\xA5\xEE", "\xB3\xB0",
      "\xAC\x6D", "\xAE\xC3", "\xA8\x68"},
     {"\xAC\x42", "\xA8\xD5", "\xA5\x61", "\xB8\x55"}, true, true, {true, true, true, true}},
    // 13, GB 2312: 零 一 二 三 四 五 六 七 八 九 / 十 百 千 万
    {{"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4", "\xCE\xE5", "\xC1\xF9",
      "\xC6\xDF", "\xB0\xCB", "\xBE\xC5"},
     {"\xCA\xAE", "\xB0\xD9", "\xC7\xA7", "\xCD\xF2"}, true, true, {false, true, true, true}},
    // 14, GB 2312: 零 壹 贰 叁 肆 伍 陆 柒 捌 玖 / 拾 佰 仟 万
    {{"\xC1\xE3", "\xD2\xBC", "\xB7\xA1", "\xC8\xFE", "\xCB\xC1", "\xCE\xE9", "\xC2\xBD",
      "\xC6\xE2", "\xB0\xC6", "\xBE\xC1"},
     {"\xCA\xB0", "\xB0\xDB", "\xC7\xAA", "\xCD\xF2"}, true, true, {true, true, true, true}},
    // 15, code page 949: (empty) 일 이 삼 사 오 육 칠 팔 구 / 십 백 천 만. Ten thousand is
    // 만 (B8 B8): 10000 gives 만, 20005 이만오.
    {{"", "\xC0\xCF", "\xC0\xCC", "\xBB\xEF", "\xBB\xE7", "\xBF\xC0", "\xC0\xB0", "\xC4\xA5",
      "\xC6\xC8", "\xB1\xB8"},
     {"\xBD\xCA", "\xB9\xE9", "\xC3\xB5", "\xB8\xB8"}, false, false, {false, false, false, false}},
    // 17, code page 949 Hanja: 零 一 二 三 四 五 六 七 八 九 / 十 百 千 万
    {{"\xD6\xC3", "\xEC\xE9", "\xEC\xA3", "\xDF\xB2", "\xDE\xCC", "\xE7\xE9", "\xD7\xBF",
      "\xF6\xD2", "\xF8\xA2", "\xCE\xFA"},
     {"\xE4\xA8", "\xDB\xDD", "\xF4\xB6", "\xD8\xB2"}, true, true, {false, true, true, true}},
};

struct NativeKorean {
    const char *text;
    int32_t value;
};

// Native Korean numerals, code page 949, ascending. Forty is 마흔 (B8 B6 C8 E7).
const NativeKorean kNativeKorean[18] = {
    {"\xC7\xCF\xB3\xAA", 1},  // 하나
    {"\xB5\xD1", 2},          // 둘
    {"\xBC\xC2", 3},          // 셋
    {"\xB3\xDD", 4},          // 넷
    {"\xB4\xD9\xBC\xB8", 5},  // 다섯
    {"\xBF\xA9\xBC\xB8", 6},  // 여섯
    {"\xC0\xCF\xB0\xF6", 7},  // 일곱
    {"\xBF\xA9\xB4\xFC", 8},  // 여덟
    {"\xBE\xC6\xC8\xA9", 9},  // 아홉
    {"\xBF\xAD", 10},         // 열
    {"\xBD\xBA\xB9\xB0", 20}, // 스물
    {"\xBC\xAD\xB8\xA5", 30}, // 서른
    {"\xB8\xB6\xC8\xE7", 40}, // 마흔
    {"\xBD\xAE", 50},         // 쉰
    {"\xBF\xB9\xBC\xF8", 60}, // 예순
    {"\xC0\xCF\xC8\xE7", 70}, // 일흔
    {"\xBF\xA9\xB5\xE7", 80}, // 여든
    {"\xBE\xC6\xC8\xE7", 90}, // 아흔
};
constexpr int32_t kNativeKoreanLowest = 1;
constexpr int32_t kNativeKoreanHighest = 99;

} // namespace

void WriteEnglishWords(ZAPIServices *t, char *buf, int32_t value, bool ordinal) {
    const Word *w = ordinal ? kOrdinal : kCardinal;
    // Reduced to 16 bits: -1 reads as 65535, 65536 as 0.
    unsigned v = static_cast<uint16_t>(value);
    Out out(buf);
    unsigned thousands = v / 1000, rest = v % 1000;
    bool done = false;
    if (thousands > 0) {
        TwoDigits(w, out, thousands, false);
        out.add(" ");
        if (rest == 0) {
            out.add(w[kThousand].final);
            done = true;
        } else {
            out.add(w[kThousand].word);
            out.add(" ");
        }
    }
    if (!done) {
        unsigned hundreds = rest / 100, last = rest % 100;
        if (hundreds > 0) {
            TwoDigits(w, out, hundreds, false);
            out.add(" ");
            if (last == 0) {
                out.add(w[kHundred].final);
                done = true;
            } else {
                out.add(w[kHundred].word);
                out.add(" ");
            }
        }
        if (!done) {
            if (last > 0)
                TwoDigits(w, out, last, true);
            else
                out.add(w[0].final);
        }
    }
    // Only the first letter is capitalised: the case converter sees a one-byte text. It is the
    // table's own slot, so a host that replaces it changes this too; a table without one (or
    // none at all) gets the ASCII capital directly.
    if (buf[0]) {
        char second = buf[1];
        buf[1] = '\0';
        if (t && t->UpperCase)
            t->UpperCase(t, buf);
        else if (buf[0] >= 'a' && buf[0] <= 'z')
            buf[0] = static_cast<char>(buf[0] - 'a' + 'A');
        buf[1] = second;
    }
}

void WritePositional(char *buf, int32_t value, int32_t style) {
    Out out(buf);
    int index = style == 17 ? 7 : style - 9;
    if (index < 0 || index > 7) return;
    const Positional &p = kPositional[index];
    const bool zeros = p.zeroForEmpty && p.innerZeros;
    unsigned v = static_cast<uint16_t>(value);
    bool sinceZero = false; // a place was written since the last zero digit

    auto place = [&](unsigned q, int which) {
        if (!(q == 1 && !p.oneBefore[which])) out.add(p.digit[q]);
        out.add(p.place[which]);
    };

    if (v != 0) {
        unsigned q = v / 10000;
        v %= 10000;
        if (q > 0) {
            place(q, 3);
            sinceZero = true;
        }
        static const unsigned kPlaces[2] = {1000, 100};
        static const int kWhich[2] = {2, 1};
        bool stop = false;
        for (int i = 0; i < 2 && !stop; ++i) {
            if (v == 0) {
                stop = true;
                break;
            }
            q = v / kPlaces[i];
            v %= kPlaces[i];
            if (q > 0) {
                place(q, kWhich[i]);
                sinceZero = true;
            } else if (zeros && v > 0 && sinceZero) {
                out.add(p.digit[0]);
                sinceZero = false;
            }
        }
        if (!stop && v != 0) {
            q = v / 10;
            v %= 10;
            if (q > 0)
                place(q, 0);
            else if (zeros && sinceZero)
                out.add(p.digit[0]);
            if (v > 0) out.add(p.digit[v]);
        }
    }
    if (p.zeroForEmpty && buf[0] == '\0') out.add(p.digit[0]);
}

void WriteNativeKorean(char *buf, int32_t value) {
    Out out(buf);
    if (value < kNativeKoreanLowest || value > kNativeKoreanHighest) return;
    int32_t remaining = value;
    for (int i = 17; i >= 0 && remaining != 0; --i) {
        int32_t q = remaining / kNativeKorean[i].value;
        remaining %= kNativeKorean[i].value;
        if (q != 0) out.add(kNativeKorean[i].text);
    }
}

} // namespace zt
