// Which libraries a host maps, read from /proc/self/maps: the summary properties of a compound
// document need neither libzip nor libmagic, a package maps libzip, and only data without a
// signature of ours maps libmagic. This program links neither; the modules load them.
//
// The tests run in the order written (as CTest runs them, each in a process of its own, they
// start from a clean process anyway): those that must map nothing come first.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mem_stream.h"
#include "test_support.h"

namespace {

// Whether a file whose name starts with the soname is mapped ("libzip.so.4" is
// /usr/lib/.../libzip.so.4.0).
bool Mapped(const char *soname) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t slash = line.rfind('/');
        if (slash != std::string::npos &&
            line.compare(slash + 1, std::char_traits<char>::length(soname), soname) == 0)
            return true;
    }
    return false;
}

std::string Sample(const char *name) {
    return zttest::ReadFile(std::string(ZT_SOURCE_DIR) + "samples/" + name);
}

TEST(LazyMaps, SonamesAreSeenWhenMapped) {
    EXPECT_TRUE(Mapped("libc.so.6"));
    EXPECT_FALSE(Mapped("libzt-never-mapped.so.0"));
}

TEST(LazyMaps, CompoundDocumentsMapNeitherLibzipNorLibmagic) {
    ASSERT_FALSE(Mapped(ZT_LIBZIP_SONAME)) << "the process must start clean";
    ASSERT_FALSE(Mapped(ZT_LIBMAGIC_SONAME)) << "the process must start clean";
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    for (const char *file : {"letter.doc", "budget.xls", "slides.ppt"}) {
        SCOPED_TRACE(file);
        zttest::MemStream io(Sample(file));
        PropertyList list{};
        ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1);
        EXPECT_TRUE(list.entries[1].present); // the title
        EXPECT_FALSE(Mapped(ZT_LIBZIP_SONAME));
        EXPECT_FALSE(Mapped(ZT_LIBMAGIC_SONAME));
        EXPECT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 1), 1);
    }
}

TEST(LazyMaps, PackageMapsLibzip) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    zttest::MemStream io(Sample("letter.docx"));
    PropertyList list{};
    ASSERT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 0), 1);
    EXPECT_TRUE(list.entries[1].present);
    EXPECT_TRUE(Mapped(ZT_LIBZIP_SONAME));
    EXPECT_EQ(t->GetSummaryProperties(t.get(), io.io(), &list, 1), 1);
}

TEST(LazyMaps, PlainTextMapsLibmagic) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    zttest::MemStream io(Sample("notes.txt"));
    DetectInfo info = zttest::FreshInfo(io.io(), t.get());
    ASSERT_EQ(t->ZTSAAutoDetect(t.get(), &info), 1);
    EXPECT_TRUE(Mapped(ZT_LIBMAGIC_SONAME));
}

} // namespace
