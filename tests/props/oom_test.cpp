// The summary reader when its own C++ allocations fail: operator new is replaced in this program
// so that the Nth allocation throws. Every run must end in an ordinary result, with the archive,
// its files and the XML parser released (LeakSanitizer in the sanitizer build sees any left).
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "modules/summary_common/summary_reader.h"
#include "support.h"
#include "test_support.h"

namespace {
long gCount = 0;
long gFailAt = 0; // 0: never
bool gFailed = false;
bool ShouldFail() {
    if (!gFailAt) return false;
    if (++gCount != gFailAt) return false;
    gFailed = true;
    return true;
}
} // namespace

void *operator new(std::size_t n) {
    if (ShouldFail()) throw std::bad_alloc();
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
    return ShouldFail() ? nullptr : std::malloc(n ? n : 1);
}
// The deletes pair with the news above, which take their blocks from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

int32_t ZT_CALL KeepUtf8(ZAPIServices *, const TextSpan *in, TextSpan *out, int32_t, int32_t) {
    out->len = 0; // no table needed: the texts are dropped, the walk is what is under test
    return 1;
}

TEST(PropsOutOfMemory, SummaryReaderSurvivesEveryFailingAllocation) {
    for (const char *sample : {"letter.docx", "letter.odt"}) {
        std::string bytes = zttest::ReadFile(std::string(ZT_SOURCE_DIR) + "samples/" + sample);
        ASSERT_FALSE(bytes.empty()) << sample;
        zttest::TablePtr t = zttest::MakeTable(nullptr, zttest::TestModuleDir("detect"));
        ASSERT_TRUE(t);
        t->UnicodeToCharset = KeepUtf8;
        ReaderInterface r{};
        ztsum::FillReaderInterface(&r);
        bool completed = false;
        for (long n = 1; n < 5000 && !completed; ++n) {
            ZTWord rec[2] = {reinterpret_cast<ZTWord>(t.get()), 0};
            int32_t status = 0, opened = 0, summarised = 0;
            SummaryInfo s{};
            proptest::MemIO io(bytes);
            DetectInfo info{};
            gCount = 0;
            gFailed = false;
            gFailAt = n;
            void *ctx = r.Create(0, rec, &status, 0);
            if (ctx) opened = r.Open(ctx, io.io(), &info, 3, 0, 0, &status);
            if (opened) summarised = r.Summary(ctx, &s, 0);
            if (summarised) r.Summary(ctx, &s, 1);
            if (ctx) r.Close(ctx);
            gFailAt = 0;
            completed = !gFailed;
            if (completed) {
                EXPECT_TRUE(opened && summarised) << sample;
            }
        }
        EXPECT_TRUE(completed) << sample;
    }
}

} // namespace
