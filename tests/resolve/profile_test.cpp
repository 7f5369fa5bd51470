// The profile reader behind the formats file.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/profile.h"
#include "test_support.h"

namespace {

// One row of the table: a text, the question put to the reader and the answer expected. The same
// rows drive the in-memory test and the file test, so a new row is checked both ways.
struct Case {
    std::string text;
    std::optional<std::string> section; // nullopt: a null section
    std::optional<std::string> key;
    // Can be null, which the reader treats as an empty default.
    const char *def;
    // Capacity told to the reader, terminator included. It has to stay below the 128 bytes of the
    // tests' buffer, because the byte at this index serves as a guard.
    int32_t size;
    // Also fixes the expected return value, which is this text's length without the terminator.
    std::string want;
    const char *what;
    // Turns nullopt into a null pointer, which is not the same as an empty name: "" matches the
    // header "[]", while null leads to the default. The pointer stays good as long as the row
    // does.
    const char *Section() const { return section ? section->c_str() : nullptr; }
    const char *Key() const { return key ? key->c_str() : nullptr; }
};

using namespace std::string_literals;

// Rows with a NUL inside carry the s suffix, because a plain literal would be cut at the first NUL
// on its way into std::string. The order of the reader's steps shows in the rows with a small
// size. With size 4, "abcdef" in quotes first loses its quotes and is then cut to abc; cutting
// first would leave a quote and two letters. In the same way "ab" and four blanks is trimmed
// before the cut, so the result is ab with length 2, not 3.
const Case kCases[] = {
    {"[Formats]\n123=abc\n", "Formats", "123", "", 64, "abc", "plain"},
    {"[formats]\nKEY=v\n", "FORMATS", "key", "", 64, "v", "names ignore case"},
    {"  [  Formats  ]  \n  key   =   some value  \n", "Formats", "key", "", 64, "some value",
     "blanks around names and values"},
    {"[s]\n\tk\t=\tv\t\n", "s", "k", "", 64, "v", "tabs are blanks"},
    {"[s]\nmy key=1\n", "s", "my key", "", 64, "1", "blanks inside a key count"},
    {"[s]\nmy key=1\n", "s", "my  key", "d", 64, "d", "inner blanks must match"},
    {"[s]\nmy key=1\n", "s", "mykey", "d", 64, "d", "inner blanks are not dropped"},
    {"[s]\nk=1\n", " s ", "  k ", "", 64, "1", "blanks around the asked names"},
    {"[s]\nk=v", "s", "k", "", 64, "v", "no line end at the end"},
    {"[s]\r\nk=v\r\nj=w\r\n", "s", "k", "", 64, "v", "CR LF"},
    {"[s]\rk=v\rj=w", "s", "j", "", 64, "w", "lone CR"},
    {"[s]\nk=v\n", "s", "absent", "dflt", 64, "dflt", "missing key: the default"},
    {"[s]\nk=v\n", "t", "k", "dflt", 64, "dflt", "missing section: the default"},
    {"[s]\nk=v\n", "s", "absent", nullptr, 64, "", "null default is empty"},
    {"[s]\nk=v\n", "s", "absent", " d f \t ", 64, " d f", "the default loses trailing blanks"},
    {"[s]\nk=\nk=2\n", "s", "k", "dflt", 64, "", "an empty value is found, not the default"},
    {"[s]\nk=   \n", "s", "k", "dflt", 64, "", "a blank value is empty"},
    {"[s]\nk=1\nK=2\n", "s", "k", "", 64, "1", "the first line of a key wins"},
    {"[s]\na=1\n[t]\nb=2\n[S]\nc=3\n", "s", "c", "d", 64, "d",
     "only the first section of a name is read"},
    {"[s]\na=1\n[t]\nb=2\n[s]\nc=3\n", "s", "a", "", 64, "1", "first section found"},
    {"[s]\n[t]\nk=1\n", "s", "k", "d", 64, "d", "a key of the next section is not ours"},
    {"k=0\n[s]\nk=1\n", "s", "k", "", 64, "1", "lines before any section belong to none"},
    {"[]\nk=e\n", "", "k", "", 64, "e", "an empty section name"},
    {"[s]\n;k=1\nk=2\n", "s", "k", "", 64, "2", "comment lines"},
    {"[s]\n   ; k=1\n", "s", "k", "d", 64, "d", "indented comment lines"},
    {"[s]\nk=a ; b\n", "s", "k", "", 64, "a ; b", "no inline comments"},
    {"[s]\nk=\"q\"\n", "s", "k", "", 64, "q", "double quotes are discarded"},
    {"[s]\nk=  ' a b '  \n", "s", "k", "", 64, " a b ", "single quotes keep the blanks inside"},
    {"[s]\nk=\"\"\n", "s", "k", "d", 64, "", "a quoted empty value is empty"},
    {"[s]\nk=\"\n", "s", "k", "", 64, "\"", "a lone quote stays"},
    {"[s]\nk=\"q\n", "s", "k", "", 64, "\"q", "an unclosed quote stays"},
    {"[s]\nk=\"q'\n", "s", "k", "", 64, "\"q'", "quotes must match"},
    {"[s]\nk=a\"q\"\n", "s", "k", "", 64, "a\"q\"", "quotes inside stay"},
    {"[s]\nk=\"\"q\"\"\n", "s", "k", "", 64, "\"q\"", "one pair only"},
    {"[s]\nk=\"abcdef\"\n", "s", "k", "", 4, "abc", "a quoted value is cut after the quote goes"},
    {"[s]\nk=\"abc\"\n", "s", "k", "", 4, "abc", "a quoted value that just fits"},
    {"[s]\n#k=1\n", "s", "#k", "", 64, "1", "'#' starts no comment"},
    {"[s]\nk=a=b\n", "s", "k", "", 64, "a=b", "the first '=' splits"},
    {"[s]\n=e\n", "s", "", "", 64, "e", "an empty key"},
    {"[s]\nk=abcdef\n", "s", "k", "", 4, "abc", "cut to size - 1"},
    {"[s]\nk=abcdef\n", "s", "k", "", 1, "", "size 1 holds the terminator only"},
    {"[s]\nk=v\n", "s", "x", "defaultvalue", 4, "def", "the default is cut too"},
    {"[s]\nk=ab    \n", "s", "k", "", 4, "ab", "trailing blanks go before the cut"},
    {"[s]\nk=abc  d\n", "s", "k", "", 5, "abc ", "inner blanks survive the cut"},
    {"[a]b]\nk=1\n", "a]b", "k", "", 64, "1", "a header runs to the last ']'"},
    {"[a]b]\nk=1\n", "a", "k", "d", 64, "d", "not to the first"},
    {"[s] trailing text\nk=1\n", "s", "k", "", 64, "1", "text after ']' is ignored"},
    {"[s]\nk=1\n[broken\nj=2\n", "s", "j", "", 64, "2", "a header without ']' is ignored"},
    {"[s]\nnovalue\nk=1\n", "s", "novalue", "d", 64, "d", "a line without '=' is no key"},
    {"[s]\nk=ab\0cd\nj=2\n"s, "s", "k", "", 64, "ab", "NUL ends the value"},
    {"[s]\nk=ab\0cd\nj=2\n"s, "s", "j", "", 64, "2", "the line after a NUL is read"},
    {"[s]\nk\0=1\nk=2\n"s, "s", "k", "", 64, "2", "NUL before '=': no key on that line"},
    {"[s\0]\nk=1\n"s, "s", "k", "d", 64, "d", "NUL inside a header: no header"},
    {"[s]\nk=1\0"s, "s", "k", "", 64, "1", "NUL as the last byte"},
    {"\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "", 64, "1", "a byte-order mark is skipped"},
    {"\xEF[s]\nk=1\n", "s", "k", "d", 64, "d", "half a mark is text"},
    {"\xEF\xBBk=1\n[s]\nk=2\n", "s", "k", "", 64, "2", "half a mark before a key"},
    {"[s]\n" + std::string(100000, 'x') + "=1\nk=2\n", "s", "k", "", 64, "2", "a long line"},
    {"[s]\nk=" + std::string(100000, 'v') + "\n", "s", "k", "", 64, std::string(63, 'v'),
     "a long value"},
    {"[" + std::string(5000, 's') + "]\nk=1\n", std::string(5000, 's'), "k", "", 64, "1",
     "a long section name"},
    {"[s]\nk=1\n", std::nullopt, "k", "d", 64, "d", "no section: the default"},
    {"[s]\nk=1\n", "s", std::nullopt, "d", 64, "d", "no key: the default"},
    {"", "s", "k", "d", 64, "d", "empty text"},
};

TEST(ProfileReader, Semantics) {
    for (const Case &c : kCases) {
        char out[128];
        // The '#' filling makes a missing terminator or a stray write visible.
        std::memset(out, '#', sizeof out);
        // The text goes in as pointer and length, so rows with embedded NULs reach the reader
        // whole.
        int32_t n = ztp::GetProfileStringFromText(c.Section(), c.Key(), c.def, out, c.size,
                                                  c.text.data(), c.text.size());
        EXPECT_STREQ(out, c.want.c_str()) << c.what;
        // The length counts what was stored, not what was found: abcdef with size 4 gives 3.
        EXPECT_EQ(n, static_cast<int32_t>(c.want.size())) << c.what;
        // out[c.size] is the first byte the reader may not touch. With size 1 that is out[1],
        // right after the lone terminator.
        EXPECT_EQ(out[c.size], '#') << c.what << ": wrote past the buffer";
    }
}

// Puts the same rows through the path-based entry point, where long lines and values may arrive in
// several reads. The answers must not depend on where a read happens to end.
TEST(ProfileReader, FilesReadTheSameInPieces) {
    zttest::TempDir dir;
    int i = 0;
    for (const Case &c : kCases) {
        // The counter gives each row its own file, so no row can see the text of another.
        std::string path = dir.write("p" + std::to_string(i++) + ".ini", c.text);
        char out[128];
        std::memset(out, '#', sizeof out);
        int32_t n = ztp::GetProfileString(c.Section(), c.Key(), c.def, out, c.size, path.c_str());
        EXPECT_STREQ(out, c.want.c_str()) << c.what;
        EXPECT_EQ(n, static_cast<int32_t>(c.want.size())) << c.what;
    }
    // Keys far into a file, across every read boundary.
    std::string big = "[first]\n";
    // Lines grow with the number of digits: 15 bytes for key0 to key9, 17 up to key99, 19 up to
    // key999, then 21. With the 8-byte header, key455 starts at 8 + 150 + 1530 + 355 * 19 = 8433,
    // and the whole text is 60788 bytes long.
    for (int k = 0; k < 3000; ++k) big += "key" + std::to_string(k) + " = value " + std::to_string(k) + "\n";
    std::string path = dir.write("big.ini", big);
    for (int k : {0, 1, 455, 456, 457, 1999, 2999}) {
        char out[64];
        // Section and key are asked for in capitals although the file has them in small letters,
        // so ignoring case is checked on the file path too.
        std::string key = "KEY" + std::to_string(k);
        // The default is empty, so a key that was not found would give 0 and stop the test here,
        // before the value is compared.
        ASSERT_GT(ztp::GetProfileString("FIRST", key.c_str(), "", out, 64, path.c_str()), 0);
        EXPECT_EQ(std::string(out), "value " + std::to_string(k));
    }
}

TEST(ProfileReader, NoBufferOrNoFile) {
    // Known contents, so that the calls with no usable size can be shown to leave the buffer
    // alone, without even a terminator written.
    char out[8] = "keep";
    // 7 is the exact length of the text: 3 for the header, 1 for the line end and 3 for k=1. The
    // key is there, so the 0 comes from the size alone.
    EXPECT_EQ(ztp::GetProfileStringFromText("s", "k", "d", out, 0, "[s]\nk=1", 7), 0);
    EXPECT_EQ(ztp::GetProfileStringFromText("s", "k", "d", out, -1, "[s]\nk=1", 7), 0);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(ztp::GetProfileStringFromText("s", "k", "d", nullptr, 8, "[s]\nk=1", 7), 0);
    // A file that cannot be opened is no error of its own: the default is stored and its length,
    // 4, returned. The null path below behaves the same.
    EXPECT_EQ(ztp::GetProfileString("s", "k", "dflt", out, 8, "/nonexistent/formats.ini"), 4);
    EXPECT_STREQ(out, "dflt");
    EXPECT_EQ(ztp::GetProfileString("s", "k", "dflt", out, 8, nullptr), 4);
    // The default may be the output buffer itself.
    std::strcpy(out, "self");
    // Default and output overlap completely here. The reader therefore must not clear or terminate
    // the buffer before it has taken the default from it.
    EXPECT_EQ(ztp::GetProfileString("s", "k", out, out, 8, nullptr), 4);
    EXPECT_STREQ(out, "self");
}

} // namespace
