// ZTSAAutoDetect over the controllable test detector, and the release of property lists.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "counting_host.h"
#include "formats/formats.h"
#include "mem_stream.h"
#include "test_support.h"

namespace {

using SetFn = void (*)(int32_t, const DetectInfo *);
using CallsFn = int (*)();
using LastFn = DetectInfo *(*)();

// The test detector is the module the table loaded; dlopen of the same path gives the same copy.
struct TestDetector {
    void *h = dlopen((zttest::TestModuleDir("detect") + "jxad.dll").c_str(), RTLD_NOW);
    SetFn set = h ? reinterpret_cast<SetFn>(dlsym(h, "TestDetectorSet")) : nullptr;
    CallsFn calls = h ? reinterpret_cast<CallsFn>(dlsym(h, "TestDetectorCalls")) : nullptr;
    LastFn last = h ? reinterpret_cast<LastFn>(dlsym(h, "TestDetectorLastInfo")) : nullptr;
    ~TestDetector() {
        if (h) dlclose(h);
    }
};

TEST(AutoDetect, ResultIsOneExactlyWhenTheDetectorSaysAboveZero) {
    auto t = zttest::MakeTable(nullptr, zttest::TestModuleDir("detect"));
    ASSERT_TRUE(t);
    TestDetector d;
    ASSERT_TRUE(d.set && d.calls && d.last);
    DetectInfo fill{};
    fill.readerKind = 2;
    fill.format = 321;
    fill.refinement1 = 4;
    fill.refinement2 = 5;
    fill.refinement3 = 6;
    struct Row {
        int32_t detector, expected;
    } rows[] = {{-7, 0}, {-1, 0}, {0, 0}, {1, 1}, {2, 1}, {0x7fffffff, 1}, {INT32_MIN, 0}};
    for (const Row &r : rows) {
        d.set(r.detector, &fill);
        DetectInfo info = zttest::FreshInfo(nullptr, t.get());
        int before = d.calls();
        EXPECT_EQ(t->ZTSAAutoDetect(t.get(), &info), r.expected) << r.detector;
        EXPECT_EQ(ZTSAAutoDetect(t.get(), &info), r.expected) << r.detector;
        EXPECT_EQ(d.calls(), before + 2);
        EXPECT_EQ(d.last(), &info); // the caller's record itself, not a copy
        if (r.expected) {
            EXPECT_EQ(info.format, 321);
            EXPECT_EQ(info.readerKind, 2);
            EXPECT_EQ(info.refinement1, 4);
        }
    }
}

TEST(AutoDetect, TableWithoutStateGivesZeroAndCallsNothing) {
    auto t = zttest::MakeTable(nullptr, zttest::TestModuleDir("detect"));
    ASSERT_TRUE(t);
    TestDetector d;
    ASSERT_TRUE(d.set);
    d.set(1, nullptr);
    ZAPIServices bare;
    std::memset(&bare, 0, sizeof bare);
    DetectInfo info = zttest::FreshInfo(nullptr, &bare);
    int before = d.calls();
    EXPECT_EQ(ZTSAAutoDetect(&bare, &info), 0);
    EXPECT_EQ(ZTSAAutoDetect(nullptr, &info), 0);
    EXPECT_EQ(d.calls(), before);
}

// Records every pointer (null included) that reaches the table's Free, and passes it on.
struct FreeRecorder {
    static inline std::vector<void *> seen;
    static inline void(ZT_CALL *next)(MemoryOps *, void *) = nullptr;
    static void ZT_CALL Free(MemoryOps *m, void *p) {
        seen.push_back(p);
        next(m, p);
    }
    explicit FreeRecorder(ZAPIServices *t) {
        seen.clear();
        next = t->Memory.Free;
        t->Memory.Free = &Free;
    }
};

char *Dup(ZAPIServices *t, const char *s) {
    char *p = static_cast<char *>(t->Memory.Alloc(&t->Memory, static_cast<int32_t>(std::strlen(s) + 1)));
    std::strcpy(p, s);
    return p;
}

TEST(ReleasePropertyList, EmptyListStillHandsItsNullArrayToFree) {
    zttest::CountingHost host;
    {
        auto t = zttest::MakeTable(host.ops(), zttest::TestModuleDir("detect"));
        ASSERT_TRUE(t);
        FreeRecorder rec(t.get());
        PropertyList list{0, nullptr};
        EXPECT_EQ(zt::ReleasePropertyList(t.get(), &list), 1);
        ASSERT_EQ(FreeRecorder::seen.size(), 1u);
        EXPECT_EQ(FreeRecorder::seen[0], nullptr);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.entries, nullptr);
        t->Memory.Free = FreeRecorder::next;
    }
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

TEST(ReleasePropertyList, NullListOrTableReturnsOne) {
    auto t = zttest::MakeTable(nullptr, zttest::TestModuleDir("detect"));
    ASSERT_TRUE(t);
    PropertyList list{0, nullptr};
    EXPECT_EQ(zt::ReleasePropertyList(t.get(), nullptr), 1);
    EXPECT_EQ(zt::ReleasePropertyList(nullptr, &list), 1);
    EXPECT_EQ(zt::ReleasePropertyList(nullptr, nullptr), 1);
}

// Values of types 1, 3, 6 and 7 are buffers the list owns; 2 and 5 are the value word itself,
// which must never reach Free (it would free a number).
TEST(ReleasePropertyList, FreesBuffersNamesAndArrayButNeverValueWords) {
    zttest::CountingHost host;
    {
        auto t = zttest::MakeTable(host.ops(), zttest::TestModuleDir("detect"));
        ASSERT_TRUE(t);
        const long base = host.liveBlocks();
        ZAPIServices *tp = t.get();
        auto *e = static_cast<PropertyEntry *>(tp->Memory.Calloc(&tp->Memory, 9, sizeof(PropertyEntry)));
        auto buf = [&](int n) { return reinterpret_cast<ZTWord>(tp->Memory.Alloc(&tp->Memory, n)); };
        e[0] = {1, PROPTYPE_TEXT, reinterpret_cast<ZTWord>(Dup(tp, "text")), Dup(tp, "Title")};
        e[1] = {1, PROPTYPE_INT, 12345, Dup(tp, "PageCount")};
        e[2] = {1, PROPTYPE_TIME, buf(8), Dup(tp, "Create_DTM")};
        e[3] = {1, PROPTYPE_BOOL, 0xFFFF, Dup(tp, "Reviewed")};
        e[4] = {1, PROPTYPE_UTF16, buf(6), Dup(tp, "Wide")};
        e[5] = {1, PROPTYPE_DOUBLE, buf(8), nullptr};
        e[6] = {0, PROPTYPE_TEXT, 0, Dup(tp, "Absent")}; // a named entry without a value
        e[7] = {1, PROPTYPE_INT, -1, nullptr};
        e[8] = {0, 0, 0, nullptr};
        PropertyList list{9, e};
        FreeRecorder rec(tp);
        EXPECT_EQ(zt::ReleasePropertyList(tp, &list), 1);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.entries, nullptr);
        EXPECT_EQ(host.liveBlocks(), base) << host.report();
        EXPECT_EQ(host.badFrees(), 0); // 12345, 0xFFFF and -1 were never handed to Free
        // 6 names + 4 value buffers + the array, and no null besides none at all.
        EXPECT_EQ(FreeRecorder::seen.size(), 11u);
        tp->Memory.Free = FreeRecorder::next;
        // Releasing again is harmless: the list is empty now.
        EXPECT_EQ(zt::ReleasePropertyList(tp, &list), 1);
    }
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

} // namespace
