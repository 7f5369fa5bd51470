// The ZIP reader, the detector and the package summary reader built against sonames that no
// system has: every operation that needs the missing library fails as a document that cannot
// be read would, and everything else works as before. Also the loader on its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mem_stream.h"
#include "modules/common/lazy_lib.h"
#include "modules/common/zip_io.h"
#include "modules/jxad/detect.h"
#include "modules/jxad/jxad_formats.h"
#include "modules/summary_common/summary_reader.h"
#include "test_support.h"

namespace {

std::string Sample(const char *name) {
    return zttest::ReadFile(std::string(ZT_SOURCE_DIR) + "samples/" + name);
}

struct StrlenApi {
    size_t (*strlen)(const char *);
};

TEST(LazyLibrary, MissingLibraryGivesNoTableEveryTime) {
    constexpr const char *names[] = {"strlen"};
    ztc::LazyLibrary<StrlenApi, 1> lib("libzt-absent-test.so.0", names);
    EXPECT_EQ(lib.Get(), nullptr);
    EXPECT_EQ(lib.Get(), nullptr);
}

TEST(LazyLibrary, MissingFunctionGivesNoTable) {
    struct Two {
        size_t (*strlen)(const char *);
        void (*missing)();
    };
    constexpr const char *names[] = {"strlen", "zt_no_such_function_anywhere"};
    ztc::LazyLibrary<Two, 2> lib("libc.so.6", names);
    EXPECT_EQ(lib.Get(), nullptr);
}

TEST(LazyLibrary, ResolvesEveryFunctionOnce) {
    constexpr const char *names[] = {"strlen"};
    ztc::LazyLibrary<StrlenApi, 1> lib("libc.so.6", names);
    const StrlenApi *api = lib.Get();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->strlen("seven!!"), 7u);
    EXPECT_EQ(lib.Get(), api);
}

TEST(WithoutLibzip, PackagesAreRefused) {
    for (const char *file : {"letter.docx", "budget.xlsx", "letter.odt", "budget.ods"}) {
        SCOPED_TRACE(file);
        zttest::MemStream m(Sample(file));
        ztc::ZipReader zip(jxad::HeapMemory());
        EXPECT_FALSE(zip.Open(m.io()));
        EXPECT_FALSE(zip.IsOpen());
        ztc::ZipBuffer b;
        EXPECT_EQ(zip.Read("docProps/core.xml", 1 << 20, &b), ztc::ZipStatus::NotFound);
        EXPECT_EQ(b.data(), nullptr);

        DetectInfo info = zttest::FreshInfo(m.io());
        EXPECT_EQ(jxad::Detect(&info), 0);
        EXPECT_EQ(info.format, 0);
        EXPECT_EQ(info.readerKind, 0);
    }
}

TEST(WithoutLibzip, SummaryReaderDeclinesThePackage) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    ReaderInterface r{};
    ztsum::FillReaderInterface(&r);
    void *rec[2] = {t.get(), nullptr};
    int32_t status = -1;
    void *ctx = r.Create(0, rec, &status, 0);
    ASSERT_NE(ctx, nullptr);
    zttest::MemStream m(Sample("letter.docx"));
    DetectInfo info = zttest::FreshInfo(m.io(), t.get());
    status = -1;
    EXPECT_EQ(r.Open(ctx, m.io(), &info, 3, 0, 0, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(r.Close(ctx), 1);
}

// libmagic's answer is "unknown": the detector's own checks decide, and documents with a
// signature of ours are named as before.
TEST(WithoutLibmagic, OwnChecksDecide) {
    const char text[] = "plain words\n";
    jxad::MagicType t = jxad::MagicSniff(reinterpret_cast<const uint8_t *>(text), sizeof text - 1);
    EXPECT_TRUE(t.mime.empty());
    EXPECT_TRUE(t.charset.empty());
    EXPECT_EQ(jxad::MagicCalls(), 0);

    struct Row {
        const char *file;
        int32_t format;
    } rows[] = {
        {"notes.txt", jxad::kText}, {"letter.doc", jxad::kWord}, {"budget.xls", jxad::kExcel},
        {"report.pdf", jxad::kPdf}, {"logo.png", jxad::kPng},    {"page.html", jxad::kHtml},
    };
    for (const Row &row : rows) {
        zttest::MemStream m(Sample(row.file));
        DetectInfo info = zttest::FreshInfo(m.io());
        EXPECT_EQ(jxad::Detect(&info), 1) << row.file;
        EXPECT_EQ(info.format, row.format) << row.file;
    }
    zttest::MemStream binary(std::string("\x01\x02\x03\x04 no signature", 17));
    DetectInfo info = zttest::FreshInfo(binary.io());
    EXPECT_EQ(jxad::Detect(&info), 0);
    EXPECT_EQ(jxad::MagicCalls(), 0);
}

} // namespace
