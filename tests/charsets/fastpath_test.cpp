// The fast paths of the text operations against plain ones, over every generated table: the
// vector run loops against their plain forms, the conversions against a character-by-character
// model of the tables, the entity writer against its byte-by-byte path. Texts are random but
// seeded, mixed so that runs start and stop everywhere (ASCII runs, bytes of the upper half,
// lead bytes with good and bad trail bytes, unmapped codes, a lead byte at the end), at many
// lengths and offsets, in both byte orders, with and without a default character, with room for
// everything and with too little.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "charsets/charsets.h"
#include "charsets/kernels.h"
#include "counting_host.h"
#include "test_support.h"

namespace {

const size_t kLengths[] = {0, 1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 127, 128, 129, 300, 1000};

// The per-code mapping of a set, asked of the library one character at a time (inputs of one
// or two bytes, which take no run loop).
struct Model {
    int id = 0;
    bool lead[256] = {};
    int32_t single[256];
    std::vector<int32_t> pairs; // lead << 8 | trail
    std::map<uint32_t, std::string> encoded;
    ZAPIServices *t = nullptr;

    void build(ZAPIServices *table, int charset) {
        t = table;
        id = charset;
        pairs.assign(65536, -1);
        t->CharsetInUse = id;
        for (int b = 0; b < 256; ++b) {
            lead[b] = t->IsLeadByte(t, b, id) != 0;
            single[b] = -1;
            if (!lead[b]) {
                single[b] = decode(std::string(1, static_cast<char>(b)));
            } else {
                for (int tr = 0; tr < 256; ++tr)
                    pairs[b << 8 | tr] = decode(std::string{static_cast<char>(b), static_cast<char>(tr)});
            }
        }
    }
    int32_t decode(const std::string &bytes) {
        char buf[4];
        TextSpan in{const_cast<char *>(bytes.data()), static_cast<int32_t>(bytes.size())}, out{buf, 4};
        t->CharsetToUnicode(t, &in, &out, 0, 0);
        return out.len == 2 ? (static_cast<uint8_t>(buf[0]) | static_cast<uint8_t>(buf[1]) << 8) : -1;
    }
    // The bytes one unit encodes to (empty: unmapped).
    const std::string &encode(uint32_t unit) {
        auto it = encoded.find(unit);
        if (it != encoded.end()) return it->second;
        t->CharsetInUse = id;
        char u[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)}, buf[4];
        TextSpan in{u, 2}, out{buf, 4};
        t->UnicodeToCharset(t, &in, &out, 0, 0);
        return encoded[unit] = std::string(buf, static_cast<size_t>(out.len));
    }

    // The conversions as the tables define them, one character at a time.
    std::string toUnicode(const std::string &s, int dflt, bool be, size_t cap) const {
        std::string out;
        for (size_t i = 0; i < s.size();) {
            uint8_t b = static_cast<uint8_t>(s[i]);
            int32_t v;
            if (!lead[b]) {
                v = single[b];
                i += 1;
            } else if (i + 1 < s.size()) {
                v = pairs[b << 8 | static_cast<uint8_t>(s[i + 1])];
                i += 2;
            } else {
                v = -1;
                i += 1;
            }
            if (v < 0) {
                if (!dflt) continue;
                v = dflt;
            }
            if (out.size() + 2 > cap) break;
            out += be ? static_cast<char>(v >> 8) : static_cast<char>(v);
            out += be ? static_cast<char>(v) : static_cast<char>(v >> 8);
        }
        return out;
    }
    std::string fromUnicode(const std::string &s, int dflt, bool be, size_t cap) {
        std::string out;
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            uint8_t a = static_cast<uint8_t>(s[i]), b = static_cast<uint8_t>(s[i + 1]);
            uint32_t unit = be ? (a << 8 | b) : (b << 8 | a);
            std::string code = encode(unit);
            if (code.empty()) {
                if (!dflt) continue;
                code = std::string(1, static_cast<char>(dflt));
            }
            if (out.size() + code.size() > cap) break;
            out += code;
        }
        return out;
    }
};

// Text in a set: runs of ASCII, runs of upper-half bytes, pairs with mapped and unmapped trail
// bytes, stray bytes.
std::string BytesFor(const Model &m, std::mt19937 &rng, size_t n) {
    std::string s;
    while (s.size() < n) {
        switch (rng() % 5) {
        case 0:
        case 1: {
            size_t run = rng() % 40;
            for (size_t k = 0; k < run && s.size() < n; ++k) s += static_cast<char>(0x20 + rng() % 0x5F);
            break;
        }
        case 2: {
            size_t run = rng() % 20;
            for (size_t k = 0; k < run && s.size() < n; ++k) s += static_cast<char>(0x80 + rng() % 0x80);
            break;
        }
        case 3: {
            int b = static_cast<int>(rng() % 256);
            if (m.lead[b]) {
                s += static_cast<char>(b);
                s += static_cast<char>(rng() % 256);
            }
            break;
        }
        default: s += static_cast<char>(rng() % 256); break;
        }
    }
    s.resize(n);
    return s;
}

// UTF-16 text for a set: ASCII, characters the set has, random units (mostly unmapped).
std::string UnitsFor(const Model &m, std::mt19937 &rng, size_t units, bool be) {
    std::vector<uint32_t> known;
    for (int b = 0; b < 256; ++b)
        if (m.single[b] >= 0) known.push_back(static_cast<uint32_t>(m.single[b]));
    for (size_t c = 0; c < m.pairs.size(); c += 7)
        if (m.pairs[c] >= 0) known.push_back(static_cast<uint32_t>(m.pairs[c]));
    std::string s;
    auto put = [&](uint32_t u) {
        s += be ? static_cast<char>(u >> 8) : static_cast<char>(u);
        s += be ? static_cast<char>(u) : static_cast<char>(u >> 8);
    };
    while (s.size() < 2 * units) {
        switch (rng() % 4) {
        case 0:
        case 1: {
            size_t run = rng() % 40;
            for (size_t k = 0; k < run && s.size() < 2 * units; ++k) put(0x20 + rng() % 0x5F);
            break;
        }
        case 2: {
            size_t run = rng() % 20;
            for (size_t k = 0; k < run && s.size() < 2 * units && !known.empty(); ++k)
                put(known[rng() % known.size()]);
            break;
        }
        default: put(rng() % 0x10000); break;
        }
    }
    s.resize(2 * units);
    return s;
}

class CharsetsFastPaths : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        table_ = zttest::MakeTable().release();
        ASSERT_NE(table_, nullptr);
        for (int id = 1; id <= CHARSET_COUNT; ++id) models_[id].build(table_, id);
    }
    static void TearDownTestSuite() {
        zttest::TablePtr drop(table_);
        table_ = nullptr;
    }
    static ZAPIServices *table_;
    static std::map<int, Model> models_;
};
ZAPIServices *CharsetsFastPaths::table_ = nullptr;
std::map<int, Model> CharsetsFastPaths::models_;

// The library's result for a text placed at an offset, with a buffer of exactly `cap` bytes
// between guard bytes; the guards must stay untouched.
std::string Library(ZAPIServices *t, int id, bool toU, const std::string &text, size_t offset,
                    int dflt, bool be, size_t cap) {
    std::string in(offset, '\x5A');
    in += text;
    std::string out(cap + 32, '\x77');
    t->CharsetInUse = id;
    TextSpan i{in.data() + offset, static_cast<int32_t>(text.size())};
    TextSpan o{out.data() + 16, static_cast<int32_t>(cap)};
    int32_t rc = toU ? t->CharsetToUnicode(t, &i, &o, dflt, be) : t->UnicodeToCharset(t, &i, &o, dflt, be);
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(out.substr(0, 16), std::string(16, '\x77'));
    EXPECT_GE(o.len, 0);
    EXPECT_LE(static_cast<size_t>(o.len), cap);
    // Nothing past the reported length is written.
    EXPECT_EQ(out.substr(16 + static_cast<size_t>(o.len)), std::string(cap + 16 - static_cast<size_t>(o.len), '\x77'));
    return out.substr(16, static_cast<size_t>(o.len));
}

TEST_F(CharsetsFastPaths, ConversionsEqualTheCharacterByCharacterModel) {
    std::mt19937 rng(1234);
    for (int id = 1; id <= CHARSET_COUNT; ++id) {
        Model &m = models_[id];
        SCOPED_TRACE(zt::CharsetName(id));
        for (size_t n : kLengths) {
            for (bool be : {false, true}) {
                int dflt = (n & 1) ? '?' : 0;
                size_t offset = rng() % 5 == 0 ? 0 : rng() % 64;
                std::string bytes = BytesFor(m, rng, n);
                std::string want = m.toUnicode(bytes, dflt, be, SIZE_MAX);
                // Room for everything, for exactly the result, for a little less, odd room.
                for (size_t cap : {2 * n + 2, want.size(), want.size() ? want.size() - 1 : 0,
                                   want.size() / 2 | 1}) {
                    std::string got = Library(table_, id, true, bytes, offset, dflt, be, cap);
                    ASSERT_EQ(got, m.toUnicode(bytes, dflt, be, cap))
                        << "to Unicode, length " << n << ", room " << cap << ", offset " << offset
                        << (be ? ", big-endian" : "");
                }
                // Units, and an odd final byte.
                std::string units = UnitsFor(m, rng, n, be);
                if (n % 3 == 1) units += '\x41';
                std::string wantB = m.fromUnicode(units, dflt, be, SIZE_MAX);
                for (size_t cap : {units.size() + 2, wantB.size(), wantB.size() ? wantB.size() - 1 : 0,
                                   wantB.size() / 2 | 1}) {
                    std::string got = Library(table_, id, false, units, offset, dflt, be, cap);
                    ASSERT_EQ(got, m.fromUnicode(units, dflt, be, cap))
                        << "from Unicode, units " << n << ", room " << cap << ", offset " << offset
                        << (be ? ", big-endian" : "");
                }
            }
        }
    }
}

// In place, as ConvertCharset and the property readers use it: the same as into a fresh buffer.
TEST_F(CharsetsFastPaths, FromUnicodeInPlaceEqualsTheModel) {
    std::mt19937 rng(99);
    for (int id = 1; id <= CHARSET_COUNT; ++id) {
        Model &m = models_[id];
        for (size_t n : kLengths) {
            std::string units = UnitsFor(m, rng, n, false);
            std::string want = m.fromUnicode(units, '?', false, SIZE_MAX);
            std::string buf = units;
            table_->CharsetInUse = id;
            TextSpan span{buf.data(), static_cast<int32_t>(buf.size())};
            table_->UnicodeToCharset(table_, &span, &span, '?', 0);
            ASSERT_EQ(buf.substr(0, static_cast<size_t>(span.len)), want) << zt::CharsetName(id) << " " << n;
        }
    }
}

// The run loops: each vector form against its plain form, on every page that they are used with
// (the one-byte page of every table to Unicode), at every length up to 300 and 64 offsets.
TEST_F(CharsetsFastPaths, RunLoopsEqualTheirPlainForms) {
    std::mt19937 rng(7);
    int pages = 0;
    for (int id = 1; id <= CHARSET_COUNT; ++id) {
        const uint8_t *page = zt::TranslationPage(table_, id, false, 0);
        if (!page) continue;
        ++pages;
        for (size_t n = 0; n <= 300; n += 1 + n / 16) {
            for (bool be : {false, true}) {
                size_t off = rng() % 64;
                std::string src(off + n + 64, '\0');
                // Mostly mapped codes, so that runs are long; now and then any byte.
                for (size_t k = 0; k < n; ++k) {
                    uint8_t b = static_cast<uint8_t>(rng() % 256);
                    if (rng() % 8 && zt::PageValues(page)[b] == zt::kUnmappedValue) b = 0x41;
                    src[off + k] = static_cast<char>(b);
                }
                const uint8_t *in = reinterpret_cast<const uint8_t *>(src.data()) + off;
                std::vector<uint8_t> a(2 * n + 64, 0xEE), b(2 * n + 64, 0xEE);
                size_t ra = zt::WidenThroughPage(page, in, n, a.data() + 1, be);
                size_t rb = zt::WidenThroughPagePlain(page, in, n, b.data() + 1, be);
                ASSERT_EQ(ra, rb) << zt::CharsetName(id) << " length " << n;
                ASSERT_EQ(a, b) << zt::CharsetName(id) << " length " << n;

                a.assign(2 * n + 64, 0xEE);
                b.assign(2 * n + 64, 0xEE);
                ASSERT_EQ(zt::WidenAscii(in, n, a.data() + 3, be), zt::WidenAsciiPlain(in, n, b.data() + 3, be));
                ASSERT_EQ(a, b);

                std::string units = UnitsFor(models_[id], rng, n, be);
                for (size_t k = 0; k + 1 < units.size(); k += 2)
                    if (rng() % 6) units[k + (be ? 0 : 1)] = 0, units[k + (be ? 1 : 0)] &= 0x7F;
                a.assign(n + 64, 0xEE);
                b.assign(n + 64, 0xEE);
                const uint8_t *u = reinterpret_cast<const uint8_t *>(units.data());
                ASSERT_EQ(zt::NarrowAscii(u, n, a.data() + 5, be), zt::NarrowAsciiPlain(u, n, b.data() + 5, be));
                ASSERT_EQ(a, b);
                ASSERT_EQ(zt::AsciiPlainRun(in, n), zt::AsciiPlainRunPlain(in, n));
            }
        }
    }
    EXPECT_EQ(pages, CHARSET_COUNT);
}

// The entity writer with the library's own lead-byte test in the slot (runs of plain bytes at
// once) against the same with a host's test there, which takes the byte-by-byte path: the
// same results in both buffer modes, every set, every length, cut at every room.
int32_t ZT_CALL HostLeadTest(ZAPIServices *t, int32_t b, int32_t charset) {
    return zt::IsLeadByte(t, b, charset);
}

TEST_F(CharsetsFastPaths, EntityRunsEqualTheByteByBytePath) {
    std::mt19937 rng(31);
    ZAPIServices *t = table_;
    auto run = [&](bool own, const std::string &text, int32_t cap, std::string &out) {
        t->IsLeadByte = own ? &zt::IsLeadByte : &HostLeadTest;
        TextSpan in{const_cast<char *>(text.data()), static_cast<int32_t>(text.size())};
        int32_t rc;
        if (cap < 0) {
            TextSpan o{nullptr, 0};
            rc = t->ToHtmlEntities(t, &in, &o, nullptr);
            out = o.ptr ? std::string(o.ptr, static_cast<size_t>(o.len) + 1) : "(none)";
            zt::Free(t, o.ptr);
        } else {
            std::string buf(static_cast<size_t>(cap) + 8, '\x66');
            TextSpan o{buf.data(), cap};
            rc = t->ToHtmlEntities(t, &in, &o, nullptr);
            out = buf + "/" + std::to_string(o.len);
        }
        t->IsLeadByte = &zt::IsLeadByte;
        return rc;
    };
    for (int id = 1; id <= CHARSET_COUNT; ++id) {
        t->CharsetInUse = id;
        for (size_t n : kLengths) {
            std::string text = BytesFor(models_[id], rng, n);
            for (size_t k = 0; k < text.size(); ++k)
                if (rng() % 23 == 0) text[k] = "<>&\""[rng() % 4];
            for (int32_t cap : {-1, 1, 2, 7, static_cast<int32_t>(n / 2 + 1), static_cast<int32_t>(n + 1),
                                static_cast<int32_t>(8 * n + 1)}) {
                std::string fast, plain;
                int32_t a = run(true, text, cap, fast), b = run(false, text, cap, plain);
                ASSERT_EQ(a, b);
                ASSERT_EQ(fast, plain) << zt::CharsetName(id) << " length " << n << " room " << cap;
            }
        }
    }
}

// The flat table of a two-byte set is made from all its pages on the first long conversion.
// Whichever allocation fails on the way (a page, the flat table itself), the conversion still
// gives what the pages it could have give, nothing is left behind, and the next conversion is
// whole and makes the flat table.
TEST(CharsetsFlatTable, AllocationFailureWhileMakingItHeals) {
    zttest::CountingHost host;
    std::string units;
    for (int k = 0; k < 600; ++k) {
        uint32_t u = k % 7 == 0 ? 0x20 : 0x4E00 + (k * 37) % 0x5000;
        units += static_cast<char>(u);
        units += static_cast<char>(u >> 8);
    }
    auto convert = [&](ZAPIServices *t) {
        std::string out(units.size(), '\0');
        TextSpan in{units.data(), static_cast<int32_t>(units.size())}, o{out.data(), static_cast<int32_t>(out.size())};
        t->UnicodeToCharset(t, &in, &o, '?', 0);
        return out.substr(0, static_cast<size_t>(o.len));
    };
    std::string good;
    {
        zttest::TablePtr tp = zttest::MakeTable();
        ASSERT_TRUE(tp);
        tp->CharsetInUse = CHARSET_CP932;
        good = convert(tp.get());
    }
    long failures = 0;
    for (long n = 1; n < 1000; ++n) {
        host.reset();
        zttest::TablePtr tp = zttest::MakeTable(host.ops());
        ASSERT_TRUE(tp);
        ZAPIServices *t = tp.get();
        t->CharsetInUse = CHARSET_CP932;
        host.failAt(n);
        std::string first = convert(t);
        bool failed = host.failed();
        host.reset();
        if (!failed) {
            EXPECT_EQ(first, good);
            break;
        }
        ++failures;
        EXPECT_EQ(convert(t), good) << "failing allocation " << n;
        if (zt::HasFlatVectors()) {
            EXPECT_NE(t->State->FromUnicodeTables[CHARSET_CP932 - 1].pages[256], nullptr) << n;
        }
        tp.reset();
        ASSERT_EQ(host.liveBlocks(), 0) << "failing allocation " << n << host.report();
    }
    EXPECT_GT(failures, 3);
}

} // namespace
