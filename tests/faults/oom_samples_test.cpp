// GetSummaryProperties of every kind of bundled sample -- compound documents through the
// property-set reader, packages through the summary reader modules -- with each allocation of
// the table's host failing in turn. Every run must end in a result the slot allows: 0 with the
// list empty, or 1 with a list whose present entries are exactly those of an unfailed run
// (a copy that could not be made leaves its entry absent). Nothing may stay allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "counting_host.h"
#include "mem_stream.h"
#include "test_support.h"

namespace {

using zttest::MemStream;

// One entry as a plain copy, so that lists can be compared after they are released.
struct Entry {
    bool present = false;
    int32_t type = 0;
    std::string value; // bytes of a text (its terminator excluded) or of an 8-byte value
    ZTWord word = 0;   // INT and BOOL
    std::string name;
    bool operator==(const Entry &o) const {
        return present == o.present && type == o.type && value == o.value && word == o.word &&
               name == o.name;
    }
};

std::string Text(const char *p, bool wide) {
    if (!p) return "<null>";
    size_t n = 0;
    if (wide) {
        while (p[n] || p[n + 1]) n += 2;
    } else {
        n = std::strlen(p);
    }
    return std::string(p, n);
}

// Texts of a list are UTF-16 when Unicode is in use and the document's character set is known:
// always for a summary module (it names its set), for property sets when the list has the
// document's code page (entry 0). Otherwise they are the stored bytes.
bool Wide(const PropertyList &l, int32_t inUse, bool package) {
    return inUse == CHARSET_UNICODE && (package || (l.count > 0 && l.entries[0].present));
}

std::vector<Entry> Copy(const PropertyList &l, bool wide) {
    std::vector<Entry> out;
    for (int32_t i = 0; i < l.count; ++i) {
        const PropertyEntry &e = l.entries[i];
        Entry c;
        c.present = e.present != 0;
        if (c.present) {
            c.type = e.type;
            // Standard names are ASCII; user-defined ones are converted like texts.
            c.name = e.name ? Text(e.name, wide && i >= PROPERTY_STANDARD_COUNT) : "<none>";
            const char *p = reinterpret_cast<const char *>(e.value);
            switch (e.type) {
            case PROPTYPE_TEXT: c.value = Text(p, wide); break;
            case PROPTYPE_TIME:
            case PROPTYPE_DOUBLE: c.value = std::string(p, 8); break;
            default: c.word = e.value; break;
            }
        }
        out.push_back(c);
    }
    return out;
}

struct Sample {
    const char *file;
    bool package; // through a summary reader module
};

class OomSamples : public ::testing::TestWithParam<std::tuple<Sample, int32_t>> {};

TEST_P(OomSamples, EveryFailingAllocationEndsInAnAllowedResultAndLeavesNothing) {
    const Sample sample = std::get<0>(GetParam());
    const int32_t charset = std::get<1>(GetParam());
    zttest::CountingHost host;
    zttest::TablePtr t = zttest::MakeTable(host.ops());
    ASSERT_TRUE(t);
    t->CharsetInUse = charset;
    const std::string bytes = zttest::ReadFile(std::string(ZT_SOURCE_DIR) + "samples/" + sample.file);
    ASSERT_FALSE(bytes.empty()) << sample.file;

    // An unfailed run gives the reference, and loads what the table keeps for its life
    // (modules, translation tables, the conversion buffer).
    std::vector<Entry> reference;
    {
        MemStream io(bytes);
        PropertyList list{};
        ASSERT_EQ(t->GetSummaryProperties(t.get(), &io.obj, &list, 0), 1) << sample.file;
        ASSERT_GE(list.count, PROPERTY_STANDARD_COUNT);
        reference = Copy(list, Wide(list, charset, sample.package));
        t->GetSummaryProperties(t.get(), &io.obj, &list, 1);
    }
    int present = 0;
    for (const Entry &e : reference) present += e.present;
    ASSERT_GT(present, 3) << sample.file << ": the sample has properties to lose";

    const long before = host.liveBlocks();
    int fullRuns = 0, emptyRuns = 0, partialRuns = 0;
    long failed = zttest::ForEachAllocationFailure(
        host,
        [&] {
            MemStream io(bytes);
            io.pos = 7;
            PropertyList list{};
            int32_t r = t->GetSummaryProperties(t.get(), &io.obj, &list, 0);
            EXPECT_EQ(io.pos, 7) << sample.file << ": the position is restored";
            if (r == 0) {
                EXPECT_EQ(list.count, 0) << sample.file;
                EXPECT_EQ(list.entries, nullptr) << sample.file;
                ++emptyRuns;
            } else {
                EXPECT_EQ(r, 1);
                std::vector<Entry> got = Copy(list, Wide(list, charset, sample.package));
                // A list without the document's code page (its summary stream could not be
                // read) hands its texts on as stored: those differ from the reference in form,
                // so only their presence is compared.
                const bool stored = !sample.package && reference[0].present && !got[0].present;
                EXPECT_GE(got.size(), size_t(PROPERTY_STANDARD_COUNT)) << sample.file;
                EXPECT_LE(got.size(), reference.size()) << sample.file;
                bool full = got.size() == reference.size();
                for (size_t i = 0; i < got.size(); ++i) {
                    if (!got[i].present) {
                        full = full && !reference[i < PROPERTY_STANDARD_COUNT ? i : 0].present;
                        continue;
                    }
                    // A standard entry at its place; a user-defined one somewhere after them.
                    auto same = [&](const Entry &a, const Entry &b) {
                        if (!stored) return a == b;
                        // Texts and the names of user-defined entries are in stored form.
                        if (!b.present || a.type != b.type) return false;
                        if (a.type == PROPTYPE_TEXT) return true;
                        return a.value == b.value && a.word == b.word &&
                               (i >= size_t(PROPERTY_STANDARD_COUNT) || a.name == b.name);
                    };
                    bool known = false;
                    if (i < size_t(PROPERTY_STANDARD_COUNT)) {
                        known = same(got[i], reference[i]);
                    } else {
                        for (size_t k = PROPERTY_STANDARD_COUNT; k < reference.size() && !known; ++k)
                            known = same(got[i], reference[k]);
                    }
                    EXPECT_TRUE(known) << sample.file << ": entry " << i << " (" << got[i].name
                                       << ") differs from the unfailed run: "
                                       << ::testing::PrintToString(got[i].value) << " type "
                                       << got[i].type << ", not "
                                       << ::testing::PrintToString(
                                              reference[std::min(i, reference.size() - 1)].value);
                }
                if (full && got == reference) {
                    ++fullRuns;
                } else {
                    ++partialRuns;
                }
            }
            t->GetSummaryProperties(t.get(), &io.obj, &list, 1);
            EXPECT_EQ(list.count, 0);
            EXPECT_EQ(list.entries, nullptr);
        },
        [&](long n) {
            EXPECT_EQ(host.liveBlocks(), before)
                << sample.file << " with allocation " << n << " failing: " << host.report();
            EXPECT_EQ(host.badFrees(), 0) << sample.file << " at " << n;
        });
    EXPECT_GT(failed, 5) << sample.file << ": the routes allocate through the host";
    EXPECT_GE(fullRuns, 1) << sample.file << ": the last run succeeds in full";
    EXPECT_GE(emptyRuns, 1) << sample.file;
    RecordProperty("failurePoints", static_cast<int>(failed));
    RecordProperty("partialRuns", partialRuns);
}

const Sample kSamples[] = {
    {"letter.doc", false}, {"budget.xls", false}, {"slides.ppt", false}, {"letter.docx", true},
    {"budget.xlsx", true}, {"letter.odt", true},  {"budget.ods", true},
};

std::string Name(const ::testing::TestParamInfo<std::tuple<Sample, int32_t>> &info) {
    std::string n = std::get<0>(info.param).file;
    for (char &c : n)
        if (c == '.') c = '_';
    return n + (std::get<1>(info.param) == CHARSET_UNICODE ? "_unicode" : "_cp1252");
}

INSTANTIATE_TEST_SUITE_P(AllKinds, OomSamples,
                         ::testing::Combine(::testing::ValuesIn(kSamples),
                                            ::testing::Values(CHARSET_CP1252, CHARSET_UNICODE)),
                         Name);

} // namespace
