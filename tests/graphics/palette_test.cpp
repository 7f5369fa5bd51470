// The platform's palettes, and colour insertion into them.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/gdi/brush.h"
#include "platform/gdi/palette.h"
#include "ztutil.h"

namespace gdi = ztp::gdi;

namespace {

using Rgb = std::array<uint8_t, 3>;

// A palette of the given colours, deleted with the object.
class Pal {
public:
    explicit Pal(const std::vector<Rgb> &colours) {
        // A record takes four bytes of header and four per entry, so three colours need 16 bytes.
        // An empty palette still gets room for one entry, which keeps the buffer at 8 bytes while
        // its entry count is 0.
        std::vector<uint8_t> rec(4 + 4 * std::max<size_t>(colours.size(), 1), 0);
        auto *lp = reinterpret_cast<gdi::LogPalette *>(rec.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = uint16_t(colours.size());
        // Entries start with flag 0x04, so a flag of 0 read back later shows that the entry was
        // written or added after construction.
        for (size_t i = 0; i < colours.size(); ++i)
            lp->palPalEntry[i] = {colours[i][0], colours[i][1], colours[i][2], 0x04};
        h_ = gdi::CreatePalette(lp);
    }
    ~Pal() { gdi::DeleteObject(h_); }
    ZTHPALETTE h() const { return h_; }
    // Asks for the size with a null buffer first, then reads that many entries, and skips the read
    // for an empty palette. The reads use GetPaletteEntries, a call that a Spy can count and
    // refuse, so check a Spy's counts for it before calling this.
    std::vector<Rgb> entries() const {
        uint32_t n = gdi::GetPaletteEntries(h_, 0, 0, nullptr);
        std::vector<ZTPALETTEENTRY> e(n);
        if (n) {
            EXPECT_EQ(gdi::GetPaletteEntries(h_, 0, n, e.data()), n);
        }
        std::vector<Rgb> out;
        for (const ZTPALETTEENTRY &x : e) out.push_back({x.peRed, x.peGreen, x.peBlue});
        return out;
    }
    // The result of the read is not checked. An index past the end copies nothing and gives 0, so
    // pair a flag check with a check of the entries.
    uint8_t flags(uint32_t i) const {
        ZTPALETTEENTRY e{};
        gdi::GetPaletteEntries(h_, i, 1, &e);
        return e.peFlags;
    }

private:
    ZTHPALETTE h_;
};

// Counts the calls made on a palette and makes a chosen one fail.
struct Spy {
    // Indexed by the numeric value of PaletteCall, so values reaching the hook must lie from 0 to
    // 4.
    int calls[5] = {};
    gdi::PaletteCall failCall = gdi::PaletteCall::Nearest;
    int failNth = 0; // 1-based call of failCall to refuse; 0 refuses none
    int count(gdi::PaletteCall c) const { return calls[int(c)]; }
    // The count goes up before the comparison, so the first call is number 1 and a refused call is
    // counted too. Returning true refuses the call. Only the call numbered failNth is refused;
    // later calls of the same kind go through.
    static bool Hook(void *ctx, gdi::PaletteCall c) {
        Spy *s = static_cast<Spy *>(ctx);
        int n = ++s->calls[int(c)];
        return c == s->failCall && n == s->failNth;
    }
    // The palette is handed the address of this object, so the Spy must stay alive and in place
    // while palette calls can still reach the hook.
    void attach(ZTHPALETTE h) { ASSERT_EQ(gdi::SetPaletteFaultHook(h, Hook, this), 1); }
};

// Red goes in the low byte and blue in the third, leaving the top byte zero: orange (255, 128, 0)
// becomes 0x0080FF.
uint32_t Color(Rgb c) { return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16; }

const Rgb kR{255, 0, 0}, kG{0, 255, 0}, kB{0, 0, 255}, kK{0, 0, 0}, kW{255, 255, 255};
const Rgb kOrange{255, 128, 0}, kTeal{0, 128, 128};

// ---- The platform palette ----

TEST(Palette, NearestIsTheLeastSquaredDistanceFirstOnTies) {
    // Entries 0 and 3 are equal, so an exact match has to pick the lower index. For (15,15,15)
    // entries 0 and 2 are both 75 away, while for (16,16,16) they are 108 and 48 away, which makes
    // 2 the winner.
    Pal p({{10, 10, 10}, {0, 0, 0}, {20, 20, 20}, {10, 10, 10}, {200, 0, 0}});
    EXPECT_EQ(gdi::GetNearestPaletteIndex(p.h(), Color({10, 10, 10})), 0u);
    EXPECT_EQ(gdi::GetNearestPaletteIndex(p.h(), Color({15, 15, 15})), 0u) << "tie 0/2: first";
    EXPECT_EQ(gdi::GetNearestPaletteIndex(p.h(), Color({16, 16, 16})), 2u);
    EXPECT_EQ(gdi::GetNearestPaletteIndex(p.h(), Color({2, 1, 0})), 1u);
    EXPECT_EQ(gdi::GetNearestPaletteIndex(p.h(), Color({120, 0, 0})), 4u);
    // Squared distances: from black, (60,60,0) is 7200 and (100,0,0) 10000, though the sum of the
    // differences would say 120 against 100.
    Pal q({{100, 0, 0}, {60, 60, 0}});
    EXPECT_EQ(gdi::GetNearestPaletteIndex(q.h(), 0), 1u);
    EXPECT_EQ(gdi::GetNearestPaletteIndex(p.h(), 0xFF000000u | Color({200, 0, 0})), 4u)
        << "the top byte is not a colour";
    // A palette without entries still gets a handle, but the search has nothing to return and
    // answers as it does for a null handle.
    Pal empty({});
    ASSERT_NE(empty.h(), nullptr);
    EXPECT_EQ(gdi::GetNearestPaletteIndex(empty.h(), 0), gdi::kClrInvalid);
    EXPECT_EQ(gdi::GetNearestPaletteIndex(nullptr, 0), gdi::kClrInvalid);
}

TEST(Palette, CreationChecksItsRecord) {
    gdi::LogPalette lp{0x300, 1, {{1, 2, 3, 0}}};
    // The rest of the record is valid, so the version alone must cause the refusal.
    lp.palVersion = 0x200;
    EXPECT_EQ(gdi::CreatePalette(&lp), nullptr);
    // The buffer holds 1025 entries, so the same record can be tried one above the limit and then,
    // with only its count changed, exactly at it.
    std::vector<uint8_t> big(4 + 4 * 1025, 0);
    auto *blp = reinterpret_cast<gdi::LogPalette *>(big.data());
    blp->palVersion = 0x300;
    blp->palNumEntries = 1025;
    EXPECT_EQ(gdi::CreatePalette(blp), nullptr);
    blp->palNumEntries = 1024;
    ZTHPALETTE ok = gdi::CreatePalette(blp);
    EXPECT_NE(ok, nullptr);
    gdi::DeleteObject(ok);
    EXPECT_EQ(gdi::CreatePalette(nullptr), nullptr);
    // Zero shows that the refused records left no palette behind and that the accepted one was
    // released.
    EXPECT_EQ(gdi::LiveCount(gdi::Kind::Palette), 0);
}

TEST(Palette, EntriesAreReadAndWrittenWithinThePalette) {
    Pal p({kR, kG, kB});
    ZTPALETTEENTRY e[4] = {};
    EXPECT_EQ(gdi::GetPaletteEntries(p.h(), 0, 0, nullptr), 3u) << "null buffer: the size";
    EXPECT_EQ(gdi::GetPaletteEntries(p.h(), 1, 4, e), 2u) << "clamped to the end";
    EXPECT_EQ(e[0].peGreen, 255);
    EXPECT_EQ(e[1].peBlue, 255);
    EXPECT_EQ(gdi::GetPaletteEntries(p.h(), 3, 1, e), 0u);
    const ZTPALETTEENTRY w[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    // Two entries are offered at index 2 of a three-entry palette. Only the first fits, so the
    // last entry becomes (1,2,3) and the second offer is dropped.
    EXPECT_EQ(gdi::SetPaletteEntries(p.h(), 2, 2, w), 1u);
    EXPECT_EQ(gdi::SetPaletteEntries(p.h(), 3, 1, w), 0u);
    // Start plus count wraps to 0 in 32 bits, so a range check on that sum alone would wrongly
    // accept this start.
    EXPECT_EQ(gdi::SetPaletteEntries(p.h(), 0xFFFFFFFFu, 1, w), 0u);
    EXPECT_EQ(p.entries(), (std::vector<Rgb>{kR, kG, {1, 2, 3}}));
    EXPECT_EQ(gdi::GetPaletteEntries(nullptr, 0, 1, e), 0u);
    EXPECT_EQ(gdi::SetPaletteEntries(nullptr, 0, 1, w), 0u);
}

TEST(Palette, ResizeGrowsWithBlackAndCutsBack) {
    Pal p({kR, kG, kB});
    ASSERT_EQ(gdi::ResizePalette(p.h(), 5), 1);
    EXPECT_EQ(p.entries(), (std::vector<Rgb>{kR, kG, kB, kK, kK}));
    // An entry added by growth has flag 0, unlike the 0x04 that Pal gives its own entries.
    EXPECT_EQ(p.flags(4), 0);
    ASSERT_EQ(gdi::ResizePalette(p.h(), 2), 1);
    EXPECT_EQ(p.entries(), (std::vector<Rgb>{kR, kG}));
    // A refused size must leave the two remaining entries alone, whereas size 0 below is accepted
    // and empties the palette without ending its handle.
    EXPECT_EQ(gdi::ResizePalette(p.h(), gdi::kMaxPaletteEntries + 1), 0);
    EXPECT_EQ(p.entries().size(), 2u);
    ASSERT_EQ(gdi::ResizePalette(p.h(), 0), 1);
    EXPECT_TRUE(p.entries().empty());
    EXPECT_EQ(gdi::ResizePalette(nullptr, 1), 0);
}

TEST(Palette, UnrealizeMarksPalettesAndAcceptsBrushes) {
    Pal p({kR});
    // A new palette already needs realizing. Tests that look for a mark therefore realize it
    // first, or the 1 would prove nothing.
    EXPECT_EQ(gdi::PaletteNeedsRealize(p.h()), 1);
    ASSERT_EQ(gdi::RealizePaletteObject(p.h()), 1);
    EXPECT_EQ(gdi::PaletteNeedsRealize(p.h()), 0);
    EXPECT_EQ(gdi::UnrealizeObject(p.h()), 1);
    EXPECT_EQ(gdi::PaletteNeedsRealize(p.h()), 1);
    ZTHBRUSH b = gdi::CreateSolidBrush(0);
    EXPECT_EQ(gdi::UnrealizeObject(b), 1);
    gdi::DeleteObject(b);
    EXPECT_EQ(gdi::UnrealizeObject(b), 0);
    EXPECT_EQ(gdi::UnrealizeObject(nullptr), 0);
    // The answer for no palette is -1, which keeps it apart from the ordinary answers 0 and 1.
    EXPECT_EQ(gdi::PaletteNeedsRealize(nullptr), -1);
}

TEST(Palette, FaultHookRefusesEachCallWithNothingChanged) {
    const gdi::PaletteCall calls[] = {gdi::PaletteCall::Nearest, gdi::PaletteCall::GetEntries,
                                      gdi::PaletteCall::SetEntries, gdi::PaletteCall::Resize,
                                      gdi::PaletteCall::Unrealize};
    for (gdi::PaletteCall c : calls) {
        SCOPED_TRACE(int(c));
        Pal p({kR, kG});
        // Realized before the hook is attached, so that a refused call which still marked the
        // palette would show up below.
        gdi::RealizePaletteObject(p.h());
        Spy spy;
        spy.failCall = c;
        spy.failNth = 1;
        spy.attach(p.h());
        ZTPALETTEENTRY e{9, 9, 9, 0};
        // Each alternative tests the call kind before calling, so short-circuiting runs just the
        // one function under test in each round. The others must not run, since they could change
        // the palette.
        bool refused =
            (c == gdi::PaletteCall::Nearest &&
             gdi::GetNearestPaletteIndex(p.h(), 0) == gdi::kClrInvalid) ||
            (c == gdi::PaletteCall::GetEntries && gdi::GetPaletteEntries(p.h(), 0, 1, &e) == 0) ||
            (c == gdi::PaletteCall::SetEntries && gdi::SetPaletteEntries(p.h(), 0, 1, &e) == 0) ||
            (c == gdi::PaletteCall::Resize && gdi::ResizePalette(p.h(), 7) == 0) ||
            (c == gdi::PaletteCall::Unrealize && gdi::UnrealizeObject(p.h()) == 0);
        EXPECT_TRUE(refused);
        // These reads also work in the GetEntries round, because only the first call is refused
        // and that one is already spent.
        EXPECT_EQ(p.entries(), (std::vector<Rgb>{kR, kG}));
        EXPECT_EQ(gdi::PaletteNeedsRealize(p.h()), 0);
        // The hook is removed while the Spy still exists. Locals die in reverse order, so the Spy
        // would otherwise go before the palette that points at it.
        ASSERT_EQ(gdi::SetPaletteFaultHook(p.h(), nullptr, nullptr), 1);
    }
    EXPECT_EQ(gdi::SetPaletteFaultHook(nullptr, Spy::Hook, nullptr), 0);
}

// ---- Colour insertion ----

TEST(AddColorToPalette, ColoursAlreadyPresentAnywhereAddNothing) {
    Pal p({kR, kG, kB, kW});
    gdi::RealizePaletteObject(p.h());
    Spy spy;
    spy.attach(p.h());
    int32_t count = 2; // blue and white lie beyond the used entries, and still count as present
    const uint32_t colours[] = {Color(kB), Color(kR), 0x7F000000u | Color(kW)};
    ZTSAAddColorToPalette(nullptr, p.h(), &count, colours, 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(p.entries(), (std::vector<Rgb>{kR, kG, kB, kW}));
    // The count of 2 is below the palette's four entries, yet nothing is cut back: resizing
    // happens only for a colour that has to be added.
    EXPECT_EQ(spy.count(gdi::PaletteCall::Resize), 0);
    EXPECT_EQ(spy.count(gdi::PaletteCall::Unrealize), 0);
    EXPECT_EQ(gdi::PaletteNeedsRealize(p.h()), 0);
}

TEST(AddColorToPalette, TwoNewColoursAreAppendedAtTheCount) {
    Pal p({kR, kG, kB});
    gdi::RealizePaletteObject(p.h());
    Spy spy;
    spy.attach(p.h());
    int32_t count = 3;
    // Green is already present and takes no place, so orange lands at index 3 and teal at index 4,
    // taking the count from 3 to 5.
    const uint32_t colours[] = {Color(kOrange), Color(kG), Color(kTeal)};
    ZTSAAddColorToPalette(nullptr, p.h(), &count, colours, 3);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(p.entries(), (std::vector<Rgb>{kR, kG, kB, kOrange, kTeal}));
    EXPECT_EQ(p.flags(3), 0);
    EXPECT_EQ(p.flags(4), 0);
    EXPECT_EQ(spy.count(gdi::PaletteCall::Unrealize), 1) << "marked once for the whole call";
    EXPECT_EQ(gdi::PaletteNeedsRealize(p.h()), 1);
}

TEST(AddColorToPalette, EqualNewColoursInOneCallAreAddedOnce) {
    Pal p({kK});
    int32_t count = 1;
    // All three values mean teal, since the top byte is ignored. The first is written at index 1,
    // and the other two must then be matched against that fresh entry.
    const uint32_t colours[] = {Color(kTeal), 0xFF000000u | Color(kTeal), Color(kTeal)};
    ZTSAAddColorToPalette(nullptr, p.h(), &count, colours, 3);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(p.entries(), (std::vector<Rgb>{kK, kTeal}));
}

TEST(AddColorToPalette, TheCountDecidesWhereColoursLand) {
    // A palette longer than the count is cut back: the new colour goes to the count.
    Pal longer({kR, kG, kB, kW});
    int32_t count = 1;
    const uint32_t teal = Color(kTeal);
    ZTSAAddColorToPalette(nullptr, longer.h(), &count, &teal, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(longer.entries(), (std::vector<Rgb>{kR, kTeal}));

    // A count beyond the palette grows it, with black in between.
    Pal shorter({kR});
    // With one entry and a count of 3 the palette has to grow to four entries. Teal goes to index
    // 3, and indexes 1 and 2 keep the black that growth gives them.
    count = 3;
    ZTSAAddColorToPalette(nullptr, shorter.h(), &count, &teal, 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(shorter.entries(), (std::vector<Rgb>{kR, kK, kK, kTeal}));
}

TEST(AddColorToPalette, CallsThatChangeNothing) {
    Pal p({kR});
    gdi::RealizePaletteObject(p.h());
    Spy spy;
    spy.attach(p.h());
    const uint32_t teal = Color(kTeal);
    int32_t count = 1;
    // Each of these calls has one unusable argument: no palette, a number of colours that is zero
    // or negative, no colours, or no count. After them comes a negative count.
    ZTSAAddColorToPalette(nullptr, nullptr, &count, &teal, 1);
    ZTSAAddColorToPalette(nullptr, p.h(), &count, &teal, 0);
    ZTSAAddColorToPalette(nullptr, p.h(), &count, &teal, -4);
    ZTSAAddColorToPalette(nullptr, p.h(), &count, nullptr, 1);
    ZTSAAddColorToPalette(nullptr, p.h(), nullptr, &teal, 1);
    count = -1;
    ZTSAAddColorToPalette(nullptr, p.h(), &count, &teal, 1);
    EXPECT_EQ(count, -1);
    // Zero for every kind of call means the arguments are rejected before the palette is touched.
    // This has to come before entries(), which itself reads through the hooked palette.
    for (int c : spy.calls) EXPECT_EQ(c, 0);
    EXPECT_EQ(p.entries(), (std::vector<Rgb>{kR}));
    EXPECT_EQ(gdi::PaletteNeedsRealize(p.h()), 0);

    // An empty palette has no nearest entry, so nothing can be added to it.
    Pal empty({});
    count = 0;
    ZTSAAddColorToPalette(nullptr, empty.h(), &count, &teal, 1);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(empty.entries().empty());

    // The platform's size limit stops growth at 1024 entries.
    Pal full({kR});
    // Adding at index 1024 would need 1025 entries. The resize is refused, so both the count and
    // the single red entry stay as they were.
    count = int32_t(gdi::kMaxPaletteEntries);
    ZTSAAddColorToPalette(nullptr, full.h(), &count, &teal, 1);
    EXPECT_EQ(count, int32_t(gdi::kMaxPaletteEntries));
    EXPECT_EQ(full.entries(), (std::vector<Rgb>{kR}));
}

// A refusal at any step skips that colour alone: the next colour lands where the refused one
// would have, and the palette is marked once, for the colour that was written.
TEST(AddColorToPalette, ARefusalAtEachStepSkipsOnlyThatColour) {
    const gdi::PaletteCall steps[] = {gdi::PaletteCall::Nearest, gdi::PaletteCall::GetEntries,
                                      gdi::PaletteCall::Resize, gdi::PaletteCall::SetEntries};
    for (gdi::PaletteCall step : steps) {
        SCOPED_TRACE(int(step));
        Pal p({kR, kG});
        gdi::RealizePaletteObject(p.h());
        Spy spy;
        spy.failCall = step;
        spy.failNth = 1;
        spy.attach(p.h());
        int32_t count = 2;
        const uint32_t colours[] = {Color(kOrange), Color(kTeal)};
        ZTSAAddColorToPalette(nullptr, p.h(), &count, colours, 2);
        // Orange is refused and does not advance the count, so teal takes index 2 and the count
        // goes from 2 to 3.
        EXPECT_EQ(count, 3);
        std::vector<Rgb> got = p.entries();
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got[0], kR);
        EXPECT_EQ(got[1], kG);
        EXPECT_EQ(got[2], kTeal);
        EXPECT_EQ(spy.count(gdi::PaletteCall::Unrealize), 1);

        // The same refusal for the only colour: nothing written, no mark.
        Pal q({kR, kG});
        gdi::RealizePaletteObject(q.h());
        Spy only;
        only.failCall = step;
        only.failNth = 1;
        only.attach(q.h());
        // The first half left the count at 3, so it is set back. Passing a length of 1 then offers
        // orange alone.
        count = 2;
        ZTSAAddColorToPalette(nullptr, q.h(), &count, colours, 1);
        EXPECT_EQ(count, 2);
        // Only the first two entries are compared, not the size. Writing at index 2 needs the
        // palette to grow first, so a refused write may leave it longer than the count.
        EXPECT_EQ(q.entries()[0], kR);
        EXPECT_EQ(q.entries()[1], kG);
        EXPECT_EQ(only.count(gdi::PaletteCall::Unrealize), 0);
        EXPECT_EQ(gdi::PaletteNeedsRealize(q.h()), 0);
    }
}

TEST(AddColorToPalette, ARefusedMarkIsNotReported) {
    Pal p({kR});
    gdi::RealizePaletteObject(p.h());
    Spy spy;
    spy.failCall = gdi::PaletteCall::Unrealize;
    spy.failNth = 1;
    spy.attach(p.h());
    int32_t count = 1;
    const uint32_t teal = Color(kTeal);
    ZTSAAddColorToPalette(nullptr, p.h(), &count, &teal, 1);
    // The colour stays and the count moves on although the mark was refused. The call returns no
    // sign of it, and the palette still reads as realized.
    EXPECT_EQ(count, 2);
    // The refused call is counted as well, so 1 means a single attempt without a retry.
    EXPECT_EQ(spy.count(gdi::PaletteCall::Unrealize), 1);
    EXPECT_EQ(gdi::PaletteNeedsRealize(p.h()), 0);
}

} // namespace
