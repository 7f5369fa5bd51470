// The property-set reader's work is linear in the document: 100,000 id/offset pairs that all
// point at one long text cost a small multiple of the document's size in bytes read through the
// document's IOObj and in bytes held by the list, in the summary stream, the first section of
// the document summary stream and its user-defined section.
#include <cstring>

#include "fixture.h"
#include "formats/formats.h"
#include "formats/propset.h"

using namespace proptest;

namespace {

constexpr uint32_t kPairs = 100000;
constexpr uint32_t kTextLength = 20000;

// A section of n pairs, ids cycling from lo to hi, that all point at one value; with a
// dictionary (id 0) first when one is given.
Bytes SharedValueSection(uint32_t n, uint32_t lo, uint32_t hi, const Bytes &value,
                         const Bytes &dictionary = Bytes()) {
    uint32_t count = n + (dictionary.empty() ? 0 : 1);
    uint32_t head = 8 + 8 * count;
    Bytes s;
    Put32(s, head + uint32_t(dictionary.size() + value.size()));
    Put32(s, count);
    if (!dictionary.empty()) {
        Put32(s, 0);
        Put32(s, head);
    }
    for (uint32_t i = 0; i < n; ++i) {
        Put32(s, lo + i % (hi - lo + 1));
        Put32(s, head + uint32_t(dictionary.size()));
    }
    return s + dictionary + value;
}

Bytes Stream(const std::vector<Bytes> &sections) {
    Bytes b;
    Put16(b, 0xFFFE);
    Put16(b, 0);
    Put32(b, 0x00020006);
    b.append(16, '\0');
    Put32(b, uint32_t(sections.size()));
    size_t at = b.size();
    b.append(20 * sections.size(), '\0');
    for (size_t i = 0; i < sections.size(); ++i) {
        Set32(b, at + 20 * i + 16, uint32_t(b.size()));
        b += sections[i];
    }
    return b;
}

Bytes Dictionary(uint32_t n) {
    Bytes d;
    Put32(d, n);
    for (uint32_t i = 0; i < n; ++i) {
        std::string name = "n" + std::to_string(i);
        Put32(d, i + 2);
        Put32(d, uint32_t(name.size() + 1));
        d += name;
        d.push_back('\0');
    }
    while (d.size() % 4) d.push_back('\0');
    return d;
}

} // namespace

TEST(PropsLinearWork, ManyPairsAtOneLongText) {
    const Bytes text = VStr(std::string(kTextLength, 'v'));
    Section plain;
    plain.props = {{1, VI2(1252)}};
    struct Case {
        const char *what;
        Bytes si, dsi;
        int firstEntry; // an entry that holds the text
        int32_t count;  // entries in the list
    } cases[] = {
        {"summary stream", Stream({SharedValueSection(kPairs, 2, 19, text)}), Bytes(), 1, 34},
        {"first section of the document summary", Bytes(),
         Stream({SharedValueSection(kPairs, 2, 16, text), SharedValueSection(0, 2, 2, Bytes(), Dictionary(1))}),
         19, 35},
        {"user-defined section", SummaryStream(plain),
         Stream({SharedValueSection(1, 2, 2, VStr("cat")), SharedValueSection(kPairs, 2, kPairs + 1, text, Dictionary(kPairs))}),
         34, int32_t(34 + kPairs)},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<std::string, Bytes>> streams;
        if (!c.si.empty()) streams.push_back({"\005SummaryInformation", c.si});
        if (!c.dsi.empty()) streams.push_back({"\005DocumentSummaryInformation", c.dsi});
        CfbOptions o;
        o.version = 4;
        Bytes file = WriteCfb(streams, o);
        zttest::CountingHost host;
        auto t = PropsTable(host.ops());
        t->CharsetInUse = CHARSET_CP1252;
        MemIO io(file);
        PropertyList list{};
        int32_t compound = 0;
        ASSERT_EQ(zt::ReadPropertySets(t.get(), io.io(), &list, &compound), 1) << c.what;
        ASSERT_EQ(list.count, c.count) << c.what;
        EXPECT_EQ(EntryText(list, c.firstEntry).size(), kTextLength) << c.what;
        // Each stream is read once, and what the list holds is bounded by what the streams hold.
        EXPECT_LE(io.bytesRead, int64_t(3 * file.size())) << c.what;
        size_t held = 0;
        for (int32_t i = 0; i < list.count; ++i)
            if (list.entries[i].present && list.entries[i].type == PROPTYPE_TEXT)
                held += std::strlen(reinterpret_cast<const char *>(list.entries[i].value));
        EXPECT_LE(held, c.si.size() + c.dsi.size()) << c.what;
        EXPECT_LE(host.liveBytes(), 4 * file.size()) << c.what;
        zt::ReleasePropertyList(t.get(), &list);
    }
}

// Values that really are distinct are all read, however many there are: the bound is the
// stream's own size, which distinct values never exceed.
TEST(PropsLinearWork, DistinctValuesAreAllRead) {
    const uint32_t n = 5000;
    Section first;
    first.props = {{1, VI2(1252)}};
    Section user;
    for (uint32_t i = 0; i < n; ++i) {
        user.dictionary.push_back({i + 2, "name" + std::to_string(i)});
        user.props.push_back({i + 2, VStr("value number " + std::to_string(i))});
    }
    Bytes file = WriteCfb({{"\005DocumentSummaryInformation", PropertySet({first, user})}});
    auto t = PropsTable();
    MemIO io(file);
    PropertyList list{};
    int32_t compound = 0;
    ASSERT_EQ(zt::ReadPropertySets(t.get(), io.io(), &list, &compound), 1);
    ASSERT_EQ(list.count, int32_t(34 + n));
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_EQ(EntryText(list, int(34 + i)), "value number " + std::to_string(i)) << i;
    zt::ReleasePropertyList(t.get(), &list);
}
