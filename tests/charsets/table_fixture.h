// Hand-made translation-table files for tests: every header word, range record, index record and
// page head can be set, so that damaged and hostile files are as easy to write as good ones.
#ifndef ZT_TESTS_CHARSETS_TABLE_FIXTURE_H
#define ZT_TESTS_CHARSETS_TABLE_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "charsets/charsets.h"
#include "test_support.h"

namespace zttest {

struct PageSpec {
    uint8_t key;
    uint16_t first, last;
    std::vector<uint16_t> values;
    int64_t count = -1; // the count written in the head; -1: the number of values
};

// A page for key holding the mapping code -> value (holes unmapped).
inline PageSpec MapPage(uint8_t key, const std::map<int, uint16_t> &m) {
    PageSpec p{key, static_cast<uint16_t>(m.begin()->first),
               static_cast<uint16_t>(m.rbegin()->first), {}};
    for (int c = p.first; c <= p.last; ++c) {
        auto it = m.find(c);
        p.values.push_back(it == m.end() ? zt::kUnmappedValue : it->second);
    }
    return p;
}

struct TableSpec {
    std::vector<std::pair<uint16_t, uint16_t>> ranges;
    std::vector<PageSpec> pages;
    uint32_t word6 = 0;
    int64_t rangeCount = -1; // header word 8; -1: ranges.size()
    int64_t pageCount = -1;  // header word 7; -1: pages.size()
    size_t truncateTo = 0;   // cut the file to this many bytes when not 0

    std::string build() const {
        std::string out(40, '\0');
        auto put32 = [](std::string &s, size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        auto app16 = [](std::string &s, uint32_t v) {
            s.push_back(static_cast<char>(v & 0xFF));
            s.push_back(static_cast<char>((v >> 8) & 0xFF));
        };
        put32(out, 24, word6);
        put32(out, 28, static_cast<uint32_t>(pageCount < 0 ? pages.size() : pageCount));
        put32(out, 32, static_cast<uint32_t>(rangeCount < 0 ? ranges.size() : rangeCount));
        for (auto &r : ranges) {
            app16(out, r.first);
            app16(out, r.second);
        }
        size_t offset = out.size() + 5 * pages.size();
        std::string body;
        for (auto &p : pages) {
            out.push_back(static_cast<char>(p.key));
            std::string off(4, '\0');
            put32(off, 0, static_cast<uint32_t>(offset + body.size()));
            out += off;
            app16(body, p.first);
            app16(body, p.last);
            std::string cnt(4, '\0');
            put32(cnt, 0, static_cast<uint32_t>(p.count < 0 ? p.values.size() : p.count));
            body += cnt;
            for (uint16_t v : p.values) app16(body, v);
        }
        std::string file = out + body;
        if (truncateTo) file.resize(truncateTo);
        return file;
    }
};

// A one-byte table mapping ASCII letters and digits to themselves and 0xE9 to U+00E9 (".xtu"),
// and the reverse (".utx").
inline TableSpec LatinToUnicode() {
    std::map<int, uint16_t> m;
    for (int c = 0x20; c < 0x7F; ++c) m[c] = static_cast<uint16_t>(c);
    m[0xE9] = 0x00E9;
    return TableSpec{{}, {MapPage(0, m)}};
}
inline TableSpec LatinFromUnicode() { return LatinToUnicode(); }

// A two-byte table in the manner of cp932: lead bytes 0x81-0x9F and 0xE0-0xFC, ASCII one-byte,
// 0x82A0 -> U+3041 and 0x82A2 -> U+3043 (hiragana), 0x8140 -> U+3000.
inline TableSpec DbcsToUnicode() {
    std::map<int, uint16_t> ascii;
    for (int c = 0x00; c < 0x80; ++c) ascii[c] = static_cast<uint16_t>(c);
    TableSpec s{{{0x81, 0x9F}, {0xE0, 0xFC}},
                {MapPage(0, ascii), MapPage(0x82, {{0xA0, 0x3041}, {0xA2, 0x3043}}),
                 MapPage(0x81, {{0x40, 0x3000}})}};
    return s;
}
inline TableSpec DbcsFromUnicode() {
    std::map<int, uint16_t> ascii;
    for (int c = 0x00; c < 0x80; ++c) ascii[c] = static_cast<uint16_t>(c);
    return TableSpec{{{0x81, 0x9F}, {0xE0, 0xFC}},
                     {MapPage(0x00, ascii), MapPage(0x30, {{0x41, 0x82A0}, {0x43, 0x82A2},
                                                           {0x00, 0x8140}})}};
}

} // namespace zttest

#endif
