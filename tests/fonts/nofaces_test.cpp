// A process whose fontconfig knows no font: the platform refuses every font, and the table caches
// the refusal.
#include <cstdlib>
#include <gtest/gtest.h>

#include "font_test_util.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"

namespace {

// fontconfig reads its configuration once, at the first call; this runs before any test does.
const bool kConfigured = [] {
    return setenv("FONTCONFIG_FILE", ZT_SOURCE_DIR "tests/fonts/fixtures/no-fonts.conf", 1) == 0;
}();

TEST(NoFaces, EveryFontIsRefused) {
    ASSERT_TRUE(kConfigured);
    LOGFONTA lf = fonttest::Record("Liberation Sans", -12);
    EXPECT_EQ(ztp::gdi::CreateFontIndirectA(&lf), nullptr);
    EXPECT_EQ(ztp::gdi::LiveCount(ztp::gdi::Kind::Font), 0);
}

TEST(NoFaces, TheCacheKeepsTheRefusal) {
    ASSERT_TRUE(kConfigured);
    auto t = fonttest::Table();
    ASSERT_TRUE(t);
    ServicesState *s = zt::State(t.get());
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 12, 0), nullptr);
    EXPECT_EQ(s->FontCount, 1) << "the fallback face is registered all the same";
    EXPECT_EQ(s->FontHandleCount, 1);
    EXPECT_EQ(t->GetFontHandle(t.get(), 0, 12, 0), nullptr);
    EXPECT_EQ(s->FontHandleCount, 1);
    LOGFONTA lf = fonttest::Record("Arial");
    EXPECT_EQ(t->RegisterAndGetFontHandle(t.get(), 12, 0, &lf), nullptr);
    EXPECT_EQ(s->FontCount, 2);
}

} // namespace
