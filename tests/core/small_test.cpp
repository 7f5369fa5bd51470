// Access test, stamps, host values, the logging sink and the graphics pass-throughs.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core_test_support.h"
#include "platform/gdi/gdi.h"

using namespace zttest;

namespace {

// Each field is padded with a space to two places. The month is counted from 0 in the structure
// and printed from 1, while the year is printed as stored: 2001 gives 101 in three digits and 1998
// gives 98.
TEST(Stamps, FieldsArePaddedAndTheYearCountsFrom1900) {
    std::tm tm{};
    tm.tm_year = 101; // 5 January 2001, 09:05:07
    tm.tm_mon = 0;
    tm.tm_mday = 5;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    char buf[16];
    EXPECT_STREQ(zt::FormatDateStamp(tm, buf), " 1/ 5/101");
    EXPECT_STREQ(zt::FormatTimeStamp(tm, buf), " 9: 5: 7");
    tm.tm_year = 98;
    tm.tm_mon = 11;
    tm.tm_mday = 31;
    EXPECT_STREQ(zt::FormatDateStamp(tm, buf), "12/31/98");
}

TEST(Stamps, SlotsWriteTheCurrentTimeIntoTheBuffer) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    char date[16], time[16];
    EXPECT_EQ(t->GetDateStamp(t.get(), date), date);
    EXPECT_EQ(t->GetTimeStamp(t.get(), time), time);
    int m, d, y, h, mi, s;
    // The %d conversion skips leading spaces, so the padded fields can be read back directly.
    EXPECT_EQ(std::sscanf(date, "%d/%d/%d", &m, &d, &y), 3);
    EXPECT_EQ(std::sscanf(time, "%d:%d:%d", &h, &mi, &s), 3);
    EXPECT_GE(y, 100);
    // Seconds may reach 61 because the C library's time structure allows for leap seconds.
    EXPECT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 && s < 62);
    // Two digits, a slash, two digits, a slash and a three-digit year make 9 characters, which
    // with the terminator fit the 16-byte buffer.
    EXPECT_LE(std::strlen(date), 9u);
}

TEST(CheckFileAccess, ModesAndTheIgnoredExecuteBit) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    TempDir dir;
    std::string rw = dir.write("rw.txt", "x");
    chmod(rw.c_str(), 0600); // readable and writable, not executable
    std::string ro = dir.write("ro.txt", "x");
    chmod(ro.c_str(), 0400);
    EXPECT_EQ(t->CheckFileAccess(t.get(), rw.c_str(), 0), 0);
    EXPECT_EQ(t->CheckFileAccess(t.get(), rw.c_str(), 6), 0);
    // The execute bit is dropped before the test, so 7 becomes 6 and succeeds on a file without
    // execute permission. In the same way 1 becomes 0, which asks only whether the file exists.
    EXPECT_EQ(t->CheckFileAccess(t.get(), rw.c_str(), 7), 0) << "mode 7 tests mode 6";
    EXPECT_EQ(t->CheckFileAccess(t.get(), rw.c_str(), 1), 0) << "mode 1 tests existence";
    errno = 0;
    EXPECT_EQ(t->CheckFileAccess(t.get(), dir.file("missing").c_str(), 0), -1);
    EXPECT_EQ(errno, ENOENT);
    if (geteuid() != 0) { // root may write anything
        EXPECT_EQ(t->CheckFileAccess(t.get(), ro.c_str(), 2), -1);
    }
    EXPECT_EQ(t->CheckFileAccess(t.get(), ro.c_str(), 4), 0);
}

TEST(HostValues, OnlyTheTwoWordsChange) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    ZAPIServices before = *t;
    EXPECT_EQ(t->SetHostValues(t.get(), 1234, -5), t.get());
    EXPECT_EQ(t->HostValueA, 1234);
    EXPECT_EQ(t->HostValueB, -5);
    // Once the two words are put back, the comparison with the copy shows that no other byte of
    // the table was written.
    t->HostValueA = before.HostValueA;
    t->HostValueB = before.HostValueB;
    EXPECT_EQ(std::memcmp(&before, t.get(), sizeof before), 0);
}

TEST(ErrorLog, ChangesNothing) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    ZAPIServices before = *t;
    // The argument is not the address of any object, so the sink must not read through it. The
    // slot and the exported function are both called.
    t->ErrorLog2(t.get(), reinterpret_cast<void *>(0x1234));
    ErrorLog2(t.get(), nullptr);
    EXPECT_EQ(std::memcmp(&before, t.get(), sizeof before), 0);
}

TEST(Graphics, PassThroughsReachTheObjectLayer) {
    TablePtr t = MakeTable(nullptr, DetectDir());
    ASSERT_TRUE(t);
    ZTHDC dc = t->GetDC(t.get(), nullptr);
    ASSERT_TRUE(dc);
    LOGFONTA lf{};
    lf.lfHeight = -16;
    std::strcpy(lf.lfFaceName, "Arial");
    ZTHFONT a = t->CreateFontIndirect(t.get(), &lf);
    std::strcpy(lf.lfFaceName, "Courier New");
    ZTHFONT b = t->CreateFontIndirect(t.get(), &lf);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(t->SelectObject(t.get(), dc, a), nullptr) << "nothing was selected before";
    // Selecting returns the font that was selected before, which is how a caller can restore it
    // later.
    EXPECT_EQ(t->SelectObject(t.get(), dc, b), a);
    char face[32];
    EXPECT_GT(t->GetTextFace(t.get(), dc, sizeof face, face), 0);
    EXPECT_STREQ(face, "Courier New");
    EXPECT_EQ(t->SelectObject(t.get(), dc, dc), nullptr) << "a DC is not selectable";
    // The font is deleted while still selected, so the device context must drop it as well.
    // Otherwise it would keep a handle to an object that is gone.
    EXPECT_EQ(t->DeleteObject(t.get(), b), 1);
    EXPECT_EQ(ztp::gdi::Selected(dc, ztp::gdi::Kind::Font), nullptr)
        << "a deleted font is no longer selected anywhere";
    EXPECT_EQ(t->DeleteObject(t.get(), b), 0) << "a stale handle is refused";
    EXPECT_EQ(t->DeleteObject(t.get(), nullptr), 0);
    EXPECT_EQ(t->DeleteObject(t.get(), a), 1);
    EXPECT_EQ(t->ReleaseDC(t.get(), nullptr, dc), 1);
    // Releasing works once; the second call gets a stale handle and reports 0.
    EXPECT_EQ(t->ReleaseDC(t.get(), nullptr, dc), 0);
    EXPECT_EQ(t->CreateFontIndirect(t.get(), nullptr), nullptr);
}

} // namespace
