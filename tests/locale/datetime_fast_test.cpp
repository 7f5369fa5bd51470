// FormatDateTime's fast paths (the CJK patterns made at compile time, the era and Republic of
// China texts written directly, the cached name lengths) against the plain path, which fills
// every template at the call: the same result, length, buffer and corrected record for every
// format code, character set and language, over dates at every era and calendar boundary,
// every hour of the day, out-of-range fields, and buffers from one byte up.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "locale/locale.h"
#include "test_support.h"

namespace {

struct Outcome {
    int32_t rc, len;
    std::string buf;
    std::vector<int32_t> record;
    bool operator==(const Outcome &o) const {
        return rc == o.rc && len == o.len && buf == o.buf && record == o.record;
    }
};

Outcome Format(ZAPIServices *t, const int32_t *date, int32_t code, int32_t charset, int32_t language,
            int32_t size, bool plain) {
    int32_t copy[9];
    if (date) std::memcpy(copy, date, sizeof copy);
    std::string buf(static_cast<size_t>(size) + 4, '\x7F');
    TextSpan span{buf.data(), size};
    Outcome o;
    o.rc = zt::FormatDateTimeBy(t, date ? copy : nullptr, code, charset, language, &span, plain);
    o.len = span.len;
    // The text up to its terminator (or the reported length, for direct texts that fill the
    // buffer), and the guard bytes after the buffer.
    size_t n = std::strlen(buf.c_str());
    if (n > static_cast<size_t>(size)) n = static_cast<size_t>(size);
    o.buf = buf.substr(0, n) + "|" + buf.substr(static_cast<size_t>(size));
    if (date) o.record.assign(copy, copy + 9);
    return o;
}

std::vector<std::vector<int32_t>> Dates() {
    // sec, min, hour, mday, mon (0-11), year - 1900, wday, yday, isdst
    std::vector<std::vector<int32_t>> d = {
        {9, 5, 15, 16, 11, 98, 3, 349, 0},   {0, 0, 0, 31, 11, -1, 0, 364, 0},   // 1899-12-31
        {0, 0, 0, 1, 0, 0, 1, 0, 0},         {0, 0, 0, 31, 11, 11, 0, 364, 0},   // 1900, 1911
        {0, 0, 0, 1, 0, 12, 1, 0, 0},        {0, 0, 0, 29, 6, 12, 1, 210, 0},    // 1912
        {0, 0, 0, 30, 6, 12, 2, 211, 0},     {0, 0, 0, 24, 11, 26, 5, 357, 0},   // 1926
        {0, 0, 0, 25, 11, 26, 6, 358, 0},    {0, 0, 0, 7, 0, 89, 6, 6, 0},       // 1989
        {0, 0, 0, 8, 0, 89, 0, 7, 0},        {59, 59, 23, 30, 3, 119, 2, 119, 0}, // 2019
        {0, 0, 0, 1, 4, 119, 3, 120, 0},     {7, 8, 9, 5, 2, 124, 2, 64, 0},     // 2024
        {0, 0, 12, 1, 0, 8099, 0, 0, 0},     {70, 61, 25, 40, 12, 98, 9, 400, 0}, // 9999, bad
        {0, 0, 0, 29, 1, 100, 2, 59, 0},     {0, 0, 0, 5, 2, -1000, 0, 0, 0},    // 2000-02-29
    };
    for (int h = 0; h < 24; h += 1) d.push_back({1, 2, h, 16, 11, 98, 3, 349, 0});
    return d;
}

TEST(FormatDateTimeFast, EqualsThePlainPathForEveryCode) {
    zttest::TablePtr tp = zttest::MakeTable();
    ASSERT_TRUE(tp);
    ZAPIServices *t = tp.get();
    t->CharsetInUse = CHARSET_CP1252;
    t->LanguageInUse = 0;
    const int32_t charsets[] = {0, CHARSET_CP932, CHARSET_CP936, CHARSET_CP950, CHARSET_CP949,
                                CHARSET_CP1252, CHARSET_UNICODE};
    const int32_t languages[] = {0, 1, 2, 6, 9, 14, 15, 23, 24};
    const int32_t sizes[] = {1, 2, 5, 9, 10, 11, 17, 128};
    long compared = 0;
    for (const auto &date : Dates())
        for (int32_t code = 0; code <= 111; ++code)
            for (int32_t cs : charsets)
                for (int32_t lang : languages)
                    for (int32_t size : sizes) {
                        if (size < 128 && (code < 86 || code > 104) && lang != 14) continue;
                        Outcome fast = Format(t, date.data(), code, cs, lang, size, false);
                        Outcome plain = Format(t, date.data(), code, cs, lang, size, true);
                        ASSERT_TRUE(fast == plain)
                            << "code " << code << " charset " << cs << " language " << lang
                            << " size " << size << " year " << date[5] + 1900 << ": " << fast.buf
                            << " / " << plain.buf;
                        ++compared;
                    }
    // Today, as a null record takes it.
    for (int32_t code = 86; code <= 104; ++code)
        ASSERT_TRUE(Format(t, nullptr, code, CHARSET_CP932, 14, 128, false) ==
                    Format(t, nullptr, code, CHARSET_CP932, 14, 128, true));
    EXPECT_GT(compared, 100000);
}

} // namespace
