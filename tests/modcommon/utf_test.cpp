// The shared UTF-8 / UTF-16 codec: well-formed text round-trips, and every kind of malformed
// input becomes U+FFFD per maximal bad subpart, within the stated output bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/common/utf.h"

namespace {

// UTF-16 never needs more units than UTF-8 has bytes: a four-byte character becomes two units, and
// a bad byte becomes at most one U+FFFD. The extra element keeps the buffer non-empty for an empty
// string.
std::u16string ToU16(const std::string &s) {
    std::vector<uint16_t> buf(s.size() + 1, 0xAAAA);
    size_t n = ztc::Utf8ToUtf16(s.data(), s.size(), buf.data());
    EXPECT_LE(n, s.size());
    return std::u16string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
}

// Three bytes per unit are enough: a single unit takes at most three, a lone surrogate becomes the
// three bytes of U+FFFD, and a pair makes four bytes out of two units.
std::string ToU8(const std::u16string &s) {
    std::string buf(3 * s.size() + 1, '\x55');
    size_t n = ztc::Utf16ToUtf8(reinterpret_cast<const uint16_t *>(s.data()), s.size(), buf.data());
    EXPECT_LE(n, 3 * s.size());
    buf.resize(n);
    return buf;
}

// Cleaning can triple the length, as each bad byte may turn into the three bytes of U+FFFD: C0 AF
// grows from 2 bytes to 6. The result is cut to the length the call returns.
std::string Sanitize(const std::string &s) {
    std::string buf(3 * s.size() + 1, '\x55');
    buf.resize(ztc::SanitizeUtf8(s.data(), s.size(), buf.data()));
    return buf;
}

TEST(Utf, WellFormedTextRoundTrips) {
    const std::string texts[] = {
        "",
        "plain ASCII that runs past one eight-byte word",
        "caf\xC3\xA9",
        "\xD9\x81\xD8\xA7\xD8\xB1\xD8\xB3\xDB\x8C",     // Persian, ending in U+06CC
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",         // Japanese
        "\xF0\x9F\x98\x80 emoji \xF4\x8F\xBF\xBF",       // U+1F600 and U+10FFFF
        "\xEF\xBF\xBD is itself valid",
    };
    for (const std::string &t : texts) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(ztc::IsValidUtf8(t.data(), t.size()));
        EXPECT_EQ(ToU8(ToU16(t)), t);
        EXPECT_EQ(Sanitize(t), t);
    }
    // Checked against a literal because the round trip alone would also pass if both directions
    // made the same mistake.
    EXPECT_EQ(ToU16("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
}

TEST(Utf, MalformedUtf8BecomesReplacementPerMaximalSubpart) {
    const std::string R = "\xEF\xBF\xBD";
    struct Row {
        const char *what;
        std::string in, sanitized;
    } rows[] = {
        {"lone continuation", "a\x80z", "a" + R + "z"},
        {"overlong two-byte", "\xC0\xAF", R + R},
        {"overlong three-byte", "\xE0\x80\xAF", R + R + R},
        {"surrogate encoded", "\xED\xA0\x80", R + R + R},
        {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
        {"truncated three-byte at the end", "x\xE6\x97", "x" + R},
        {"truncated four-byte before ASCII", "\xF0\x9F\x98z", R + "z"},
        {"invalid lead bytes", "\xF5\xFF\xFE", R + R + R},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(ztc::IsValidUtf8(r.in.data(), r.in.size()));
        EXPECT_EQ(Sanitize(r.in), r.sanitized);
        // The way through UTF-16 must replace exactly the same pieces as SanitizeUtf8 does
        // directly.
        EXPECT_EQ(ToU8(ToU16(r.in)), r.sanitized);
    }
}

TEST(Utf, LoneSurrogatesBecomeReplacement) {
    const std::string R = "\xEF\xBF\xBD";
    struct Row {
        const char *what;
        std::u16string in;
        std::string out;
    } rows[] = {
        {"high at the end", u"a\xD83D", "a" + R},
        {"high before ASCII", u"\xD83Dz", R + "z"},
        {"low alone", u"\xDE00", R},
        {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"two highs then low", u"\xD83D\xD83D\xDE00", R + "\xF0\x9F\x98\x80"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(ToU8(r.in), r.out);
    }
}

TEST(Utf, LittleEndianBytesAndTheirLength) {
    // Six units with a zero unit at index 4. The length must stop at a whole zero unit and not at
    // a zero byte, as the high byte of T and the low byte of DE00 are both zero.
    const unsigned char le[] = {'T', 0, 0xCC, 0x06, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 'x', 0};
    EXPECT_EQ(ztc::Utf16LeLength(le, 6), 4u);
    EXPECT_EQ(ztc::Utf16LeLength(le, 3), 3u); // never looks past max
    char out[16];
    size_t n = ztc::Utf16LeToUtf8(le, 4, out);
    EXPECT_EQ(std::string(out, n), "T\xDB\x8C\xF0\x9F\x98\x80");
}

} // namespace

namespace {

// The plain definition of UTF-16 to UTF-8, one scalar value at a time: what the block paths
// must agree with.
std::string Reference(const std::u16string &s) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t u = s[i], cp = u;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 and 0x10000 gives U+1F600. The low
            // half is then skipped so that it is not replaced as a lone one.
            cp = 0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            cp = ztc::kReplacement;
        }
        out.append(buf, ztc::EncodeUtf8(cp, buf));
    }
    return out;
}

} // namespace

// Long texts go through the block paths (eight units at a time, two-byte characters packed by
// a shuffle): every mix of ranges, every length and offset against a block, both entry points.
TEST(Utf, BlockPathsAgreeWithThePlainDefinition) {
    const char16_t pools[][8] = {
        {u'a', u'b', u' ', u'.', u'z', u'0', u'\n', u'~'},             // ASCII
        {u'a', u'\u00E9', u' ', u'\u00FC', u'x', u'\u00C6', u'\u07FF', u'\u0080'}, // Latin
        {u'\u0416', u'\u0436', u' ', u'\u0451', u'\u0410', u',', u'\u044F', u'\u0401'}, // Cyrillic
        {u'\u65E5', u'a', u'\u0800', u'\u00E9', u'\uFFFD', u' ', u'\u3042', u'\u0416'}, // mixed
        {u'\xD83D', u'\xDE00', u'a', u'\xDC00', u'\u00E9', u'\xD800', u'b', u'\u0416'}, // surrogates
    };
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    // The shift drops the low 16 bits, which in this kind of generator repeat after short periods
    // and would make a poor choice modulo 8.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (const auto &pool : pools) {
        // Lengths just below, at and just above multiples of eight exercise the remainder after
        // the last full block.
        for (size_t len : {size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(17),
                           size_t(63), size_t(64), size_t(1000)}) {
            std::u16string text;
            for (size_t i = 0; i < len; ++i) text += pool[next() % 8];
            SCOPED_TRACE(len);
            EXPECT_EQ(ToU8(text), Reference(text));
            std::string le;
            for (char16_t c : text) {
                // The bytes are split by hand, low one first, so the input is little-endian
                // whatever the machine's own byte order.
                le += static_cast<char>(c & 0xFF);
                le += static_cast<char>(c >> 8);
            }
            std::string out(3 * text.size() + 1, '\0');
            out.resize(ztc::Utf16LeToUtf8(reinterpret_cast<const unsigned char *>(le.data()),
                                          text.size(), out.data()));
            EXPECT_EQ(out, Reference(text));
        }
    }
}
