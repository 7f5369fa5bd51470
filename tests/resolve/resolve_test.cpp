// The formats file and reader-module resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/state.h"
#include "counting_host.h"
#include "test_support.h"

namespace {

using zttest::MakeTable;
using zttest::TestModuleDir;

// Builds the detection result that a lookup starts from. Refinements not given stay 0, and a 0
// still counts as a part of the longer keys.
DetectInfo Info(int32_t format, int32_t kind, int32_t r1 = 0, int32_t r2 = 0, int32_t r3 = 0) {
    DetectInfo info;
    // Clears the fields that are not set below as well, so no stray stack contents can influence a
    // lookup.
    std::memset(&info, 0, sizeof info);
    info.format = format;
    info.readerKind = kind;
    info.refinement1 = r1;
    info.refinement2 = r2;
    info.refinement3 = r3;
    return info;
}

// What one lookup returned. With result 0 both names are empty, so a whole answer can be compared
// field by field.
struct Answer {
    int32_t result;
    std::string module;
    std::string entry;
};

// Calls the resolver through the table and turns the buffers into strings. It also checks on each
// failed lookup that neither buffer was touched, so tests that use it need not do so themselves.
Answer ResolveWith(ZAPIServices *t, const DetectInfo &info) {
    char module[128], entry[128];
    std::memset(module, '#', sizeof module);
    std::memset(entry, '#', sizeof entry);
    // Ends the filling with a NUL, so an untouched buffer reads as a string of exactly 127 '#'.
    module[127] = entry[127] = '\0';
    // The sizes passed are 100 although the arrays have 128 bytes, which keeps the closing NUL at
    // 127 out of the callee's reach.
    int32_t r = t->ResolveReaderModule(t, &info, module, 100, entry, 100, 0);
    if (!r) {
        // Nothing is written on failure.
        EXPECT_EQ(std::string(module), std::string(127, '#'));
        EXPECT_EQ(std::string(entry), std::string(127, '#'));
        return {0, "", ""};
    }
    return {r, module, entry};
}

// Supplies tables whose formats file is written by the test. GoogleTest makes a new fixture object
// for each test, so the directory and the counter start afresh.
class Resolve : public ::testing::Test {
protected:
    zttest::TablePtr TableWith(const std::string &ini) {
        // The number keeps files apart when one test makes several tables, as the loop over the
        // worked examples does.
        std::string path = dir.write("formats-" + std::to_string(++files) + ".ini", ini);
        return MakeTable(nullptr, TestModuleDir("detect"), path.c_str());
    }
    zttest::TempDir dir;
    int files = 0;
};

TEST_F(Resolve, WorkedExamples) {
    // Keys grow from the format number alone to all five numbers joined by dots, and the first
    // value that is not empty decides. So 123=abcsr.dll beats 123.1=xyz, while an empty 123= lets
    // 123.1=later through. A bare abc becomes abcsr.dll. A value that already contains sr.dll is
    // kept as the module name, and what stands before sr.dll becomes the prefix of the entry name,
    // even when that is empty. Kind 2 gets the SS form of the entry name. Negative numbers appear
    // in keys with their sign.
    struct Case {
        const char *ini;
        DetectInfo info;
        Answer want;
    } cases[] = {
        {"[Formats]\n123.1=abc\n", Info(123, 1), {1, "abcsr.dll", "abcGetReaderInterface"}},
        {"[Formats]\n123=abcsr.dll\n123.1=xyz\n", Info(123, 1),
         {1, "abcsr.dll", "abcGetReaderInterface"}},
        {"[Formats]\n123=abc.dll\n", Info(123, 1), {0, "", ""}},
        {"[Formats]\n123=\n", Info(123, 1), {0, "", ""}},
        {"[Formats]\n123.2=abc\n", Info(123, 2), {1, "abcsr.dll", "abcGetSSReaderInterface"}},
        {"[Formats]\n123=\n123.1=later\n", Info(123, 1),
         {1, "latersr.dll", "laterGetReaderInterface"}},
        {"[Formats]\n123=abcsr.dll.old\n", Info(123, 1),
         {1, "abcsr.dll.old", "abcGetReaderInterface"}},
        {"[Formats]\n7.9=odd\n", Info(7, 9), {1, "oddsr.dll", "oddGetReaderInterface"}},
        {"[Formats]\n5.1.2.3.4=deep\n", Info(5, 1, 2, 3, 4),
         {1, "deepsr.dll", "deepGetReaderInterface"}},
        {"[Formats]\n5.1.2.3=deep\n", Info(5, 1, 2, 3, 4),
         {1, "deepsr.dll", "deepGetReaderInterface"}},
        {"[Formats]\n-5.1.-2.0.-2147483648=neg\n", Info(-5, 1, -2, 0, INT32_MIN),
         {1, "negsr.dll", "negGetReaderInterface"}},
        {"[Formats]\n123=sr.dll\n", Info(123, 1), {1, "sr.dll", "GetReaderInterface"}},
        {"[Other]\n123=abc\n", Info(123, 1), {0, "", ""}},
        {"[Formats]\n124=abc\n", Info(123, 1), {0, "", ""}},
    };
    for (const Case &c : cases) {
        // Each row needs a table of its own, because the formats file is fixed when the table is
        // made.
        auto t = TableWith(c.ini);
        ASSERT_TRUE(t);
        Answer a = ResolveWith(t.get(), c.info);
        EXPECT_EQ(a.result, c.want.result) << c.ini;
        EXPECT_EQ(a.module, c.want.module) << c.ini;
        EXPECT_EQ(a.entry, c.want.entry) << c.ini;
    }
}

TEST_F(Resolve, LongValuesAreCutToSixtyThreeCharacters) {
    // The value is read into 64 bytes, so 63 of the 100 letters survive.
    auto t = TableWith("[Formats]\n1=" + std::string(100, 'p') + "\n");
    ASSERT_TRUE(t);
    // 63 + 6 + 1 = 70 for the module with "sr.dll", and 63 + 20 + 1 = 84 for the entry with
    // "GetSSReaderInterface".
    char module[70], entry[84]; // the longest names and their terminators
    // Kind 2 is chosen because its entry suffix is longer than the one for kind 1.
    DetectInfo info = Info(1, 2);
    ASSERT_EQ(t->ResolveReaderModule(t.get(), &info, module, sizeof module,
                                     entry, sizeof entry, 0),
              1);
    EXPECT_EQ(std::string(module), std::string(63, 'p') + "sr.dll");
    EXPECT_EQ(std::string(entry), std::string(63, 'p') + "GetSSReaderInterface");
}

TEST_F(Resolve, NamesThatDoNotFitGiveZeroAndWriteNothing) {
    auto t = TableWith("[Formats]\n1=abc\n");
    ASSERT_TRUE(t);
    DetectInfo info = Info(1, 1);
    // "abcsr.dll" needs 10 bytes, "abcGetReaderInterface" 22.
    struct Case {
        // Each buffer is tried one byte too small while the other would do, then with size 0 and
        // with a negative size. A single misfit is enough to refuse the whole call.
        int32_t moduleSize, entrySize, result;
    } cases[] = {{10, 22, 1}, {9, 22, 0}, {10, 21, 0}, {0, 22, 0}, {10, -1, 0}, {64, 64, 1}};
    for (const Case &c : cases) {
        char module[80], entry[80];
        // The arrays are larger than the largest size in the table, so the byte just past the
        // stated size exists and can be checked for its filling.
        std::memset(module, 'm', sizeof module);
        std::memset(entry, 'e', sizeof entry);
        int32_t r = t->ResolveReaderModule(t.get(), &info, module, c.moduleSize, entry,
                                           c.entrySize, 0);
        EXPECT_EQ(r, c.result) << c.moduleSize << " " << c.entrySize;
        if (r) {
            EXPECT_STREQ(module, "abcsr.dll");
            EXPECT_STREQ(entry, "abcGetReaderInterface");
            // The rest of each buffer is zero-filled, and nothing beyond its size is touched.
            for (int i = 9; i < c.moduleSize; ++i) EXPECT_EQ(module[i], 0);
            for (int i = 21; i < c.entrySize; ++i) EXPECT_EQ(entry[i], 0);
            EXPECT_EQ(module[c.moduleSize], 'm');
            EXPECT_EQ(entry[c.entrySize], 'e');
        } else {
            // Both first bytes are intact even when just one name was too long, so both sizes have
            // to be checked before either name is written.
            EXPECT_EQ(module[0], 'm');
            EXPECT_EQ(entry[0], 'e');
        }
    }
    char entry[40];
    EXPECT_EQ(t->ResolveReaderModule(t.get(), &info, nullptr, 10, entry, 40, 0), 0);
    // One array can stand for both outputs here, since a refused call has nothing to write.
    EXPECT_EQ(t->ResolveReaderModule(t.get(), nullptr, entry, 40, entry, 40, 0), 0);
}

// Slot 7 is called through the table, shortest key first, with the library's fixed arguments.
struct Recorded {
    // One string per call, in the form section|key|default|size|reserved, so order and arguments
    // are compared together.
    std::vector<std::string> calls;
    // The key that gets an answer. For other keys the callback reports an empty value, which makes
    // the resolver go on.
    std::string answerKey;
    std::string answer;
};
// Lets the callback find the test's record. It points to a local of the running test, so it has to
// be set before the table is used and is stale once that test ends.
Recorded *gRecorded;

// Stands in for the library's own profile lookup and keeps its contract: the text is cut to size
// and terminated, and the length stored is returned.
int32_t ZT_CALL RecordingProfile(ZAPIServices *, const char *section, const char *key,
                                 const char *def, char *out, int32_t size, int32_t reserved) {
    gRecorded->calls.push_back(std::string(section) + "|" + key + "|" + def + "|" +
                               std::to_string(size) + "|" + std::to_string(reserved));
    if (key == gRecorded->answerKey) {
        std::snprintf(out, static_cast<size_t>(size), "%s", gRecorded->answer.c_str());
        return static_cast<int32_t>(std::strlen(out));
    }
    out[0] = '\0';
    return 0;
}

TEST_F(Resolve, KeysGoThroughSlotSevenShortestFirst) {
    auto t = MakeTable(nullptr, TestModuleDir("detect"));
    ASSERT_TRUE(t);
    Recorded rec;
    gRecorded = &rec;
    // Replacing the slot shows that the resolver goes through the table and not straight to its
    // own reader. A host that puts in a function of its own therefore controls the lookups.
    t->GetFormatsProfileString = RecordingProfile;
    DetectInfo info = Info(123, 1, 7, 8, 9);

    // Matches none of the keys, so the search runs to its end and all five keys are recorded.
    rec.answerKey = "none";
    EXPECT_EQ(ResolveWith(t.get(), info).result, 0);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{
                             "Formats|123||64|2", "Formats|123.1||64|2", "Formats|123.1.7||64|2",
                             "Formats|123.1.7.8||64|2", "Formats|123.1.7.8.9||64|2"}));

    rec.calls.clear();
    // The third key in order, so the record has to stop after three calls.
    rec.answerKey = "123.1.7";
    rec.answer = "mid";
    Answer a = ResolveWith(t.get(), info);
    EXPECT_EQ(a.result, 1);
    EXPECT_EQ(a.module, "midsr.dll");
    EXPECT_EQ(rec.calls.size(), 3u); // longer keys are not consulted
}

// calls counts the queries; result and text are what the callback will answer; info, key and size
// keep the arguments of the latest query for the test to check.
struct HostHook {
    int calls = 0;
    int32_t result = 1;
    std::string text;
    const DetectInfo *info = nullptr;
    std::string key;
    int32_t size = 0;
};
HostHook *gHook;

// Writes the text whatever the result is. A row with result 0 thus shows that the resolver goes by
// the return value and not by what lies in the buffer.
int32_t ZT_CALL HostQuery(ZAPIServices *, DetectInfo *info, const char *key, char *buf,
                          int32_t size) {
    gHook->calls++;
    gHook->info = info;
    gHook->key = key;
    gHook->size = size;
    std::snprintf(buf, static_cast<size_t>(size), "%s", gHook->text.c_str());
    return gHook->result;
}

TEST_F(Resolve, TheHostHookChoosesTheSection) {
    // The section name is "zt", up to three characters of the host's text, then "ve": ab gives
    // ztabve, xyzzy is cut to xyz and gives ztxyzve, an empty text gives ztve.
    auto t = TableWith("[Formats]\n1=plain\n[ztabve]\n1=two\n[ztxyzve]\n1=three\n[ztve]\n1=none\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->QueryHostString, nullptr); // never filled by the library
    HostHook hook;
    gHook = &hook;
    t->QueryHostString = HostQuery;
    DetectInfo info = Info(1, 1);
    struct Case {
        const char *text;
        int32_t result;
        // Null where the lookup must fail. With result 0, or with qqq, which has no section, the
        // resolver does not fall back to [Formats], although that has an entry for the format.
        const char *module;
    } cases[] = {{"ab", 1, "twosr.dll"},   {"xyz", 1, "threesr.dll"}, {"xyzzy", 1, "threesr.dll"},
                 {"", 1, "nonesr.dll"},    {"ab", 0, nullptr},        {"qqq", 1, nullptr}};
    for (const Case &c : cases) {
        hook.text = c.text;
        hook.result = c.result;
        hook.calls = 0;
        Answer a = ResolveWith(t.get(), info);
        // One question per lookup, however many keys are tried afterwards.
        EXPECT_EQ(hook.calls, 1);
        // The hook receives the caller's own structure, not a copy.
        EXPECT_EQ(hook.info, &info);
        EXPECT_EQ(hook.key, "ZAPI");
        EXPECT_EQ(hook.size, 512);
        EXPECT_EQ(a.result, c.module ? 1 : 0) << c.text << " " << c.result;
        if (c.module) {
            EXPECT_EQ(a.module, c.module);
        }
    }
}

// ---- Which file slot 7 reads ----

// Puts the test detector into a fixture module directory, so that a table can be made over it
// without finding "jxad.dll" by its bare name (which sanitizer builds cannot do: their dlopen
// runs from the sanitizer's library, whose search path is not the test's).
void AddDetector(const std::string &dir) {
    // dir has to end in '/', since the name is appended directly. create_symlink throws if the
    // link is already there, so call this once per directory.
    std::filesystem::create_symlink(TestModuleDir("detect") + "jxad.dll", dir + "jxad.dll");
}

TEST(FormatsFile, ProfilePathWinsOverTheModuleDirectory) {
    zttest::TempDir mods, other;
    mods.write("formats.ini", "[Formats]\nk=from module dir\n");
    std::string profile = other.write("mine.ini", "[Formats]\nk=from profile path\n");
    AddDetector(mods.path());
    char out[64];
    // Both sources hold the same key with different values, so the text alone tells which file was
    // read.
    auto both = MakeTable(nullptr, mods.path(), profile.c_str());
    ASSERT_TRUE(both);
    EXPECT_EQ(both->GetFormatsProfileString(both.get(), "Formats", "k", "", out, 64, 2), 17);
    EXPECT_STREQ(out, "from profile path");
    // Drops the closing '/' of the path, so the library has to put in the separator itself before
    // "formats.ini".
    auto dirOnly = MakeTable(nullptr, mods.path().substr(0, mods.path().size() - 1), nullptr);
    ASSERT_TRUE(dirOnly);
    EXPECT_EQ(dirOnly->GetFormatsProfileString(dirOnly.get(), "Formats", "k", "", out, 64, 2), 15);
    EXPECT_STREQ(out, "from module dir");
}

TEST(FormatsFile, WithoutEitherTheCurrentDirectoryIsRead) {
    zttest::TempDir cwd;
    cwd.write("formats.ini", "[DecorativeFontFaces]\nZapf.Dingbats=1\n");
    auto t = MakeTable(nullptr, TestModuleDir("detect"));
    ASSERT_TRUE(t);
    // A table made without a module directory; the detector itself came from the one above.
    char *saved = t->State->ModuleDirectory;
    // Must come after the table is made: with no profile path and no directory, a lookup is left
    // with the current directory.
    t->State->ModuleDirectory = nullptr;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    char out[64];
    int32_t n = t->GetFormatsProfileString(t.get(), "DecorativeFontFaces", "zapf.dingbats", "",
                                           out, 64, 2);
    // The current directory belongs to the whole process, so it is put back before the results are
    // checked, and the saved pointer returns to the table before t is released.
    ASSERT_EQ(chdir(old), 0);
    t->State->ModuleDirectory = saved;
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(out, "1");
}

TEST(FormatsFile, AComposedPathOver259CharactersReadsAsMissing) {
    zttest::TempDir root;
    // A module directory whose "formats.ini" path is exactly 259, then 260 characters long.
    for (size_t total : {259u, 260u}) {
        std::string dir = root.path();
        // 259 - 11 = 248 characters are left for the directory, its closing '/' included, and 249
        // in the second round.
        const size_t want = total - std::strlen("formats.ini");
        while (dir.size() < want) {
            // Components of at most 60 characters with their '/', never leaving just one.
            size_t left = want - dir.size();
            // With 130 characters left, the steps are 60, 35 and 35. Taking 60 from 61 would leave
            // a single '/' and no name, which is why a remainder from 61 to 120 is halved.
            size_t step = left > 120 ? 60 : left > 60 ? left / 2 : left;
            // The letter differs between the two rounds, so the second tree does not share
            // directories with the first.
            dir += std::string(step - 1, total == 259 ? 'a' : 'b') + "/";
        }
        ASSERT_EQ(dir.size(), want);
        std::filesystem::create_directories(dir);
        std::string file = dir + "formats.ini";
        ASSERT_EQ(file.size(), total);
        {
            std::FILE *f = std::fopen(file.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("[Formats]\nk=found\n", f);
            std::fclose(f);
        }
        // The detector's name is three characters shorter than "formats.ini", so its path has 257
        // characters even in the second round, and the table can still be made there.
        AddDetector(dir);
        auto t = MakeTable(nullptr, dir, nullptr);
        ASSERT_TRUE(t);
        char out[64];
        int32_t n = t->GetFormatsProfileString(t.get(), "Formats", "k", "default", out, 64, 2);
        if (total <= 259) {
            EXPECT_STREQ(out, "found");
            EXPECT_EQ(n, 5);
        } else {
            // The file exists and could be opened; the length of its path alone makes it count as
            // missing, and the default comes back with its length, 7.
            EXPECT_STREQ(out, "default");
            EXPECT_EQ(n, 7);
        }
    }
}

TEST(FormatsFile, AMissingFileResolvesNothing) {
    auto t = MakeTable(nullptr, TestModuleDir("detect"), "/nonexistent/formats.ini");
    ASSERT_TRUE(t);
    // Without a readable file all keys come back empty, so the lookup ends with 0 instead of a
    // separate error.
    EXPECT_EQ(ResolveWith(t.get(), Info(1, 1)).result, 0);
    char out[16];
    EXPECT_EQ(t->GetFormatsProfileString(t.get(), "Formats", "1", "dflt", out, 16, 2), 4);
    EXPECT_STREQ(out, "dflt");
}

TEST(FormatsFile, ResolutionAllocatesNothing) {
    // Declared before the table, so it is destroyed after it and the table never outlives its
    // allocator.
    zttest::CountingHost host;
    zttest::TempDir dir;
    std::string ini = dir.write("f.ini", "[Formats]\n1=abc\n");
    auto t = MakeTable(host.ops(), TestModuleDir("detect"), ini.c_str());
    ASSERT_TRUE(t);
    // Counted after the table is made, so allocations made during setup do not matter. The lookup
    // has to succeed as well, or the unchanged count would say little about the full path.
    const long calls = host.allocCalls();
    EXPECT_EQ(ResolveWith(t.get(), Info(1, 1)).result, 1);
    EXPECT_EQ(host.allocCalls(), calls);
}

} // namespace
