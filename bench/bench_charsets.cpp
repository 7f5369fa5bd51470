// Character sets: CharsetToUnicode and UnicodeToCharset against glibc's iconv(3) and ICU's
// converters doing the same conversion of the same text in the same run, for six code pages,
// both directions, at 100 B, 4 KiB and 1 MiB, on mostly-ASCII and on native text; and
// ToHtmlEntities against a plain entity loop.
//
// Every pair is checked before it is timed: the library's result must be byte for byte the
// peers' result, or the benchmark reports an error instead of a figure.
//
// Names: conv/SET/DIRECTION/TEXT/SIZE/IMPL, DIRECTION "to16" (set to UTF-16LE) or "from16",
// TEXT "ascii" (mostly ASCII) or "native", IMPL "ztutil", "iconv" or "icu". SIZE is the size
// of the encoded text in the set (the UTF-16 input of "from16" is about twice as long for a
// single-byte set). bench/ratios.py turns a JSON run into the ratios of BENCHMARKS.md.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "charsets/charsets.h"
#include "ztutil.h"

namespace {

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

std::string IconvAll(const char *to, const char *from, const std::string &in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out(in.size() * 2 + 16, '\0');
    char *ip = const_cast<char *>(in.data()), *op = out.data();
    size_t il = in.size(), ol = out.size();
    size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) return {};
    out.resize(out.size() - ol);
    return out;
}

struct SetDef {
    const char *name;   // the library's name
    int32_t id;
    const char *iconv;  // glibc's name
    const char *icu;    // ICU's converter (the Windows table, as the library's)
    // Native characters: ranges of codes in the set, decoded to pick characters from.
    std::vector<std::pair<uint32_t, uint32_t>> native;
    std::vector<uint32_t> punct; // native punctuation codes
};

const std::vector<SetDef> &Sets() {
    static const std::vector<SetDef> sets = {
        {"cp1252", CHARSET_CP1252, "CP1252", "windows-1252",
         {{0xE0, 0xFC}, {0xC0, 0xDC}}, {0x92, 0x93, 0x94, 0x96, 0x80}},
        {"cp1251", CHARSET_CP1251, "CP1251", "windows-1251",
         {{0xE0, 0xFF}, {0xC0, 0xDF}}, {0xAB, 0xBB, 0x97, 0x85}},
        {"cp932", CHARSET_CP932, "CP932", "windows-932",
         {{0x829F, 0x82F1}, {0x8340, 0x8396}, {0x889F, 0x88FC}, {0x8940, 0x9FFC}},
         {0x8141, 0x8142, 0x8175, 0x8176}},
        {"cp936", CHARSET_CP936, "CP936", "windows-936-2000",
         {{0xB0A1, 0xB0FE}, {0xB1A1, 0xD7F9}}, {0xA3AC, 0xA1A3, 0xA1B0, 0xA1B1}},
        {"cp949", CHARSET_CP949, "CP949", "windows-949-2000",
         {{0xB0A1, 0xC8FE}}, {0xA1A4, 0xA1B8, 0xA1B9}},
        {"cp950", CHARSET_CP950, "CP950", "windows-950-2000",
         {{0xA440, 0xC67E}}, {0xA141, 0xA143, 0xA15D, 0xA15E}},
    };
    return sets;
}

struct Text {
    std::string bytes, units; // the same text in the set and as UTF-16LE
};

// A text of about `size` bytes in the set: words of native characters (or, for "ascii", of
// ASCII letters with a native character now and then), spaces, punctuation, line breaks.
Text MakeText(const SetDef &s, bool ascii, size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    // The native characters, each with its bytes and its unit, as iconv decodes them.
    static std::map<std::string, std::vector<std::pair<std::string, std::string>>> cache;
    auto &chars = cache[s.name];
    if (chars.empty()) {
        for (auto &r : s.native)
            for (uint32_t c = r.first; c <= r.second; ++c) {
                std::string b = c < 256 ? std::string(1, static_cast<char>(c))
                                        : std::string{static_cast<char>(c >> 8), static_cast<char>(c)};
                std::string u = IconvAll("UTF-16LE", s.iconv, b);
                if (u.size() == 2) chars.push_back({b, u});
            }
    }
    std::vector<std::pair<std::string, std::string>> punct;
    for (uint32_t c : s.punct) {
        std::string b = c < 256 ? std::string(1, static_cast<char>(c))
                                : std::string{static_cast<char>(c >> 8), static_cast<char>(c)};
        std::string u = IconvAll("UTF-16LE", s.iconv, b);
        if (u.size() == 2) punct.push_back({b, u});
    }
    Text t;
    auto add = [&](const std::string &b, const std::string &u) {
        t.bytes += b;
        t.units += u;
    };
    auto addAscii = [&](char c) { add(std::string(1, c), std::string{c, '\0'}); };
    while (t.bytes.size() < size) {
        int word = 2 + static_cast<int>(rng() % 7);
        for (int k = 0; k < word && t.bytes.size() < size; ++k) {
            bool native = ascii ? rng() % 40 == 0 : rng() % 20 != 0;
            if (native) {
                auto &c = chars[rng() % chars.size()];
                add(c.first, c.second);
            } else {
                addAscii(static_cast<char>('a' + rng() % 26));
            }
        }
        uint32_t r = rng() % 20;
        if (r == 0) addAscii('\n');
        else if (r < 3) addAscii(",.;"[rng() % 3]);
        else if (r == 3 && !punct.empty()) {
            auto &c = punct[rng() % punct.size()];
            add(c.first, c.second);
        }
        addAscii(' ');
    }
    // Cut back to at most `size` bytes at a character boundary.
    while (t.bytes.size() > size) {
        t.units.resize(t.units.size() - 2);
        t.bytes = IconvAll(s.iconv, "UTF-16LE", t.units);
    }
    return t;
}

std::string Library(ZAPIServices *t, int32_t id, bool to16, const std::string &in,
                    std::string &out) {
    t->CharsetInUse = id;
    TextSpan i{const_cast<char *>(in.data()), static_cast<int32_t>(in.size())};
    TextSpan o{out.data(), static_cast<int32_t>(out.size())};
    if (to16) t->CharsetToUnicode(t, &i, &o, '?', 0);
    else t->UnicodeToCharset(t, &i, &o, '?', 0);
    return std::string(out.data(), static_cast<size_t>(o.len));
}

struct Icu {
    UConverter *c = nullptr;
    explicit Icu(const char *name) {
        UErrorCode e = U_ZERO_ERROR;
        c = ucnv_open(name, &e);
        if (U_FAILURE(e)) c = nullptr;
    }
    ~Icu() {
        if (c) ucnv_close(c);
    }
    // The whole text converted; the result's length in bytes, or -1.
    int64_t run(bool to16, const std::string &in, std::string &out) {
        UErrorCode e = U_ZERO_ERROR;
        if (to16) {
            ucnv_resetToUnicode(c);
            UChar *target = reinterpret_cast<UChar *>(out.data());
            UChar *limit = target + out.size() / 2;
            const char *source = in.data();
            ucnv_toUnicode(c, &target, limit, &source, in.data() + in.size(), nullptr, true, &e);
            if (U_FAILURE(e)) return -1;
            return 2 * (target - reinterpret_cast<UChar *>(out.data()));
        }
        ucnv_resetFromUnicode(c);
        char *target = out.data();
        const UChar *source = reinterpret_cast<const UChar *>(in.data());
        ucnv_fromUnicode(c, &target, out.data() + out.size(), &source, source + in.size() / 2,
                         nullptr, true, &e);
        if (U_FAILURE(e)) return -1;
        return target - out.data();
    }
};

struct Iconv {
    iconv_t cd;
    Iconv(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    int64_t run(const std::string &in, std::string &out) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *ip = const_cast<char *>(in.data()), *op = out.data();
        size_t il = in.size(), ol = out.size();
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return -1;
        return static_cast<int64_t>(out.size() - ol);
    }
};

enum Impl { kLibrary, kIconv, kIcu };

void Conversion(benchmark::State &state, const SetDef *s, bool to16, bool ascii, size_t size,
                Impl impl) {
    Text text = MakeText(*s, ascii, size, static_cast<uint32_t>(size * 7 + (ascii ? 1 : 2)));
    const std::string &in = to16 ? text.bytes : text.units;
    const std::string &want = to16 ? text.units : text.bytes;
    std::string out(want.size() + 64, '\0');
    ZAPIServices *t = Services().t;
    // The check: all three give the same bytes.
    if (Library(t, s->id, to16, in, out) != want) {
        state.SkipWithError("the library's result differs from iconv's");
        return;
    }
    Icu icu(s->icu);
    std::string icuOut(want.size() + 64, '\0');
    int64_t icuLen = icu.c ? icu.run(to16, in, icuOut) : -1;
    if (icuLen < 0 || icuOut.compare(0, static_cast<size_t>(icuLen), want) != 0 ||
        static_cast<size_t>(icuLen) != want.size()) {
        state.SkipWithError("ICU's result differs from iconv's");
        return;
    }
    Iconv cd(to16 ? "UTF-16LE" : s->iconv, to16 ? s->iconv : "UTF-16LE");

    if (impl == kLibrary) {
        t->CharsetInUse = s->id;
        for (auto _ : state) {
            TextSpan i{const_cast<char *>(in.data()), static_cast<int32_t>(in.size())};
            TextSpan o{out.data(), static_cast<int32_t>(out.size())};
            if (to16) t->CharsetToUnicode(t, &i, &o, '?', 0);
            else t->UnicodeToCharset(t, &i, &o, '?', 0);
            benchmark::DoNotOptimize(o.len);
            benchmark::ClobberMemory();
        }
    } else if (impl == kIconv) {
        for (auto _ : state) {
            int64_t n = cd.run(in, out);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        }
    } else {
        for (auto _ : state) {
            int64_t n = icu.run(to16, in, out);
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// Text for the entity writer in cp1252: prose with an accented letter, an ampersand or a tag
// now and then.
std::string HtmlText(size_t size) {
    std::mt19937 rng(5);
    std::string s;
    while (s.size() < size) {
        uint32_t r = rng() % 1000;
        if (r < 150) s += ' ';
        else if (r < 170) s += static_cast<char>(0xE9);
        else if (r < 175) s += '&';
        else if (r < 180) s += '<';
        else s += static_cast<char>('a' + rng() % 26);
    }
    return s;
}

// The plain loop a filter would write for cp1252: a byte's entity from a table made once, else
// the byte, into a buffer known to be large enough.
struct PlainEntities {
    const char *text[256];
    uint8_t len[256];
    std::vector<std::string> keep;
    PlainEntities() {
        for (int b = 0; b < 256; ++b) {
            std::string e;
            if (b == '<') e = "&lt;";
            else if (b == '>') e = "&gt;";
            else if (b == '&') e = "&amp;";
            else if (b == '"') e = "&quot;";
            else if (b >= 0x80) e = "&#" + std::to_string(b) + ";"; // lengths as named ones
            keep.push_back(e);
        }
        for (int b = 0; b < 256; ++b) {
            text[b] = keep[b].empty() ? nullptr : keep[b].c_str();
            len[b] = static_cast<uint8_t>(keep[b].size());
        }
    }
    size_t run(const uint8_t *p, size_t n, char *o) const {
        char *start = o;
        for (size_t i = 0; i < n; ++i) {
            uint8_t b = p[i];
            if (!text[b]) {
                *o++ = static_cast<char>(b);
            } else {
                std::memcpy(o, text[b], len[b]);
                o += len[b];
            }
        }
        *o = '\0';
        return static_cast<size_t>(o - start);
    }
};

void Html(benchmark::State &state, size_t size, bool library) {
    std::string text = HtmlText(size);
    std::string out(text.size() * 8 + 1, '\0');
    ZAPIServices *t = Services().t;
    t->CharsetInUse = CHARSET_CP1252;
    PlainEntities plain;
    if (library) {
        for (auto _ : state) {
            TextSpan in{text.data(), static_cast<int32_t>(text.size())};
            TextSpan o{out.data(), static_cast<int32_t>(out.size())};
            t->ToHtmlEntities(t, &in, &o, nullptr);
            benchmark::DoNotOptimize(o.len);
            benchmark::ClobberMemory();
        }
    } else {
        for (auto _ : state) {
            size_t n = plain.run(reinterpret_cast<const uint8_t *>(text.data()), text.size(), out.data());
            benchmark::DoNotOptimize(n);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_HtmlAllocating(benchmark::State &state) {
    std::string text = HtmlText(static_cast<size_t>(state.range(0)));
    ZAPIServices *t = Services().t;
    t->CharsetInUse = CHARSET_CP1252;
    for (auto _ : state) {
        TextSpan in{text.data(), static_cast<int32_t>(text.size())};
        TextSpan o{nullptr, 0};
        t->ToHtmlEntities(t, &in, &o, nullptr);
        benchmark::DoNotOptimize(o.len);
        zt::Free(t, o.ptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_HtmlAllocating)->Arg(100)->Arg(4096)->Arg(1 << 20);

const int kRegistered = [] {
    const size_t sizes[] = {100, 4096, 1 << 20};
    const char *sizeNames[] = {"100", "4096", "1048576"};
    const char *impls[] = {"ztutil", "iconv", "icu"};
    for (const SetDef &s : Sets())
        for (bool to16 : {true, false})
            for (bool ascii : {true, false})
                for (int z = 0; z < 3; ++z)
                    for (int impl = 0; impl < 3; ++impl) {
                        std::string name = std::string("conv/") + s.name + "/" +
                                           (to16 ? "to16" : "from16") + "/" +
                                           (ascii ? "ascii" : "native") + "/" + sizeNames[z] +
                                           "/" + impls[impl];
                        benchmark::RegisterBenchmark(name.c_str(), Conversion, &s, to16, ascii,
                                                     sizes[z], static_cast<Impl>(impl));
                    }
    for (int z = 0; z < 3; ++z) {
        const size_t sizes[] = {100, 4096, 1 << 20};
        const char *sizeNames[] = {"100", "4096", "1048576"};
        for (bool lib : {true, false})
            benchmark::RegisterBenchmark(
                (std::string("html/cp1252/") + sizeNames[z] + (lib ? "/ztutil" : "/plain")).c_str(),
                Html, sizes[z], lib);
    }
    return 0;
}();

} // namespace
