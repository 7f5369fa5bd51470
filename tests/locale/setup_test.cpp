// The table's locale state: code page and language from the environment, today's date, the date
// check and the locale names.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "counting_host.h"
#include "locale/locale.h"
#include "locale_test_util.h"
#include "test_support.h"

namespace {

using zttest::LocaleEnv;

// The primary language is 0 when the name is not recognised, which differs from "C" and "POSIX",
// which count as English with 9.
struct EnvCase {
    const char *locale;
    int32_t codePage;
    int32_t primary;
};

TEST(LocaleSystem, CodePageAndPrimaryLanguageFollowTheLocaleName) {
    // The encoding suffix has no influence: ru_RU.KOI8-R still gives 1251. For Chinese the region
    // decides the code page, 936 for CN and SG, 950 for TW and HK, while the primary language
    // stays 4. An unknown name such as xx_YY falls back to 1252.
    const EnvCase cases[] = {
        {"ja_JP.UTF-8", 932, 17}, {"zh_CN.UTF-8", 936, 4}, {"zh_SG", 936, 4},
        {"zh_TW.UTF-8", 950, 4},  {"zh_HK.Big5-HKSCS", 950, 4}, {"ko_KR.eucKR", 949, 18},
        {"cs_CZ", 1250, 5},       {"pl_PL.UTF-8", 1250, 21}, {"ro_RO", 1250, 24},
        {"ru_RU.KOI8-R", 1251, 25}, {"uk_UA", 1251, 34},    {"el_GR", 1253, 8},
        {"tr_TR.UTF-8", 1254, 31}, {"he_IL", 1255, 13},    {"ar_EG", 1256, 1},
        {"fa_IR", 1256, 41},      {"lt_LT", 1257, 39},     {"vi_VN", 1258, 42},
        {"th_TH", 874, 30},       {"de_DE@euro", 1252, 7}, {"en_US.UTF-8", 1252, 9},
        {"C", 1252, 9},           {"POSIX", 1252, 9},      {"C.UTF-8", 1252, 9},
        {"xx_YY", 1252, 0},
    };
    for (const EnvCase &c : cases) {
        // The environment changes for each row, so a result remembered from the first row would
        // fail at the second.
        LocaleEnv env(c.locale);
        EXPECT_EQ(ztp::SystemAnsiCodePage(), c.codePage) << c.locale;
        EXPECT_EQ(ztp::SystemPrimaryLanguage(), c.primary) << c.locale;
    }
}

TEST(LocaleSystem, EnvironmentIsReadInPrecedenceOrderAtEachCall) {
    {
        // The four arguments stand in order of precedence. Each following block unsets one more
        // from the front, so the answer moves from 932 to 1251, 1253 and 949.
        LocaleEnv env("ja_JP.UTF-8", "ru_RU", "el_GR", "ko_KR");
        EXPECT_EQ(ztp::SystemAnsiCodePage(), 932);
    }
    {
        LocaleEnv env(std::nullopt, "ru_RU", "el_GR", "ko_KR");
        EXPECT_EQ(ztp::SystemAnsiCodePage(), 1251);
    }
    {
        LocaleEnv env(std::nullopt, std::nullopt, "el_GR", "ko_KR");
        EXPECT_EQ(ztp::SystemAnsiCodePage(), 1253);
    }
    {
        LocaleEnv env(std::nullopt, std::nullopt, std::nullopt, "ko_KR");
        EXPECT_EQ(ztp::SystemAnsiCodePage(), 949);
        EXPECT_EQ(ztp::SystemPrimaryLanguage(), 18);
    }
    {
        LocaleEnv env("", std::nullopt, std::nullopt, "th_TH"); // empty counts as unset
        EXPECT_EQ(ztp::SystemAnsiCodePage(), 874);
    }
    {
        // With no locale at all the result equals that of "C": 1252 and English.
        LocaleEnv env(std::nullopt);
        EXPECT_EQ(ztp::SystemAnsiCodePage(), 1252);
        EXPECT_EQ(ztp::SystemPrimaryLanguage(), 9);
    }
}

TEST(SetCodePage, MapsTheSystemCodePageAndKeepsAChosenCharset) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    // Expected character set for argument 0, which asks for the system's code page. vi_VN has code
    // page 1258 but shares 7 with the western locales.
    struct {
        const char *locale;
        int32_t charset;
    } cases[] = {{"ja_JP", 1}, {"zh_CN", 2}, {"zh_TW", 3}, {"ko_KR", 4}, {"cs_CZ", 5},
                 {"ru_RU", 6}, {"en_US", 7}, {"el_GR", 8}, {"tr_TR", 9}, {"he_IL", 10},
                 {"ar_SA", 11}, {"lv_LV", 12}, {"th_TH", 39}, {"vi_VN", 7}, {"C", 7}};
    for (auto &c : cases) {
        LocaleEnv env(c.locale);
        // The call keeps a character set that is already chosen, so without this reset the 1 from
        // ja_JP would survive into the zh_CN row.
        t->CharsetInUse = 0;
        EXPECT_EQ(t->SetCodePage(t.get(), 0), 1);
        EXPECT_EQ(t->CharsetInUse, c.charset) << c.locale;
        // Unicode counts as not chosen, just like 0, and gives way to the system's character set.
        t->CharsetInUse = CHARSET_UNICODE;
        EXPECT_EQ(t->SetCodePage(t.get(), 0), 1);
        EXPECT_EQ(t->CharsetInUse, c.charset) << c.locale << " from Unicode";
    }
    LocaleEnv env("ja_JP.UTF-8");
    // The environment would give 1, so a 5 that remains shows that the choice was kept and not
    // found again.
    t->CharsetInUse = 5;
    EXPECT_EQ(t->SetCodePage(t.get(), CHARSET_UNICODE), 1);
    EXPECT_EQ(t->CharsetInUse, 5); // a chosen character set stays
    EXPECT_EQ(t->SetCodePage(t.get(), 0), 1);
    EXPECT_EQ(t->CharsetInUse, 5);
    // An explicit number, unlike 0 or CHARSET_UNICODE, replaces even a chosen character set.
    EXPECT_EQ(t->SetCodePage(t.get(), 300), 1);
    EXPECT_EQ(t->CharsetInUse, 300); // stored without a range test
    EXPECT_EQ(t->SetCodePage(t.get(), -4), 1);
    EXPECT_EQ(t->CharsetInUse, -4);
}

TEST(SetLanguage, MapsThePrimaryLanguageWithChineseByCharset) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    // Chinese is settled by the character set and not by the region: with 3 it is language 1,
    // otherwise 2, so zh_CN with 3 gives 1 and zh_TW with 7 gives 2. Languages without a number of
    // their own, such as Hebrew or Romanian, become 6, the number for English.
    struct {
        const char *locale;
        int32_t charset;
        int32_t language;
    } cases[] = {
        {"zh_TW", 3, 1}, {"zh_CN", 2, 2}, {"zh_TW", 7, 2}, {"zh_CN", 3, 1}, {"cs_CZ", 7, 3},
        {"da_DK", 7, 4}, {"nl_NL", 7, 5}, {"en_GB", 7, 6}, {"fi_FI", 7, 7}, {"fr_FR", 7, 8},
        {"de_AT", 7, 9}, {"el_GR", 7, 10}, {"hu_HU", 7, 11}, {"is_IS", 7, 12}, {"it_IT", 7, 13},
        {"ja_JP", 1, 14}, {"ko_KR", 4, 15}, {"nb_NO", 7, 16}, {"nn_NO", 7, 16}, {"pl_PL", 7, 17},
        {"pt_BR", 7, 18}, {"ru_RU", 7, 19}, {"sk_SK", 7, 20}, {"es_MX", 7, 21}, {"sv_SE", 7, 22},
        {"tr_TR", 7, 23}, {"he_IL", 7, 6}, {"ro_RO", 7, 6}, {"ar_EG", 7, 6}, {"C", 7, 6},
        {"xx_YY", 7, 6},
    };
    for (auto &c : cases) {
        LocaleEnv env(c.locale);
        // Set by hand, so that pairs can be tested which SetCodePage would not produce from the
        // same locale.
        t->CharsetInUse = c.charset;
        EXPECT_EQ(t->SetLanguage(t.get(), 0), 1);
        EXPECT_EQ(t->LanguageInUse, c.language) << c.locale << " charset " << c.charset;
    }
    // A nonzero language is stored as given, although 99 lies beyond the 23 languages that have a
    // name.
    EXPECT_EQ(t->SetLanguage(t.get(), 99), 1);
    EXPECT_EQ(t->LanguageInUse, 99);
}

TEST(Creation, SetsCharsetLanguageTodayAndNamesFromTheEnvironment) {
    {
        // Traditional Chinese needs the code page first: the language reads CharsetInUse.
        LocaleEnv env("zh_TW.UTF-8");
        auto t = zttest::MakeTable();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->CharsetInUse, 3);
        EXPECT_EQ(t->LanguageInUse, 1);
    }
    LocaleEnv env(std::nullopt, std::nullopt, std::nullopt, "ja_JP.UTF-8");
    // Creation is bracketed by two clock readings, so a change of hour, day or year in between
    // does not fail the test; each field may match either reading.
    std::time_t before = std::time(nullptr);
    auto t = zttest::MakeTable();
    std::time_t after = std::time(nullptr);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->CharsetInUse, 1);
    EXPECT_EQ(t->LanguageInUse, 14);

    std::tm lo{}, hi{};
    localtime_r(&before, &lo);
    localtime_r(&after, &hi);
    int32_t today[9];
    // ValidateDate works on nine int32_t fields and may change them, so it gets this converted
    // copy and not the table's own record.
    for (int i = 0; i < 9; ++i) today[i] = static_cast<int32_t>(t->Today[i]);
    EXPECT_TRUE(today[zt::kYear] == lo.tm_year || today[zt::kYear] == hi.tm_year);
    EXPECT_TRUE(today[zt::kYday] == lo.tm_yday || today[zt::kYday] == hi.tm_yday);
    EXPECT_TRUE(today[zt::kHour] == lo.tm_hour || today[zt::kHour] == hi.tm_hour);
    EXPECT_EQ(zt::ValidateDate(t.get(), today), 1);

    ServicesState *s = t->State;
    // The index is the language number that SetLanguage stores: 14 for ja_JP finds "jpn". Entry 0
    // has no name because numbering starts at 1.
    const char *names[] = {nullptr, "cht", "chs", "csy", "dan", "nld", "english", "fin", "fra",
                           "deu", "ell", "hun", "isl", "ita", "jpn", "kor", "norwegian", "plk",
                           "ptg", "rus", "sky", "esp", "sve", "trk"};
    EXPECT_EQ(s->LocaleNames[0], nullptr);
    for (int i = 1; i < 24; ++i) {
        ASSERT_NE(s->LocaleNames[i], nullptr) << i;
        EXPECT_STREQ(s->LocaleNames[i], names[i]);
    }
}

// The result cannot be told from comparing in and out. In the "day 0" row both are equal and the
// result is still 0, since 0 is the reset value for a day and also an invalid one. A record whose
// day was reset therefore fails again when checked a second time.
struct DateCase {
    const char *what;
    int32_t in[9];
    int32_t out[9];
    int32_t result;
};

TEST(ValidateDate, ResetsEachFieldOutOfRangeAndChecksEveryOne) {
    // Fields: sec, min, hour, mday, mon, year, wday, yday, isdst.
    const DateCase cases[] = {
        {"valid", {59, 59, 23, 31, 11, 98, 6, 365, 1}, {59, 59, 23, 31, 11, 98, 6, 365, 1}, 1},
        {"29 Feb 1900", {0, 0, 0, 29, 1, 0, 0, 59, 0}, {0, 0, 0, 29, 1, 0, 0, 59, 0}, 1},
        {"29 Feb 2100", {0, 0, 0, 29, 1, 200, 0, 59, 0}, {0, 0, 0, 29, 1, 200, 0, 59, 0}, 1},
        {"29 Feb 2001", {0, 0, 0, 29, 1, 101, 0, 59, 0}, {0, 0, 0, 0, 1, 101, 0, 59, 0}, 0},
        {"31 Apr", {0, 0, 0, 31, 3, 98, 0, 0, 0}, {0, 0, 0, 0, 3, 98, 0, 0, 0}, 0},
        {"month 12 day 31", {0, 0, 0, 31, 12, 98, 0, 0, 0}, {0, 0, 0, 31, 0, 98, 0, 0, 0}, 0},
        {"month 12 day 40", {0, 0, 0, 40, 12, 98, 0, 0, 0}, {0, 0, 0, 0, 0, 98, 0, 0, 0}, 0},
        {"seconds 60", {60, 5, 6, 7, 8, 98, 2, 100, 1}, {0, 5, 6, 7, 8, 98, 2, 100, 1}, 0},
        {"day 0", {0, 0, 0, 0, 5, 98, 0, 0, 0}, {0, 0, 0, 0, 5, 98, 0, 0, 0}, 0},
        {"all wrong",
         {-1, 60, 24, 32, -1, 12345, 7, 366, -9},
         {0, 0, 0, 0, 0, 12345, 0, 0, -9}, 0},
        {"yday -1 wday -1", {1, 2, 3, 4, 5, 6, -1, -1, 0}, {1, 2, 3, 4, 5, 6, 0, 0, 0}, 0},
        {"year and dst untouched", {0, 0, 0, 1, 0, -3000, 0, 0, 77}, {0, 0, 0, 1, 0, -3000, 0, 0, 77}, 1},
    };
    for (const DateCase &c : cases) {
        int32_t r[9];
        // ValidateDate corrects the record in place, so it works on a copy of the constant row.
        std::memcpy(r, c.in, sizeof r);
        EXPECT_EQ(zt::ValidateDate(nullptr, r), c.result) << c.what;
        for (int i = 0; i < 9; ++i) EXPECT_EQ(r[i], c.out[i]) << c.what << " field " << i;
    }
}

TEST(DaysInMonth, CountsWithoutCenturyRuleAndRejectsBadMonths) {
    struct {
        int32_t month, year, count, result;
    } cases[] = {
        {0, 98, 31, 1},  {1, 98, 28, 1},   {1, 96, 29, 1},  {1, 0, 29, 1},  {1, 200, 29, 1},
        {1, 101, 28, 1}, {1, -1901, 28, 1}, {1, -1904, 29, 1}, {3, 98, 30, 1}, {5, 98, 30, 1},
        {8, 98, 30, 1},  {10, 98, 30, 1},  {11, 98, 31, 1}, {6, 98, 31, 1}, {12, 98, 31, 0},
        {-1, 98, 31, 0}, {1, 2147483647, 28, 1},
    };
    for (auto &c : cases) {
        int32_t r[9] = {0, 0, 0, 1, c.month, c.year, 0, 0, 0};
        // No month has -7 days, so a call that stores nothing is noticed, also for the rejected
        // months.
        int32_t count = -7;
        EXPECT_EQ(zt::DaysInMonth(nullptr, r, &count), c.result) << c.month << "/" << c.year;
        EXPECT_EQ(count, c.count) << c.month << "/" << c.year;
    }
    int32_t r[9] = {0, 0, 0, 1, 1, 98, 0, 0, 0};
    EXPECT_EQ(zt::DaysInMonth(nullptr, r, nullptr), 0);
}

TEST(SetToday, StoresAValidRecordOnlyAndLeavesTheCallersRecordAlone) {
    auto t = zttest::MakeTable();
    ASSERT_TRUE(t);
    const int32_t good[9] = {9, 5, 15, 16, 11, 98, 3, 349, 0};
    EXPECT_EQ(zt::SetToday(t.get(), good), 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t->Today[i], good[i]);
    // The year differs from the good record as well, so a partial store before the check of the
    // seconds would show up in Today.
    int32_t bad[9] = {60, 5, 15, 16, 11, 99, 3, 349, 0};
    EXPECT_EQ(zt::SetToday(t.get(), bad), 0);
    EXPECT_EQ(bad[0], 60); // checked on a copy
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t->Today[i], good[i]);
    // A null record means the current time. The next line relies on the clock not standing in
    // 1998.
    EXPECT_EQ(zt::SetToday(t.get(), nullptr), 1);
    EXPECT_NE(t->Today[zt::kYear], 98);
}

TEST(LocaleNames, AFailedCopyLeavesOneEntryNullAndTheRestFilled) {
    zttest::CountingHost host;
    {
        auto t = zttest::MakeTable(host.ops());
        ASSERT_TRUE(t);
        // Creation has already filled the names. Releasing them first makes InitLocaleNames
        // allocate again, and failAt is set after that, so its count starts with entry 1.
        zt::ReleaseLocaleNames(t.get());
        host.failAt(3); // the copy of LanguageId 3 ("csy")
        // Returns 0 for the failure but goes on to the remaining entries, as the loop below
        // checks.
        EXPECT_EQ(zt::InitLocaleNames(t.get()), 0);
        host.reset();
        ServicesState *s = t->State;
        EXPECT_EQ(s->LocaleNames[3], nullptr);
        for (int i = 1; i < 24; ++i)
            if (i != 3) {
                EXPECT_NE(s->LocaleNames[i], nullptr) << i;
            }
    }
    // Read after the inner scope has destroyed the table, so it also proves that the release copes
    // with a null entry in the middle.
    EXPECT_EQ(host.liveBlocks(), 0) << host.report();
}

TEST(LocaleNames, CreationAndFormattingLeaveNothingBehindUnderAllocationFailure) {
    zttest::CountingHost host;
    // The first block is the work repeated under failing allocations. The second gets the number
    // of the failed call and checks that this run left no block behind, whether creation failed or
    // only the formatting did.
    long failures = zttest::ForEachAllocationFailure(
        host,
        [&] {
            // Created directly because a null result is expected here when an allocation fails.
            // The early return then leaves the check of live blocks to show that a half-built
            // table was cleaned up.
            ZAPIServices *t = ZTSACreateZAPIServices(host.ops(), 0, zttest::ModuleDir().c_str(),
                                                     nullptr);
            if (!t) return;
            int32_t date[9] = {9, 5, 15, 16, 11, 98, 3, 349, 0};
            char buf[64];
            TextSpan span{buf, sizeof buf};
            t->FormatDateTime(t, date, 81, 0, 9, &span);
            // The span is passed by address and may have been changed by the first call, so it is
            // set up again.
            span = {buf, sizeof buf};
            t->FormatDateTime(t, date, 109, 0, 14, &span);
            ZTSADestroyZAPIServices(t);
        },
        [&](long n) { EXPECT_EQ(host.liveBlocks(), 0) << "failing call " << n << host.report(); });
    // The 23 locale names alone need 23 allocations, so a lower count would mean that the loop
    // ended before much of the work was reached.
    EXPECT_GT(failures, 24);
}

} // namespace
