// Font handles: the cache, the fallback face, the character-set byte of the realised record, the
// decorative faces, the calls through the table's slots, and allocation failures.
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "counting_host.h"
#include "fonts/fonts.h"
#include "font_test_util.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"

using fonttest::Record;
using fonttest::Snapshot;
using fonttest::Table;
namespace gdi = ztp::gdi;

namespace {

// The count takes no table, so it covers the fonts of every live table at once; tests therefore
// compare it with an earlier reading instead of with a fixed number.
int LiveFonts() { return gdi::LiveCount(gdi::Kind::Font); }

// Returns the record by value, so the result stays usable after the font is deleted. If the
// platform gives no record, the answer is an all-zero one and the caller's own comparisons fail
// instead of the process crashing.
LOGFONTA RecordOf(ZTHFONT font) {
    gdi::FontInfo info = {};
    EXPECT_TRUE(gdi::GetFontInfo(font, &info));
    return info.record ? *info.record : LOGFONTA{};
}

// Returns the font number, which counts from 1, while GetFontHandle takes a position that counts
// from 0: the face registered as number 1 is requested as position 0. The record is a local
// because registration may rewrite its face name, as it does for "Arial Black".
int32_t Register(ZAPIServices *t, const char *face) {
    LOGFONTA lf = Record(face);
    return t->ZTSARegFont(t, &lf);
}

// ---- A formats-file reader that a test stores in slot 7. ----
struct ProfileCall {
    // The strings are copies, so a call can still be examined after the library has disposed of
    // the buffers it passed.
    std::string section, key, def;
    int32_t size, reserved;
};
// These are globals because the slot is a plain function pointer with nowhere to carry a test's
// own state. The fixture's SetUp empties both, so no test sees another's calls or values.
std::vector<ProfileCall> gProfileCalls;
std::map<std::string, std::string> gProfileValues;

// Logs the request, then answers from gProfileValues by key alone; the section is recorded but
// plays no part in the lookup. An unknown key yields the caller's default. The result is the
// length written without its terminator, and `size` must be at least 1.
int32_t ZT_CALL FakeProfile(ZAPIServices *, const char *section, const char *key, const char *def,
                            char *out, int32_t size, int32_t reserved) {
    gProfileCalls.push_back({section, key, def, size, reserved});
    auto it = gProfileValues.find(key);
    std::string v = it == gProfileValues.end() ? def : it->second;
    // One byte is kept back for the terminator: with a size of 64, at most 63 characters survive.
    if (v.size() > static_cast<size_t>(size - 1)) v.resize(static_cast<size_t>(size - 1));
    std::memcpy(out, v.c_str(), v.size() + 1);
    return static_cast<int32_t>(v.size());
}

// Checks each test for leaked fonts. SetUp notes how many are live and TearDown expects the same
// number again, so a test must keep its tables in locals, whose destruction releases their fonts.
class FontHandles : public ::testing::Test {
protected:
    void SetUp() override {
        gProfileCalls.clear();
        gProfileValues.clear();
        baseline_ = LiveFonts();
    }
    // Runs after the test body has returned, when the tables held in its locals are already
    // destroyed.
    void TearDown() override { EXPECT_EQ(LiveFonts(), baseline_) << "fonts left behind"; }
    int baseline_ = 0;
};

// Position 0 is out of range while the registry is empty, so the request itself registers the
// fallback face. That face becomes font number 1, and the cache entry is filed under its position,
// 0.
TEST_F(FontHandles, NothingRegisteredGivesTimesNewRomanAsFontOne) {
    auto t = Table();
    ServicesState *s = zt::State(t.get());
    ZTHFONT f = t->GetFontHandle(t.get(), 0, 12, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(s->FontCount, 1);
    EXPECT_STREQ(s->FontNames[0], "Times New Roman");
    EXPECT_STREQ(RecordOf(f).lfFaceName, "Times New Roman");
    EXPECT_EQ(s->FontHandleCount, 1);
    EXPECT_EQ(s->FontHandles[0].position, 0);
}

// The cache entry is filed under the position the fallback resolves to, not the one asked for.
// Otherwise each out-of-range position would get an entry and a font of its own.
TEST_F(FontHandles, PositionBeyondTheRegistryFallsBackToTimesNewRoman) {
    auto t = Table();
    ServicesState *s = zt::State(t.get());
    ASSERT_EQ(Register(t.get(), "Arial"), 1);
    // With one face registered only position 0 is valid, so 7 falls back. Times New Roman becomes
    // number 2, which is position 1.
    ZTHFONT f = t->GetFontHandle(t.get(), 7, 10, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(s->FontCount, 2);
    EXPECT_STREQ(s->FontNames[1], "Times New Roman");
    // Now registered, it is found again, and the request is the same cache entry as position 1.
    EXPECT_EQ(t->GetFontHandle(t.get(), 1, 10, 0), f);
    // Two faces occupy positions 0 and 1, so 2 is the first position past the end.
    EXPECT_EQ(t->GetFontHandle(t.get(), 2, 10, 0), f);
    EXPECT_EQ(s->FontCount, 2);

    // Registered through an alias, the fallback finds it without a new entry.
    auto u = Table();
    ASSERT_EQ(Register(u.get(), "Courier"), 1);
    // The alias is stored under the name it stands for. The fallback's search for Times New Roman
    // then ends at number 2, and position 1 gives the same handle.
    ASSERT_EQ(Register(u.get(), "Times Roman"), 2);
    ZTHFONT g = u->GetFontHandle(u.get(), 2, 10, 0);
    EXPECT_EQ(zt::State(u.get())->FontCount, 2);
    EXPECT_EQ(g, u->GetFontHandle(u.get(), 1, 10, 0));
}

// A negative position is not treated like one past the end: it is turned down before the fallback
// runs, so neither the registry nor the cache gains an entry.
TEST_F(FontHandles, NegativePositionGivesNull) {
    auto t = Table();
    EXPECT_EQ(t->GetFontHandle(t.get(), -1, 12, 0), nullptr);
    EXPECT_EQ(t->GetFontHandle(t.get(), INT32_MIN, 12, 0), nullptr);
    EXPECT_EQ(zt::State(t.get())->FontCount, 0);
    EXPECT_EQ(zt::State(t.get())->FontHandleCount, 0);
    EXPECT_EQ(t->GetFontHandle(nullptr, 0, 12, 0), nullptr);
}

// A request matches a cached font only if position, size and the low byte of the style all agree.
// For example, 0x100 and 0x7F00 both reduce to style 0 and find the first font.
TEST_F(FontHandles, CacheIsKeyedByPositionSizeAndStyleByte) {
    auto t = Table();
    ServicesState *s = zt::State(t.get());
    ASSERT_EQ(Register(t.get(), "Arial"), 1);
    ASSERT_EQ(Register(t.get(), "Courier New"), 2);
    ZTHFONT a = t->GetFontHandle(t.get(), 0, 12, 0);
    ASSERT_NE(a, nullptr);
    int live = LiveFonts();
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 12, 0), a);
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 12, 0x100), a) << "bits above the low byte";
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 12, 0x7F00), a);
    EXPECT_EQ(LiveFonts(), live);
    EXPECT_EQ(s->FontHandleCount, 1);

    // Each request differs from the first in exactly one part of the key: size, style 1, style 4,
    // then position. Together with the first they make the five entries expected below.
    ZTHFONT other[] = {t->GetFontHandle(t.get(), 0, 13, 0), t->GetFontHandle(t.get(), 0, 12, 1),
                       t->GetFontHandle(t.get(), 0, 12, 4), t->GetFontHandle(t.get(), 1, 12, 0)};
    for (ZTHFONT h : other) {
        EXPECT_NE(h, nullptr);
        EXPECT_NE(h, a);
    }
    EXPECT_EQ(s->FontHandleCount, 5);
    EXPECT_EQ(LiveFonts(), live + 4);
    // The low byte of 0x101 is 1, so this is the entry made for style 1.
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 12, 0x101), other[1]);
}

// Only the face name comes from the registered record. Style bit 1 gives weight 700, 2 italic, 4
// underline and 8 strike-out, so 5 is bold and underlined. 0x1F0 sets none of these four bits and
// gives a plain font.
TEST_F(FontHandles, RealisedRecordCarriesFaceSizeAndStyle) {
    struct Case {
        int32_t style;
        int32_t weight;
        uint8_t italic, underline, strikeOut;
    } cases[] = {
        {0, 0, 0, 0, 0},     {1, 700, 0, 0, 0},     {2, 0, 1, 0, 0},        {4, 0, 0, 1, 0},
        {8, 0, 0, 0, 1},     {5, 700, 0, 1, 0},     {15, 700, 1, 1, 1},     {0x1F0, 0, 0, 0, 0},
    };
    auto t = Table();
    t->CharsetInUse = 7;
    // Height, weight, slant and character set are all given values that would show up below if any
    // of them leaked into the realised font.
    LOGFONTA lf = Record("Arial", -99, 900);
    lf.lfItalic = 1;
    lf.lfCharSet = 77;
    ASSERT_EQ(t->ZTSARegFont(t.get(), &lf), 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        ZTHFONT f = t->GetFontHandle(t.get(), 0, 11, c.style);
        ASSERT_NE(f, nullptr);
        LOGFONTA r = RecordOf(f);
        EXPECT_STREQ(r.lfFaceName, "Arial");
        // The height is the size times −20: 11 × −20 = −220.
        EXPECT_EQ(r.lfHeight, -220);
        EXPECT_EQ(r.lfWidth, 0);
        EXPECT_EQ(r.lfWeight, c.weight);
        EXPECT_EQ(r.lfItalic, c.italic);
        EXPECT_EQ(r.lfUnderline, c.underline);
        EXPECT_EQ(r.lfStrikeOut, c.strikeOut);
        EXPECT_EQ(r.lfQuality, 2);
        EXPECT_EQ(r.lfOutPrecision, 4);
        EXPECT_EQ(r.lfClipPrecision, 0);
        EXPECT_EQ(r.lfPitchAndFamily, 0);
        EXPECT_EQ(r.lfCharSet, 1) << "from CharsetInUse, not from the registered record";
    }
    // Style 5 is a bold, underlined font as the platform reports it.
    ZTHDC dc = t->GetDC(t.get(), nullptr);
    // The record only shows what was asked for; selecting the font and reading its metrics shows
    // what the platform made of it.
    t->SelectObject(t.get(), dc, t->GetFontHandle(t.get(), 0, 11, 5));
    TEXTMETRICA tm = {};
    ASSERT_EQ(t->GetTextMetrics(t.get(), dc, &tm), 1);
    EXPECT_EQ(tm.tmWeight, 700);
    EXPECT_EQ(tm.tmUnderlined, 1);
    EXPECT_EQ(tm.tmItalic, 0);
    EXPECT_EQ(tm.tmStruckOut, 0);
    t->ReleaseDC(t.get(), nullptr, dc);
}

// A null handle is a valid cache entry. Without it, every repeat of an impossible request would go
// to the platform again.
TEST_F(FontHandles, RefusedFontIsCachedAsNullAndNotRetried) {
    auto t = Table();
    ServicesState *s = zt::State(t.get());
    ASSERT_EQ(Register(t.get(), "Arial"), 1);
    // 2000 × −20 is beyond any height the platform accepts; INT32_MAX × −20 does not even fit.
    for (int32_t size : {2000, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(size);
        int32_t count = s->FontHandleCount;
        EXPECT_EQ(t->GetFontHandle(t.get(), 0, size, 0), nullptr);
        // The refusal takes up an entry of its own; the second identical request finds it and adds
        // nothing.
        EXPECT_EQ(s->FontHandleCount, count + 1);
        EXPECT_EQ(t->GetFontHandle(t.get(), 0, size, 0), nullptr);
        EXPECT_EQ(s->FontHandleCount, count + 1);
    }
    // 1638 × 20 = 32760 still fits under the platform's limit of 32767, while 1639 × 20 = 32780
    // would not.
    EXPECT_NE(t->GetFontHandle(t.get(), 0, 1638, 0), nullptr) << "the largest accepted size";
}

// Capacity goes up in steps of ten, just when a new entry needs room: sizes 1 to 10 see 10, size
// 11 sees 20 and size 21 sees 30.
TEST_F(FontHandles, CacheGrowsByTen) {
    auto t = Table();
    ServicesState *s = zt::State(t.get());
    std::vector<ZTHFONT> handles;
    for (int size = 1; size <= 21; ++size) {
        handles.push_back(t->GetFontHandle(t.get(), 0, size, 0));
        EXPECT_EQ(s->FontHandleCapacity, ((size - 1) / 10 + 1) * 10);
    }
    // Asking again for every size shows that both growths kept the earlier entries, and the
    // unchanged count of 21 shows that each request was a hit.
    for (int size = 1; size <= 21; ++size)
        EXPECT_EQ(t->GetFontHandle(t.get(), 0, size, 0), handles[static_cast<size_t>(size - 1)]);
    EXPECT_EQ(s->FontHandleCount, 21);
}

// The inner scope ends the table's life before the last check, so that check measures what
// destruction did.
TEST_F(FontHandles, DestructionDeletesTheHandles) {
    {
        auto t = Table();
        for (int size = 8; size < 12; ++size) ASSERT_NE(t->GetFontHandle(t.get(), 0, size, 0), nullptr);
        EXPECT_EQ(LiveFonts(), baseline_ + 4);
    }
    EXPECT_EQ(LiveFonts(), baseline_);
}

// ---- The character-set byte ----

TEST_F(FontHandles, CharsetTableThroughSetFontCharset) {
    // Holds the ids that map to a particular character set; an id that is absent must give 1.
    std::map<int, int> expected;
    for (int id : {1}) expected[id] = 128;
    for (int id : {2}) expected[id] = 134;
    for (int id : {3}) expected[id] = 136;
    for (int id : {4}) expected[id] = 129;
    for (int id : {5, 15, 28, 32}) expected[id] = 238;
    for (int id : {6, 18, 29, 37}) expected[id] = 204;
    for (int id : {8, 20, 24, 27, 38}) expected[id] = 161;
    for (int id : {9, 22, 30}) expected[id] = 162;
    for (int id : {10, 21, 33}) expected[id] = 177;
    for (int id : {11, 19, 35}) expected[id] = 178;
    for (int id : {12, 17, 25}) expected[id] = 186;
    for (int id : {13}) expected[id] = 163;
    for (int id : {39}) expected[id] = 222;
    auto t = Table();
    // The range runs past both ends of the listed ids, 1 and 39, so negative, zero and too-large
    // values must also give 1.
    for (int id = -2; id <= 60; ++id) {
        t->CharsetInUse = id;
        LOGFONTA lf = Record("Arial", -7, 300);
        lf.lfCharSet = 99;
        LOGFONTA before = lf;
        t->SetFontCharset(t.get(), &lf);
        auto it = expected.find(id);
        EXPECT_EQ(lf.lfCharSet, it == expected.end() ? 1 : it->second) << "CharsetId " << id;
        // Putting the old byte back lets one memcmp cover the whole record: any remaining
        // difference is a field that should not have been touched.
        lf.lfCharSet = before.lfCharSet;
        EXPECT_EQ(std::memcmp(&lf, &before, sizeof lf), 0) << "only the byte changes";
    }
}

TEST_F(FontHandles, CharsetInUseReachesTheRealisedFont) {
    auto t = Table();
    ASSERT_EQ(Register(t.get(), "Arial"), 1);
    t->CharsetInUse = 1;
    ZTHFONT jp = t->GetFontHandle(t.get(), 0, 10, 0);
    t->CharsetInUse = 7;
    // Style 1 makes this a separate cache entry. With style 0 the request would find the font made
    // a moment earlier, whatever CharsetInUse is now.
    ZTHFONT west = t->GetFontHandle(t.get(), 0, 10, 1);
    EXPECT_EQ(RecordOf(jp).lfCharSet, 128);
    EXPECT_EQ(RecordOf(west).lfCharSet, 1);
    // The cache key has no character set: the font made under cp932 stays what it was.
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 10, 0), jp);
}

// A face is decorative when the profile holds a non-empty value for it, whatever the text: "1" and
// "yes" serve equally, while an empty value counts the same as a missing key. Spaces in the face
// become dots in the key, so "Zapf Dingbats" is looked up as "Zapf.Dingbats".
TEST_F(FontHandles, DecorativeFacesGetTheSymbolSet) {
    auto t = Table();
    t->GetFormatsProfileString = FakeProfile;
    gProfileValues = {{"Wingdings", "1"}, {"Zapf.Dingbats", "yes"}, {"Empty.Face", ""}};
    t->CharsetInUse = 1;
    struct Case {
        const char *face;
        const char *key;
        int charset;
    } cases[] = {
        {"Wingdings", "Wingdings", 2},
        {"Zapf Dingbats", "Zapf.Dingbats", 2},
        {"Zapf.Dingbats", "Zapf.Dingbats", 2},
        {"Empty Face", "Empty.Face", 128},
        {"Arial", "Arial", 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.face);
        // Emptied for every case, so entry 0 is this case's lookup and the size check proves there
        // was just one.
        gProfileCalls.clear();
        LOGFONTA lf = Record(c.face);
        t->SetFontCharset(t.get(), &lf);
        EXPECT_EQ(lf.lfCharSet, c.charset);
        EXPECT_STREQ(lf.lfFaceName, c.face) << "the record's own face keeps its spaces";
        ASSERT_EQ(gProfileCalls.size(), 1u);
        EXPECT_EQ(gProfileCalls[0].section, "DecorativeFontFaces");
        EXPECT_EQ(gProfileCalls[0].key, c.key);
        EXPECT_EQ(gProfileCalls[0].def, "");
        EXPECT_EQ(gProfileCalls[0].size, 64);
        EXPECT_EQ(gProfileCalls[0].reserved, 2);
    }
    // Through GetFontHandle the realised record is the symbol set, whatever CharsetInUse says.
    ASSERT_EQ(Register(t.get(), "Zapf Dingbats"), 1);
    ZTHFONT f = t->GetFontHandle(t.get(), 0, 12, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(RecordOf(f).lfCharSet, 2);
}

// A null slot is skipped, not called, and the byte then comes from CharsetInUse alone: id 6 gives
// 204.
TEST_F(FontHandles, WithoutAFormatsReaderNoFaceIsDecorative) {
    auto t = Table();
    t->GetFormatsProfileString = nullptr;
    t->CharsetInUse = 6;
    LOGFONTA lf = Record("Wingdings");
    t->SetFontCharset(t.get(), &lf);
    EXPECT_EQ(lf.lfCharSet, 204);
}

TEST_F(FontHandles, DecorativeFacesFromARealFormatsFile) {
    // Declared before the table and so destroyed after it, which keeps the directory in place for
    // as long as the table might read from it.
    zttest::TempDir dir;
    std::string path = dir.write("formats.ini", "[Formats]\n123=abc\n\n"
                                                "[DecorativeFontFaces]\n"
                                                "Wingdings=1\n"
                                                "Zapf.Dingbats=yes\n"
                                                "Empty.Face=\n");
    auto t = Table(nullptr, path.c_str());
    ASSERT_TRUE(t);
    ASSERT_NE(t->GetFormatsProfileString, nullptr);
    t->CharsetInUse = 4;
    // Id 4 gives 129 to every face that is not decorative. "Zapf" is among them because a key must
    // match in full, not merely as the start of "Zapf.Dingbats".
    for (auto [face, charset] : std::vector<std::pair<const char *, int>>{
             {"Wingdings", 2}, {"Zapf Dingbats", 2}, {"Empty Face", 129}, {"Arial", 129},
             {"Zapf", 129}}) {
        LOGFONTA lf = Record(face);
        t->SetFontCharset(t.get(), &lf);
        EXPECT_EQ(lf.lfCharSet, charset) << face;
    }
    ASSERT_EQ(Register(t.get(), "Zapf Dingbats"), 1);
    ASSERT_EQ(Register(t.get(), "Empty Face"), 2);
    EXPECT_EQ(RecordOf(t->GetFontHandle(t.get(), 0, 12, 0)).lfCharSet, 2);
    EXPECT_EQ(RecordOf(t->GetFontHandle(t.get(), 1, 12, 0)).lfCharSet, 129);
}

// ---- Calls through the table's slots ----

int gRegCalls, gHandleCalls, gDupCalls;
// The table's own functions, saved so that the counting versions below can pass calls on. They
// must be set before a counting version is called.
int32_t(ZT_CALL *gRealReg)(ZAPIServices *, LOGFONTA *);
ZTHFONT(ZT_CALL *gRealHandle)(ZAPIServices *, int32_t, int32_t, int32_t);
char *(ZT_CALL *gRealDup)(ZAPIServices *, const char *);

int32_t ZT_CALL CountingReg(ZAPIServices *t, LOGFONTA *lf) {
    ++gRegCalls;
    return gRealReg(t, lf);
}
ZTHFONT ZT_CALL CountingHandle(ZAPIServices *t, int32_t p, int32_t size, int32_t style) {
    ++gHandleCalls;
    return gRealHandle(t, p, size, style);
}
char *ZT_CALL CountingDup(ZAPIServices *t, const char *s) {
    ++gDupCalls;
    return gRealDup(t, s);
}
// Sets a byte that the table's CharsetInUse would not have produced here, so finding 177 in a font
// proves that the slot was used.
void ZT_CALL HebrewCharset(ZAPIServices *, LOGFONTA *lf) { lf->lfCharSet = 177; }
int32_t ZT_CALL RefusingReg(ZAPIServices *, LOGFONTA *) { return 0; }
int32_t ZT_CALL WildReg(ZAPIServices *, LOGFONTA *) { return 1000; }

// The library's functions call one another through the table, so a host that replaces a slot also
// changes what the other functions do.
TEST_F(FontHandles, LibraryCallsGoThroughTheSlots) {
    auto t = Table();
    gRegCalls = gHandleCalls = gDupCalls = 0;
    // The originals have to be read before the slots are overwritten; a counting function that
    // found itself here would call itself without end.
    gRealReg = t->ZTSARegFont;
    gRealHandle = t->GetFontHandle;
    gRealDup = t->DuplicateString;
    t->ZTSARegFont = CountingReg;
    t->GetFontHandle = CountingHandle;
    t->DuplicateString = CountingDup;
    t->SetFontCharset = HebrewCharset;

    // Called directly and not through its slot, so gHandleCalls stays at 0 and the single call
    // counted further down belongs to RegisterAndGetFontHandle.
    ZTHFONT f = gRealHandle(t.get(), 3, 12, 0); // the fallback registers through slot 18
    EXPECT_EQ(gRegCalls, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(RecordOf(f).lfCharSet, 177) << "the charset comes from slot 105";

    LOGFONTA lf = Record("Times");
    ZTHFONT g = t->RegisterAndGetFontHandle(t.get(), 12, 0, &lf);
    EXPECT_EQ(gRegCalls, 2);
    EXPECT_EQ(gHandleCalls, 1);
    EXPECT_EQ(g, f) << "Times is Times New Roman, already realised at 12";
    EXPECT_STREQ(lf.lfFaceName, "Times New Roman");

    // HebrewCharset never consults the profile, so the real function has to be back in its slot
    // before a key copy can be seen.
    t->SetFontCharset = zt::SetFontCharset;
    t->GetFormatsProfileString = FakeProfile;
    LOGFONTA w = Record("Wingdings");
    t->SetFontCharset(t.get(), &w);
    EXPECT_EQ(gDupCalls, 1) << "the key is copied through slot 72";

    // A registration slot that refuses, or answers with a number that was never given out.
    t->ZTSARegFont = RefusingReg;
    EXPECT_EQ(gRealHandle(t.get(), 5, 12, 0), nullptr);
    EXPECT_EQ(t->RegisterAndGetFontHandle(t.get(), 12, 0, &lf), nullptr);
    t->ZTSARegFont = WildReg;
    // Number 1000 would be position 999 in a registry of one face. The answer has to be checked
    // against the registry before it is used as an index.
    EXPECT_EQ(gRealHandle(t.get(), 5, 12, 0), nullptr);
}

// The caller's record supplies only the face and gets the resolved name written back. Its height
// of −5 and weight of 900 are ignored: size 9 gives 9 × −20 = −180, and style 2 gives italic with
// weight 0.
TEST_F(FontHandles, RegisterAndGetFontHandle) {
    auto t = Table();
    LOGFONTA lf = Record("Arial Black", -5, 900);
    ZTHFONT f = t->RegisterAndGetFontHandle(t.get(), 9, 2, &lf);
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 9, 2), f);
    LOGFONTA r = RecordOf(f);
    EXPECT_EQ(r.lfHeight, -180);
    EXPECT_EQ(r.lfItalic, 1);
    EXPECT_EQ(r.lfWeight, 0);
    EXPECT_EQ(t->RegisterAndGetFontHandle(nullptr, 9, 2, &lf), nullptr);
    EXPECT_EQ(t->RegisterAndGetFontHandle(t.get(), 9, 2, nullptr), nullptr);
}

// ---- Allocation failures ----

// Each allocation of a first request on an empty table fails in turn (the fallback registration,
// the cache growth, the decorative-key copy): a null answer adds no cache entry and creates no
// font, and destroying the table frees everything.
TEST_F(FontHandles, AllocationFailuresLeaveNothingBehind) {
    // Outlives every table made in the loop, so it can still count the blocks left once each is
    // destroyed.
    zttest::CountingHost host;
    // There is no upper bound here: the loop ends at the first n that the request never reaches.
    // Five allocations are made, so n = 6 is the first run without a failure.
    for (long n = 1;; ++n) {
        host.reset();
        bool failed = false;
        {
            auto t = Table(host.ops());
            ASSERT_TRUE(t);
            t->GetFormatsProfileString = FakeProfile;
            gProfileValues = {{"Times.New.Roman", "1"}};
            // Id 9 gives 162, which tells a face treated as ordinary apart from a decorative one,
            // which gets 2.
            t->CharsetInUse = 9;
            ServicesState *s = zt::State(t.get());
            int live = LiveFonts();
            // Armed only after the table exists, so n counts the allocations of the font request
            // and not those of creating the table.
            host.failAt(n);
            ZTHFONT f = t->GetFontHandle(t.get(), 0, 12, 1);
            // Has to be read before the reset that follows, which clears it.
            failed = host.failed();
            host.reset();
            if (!f) {
                EXPECT_TRUE(failed);
                EXPECT_EQ(s->FontHandleCount, 0);
                EXPECT_EQ(s->FontHandleCapacity, 0);
                EXPECT_EQ(LiveFonts(), live);
            } else {
                EXPECT_EQ(s->FontHandleCount, 1);
                EXPECT_EQ(s->FontCount, 1);
                // A failed copy of the key makes the face an ordinary one.
                EXPECT_EQ(RecordOf(f).lfCharSet, failed ? 162 : 2) << "failing allocation " << n;
                EXPECT_EQ(t->GetFontHandle(t.get(), 0, 12, 1), f);
            }
            if (!f && s->FontCount == 1) {
                // The registration went through and the cache could not grow: once memory is
                // back the same request succeeds with the same font number.
                EXPECT_NE(t->GetFontHandle(t.get(), 0, 12, 1), nullptr);
                EXPECT_EQ(s->FontCount, 1);
            }
        }
        // Checked outside the inner scope, once the table has been destroyed and has returned its
        // memory.
        EXPECT_EQ(host.liveBlocks(), 0) << "failing allocation " << n << ": " << host.report();
        EXPECT_EQ(host.badFrees(), 0);
        if (!failed) {
            EXPECT_EQ(n, 6) << "three for the registration, one for the cache, one key copy";
            break;
        }
    }
}

// The growth of a full cache fails: nothing is added, the capacity stays, nothing is created.
TEST_F(FontHandles, FullCacheThatCannotGrow) {
    zttest::CountingHost host;
    auto t = Table(host.ops());
    ServicesState *s = zt::State(t.get());
    // Ten sizes fill the first block of ten exactly, so the next new size cannot be stored without
    // growing.
    for (int size = 1; size <= 10; ++size) ASSERT_NE(t->GetFontHandle(t.get(), 0, size, 0), nullptr);
    ASSERT_EQ(s->FontHandleCapacity, 10);
    auto registry = Snapshot(t.get());
    int live = LiveFonts();
    // From here every allocation fails, not just one, so no second attempt at growing could
    // succeed unnoticed.
    host.failFrom(1);
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 11, 0), nullptr);
    host.reset();
    EXPECT_EQ(s->FontHandleCount, 10);
    EXPECT_EQ(s->FontHandleCapacity, 10);
    EXPECT_EQ(LiveFonts(), live);
    EXPECT_EQ(Snapshot(t.get()), registry);
    // Cached requests need no memory at all.
    host.failFrom(1);
    EXPECT_NE(t->GetFontHandle(t.get(), 0, 5, 0), nullptr);
    host.reset();
    // The failed attempt left no null entry behind, unlike a refusal by the platform, so size 11
    // succeeds now and takes the capacity from 10 to 20.
    EXPECT_NE(t->GetFontHandle(t.get(), 0, 11, 0), nullptr);
    EXPECT_EQ(s->FontHandleCapacity, 20);
}

} // namespace
