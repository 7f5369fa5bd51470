// Character sets: conversion to and from 16-bit Unicode against iconv(3) doing the same in the
// same process, and HTML entity output against a plain copy, each on 4 MiB of text.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "charsets/charsets.h"
#include "ztutil.h"

namespace {

// Times CharsetToUnicode, UnicodeToCharset and ToHtmlEntities through one shared services table,
// next to iconv and memcpy over the same text. Seeded generators produce 16-bit units, Iconv turns
// them once into the character set's bytes, and both forms stay in function-local statics that the
// library and iconv runs share. Because the table is shared too, each library run sets
// CharsetInUse before its loop instead of relying on what an earlier benchmark left there.
constexpr size_t kTextSize = 4 << 20;

// A services table over the built module directory; when the detector module is not there yet,
// one assembled by hand with this subsystem's slots over the same directory.
struct Table {
    ZAPIServices *t = nullptr;
    // Tells the destructor which teardown applies: a created table is destroyed whole, the
    // hand-made one piece by piece.
    bool real = false;
    ServicesState state{};
    ZAPIServices local{};
    Table() {
        t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
        real = t != nullptr;
        if (!t) {
            // From here t points into this object, and local.State points at its state member, so
            // a Table must stay where it was constructed. The static in Services() keeps it in
            // place.
            t = &local;
            ZTSAFilterMemToInternal(nullptr, &local.Memory, nullptr);
            local.State = &state;
            state.ModuleDirectory = const_cast<char *>(ZT_MODULE_DIR);
            zt::FillCharsetSlots(&local);
        }
    }
    ~Table() {
        if (real) {
            ZTSADestroyZAPIServices(t);
        } else {
            // local and state are members and need no freeing; just the translation tables and the
            // conversion buffer hang off them. Both are released while t and state still exist,
            // since the calls go through them.
            zt::ReleaseTranslationTables(t);
            zt::Free(t, state.ConvBuf);
        }
    }
};

Table &Services() {
    static Table table;
    return table;
}

std::string Iconv(const char *to, const char *from, const std::string &in) {
    iconv_t cd = iconv_open(to, from);
    // Twice the input plus 16 is ample for the conversions made here, where a two-byte unit
    // becomes one or two bytes.
    std::string out(in.size() * 2 + 16, '\0');
    char *ip = const_cast<char *>(in.data()), *op = out.data();
    size_t il = in.size(), ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // iconv lowers ol by the bytes it writes, so the difference is the output length. 100 bytes of
    // Western units get a 216-byte buffer, 166 stay unused, and 50 are kept.
    out.resize(out.size() - ol);
    return out;
}

// Low byte first, which makes the string UTF-16LE: 0x20AC is stored as AC 20. Just two bytes are
// kept, so u must not exceed 0xFFFF.
void AppendUnit(std::string &s, uint32_t u) {
    s += static_cast<char>(u & 0xFF);
    s += static_cast<char>(u >> 8);
}

// Western text as 16-bit units: words of ASCII letters with some accented letters, punctuation
// and the odd typographic quote.
std::string WesternUnits() {
    // The fixed seed gives the same text in every run, so timings of different runs can be
    // compared.
    std::mt19937 rng(7);
    // Each of these has a one-byte code in CP1252, so the converted text is exactly half as long
    // as the units.
    const uint32_t extra[] = {0xE9, 0xE8, 0xE0, 0xFC, 0xF6, 0xE4, 0xDF, 0xE7, 0x2019, 0x201C,
                              0x201D, 0x2013, 0x20AC};
    std::string s;
    // The limit counts bytes, two per unit, so the text has 4 Mi characters and takes 8 MiB as
    // units.
    while (s.size() < 2 * kTextSize) {
        uint32_t r = rng() % 100;
        // Out of 100 draws, 15 give a space, 3 an entry of extra, 2 punctuation and 80 a
        // lower-case letter.
        if (r < 15) AppendUnit(s, ' ');
        else if (r < 18) AppendUnit(s, extra[rng() % (sizeof extra / sizeof extra[0])]);
        else if (r < 20) AppendUnit(s, ",.;\n"[rng() % 4]);
        else AppendUnit(s, 'a' + rng() % 26);
    }
    return s;
}

// Japanese text as 16-bit units: mostly kana and common kanji, some ASCII and punctuation.
std::string JapaneseUnits() {
    std::mt19937 rng(11);
    // The literal ends in a zero unit; the index below is taken modulo the array length minus one
    // so that it is not drawn.
    const char16_t kanji[] = u"日本語文書変換試験漢字人大年中出時行見月分後前生五間上東四今金九入学高円子外八六下来気小七山話女北午百書先名川千水半男西電校語土木聞食車何南万毎白天母火右読友左休父雨";
    std::string s;
    while (s.size() < 2 * kTextSize) {
        uint32_t r = rng() % 100;
        // 83 code points run from U+3041 to U+3093, and the 86 katakana from U+30A1 to U+30F6. The
        // next code point after either range has no CP932 character, so widening them would upset
        // the length checks.
        if (r < 40) AppendUnit(s, 0x3041 + rng() % 83);                 // hiragana
        else if (r < 55) AppendUnit(s, 0x30A1 + rng() % 86);            // katakana
        else if (r < 85) AppendUnit(s, kanji[rng() % (sizeof kanji / 2 - 1)]);
        else if (r < 90) AppendUnit(s, r & 1 ? 0x3001 : 0x3002);        // 、。
        else AppendUnit(s, 'A' + rng() % 26);
    }
    return s;
}

struct Text {
    std::string units, bytes; // the same text as UTF-16LE and in the character set
};

const Text &Western() {
    static Text t{WesternUnits(), {}};
    // Done on the first call alone; later calls find bytes filled and return the same object.
    if (t.bytes.empty()) t.bytes = Iconv("CP1252", "UTF-16LE", t.units);
    return t;
}
const Text &Japanese() {
    static Text t{JapaneseUnits(), {}};
    if (t.bytes.empty()) t.bytes = Iconv("CP932", "UTF-16LE", t.units);
    return t;
}

void LibraryToUnicode(benchmark::State &state, int charset, const Text &text) {
    ZAPIServices *t = Services().t;
    t->CharsetInUse = charset;
    // A byte of either character set yields at most one 16-bit unit, so double the input length is
    // enough.
    std::string out(text.bytes.size() * 2, '\0');
    for (auto _ : state) {
        // Both spans are rebuilt every round because the call reports its output length in o.len,
        // which must start again as the buffer's capacity.
        TextSpan in{const_cast<char *>(text.bytes.data()), static_cast<int32_t>(text.bytes.size())};
        TextSpan o{out.data(), static_cast<int32_t>(out.size())};
        t->CharsetToUnicode(t, &in, &o, '?', 0);
        benchmark::DoNotOptimize(o.len);
        if (static_cast<size_t>(o.len) != text.units.size()) state.SkipWithError("length differs");
    }
    // Input bytes are counted, so the two directions have different bases: the Western text counts
    // as 4 MiB here and 8 MiB in LibraryFromUnicode.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.bytes.size()));
}

void LibraryFromUnicode(benchmark::State &state, int charset, const Text &text) {
    ZAPIServices *t = Services().t;
    t->CharsetInUse = charset;
    // A unit becomes at most two bytes in either set, so the output never outgrows the input.
    std::string out(text.units.size(), '\0');
    for (auto _ : state) {
        TextSpan in{const_cast<char *>(text.units.data()), static_cast<int32_t>(text.units.size())};
        TextSpan o{out.data(), static_cast<int32_t>(out.size())};
        t->UnicodeToCharset(t, &in, &o, '?', 0);
        benchmark::DoNotOptimize(o.len);
        if (static_cast<size_t>(o.len) != text.bytes.size()) state.SkipWithError("length differs");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.units.size()));
}

void IconvRun(benchmark::State &state, const char *to, const char *from, const std::string &in,
              size_t outSize) {
    // Opened once outside the loop, so the cost of looking up the converter stays out of the
    // timing.
    iconv_t cd = iconv_open(to, from);
    std::string out(outSize + 16, '\0');
    for (auto _ : state) {
        // With null buffers iconv returns the descriptor to its initial state, so a round does not
        // depend on the one before.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv advances the pointers and lowers the counts, so they are set afresh each round.
        char *ip = const_cast<char *>(in.data()), *op = out.data();
        size_t il = in.size(), ol = out.size();
        iconv(cd, &ip, &il, &op, &ol);
        benchmark::DoNotOptimize(ol);
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_ToUnicode_cp1252_library(benchmark::State &s) { LibraryToUnicode(s, 7, Western()); }
void BM_ToUnicode_cp1252_iconv(benchmark::State &s) {
    IconvRun(s, "UTF-16LE", "CP1252", Western().bytes, Western().units.size());
}
void BM_FromUnicode_cp1252_library(benchmark::State &s) { LibraryFromUnicode(s, 7, Western()); }
void BM_FromUnicode_cp1252_iconv(benchmark::State &s) {
    IconvRun(s, "CP1252", "UTF-16LE", Western().units, Western().bytes.size());
}
void BM_ToUnicode_cp932_library(benchmark::State &s) { LibraryToUnicode(s, 1, Japanese()); }
void BM_ToUnicode_cp932_iconv(benchmark::State &s) {
    IconvRun(s, "UTF-16LE", "CP932", Japanese().bytes, Japanese().units.size());
}
void BM_FromUnicode_cp932_library(benchmark::State &s) { LibraryFromUnicode(s, 1, Japanese()); }
void BM_FromUnicode_cp932_iconv(benchmark::State &s) {
    IconvRun(s, "CP932", "UTF-16LE", Japanese().units, Japanese().bytes.size());
}
BENCHMARK(BM_ToUnicode_cp1252_library);
BENCHMARK(BM_ToUnicode_cp1252_iconv);
BENCHMARK(BM_FromUnicode_cp1252_library);
BENCHMARK(BM_FromUnicode_cp1252_iconv);
BENCHMARK(BM_ToUnicode_cp932_library);
BENCHMARK(BM_ToUnicode_cp932_iconv);
BENCHMARK(BM_FromUnicode_cp932_library);
BENCHMARK(BM_FromUnicode_cp932_iconv);

// Mostly ASCII text: prose with an accented letter, an ampersand or a tag now and then.
const std::string &HtmlText() {
    static std::string s;
    if (s.empty()) {
        std::mt19937 rng(5);
        // Of 1000 draws, 150 give a space, 20 the byte 0xE9, 5 an ampersand, 5 a less-than sign
        // and 820 a letter. Thus 3 characters in 100 are not plain letters or spaces.
        while (s.size() < kTextSize) {
            uint32_t r = rng() % 1000;
            if (r < 150) s += ' ';
            else if (r < 170) s += static_cast<char>(0xE9);
            else if (r < 175) s += '&';
            else if (r < 180) s += '<';
            else s += static_cast<char>('a' + rng() % 26);
        }
    }
    return s;
}

void BM_Html_fixed(benchmark::State &state) {
    ZAPIServices *t = Services().t;
    t->CharsetInUse = 7;
    const std::string &text = HtmlText();
    // Eight output bytes per input byte plus one, about 32 MiB for this text.
    std::string out(text.size() * 8 + 1, '\0');
    for (auto _ : state) {
        TextSpan in{const_cast<char *>(text.data()), static_cast<int32_t>(text.size())};
        TextSpan o{out.data(), static_cast<int32_t>(out.size())};
        t->ToHtmlEntities(t, &in, &o, nullptr);
        benchmark::DoNotOptimize(o.len);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
void BM_Html_allocating(benchmark::State &state) {
    ZAPIServices *t = Services().t;
    t->CharsetInUse = 7;
    const std::string &text = HtmlText();
    for (auto _ : state) {
        TextSpan in{const_cast<char *>(text.data()), static_cast<int32_t>(text.size())};
        // An empty span with no buffer leaves the allocation to the call, which puts the result in
        // o.ptr.
        TextSpan o{nullptr, 0};
        t->ToHtmlEntities(t, &in, &o, nullptr);
        benchmark::DoNotOptimize(o.len);
        // Part of the timed work; without it every round would keep another whole output.
        zt::Free(t, o.ptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
void BM_Html_plain_copy(benchmark::State &state) {
    const std::string &text = HtmlText();
    std::string out(text.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), text.data(), text.size());
        // Exposing the pointer and then clobbering memory makes the compiler treat the copied
        // bytes as read, so it cannot drop the memcpy.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Html_fixed);
BENCHMARK(BM_Html_allocating);
BENCHMARK(BM_Html_plain_copy);

} // namespace
