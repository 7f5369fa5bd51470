// The shipped formats.ini against the detector's table: every format it can report finds a
// reader, by the prefix the table documents, and the decorative faces are listed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mem_stream.h"
#include "modules/jxad/jxad_formats.h"
#include "test_support.h"

namespace {

std::string Resolve(ZAPIServices *t, int32_t format, int32_t kind, int32_t r1, std::string *entry) {
    DetectInfo info = zttest::FreshInfo(nullptr, t);
    info.format = format;
    info.readerKind = kind;
    info.refinement1 = r1;
    char module[128] = "", ent[128] = "";
    if (!t->ResolveReaderModule(t, &info, module, sizeof module, ent, sizeof ent, 0)) return "";
    if (entry) *entry = ent;
    return module;
}

TEST(ShippedFormatsFile, EveryDetectedFormatHasAReader) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->ResolveReaderModule);
    for (const jxad::FormatInfo &f : jxad::kFormats) {
        // Versions the detector reports (0 when it cannot tell) all resolve; Word 6/95 and
        // BIFF5 workbooks go to their own readers.
        for (int32_t r1 : {0, 1, 2, 3, 5, 6, 8, 87, 89}) {
            std::string entry;
            std::string module = Resolve(t.get(), f.format, f.readerKind, r1, &entry);
            std::string prefix = f.prefix;
            if (f.format == jxad::kWord && r1 == 6) prefix = "w6";
            if (f.format == jxad::kExcel && r1 == 5) prefix = "xl5";
            bool known = f.format == jxad::kWord    ? (r1 == 0 || r1 == 6 || r1 == 8)
                         : f.format == jxad::kExcel ? (r1 == 0 || r1 == 5 || r1 == 8)
                                                    : true;
            if (!known) {
                EXPECT_EQ(module, "") << f.name << " r1 " << r1; // no reader for an unknown version
                continue;
            }
            EXPECT_EQ(module, prefix + "sr.dll") << f.name << " r1 " << r1;
            EXPECT_EQ(entry, prefix + (f.readerKind == 2 ? "GetSSReaderInterface" : "GetReaderInterface"))
                << f.name;
        }
    }
    // A format number the detector does not have finds nothing.
    EXPECT_EQ(Resolve(t.get(), 999, 1, 0, nullptr), "");
}

TEST(ShippedFormatsFile, DecorativeFacesAreListed) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->GetFormatsProfileString);
    for (const char *face : {"Zapf.Dingbats", "Wingdings", "Wingdings.2", "Wingdings.3", "Webdings",
                             "Symbol", "Marlett", "Monotype.Sorts", "MT.Extra", "Bookshelf.Symbol.7"}) {
        char out[64];
        EXPECT_GT(t->GetFormatsProfileString(t.get(), "DecorativeFontFaces", face, "", out, sizeof out, 2), 0)
            << face;
    }
    char out[64];
    EXPECT_EQ(t->GetFormatsProfileString(t.get(), "DecorativeFontFaces", "Arial", "", out, sizeof out, 2), 0);
    EXPECT_EQ(t->GetFormatsProfileString(t.get(), "DecorativeFontFaces", "Times.New.Roman", "", out,
                                         sizeof out, 2), 0);
}

} // namespace
