// The font stack is loaded on first use. A host that creates and destroys tables, converts text
// and formats dates never maps fontconfig or FreeType; the first font realised maps both. This
// program links the shared library alone, as a host does, so that nothing else in the process
// brings the font libraries in.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ztutil.h"

namespace {

bool Mapped(const std::string &soname) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(soname) != std::string::npos) return true;
    return false;
}

const char *const kFontLibraries[] = {"libfontconfig.so", "libfreetype.so"};

// One test, in order: the first font call of the process is part of it.
TEST(FontStack, IsMappedOnlyOnceAFontIsRealised) {
    for (const char *lib : kFontLibraries) ASSERT_FALSE(Mapped(lib)) << lib << " at start-up";
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
    ASSERT_NE(t, nullptr);
    char text[] = "abc";
    uint16_t units[4] = {};
    TextSpan in{text, 3}, out{reinterpret_cast<char *>(units), sizeof units};
    t->CharsetToUnicode(t, &in, &out, '?', 0);
    LOGFONTA lf = {};
    lf.lfHeight = -12;
    EXPECT_GE(t->ZTSARegFont(t, &lf), 1); // registering a face name realises nothing
    ZTSADestroyZAPIServices(t);
    for (const char *lib : kFontLibraries)
        EXPECT_FALSE(Mapped(lib)) << lib << " after a table that made no font";

    t = ZTSACreateZAPIServices(nullptr, 0, ZT_MODULE_DIR, nullptr);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->GetFontHandle(t, 0, 12, 0), nullptr); // Times New Roman, or its stand-in
    for (const char *lib : kFontLibraries) EXPECT_TRUE(Mapped(lib)) << lib << " once a font is made";
    ZTSADestroyZAPIServices(t);
}

} // namespace
