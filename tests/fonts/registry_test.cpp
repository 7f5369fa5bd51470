// The font registry: alias rules, one entry per face, growth, lookups, allocation failures.
#include <cstring>
#include <gtest/gtest.h>

#include "counting_host.h"
#include "font_test_util.h"

using fonttest::Record;
using fonttest::Snapshot;
using fonttest::Table;

namespace {

// One row of the alias table: the face a caller asks for, and the name expected afterwards both in
// the caller's own record and in the registered entry. Names that no rule matches are expected
// back unchanged.
struct AliasCase {
    const char *face;
    const char *registered;
};

// The rows sit on the edges of the rules. "CG Times Bold" matches by its beginning, while "CG
// Time" and "Arial Blac", one letter short, stay as they are. "Courier" and "LinePrinter" match
// only as whole names, so "CourierPS" and "LinePrinter 8" stay too. The rows in other letter case
// show that the comparison is case-sensitive.
const AliasCase kAliasCases[] = {
    {"Times", "Times New Roman"},
    {"Times Roman", "Times New Roman"},
    {"TimesNewRomanPS-BoldMT", "Times New Roman"},
    {"Times New Roman", "Times New Roman"},
    {"CG Times", "Times New Roman"},
    {"CG Times Bold", "Times New Roman"},
    {"CG Time", "CG Time"},
    {"Univers", "Arial"},
    {"Univers 57 Condensed", "Arial"},
    {"Arial Black", "Arial"},
    {"Arial Black Italic", "Arial"},
    {"Arial Blac", "Arial Blac"},
    {"Arial", "Arial"},
    {"Courier", "Courier New"},
    {"Courier New", "Courier New"},
    {"CourierPS", "CourierPS"},
    {"Courier 10 Pitch", "Courier 10 Pitch"},
    {"LinePrinter", "Courier New"},
    {"LinePrinter 8", "LinePrinter 8"},
    {"times", "times"},
    {"TIMES", "TIMES"},
    {"univers", "univers"},
    {"courier", "courier"},
    {"cg times", "cg times"},
};

TEST(FontRegistry, AliasRulesRewriteTheCallersRecordAndTheEntry) {
    for (const AliasCase &c : kAliasCases) {
        SCOPED_TRACE(c.face);
        // A new table for each row keeps the expected number at 1 and the position at 0. In a
        // shared table the rows that end in the same name would meet one another's entries.
        auto t = Table();
        LOGFONTA lf = Record(c.face, -13, 400);
        ASSERT_EQ(ZTSARegFont(t.get(), &lf), 1);
        EXPECT_STREQ(lf.lfFaceName, c.registered);
        // Filled beforehand, so a lookup that answers 1 without writing the name is caught.
        char name[LF_FACESIZE] = "untouched";
        ASSERT_EQ(ZTSAGetFontName(t.get(), 0, name), 1);
        EXPECT_STREQ(name, c.registered);
    }
}

TEST(FontRegistry, OneEntryPerFaceNameAndTheFirstRecordStays) {
    auto t = Table();
    LOGFONTA times = Record("Times", -10, 400);
    ASSERT_EQ(t->ZTSARegFont(t.get(), &times), 1);
    LOGFONTA arial = Record("Arial");
    ASSERT_EQ(t->ZTSARegFont(t.get(), &arial), 2);
    // These four faces all become "Times New Roman", so they get number 1 although height, weight
    // and italic differ from the first record: the name after aliasing is the whole key.
    for (const char *face : {"Times New Roman", "Times Italic", "CG Times", "CG Times Bold"}) {
        LOGFONTA again = Record(face, -50, 700);
        again.lfItalic = 1;
        EXPECT_EQ(t->ZTSARegFont(t.get(), &again), 1) << face;
    }
    LOGFONTA univers = Record("Univers");
    EXPECT_EQ(t->ZTSARegFont(t.get(), &univers), 2);
    EXPECT_EQ(zt::State(t.get())->FontCount, 2);

    LOGFONTA out;
    // The pattern makes sure that zero bytes found below were written by the lookup and were not
    // already in the buffer.
    std::memset(&out, 0xAB, sizeof out);
    // Registration answers numbers from 1, but this lookup takes positions from 0, so number 1 is
    // read at position 0.
    ASSERT_EQ(t->GetRegisteredFont(t.get(), 0, &out), 1);
    EXPECT_EQ(out.lfHeight, -10);
    EXPECT_EQ(out.lfWeight, 400);
    EXPECT_EQ(out.lfItalic, 0);
    // The stored face field is the name and nothing but zero bytes after it.
    char expected[LF_FACESIZE] = "Times New Roman";
    // The initialiser of expected fills the rest of its array with zeros, so comparing the whole
    // field also checks the bytes after the terminator, which a string comparison would skip.
    EXPECT_EQ(std::memcmp(out.lfFaceName, expected, LF_FACESIZE), 0);
}

TEST(FontRegistry, EmptyFaceAnswersOneAndRegistersNothing) {
    auto t = Table();
    LOGFONTA empty = Record("");
    // The answer 1 for an empty face looks the same as the number of a first entry. Only the
    // comparison of snapshots shows that nothing was stored.
    auto before = Snapshot(t.get());
    EXPECT_EQ(ZTSARegFont(t.get(), &empty), 1);
    EXPECT_EQ(Snapshot(t.get()), before);
    EXPECT_EQ(zt::State(t.get())->FontNames, nullptr);

    LOGFONTA a = Record("Arial"), b = Record("Symbol");
    ASSERT_EQ(ZTSARegFont(t.get(), &a), 1);
    ASSERT_EQ(ZTSARegFont(t.get(), &b), 2);
    before = Snapshot(t.get());
    // With two entries present the answer is still 1, not the next number 3, so it must not be
    // taken for a new entry.
    EXPECT_EQ(ZTSARegFont(t.get(), &empty), 1);
    EXPECT_EQ(Snapshot(t.get()), before);
}

TEST(FontRegistry, GrowsByTenAndKeepsNumbers) {
    auto t = Table();
    ServicesState *s = zt::State(t.get());
    // Twenty-one faces cross two growths: capacity is 10 up to i = 9, 20 from i = 10 and 30 at i =
    // 20.
    for (int i = 0; i < 21; ++i) {
        std::string face = "Face " + std::to_string(i);
        LOGFONTA lf = Record(face.c_str(), -i);
        ASSERT_EQ(ZTSARegFont(t.get(), &lf), i + 1);
        EXPECT_EQ(s->FontCapacity, (i / 10 + 1) * 10) << "after face " << i;
    }
    for (int i = 0; i < 21; ++i) {
        std::string face = "Face " + std::to_string(i);
        // The height 99 differs from the stored -i. Getting the old number and the old height back
        // shows that the entries came through both growths and that a repeated registration does
        // not overwrite them.
        LOGFONTA lf = Record(face.c_str(), 99);
        EXPECT_EQ(ZTSARegFont(t.get(), &lf), i + 1);
        LOGFONTA out;
        ASSERT_EQ(t->GetRegisteredFont(t.get(), i, &out), 1);
        EXPECT_EQ(out.lfHeight, -i);
        EXPECT_STREQ(out.lfFaceName, face.c_str());
    }
}

TEST(FontRegistry, LookupsOutsideTheRegistryLeaveTheBufferAlone) {
    auto t = Table();
    char name[LF_FACESIZE] = "untouched";
    LOGFONTA out = Record("untouched");
    EXPECT_EQ(ZTSAGetFontName(t.get(), 0, name), 0);
    EXPECT_EQ(t->GetRegisteredFont(t.get(), 0, &out), 0);
    LOGFONTA a = Record("Arial");
    ASSERT_EQ(ZTSARegFont(t.get(), &a), 1);
    // With one entry, position 1 equals the count and is the first one outside. The two extremes
    // cover range checks that would go wrong through overflow or an unsigned conversion.
    for (int32_t position : {1, 2, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(ZTSAGetFontName(t.get(), position, name), 0) << position;
        EXPECT_EQ(t->GetRegisteredFont(t.get(), position, &out), 0) << position;
    }
    EXPECT_STREQ(name, "untouched");
    EXPECT_STREQ(out.lfFaceName, "untouched");
    // The same buffer is filled once the position is valid, so it stayed unchanged above because
    // of the refusals.
    EXPECT_EQ(ZTSAGetFontName(t.get(), 0, name), 1);
    EXPECT_STREQ(name, "Arial");
}

TEST(FontRegistry, MissingTableOrRecord) {
    LOGFONTA lf = Record("Arial");
    char name[LF_FACESIZE];
    EXPECT_EQ(ZTSARegFont(nullptr, &lf), 0);
    EXPECT_EQ(ZTSAGetFontName(nullptr, 0, name), 0);
    auto t = Table();
    EXPECT_EQ(ZTSARegFont(t.get(), nullptr), 0);
    EXPECT_EQ(t->GetRegisteredFont(nullptr, 0, &lf), 0);
    // A table whose state is gone is no table.
    ZAPIServices copy = *t;
    // Only the copy loses its state pointer; t keeps its own for the rest of its life.
    copy.State = nullptr;
    EXPECT_EQ(ZTSARegFont(&copy, &lf), 0);
}

TEST(FontRegistry, UnterminatedFaceFieldIsReadAsItsFirst31Characters) {
    auto t = Table();
    LOGFONTA lf = {};
    // This fills the terminator's place as well, so the name has no end inside the field.
    std::memset(lf.lfFaceName, 'Q', LF_FACESIZE);
    ASSERT_EQ(ZTSARegFont(t.get(), &lf), 1);
    char name[LF_FACESIZE];
    ASSERT_EQ(ZTSAGetFontName(t.get(), 0, name), 1);
    EXPECT_EQ(std::string(name), std::string(31, 'Q'));
    LOGFONTA again = {};
    std::memset(again.lfFaceName, 'Q', LF_FACESIZE);
    // A second unterminated record must find the first entry, so the lookup has to compare the
    // shortened name, not the raw field.
    EXPECT_EQ(ZTSARegFont(t.get(), &again), 1);
}

// Every allocation of a registration fails in turn, also across the growth from 10 to 20: the
// call answers 0, the registry holds the same entries, and the table leaves nothing behind.
TEST(FontRegistry, AllocationFailuresLeaveTheRegistryUnchanged) {
    // With 0 or 10 faces the arrays are full and the next registration has to grow them; with 3
    // there is room and only the name needs memory.
    for (int preset : {0, 3, 10}) {
        SCOPED_TRACE("faces registered before: " + std::to_string(preset));
        zttest::CountingHost host;
        // n moves the failure one allocation further on each round. The loop ends when the
        // registration finishes before reaching its nth allocation.
        for (long n = 1;; ++n) {
            host.reset();
            {
                // The table lives in the inner block so that it is destroyed before the host's
                // live blocks are counted below.
                auto t = Table(host.ops());
                ASSERT_TRUE(t);
                for (int i = 0; i < preset; ++i) {
                    std::string face = "Face " + std::to_string(i);
                    LOGFONTA lf = Record(face.c_str());
                    ASSERT_EQ(ZTSARegFont(t.get(), &lf), i + 1);
                }
                auto before = Snapshot(t.get());
                // Armed only after the preset faces are in, so n counts the allocations of the
                // registration under test alone.
                host.failAt(n);
                LOGFONTA lf = Record("Univers Bold");
                int32_t got = ZTSARegFont(t.get(), &lf);
                // Must be read before the reset, which clears the host's fault for the snapshot
                // and the retry.
                bool failed = host.failed();
                host.reset();
                if (!failed) {
                    EXPECT_EQ(got, preset + 1);
                    // The first round without a failure is one past the last allocation, so n - 1
                    // is their number. With 3 preset faces, n = 1 fails and n = 2 succeeds, giving
                    // 1.
                    EXPECT_EQ(n - 1, preset % 10 == 0 ? 3 : 1) << "allocations of a registration";
                    break;
                }
                EXPECT_EQ(got, 0) << "failing allocation " << n;
                auto after = Snapshot(t.get());
                EXPECT_EQ(after.count, before.count) << "failing allocation " << n;
                EXPECT_EQ(after.names, before.names) << "failing allocation " << n;
                // A failed growth keeps the old capacity; a failed name copy comes after a
                // growth that went through, and that room stays.
                bool growing = preset % 10 == 0;
                // The name is copied last: third after the two allocations of a growth, first when
                // there is room. With 10 preset faces, n = 1 and 2 leave capacity 10, and n = 3
                // leaves 20.
                bool nameCopy = n == (growing ? 3 : 1);
                EXPECT_EQ(after.capacity, before.capacity + (growing && nameCopy ? 10 : 0))
                    << "failing allocation " << n;
                // The same registration succeeds once memory is back.
                LOGFONTA retry = Record("Univers Bold");
                EXPECT_EQ(ZTSARegFont(t.get(), &retry), preset + 1);
            }
            EXPECT_EQ(host.liveBlocks(), 0) << host.report();
            EXPECT_EQ(host.badFrees(), 0);
        }
    }
}

} // namespace
