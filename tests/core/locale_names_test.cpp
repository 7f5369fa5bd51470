// Names compare the same in every locale. Under a Turkish locale the C library's case-insensitive
// comparison folds 'I' to dotless 'ı', so "ZTOLEFIO.DLL" and "ztolefio.dll" differ there; the
// library's names (module names, formats-file sections and keys, character-set names) are ASCII
// identifiers and must still match.
#include <cctype>
#include <clocale>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "core_test_support.h"
#include "counting_host.h"

using namespace zttest;

namespace {

// Switches the whole process to a locale for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const char *name) {
        old_ = std::setlocale(LC_ALL, nullptr);
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_;
};

class TurkishLocale : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(turkish.ok()) << "tr_TR.UTF-8 is installed by setup (locales-all)";
        // The locale really folds differently: otherwise these tests would prove nothing.
        // (tolower: a sanitizer replaces the C library's case-insensitive compare by its own.)
        ASSERT_NE(std::tolower('I'), 'i');
    }
    ScopedLocale turkish{"tr_TR.UTF-8"};
};

TEST_F(TurkishLocale, TheAsciiCompareFoldsOnlyAsciiLetters) {
    struct Case {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"ZTOLEFIO.DLL", "ztolefio.dll", true},
        {"DecorativeFontFaces", "DECORATIVEFONTFACES", true},
        {"i", "I", true},
        {"", "", true},
        {"ztolefio.dll", "ztolefio.dl", false},
        {"\xC4\xB0", "i", false}, // U+0130 is not an ASCII letter: no folding
        {"\xC4\xB1", "I", false}, // nor U+0131
        {"[", "{", false},        // nor the bytes between the letters
        {"@", "`", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ztb::AsciiEqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(ztb::AsciiEqualNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
    EXPECT_LT(ztb::AsciiCompareNoCase("abc", "ABD"), 0);
    EXPECT_GT(ztb::AsciiCompareNoCase("ABD", "abc"), 0);
    EXPECT_LT(ztb::AsciiCompareNoCase("ab", "ABC"), 0);
    EXPECT_TRUE(ztb::AsciiEqualNoCaseN("FILEX", "filey", 4));
    EXPECT_FALSE(ztb::AsciiEqualNoCaseN("FILEX", "filey", 5));
}

TEST_F(TurkishLocale, ModuleNamesMatchInAnyLetterCase) {
    CountingHost host;
    TablePtr t(ZTSACreateZAPIServices(host.ops(), 0, PlainDir().c_str(), nullptr));
    ASSERT_TRUE(t);
    ZTHMODULE first = nullptr;
    ASSERT_EQ(t->ZTSALoadLibrary(t.get(), "plainA.dll", &first), 1);
    ASSERT_TRUE(first);
    for (const char *n : {"PLAINA.DLL", "PlainA.Dll", "pLAINa.dLL"}) {
        ZTHMODULE h = nullptr;
        EXPECT_EQ(t->ZTSALoadLibrary(t.get(), n, &h), 1) << n;
        EXPECT_EQ(h, first) << n;
    }
    EXPECT_EQ(t->State->ModuleCount, 2) << "the detector and plainA, loaded once";
}

TEST_F(TurkishLocale, FormatsFileSectionsAndKeysMatchInAnyLetterCase) {
    TempDir dir;
    std::string path = dir.write("formats.ini", "[DecorativeFontFaces]\nWingdings=1\n"
                                                "[Info]\nFileKind=zip\n");
    TablePtr t = MakeTable(nullptr, ModuleDir(), path.c_str());
    ASSERT_TRUE(t);
    struct Case {
        const char *section, *key, *value;
    } cases[] = {
        {"DECORATIVEFONTFACES", "WINGDINGS", "1"},
        {"decorativefontfaces", "wingdings", "1"},
        {"INFO", "FILEKIND", "zip"},
        {"info", "filekind", "zip"},
        {"\xC4\xB0NFO", "FILEKIND", ""}, // "İNFO" names another section
    };
    for (const Case &c : cases) {
        char out[32];
        t->GetFormatsProfileString(t.get(), c.section, c.key, "", out, sizeof out, 2);
        EXPECT_STREQ(out, c.value) << c.section << "/" << c.key;
    }
}

} // namespace
