// The fill registry of a table: numbers, brushes realised, released and realised again, growth
// failures, destruction, and the slots the registry calls through.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/state.h"
#include "counting_host.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/palette.h"
#include "platform/gdi/raster.h"
#include "test_support.h"

namespace gdi = ztp::gdi;

namespace {

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kBlack = 0, kWhite = 0xFFFFFF;

// RegisterFill has one return type for two kinds of answer: the fill's number, or its brush when
// realising was asked for. This turns the second kind back into a handle.
ZTHBRUSH AsBrush(ZTWord w) { return reinterpret_cast<ZTHBRUSH>(w); }

// Tables over the test detector's folder, so that the detector is found in the module directory
// itself and not through the executable's search path (which sanitizer builds do not honour for
// modules loaded at run time).
class Fills : public testing::Test {
protected:
    void SetUp() override {
        t = zttest::MakeTable(host.ops(), zttest::TestModuleDir("detect"));
        ASSERT_NE(t, nullptr);
        // Live brushes are counted for the whole process, so the tests compare against the number
        // present at their start.
        brushesBefore = gdi::LiveCount(gdi::Kind::Brush);
    }
    // Runs even when a test stopped at a failed assertion, so a fault hook cannot leak into the
    // next test.
    void TearDown() override { gdi::SetBrushFaultHook(nullptr, nullptr); }
    // With realise 0 the answer is the fill's number, otherwise its brush, or 0 if there is none.
    // Without a palette no colours are added.
    ZTWord reg(const FillSpec &f, int32_t realise = 0, ZTHPALETTE pal = nullptr,
               int32_t *count = nullptr) {
        return t->RegisterFill(t.get(), &f, pal, count, realise);
    }
    ServicesState *s() { return t->State; }
    int liveBrushes() { return gdi::LiveCount(gdi::Kind::Brush) - brushesBefore; }

    // Declared before the table on purpose: members are destroyed in reverse order, so the table
    // can still give its memory back through this host.
    zttest::CountingHost host;
    zttest::TablePtr t;
    int brushesBefore = 0;
};

TEST_F(Fills, SlotsAreTheExportedOperations) {
    EXPECT_NE(t->RegisterFill, nullptr);
    EXPECT_NE(t->GetRegisteredFill, nullptr);
    EXPECT_EQ(t->ZTSAGetPatternDIB, &ZTSAGetPatternDIB);
    EXPECT_EQ(t->ZTSAGetPatternBrush, &ZTSAGetPatternBrush);
    EXPECT_EQ(t->ZTSACreatePatternBrush, &ZTSACreatePatternBrush);
    EXPECT_EQ(t->ZTSAAddColorToPalette, &ZTSAAddColorToPalette);
}

TEST_F(Fills, EqualDescriptionsShareANumberAndAnyByteMakesAnother) {
    const FillSpec base{3, 20, 0x00112233, 0x00445566};
    ASSERT_EQ(reg(base), 1);
    EXPECT_EQ(reg(base), 1);
    // Every one of the 16 bytes counts: the percentage of a hatch, the unused top colour bytes.
    for (size_t byte = 0; byte < sizeof(FillSpec); ++byte) {
        FillSpec f = base;
        // Flipping the top bit of one byte gives 16 descriptions that differ from the base and
        // from one another. The base has number 1, so byte 0 gets number 2 and byte 15 gets number
        // 17.
        reinterpret_cast<uint8_t *>(&f)[byte] ^= 0x80;
        EXPECT_EQ(reg(f), ZTWord(byte + 2)) << "byte " << byte;
    }
    EXPECT_EQ(s()->FillCount, 17);
    EXPECT_EQ(s()->FillCapacity, 20) << "grows by 5";
    // The second pass reads the fills back after the array has grown from 5 to 20, so it also
    // shows that growth keeps their contents and order.
    for (size_t byte = 0; byte < sizeof(FillSpec); ++byte) {
        FillSpec f = base, got{};
        reinterpret_cast<uint8_t *>(&f)[byte] ^= 0x80;
        ASSERT_EQ(t->GetRegisteredFill(t.get(), &got, int32_t(byte + 2)), 1);
        EXPECT_EQ(0, std::memcmp(&got, &f, sizeof f));
    }
}

TEST_F(Fills, GetRegisteredFillTakesNumbersOneToCount) {
    const FillSpec a{1, 0, kRed, kBlue}, b{2, 0, kRed, kBlue};
    reg(a);
    reg(b);
    FillSpec got{};
    ASSERT_EQ(t->GetRegisteredFill(t.get(), &got, 1), 1);
    EXPECT_EQ(got.type, 1);
    ASSERT_EQ(t->GetRegisteredFill(t.get(), &got, 2), 1);
    EXPECT_EQ(got.type, 2);
    // With two fills, 0 and 3 are the nearest numbers outside the range. There is no fill 0, since
    // 0 is the answer for failure.
    for (int32_t bad : {0, 3, -1, INT32_MIN, INT32_MAX})
        EXPECT_EQ(t->GetRegisteredFill(t.get(), &got, bad), 0) << bad;
    EXPECT_EQ(t->GetRegisteredFill(t.get(), nullptr, 1), 0);
    EXPECT_EQ(t->GetRegisteredFill(nullptr, &got, 1), 0);
    EXPECT_EQ(t->RegisterFill(t.get(), nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(t->RegisterFill(nullptr, &a, nullptr, nullptr, 0), 0);
}

TEST_F(Fills, BrushesAreRealisedOnceReleasedAndRealisedAgain) {
    const FillSpec first{13, 0, kRed, kBlue}, second{1001, 0, kRed, kBlue};
    ASSERT_EQ(reg(first), 1);
    ASSERT_EQ(reg(second), 2);
    // This lookup takes a position from 0, while ZTSACreatePatternBrush takes the fill's number
    // from 1. Position 0 and number 1 are therefore the same fill throughout this test.
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 0), nullptr) << "nothing realised yet";
    EXPECT_EQ(liveBrushes(), 0);

    // Realising through registration, for the first fill as for any other.
    ZTHBRUSH b1 = AsBrush(reg(first, 1));
    ASSERT_NE(b1, nullptr);
    EXPECT_EQ(AsBrush(reg(first, 1)), b1) << "made once, then reused";
    EXPECT_EQ(ZTSACreatePatternBrush(t.get(), 1, 1), b1);
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 0), b1);
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 1), nullptr);
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 2), nullptr) << "position FillCount";
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), -1), nullptr);
    EXPECT_EQ(liveBrushes(), 1);

    ZTHBRUSH b2 = ZTSACreatePatternBrush(t.get(), 2, 1);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 1), b2);
    EXPECT_EQ(liveBrushes(), 2);

    // Release and realise again: gone in between, a working brush afterwards.
    EXPECT_EQ(ZTSACreatePatternBrush(t.get(), 1, 0), nullptr);
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 0), nullptr);
    EXPECT_EQ(liveBrushes(), 1);
    gdi::BrushView view;
    // The old handle is tested before another brush is made. Nothing here asks that the new handle
    // differ from the old one.
    EXPECT_FALSE(gdi::GetBrushView(b1, &view)) << "the old handle is dead";
    EXPECT_EQ(ZTSACreatePatternBrush(t.get(), 1, 0), nullptr) << "releasing twice is harmless";
    ZTHBRUSH again = ZTSACreatePatternBrush(t.get(), 1, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 0), again);
    EXPECT_EQ(liveBrushes(), 2);

    // The brush holds the fill's own bitmap.
    FillSpec f = first;
    uint8_t dib[PATTERN_DIB_SIZE];
    ASSERT_EQ(ZTSAGetPatternDIB(nullptr, &f, dib), 1);
    size_t size = 0;
    const uint8_t *kept = gdi::BrushPatternBits(again, &size);
    // The size has to be settled first, since the comparison below reads that many bytes from both
    // buffers.
    ASSERT_EQ(size, size_t(PATTERN_DIB_SIZE));
    EXPECT_EQ(0, std::memcmp(kept, dib, size));

    for (int32_t bad : {0, 3, -1})
        for (int32_t flag : {0, 1}) EXPECT_EQ(ZTSACreatePatternBrush(t.get(), bad, flag), nullptr);
    EXPECT_EQ(ZTSACreatePatternBrush(nullptr, 1, 1), nullptr);
    EXPECT_EQ(ZTSAGetPatternBrush(nullptr, 0), nullptr);
}

TEST_F(Fills, RegisteringWithRealiseGivesTheBrushOfANewFill) {
    // The answer is the handle and not the number, so the checks below find the fill through the
    // count and position 0.
    ZTHBRUSH b = AsBrush(reg({1061, 0, kRed, kBlue}, 1));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(s()->FillCount, 1);
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 0), b);
    // The brush paints the tile 33333333CCCCCCCC in the fill's colours.
    std::vector<uint8_t> px(8 * 8 * 3);
    ASSERT_EQ(gdi::FillRect({px.data(), 8, 8, 24}, {0, 0, 8, 8}, b), 1);
    EXPECT_EQ(px[0], 0xFF) << "top-left: bit 0, colour 0 red";
    // Offset 2 * 3 + 2 = 8 is the blue byte of the third pixel. The row 0x33 is 00110011 in bits,
    // so its first 1 is at x 2.
    EXPECT_EQ(px[2 * 3 + 2], 0xFF) << "x 2 of the top row: bit 1, colour 1 blue";
    // Offset 4 * 8 * 3 + 2 = 98 is the blue byte of the first pixel in row 4, where the tile
    // changes to 0xCC, or 11001100, and starts with a 1.
    EXPECT_EQ(px[(4 * 8) * 3 + 2], 0xFF) << "x 0 of row 4: bit 1";
}

TEST_F(Fills, TypesWithoutAPatternAreRegisteredWithoutABrush) {
    const FillSpec none{35, 0, kRed, kBlue};
    // When realising, 0 means that there is no brush. A caller must not conclude from it that the
    // fill is missing from the registry.
    EXPECT_EQ(reg(none, 1), 0) << "no brush";
    EXPECT_EQ(s()->FillCount, 1) << "but registered";
    EXPECT_EQ(reg(none), 1);
    EXPECT_EQ(ZTSACreatePatternBrush(t.get(), 1, 1), nullptr);
    EXPECT_EQ(liveBrushes(), 0);
}

TEST_F(Fills, RealisingADefaultShadingRewritesTheRegisteredFill) {
    const FillSpec shading{0, 50, kBlack, kWhite};
    ASSERT_EQ(reg(shading), 1);
    ASSERT_NE(ZTSACreatePatternBrush(t.get(), 1, 1), nullptr);
    FillSpec got{};
    ASSERT_EQ(t->GetRegisteredFill(t.get(), &got, 1), 1);
    // The 50 percent mix of black and white has become one solid grey: percentage 100 and 0x7F in
    // each channel. Making the brush writes this back into the entry, so a fill read before and
    // after can differ.
    const FillSpec grey{0, 100, 0x7F7F7F, kBlack};
    EXPECT_EQ(0, std::memcmp(&got, &grey, sizeof got));
    // Lookup compares with the rewritten entry, so the old description no longer matches number 1
    // and is added as number 2, while the grey one finds number 1.
    EXPECT_EQ(reg(shading), 2) << "the original description is new again";
    EXPECT_EQ(reg(grey), 1);
}

TEST_F(Fills, AFailedBrushIsTriedAgainOnTheNextRequest) {
    ASSERT_EQ(reg({7, 0, kRed, kBlue}), 1);
    gdi::SetBrushFaultHook([](void *) { return true; }, nullptr);
    EXPECT_EQ(ZTSACreatePatternBrush(t.get(), 1, 1), nullptr);
    EXPECT_EQ(reg({7, 0, kRed, kBlue}, 1), 0);
    // This fill is new, unlike type 7 above, so the failure happens in the same call that
    // registers it.
    EXPECT_EQ(AsBrush(reg({8, 0, kRed, kBlue}, 1)), nullptr);
    EXPECT_EQ(s()->FillCount, 2) << "the fill is registered even when its brush failed";
    EXPECT_EQ(ZTSAGetPatternBrush(t.get(), 0), nullptr);
    gdi::SetBrushFaultHook(nullptr, nullptr);
    // A failed attempt leaves the place for the brush empty, which is what lets the next request
    // try again; no lasting mark of the failure is kept.
    ZTHBRUSH b = ZTSACreatePatternBrush(t.get(), 1, 1);
    EXPECT_NE(b, nullptr);
    ZTHBRUSH b8 = AsBrush(reg({8, 0, kRed, kBlue}, 1));
    EXPECT_EQ(b8, ZTSAGetPatternBrush(t.get(), 1));
    EXPECT_NE(ZTSAGetPatternBrush(t.get(), 1), nullptr);
}

TEST_F(Fills, DestructionDeletesEveryBrushAndFreesEverything) {
    // Types that 3 does not divide are realised: 1, 2, 4, 5, 7, 8, 10 and 11, so 8 brushes.
    // Numbers follow the types here, and releasing number 4 leaves 7.
    for (int32_t type = 1; type <= 12; ++type) reg({type, 0, kRed, kBlue}, type % 3 != 0);
    ZTSACreatePatternBrush(t.get(), 4, 0);
    EXPECT_EQ(liveBrushes(), 7);
    // The host outlives the table, so its counts can be read after the destruction.
    t.reset();
    EXPECT_EQ(liveBrushes(), 0);
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
    EXPECT_EQ(host.badFrees(), 0);
}

// Growth failure of either array leaves the registry as it was and nothing extra allocated,
// from the very first registration and at later steps of 5, registering or realising.
TEST_F(Fills, GrowthFailureLeavesTheRegistryUnchanged) {
    // Growth goes in steps of 5, so with 0, 5 or 10 fills the arrays are exactly full and the next
    // registration has to enlarge both.
    for (int32_t filled : {0, 5, 10})
        for (int32_t realise : {0, 1}) {
            SCOPED_TRACE(testing::Message() << filled << " fills, realise " << realise);
            // The table of this combination shares the host with the fixture's own table, so
            // blocks and brushes are compared with counts taken before the failures, not with
            // zero.
            zttest::TablePtr table = zttest::MakeTable(host.ops(), zttest::TestModuleDir("detect"));
            ASSERT_NE(table, nullptr);
            ServicesState *st = table->State;
            for (int32_t i = 1; i <= filled; ++i) {
                FillSpec f{i, 0, kRed, kBlue};
                table->RegisterFill(table.get(), &f, nullptr, nullptr, 0);
            }
            ASSERT_EQ(st->FillCount, filled);
            ASSERT_EQ(st->FillCapacity, filled);
            const std::vector<FillSpec> before(st->Fills, st->Fills + filled);
            const long blocks = host.liveBlocks();
            const int brushes = liveBrushes();
            // The type lies outside 1 to filled, so the description is new and cannot be answered
            // from an existing entry.
            const FillSpec added{1001 + filled, 0, kRed, kBlue};
            // The attempts all work on the same table. Each one therefore also depends on the
            // failed one before it having left the registry usable.
            long failures = zttest::ForEachAllocationFailure(
                host,
                [&] {
                    ZTWord r = table->RegisterFill(table.get(), &added, nullptr, nullptr, realise);
                    // Tells the attempts that met a failure from the final one that did not, since
                    // the first must answer 0 and the last must not.
                    if (host.failed()) {
                        EXPECT_EQ(r, 0);
                    } else {
                        EXPECT_NE(r, 0);
                    }
                },
                [&](long n) {
                    if (st->FillCount != filled) return; // the attempt that succeeded
                    EXPECT_EQ(st->FillCapacity, filled) << n;
                    EXPECT_EQ(host.liveBlocks(), blocks) << n << "\n" << host.report();
                    EXPECT_EQ(liveBrushes(), brushes) << n;
                    if (filled > 0)
                        EXPECT_EQ(0, std::memcmp(before.data(), st->Fills,
                                                 before.size() * sizeof(FillSpec)));
                    else
                        EXPECT_EQ(st->Fills, nullptr) << "a new array is given back";
                });
            EXPECT_EQ(failures, 2) << "one Realloc per array";
            EXPECT_EQ(st->FillCount, filled + 1);
            // The failed attempts added nothing to the capacity: one step of 5 in all, not one for
            // each attempt.
            EXPECT_EQ(st->FillCapacity, filled + 5);
            // Position filled is the new fill. It has a brush only when realising was asked for.
            EXPECT_EQ(ZTSAGetPatternBrush(table.get(), filled) != nullptr, realise != 0);
        }
    // The fixture's table must go first, since its blocks come from the same host and would keep
    // the count above zero.
    t.reset();
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

// ---- The slots the registry calls through ----

struct SlotSpy {
    // What the replaced slots saw: how often each was called, and for the colour slot also its
    // arguments.
    int addColour = 0, createBrush = 0, patternDib = 0;
    std::vector<uint32_t> colours;
    int32_t *countSeen = nullptr;
    ZTHPALETTE paletteSeen = nullptr;
    // Starts at -1 so that a slot that was never called cannot pass for one called with no fills
    // registered.
    int32_t fillCountAtAdd = -1;
};
// The slots are plain functions without an argument for test data, so the spies find their record
// here. A test must set it before it installs a spy.
SlotSpy *gSpy;

void ZT_CALL SpyAddColour(ZAPIServices *t, ZTHPALETTE pal, int32_t *count, const uint32_t *c,
                          int32_t n) {
    ++gSpy->addColour;
    // The colours are copied because the array belongs to the caller and need not last beyond the
    // call.
    gSpy->colours.assign(c, c + n);
    gSpy->countSeen = count;
    gSpy->paletteSeen = pal;
    // Read during the call, as this is the only moment that shows whether the colours come before
    // the fill.
    gSpy->fillCountAtAdd = t->State->FillCount;
    // The real operation still runs, so the test can check the palette itself as well as the call.
    ZTSAAddColorToPalette(t, pal, count, c, n);
}
ZTHBRUSH ZT_CALL SpyCreateBrush(ZAPIServices *t, int32_t number, int32_t flag) {
    ++gSpy->createBrush;
    return ZTSACreatePatternBrush(t, number, flag);
}
int32_t ZT_CALL SpyPatternDib(ZAPIServices *t, FillSpec *f, uint8_t *dib) {
    ++gSpy->patternDib;
    return ZTSAGetPatternDIB(t, f, dib);
}

TEST_F(Fills, RegistrationAddsBothColoursThroughTheTableFirst) {
    SlotSpy spy;
    gSpy = &spy;
    t->ZTSAAddColorToPalette = SpyAddColour;
    // The palette starts with a single black entry and count says 1, so the two new colours should
    // land at positions 1 and 2.
    gdi::LogPalette lp{0x300, 1, {{0, 0, 0, 0}}};
    ZTHPALETTE pal = gdi::CreatePalette(&lp);
    int32_t count = 1;
    const FillSpec f{5, 0, 0x00336699, 0x00FF8000};
    ASSERT_EQ(reg(f, 0, pal, &count), 1);
    EXPECT_EQ(spy.addColour, 1);
    EXPECT_EQ(spy.colours, (std::vector<uint32_t>{0x00336699, 0x00FF8000}));
    EXPECT_EQ(spy.countSeen, &count);
    EXPECT_EQ(spy.paletteSeen, pal);
    EXPECT_EQ(spy.fillCountAtAdd, 0) << "before the fill is registered";
    EXPECT_EQ(count, 3);
    ZTPALETTEENTRY e[3];
    ASSERT_EQ(gdi::GetPaletteEntries(pal, 0, 3, e), 3u);
    // Red is the lowest byte of a fill colour: 0x00336699 gives red 0x99 and blue 0x33, and
    // 0x00FF8000 gives red 0, green 0x80 and blue 0xFF.
    EXPECT_EQ(e[1].peRed, 0x99);
    EXPECT_EQ(e[1].peBlue, 0x33);
    EXPECT_EQ(e[2].peRed, 0x00);
    EXPECT_EQ(e[2].peGreen, 0x80);
    EXPECT_EQ(e[2].peBlue, 0xFF);

    // A known fill adds its colours too; here they are present, so nothing changes.
    ASSERT_EQ(reg(f, 0, pal, &count), 1);
    EXPECT_EQ(spy.addColour, 2);
    EXPECT_EQ(count, 3);
    // Without a palette the slot is not called.
    reg(f);
    EXPECT_EQ(spy.addColour, 2);
    gdi::DeleteObject(pal);
}

TEST_F(Fills, RealisingGoesThroughTheBrushAndBitmapSlots) {
    SlotSpy spy;
    gSpy = &spy;
    // The table is made anew for each test, so the replaced slots need not be put back.
    t->ZTSACreatePatternBrush = SpyCreateBrush;
    t->ZTSAGetPatternDIB = SpyPatternDib;
    ASSERT_NE(reg({9, 0, kRed, kBlue}, 1), 0);
    EXPECT_EQ(spy.createBrush, 1);
    // The spy only passes the call on to the real brush function. That this count rises too shows
    // that the real function fetches its bitmap through the table's slot.
    EXPECT_EQ(spy.patternDib, 1);
    reg({9, 0, kRed, kBlue}, 1); // realised already: no call
    EXPECT_EQ(spy.createBrush, 1);
    reg({10, 0, kRed, kBlue});
    ASSERT_NE(reg({10, 0, kRed, kBlue}, 1), 0); // known but not realised
    EXPECT_EQ(spy.createBrush, 2);
    EXPECT_EQ(spy.patternDib, 2);

    // A host that empties the slots gets no brushes, and no crash.
    t->ZTSACreatePatternBrush = nullptr;
    // The fill is still registered, as number 3 after types 9 and 10, even though the answer is 0.
    EXPECT_EQ(reg({11, 0, kRed, kBlue}, 1), 0);
    t->ZTSAGetPatternDIB = nullptr;
    // Called directly, not through its emptied slot, so this reaches the missing bitmap slot.
    // Number 3 is the fill of type 11, which has no brush yet and would need a bitmap.
    EXPECT_EQ(ZTSACreatePatternBrush(t.get(), 3, 1), nullptr);
}

} // namespace
