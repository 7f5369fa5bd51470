// ztsa number: FormatNumber in one style for several values, or in every style for one value,
// printed in UTF-8 from the character set the library reports.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <getopt.h>

#include "host.h"

namespace ztsa {

namespace {

// Parses every value before it asks the host for the table, then formats either all values in one
// style or one value in styles 0 to 35. The library writes each text into one reused buffer and
// reports its character set alongside, and that pair is converted to UTF-8 before the next call
// overwrites it. The lines collect in a single string that is emitted at the end. The names below
// are indexed by style number, so their order and the loop's upper bound belong together.
const char *const kStyleNames[36] = {
    "decimal",
    "letters",
    "LETTERS",
    "roman",
    "ROMAN",
    "ordinal suffix",
    "English words",
    "English ordinal words",
    "two digits",
    "Japanese numerals",
    "Japanese formal numerals",
    "Chinese numerals, Big5",
    "Chinese formal numerals, Big5",
    "Chinese numerals, GB 2312",
    "Chinese formal numerals, GB 2312",
    "Sino-Korean numerals",
    "native Korean numerals",
    "Korean Hanja numerals",
    "digits, Japanese",
    "digits, Big5",
    "full-width digits, Big5",
    "digits, GB 2312",
    "digits, Hangul",
    "digits, Hanja",
    "circled numbers, Shift-JIS",
    "half-width katakana",
    "katakana",
    "half-width iroha",
    "iroha",
    "heavenly stems, Big5",
    "earthly branches, Big5",
    "heavenly stems, GB 2312",
    "earthly branches, GB 2312",
    "circled numbers, Korean",
    "Hangul syllables",
    "Hangul letters",
};

const char kUsage[] =
    "usage: ztsa number --style N VALUE...\n"
    "       ztsa number --all VALUE\n"
    "\n"
    "Formats each VALUE (a 32-bit integer) in style N (1-35; any other: plain decimal), or one\n"
    "VALUE in every style with the CharsetId its text is in. Texts are printed in UTF-8.\n"
    "  --style N   the style\n"
    "  --all       every style\n"
    "  --help      this text\n";

} // namespace

int CmdNumber(Host &host, int argc, char **argv) {
    static const option kOptions[] = {
        {"style", required_argument, nullptr, 's'},
        {"all", no_argument, nullptr, 'a'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    std::vector<std::string> keep;
    // This has to run before getopt_long, which would otherwise read a value such as -5 as an
    // option. The list names the option that takes an argument, and keep lives as long as argv is
    // used here.
    NegativeNumbersAsOperands(argc, argv, ",style,", keep);
    bool all = false, haveStyle = false;
    int32_t style = 0;
    int c;
    while ((c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 's':
            // The whole 32-bit range is accepted, since a style outside 1-35 is a valid request
            // for plain decimal.
            if (!ParseInt(optarg, INT32_MIN, INT32_MAX, style))
                return UsageError("number", kUsage, "--style wants a whole number");
            haveStyle = true;
            break;
        case 'a': all = true; break;
        case 'h': return Help(kUsage);
        default: return UsageError("number", kUsage);
        }
    }
    std::vector<int32_t> values;
    for (int i = optind; i < argc; ++i) {
        int32_t v;
        // One bad value ends the command before anything is formatted, so there is no partial
        // output.
        if (!ParseInt(argv[i], INT32_MIN, INT32_MAX, v)) {
            std::fprintf(stderr, "ztsa number: '%s' is not a 32-bit integer\n", argv[i]);
            return 2;
        }
        values.push_back(v);
    }
    // The two flags being equal means both or neither were given, and exactly one is required.
    // --all also takes exactly one value.
    if (all == haveStyle || values.empty() || (all && values.size() != 1))
        return UsageError("number", kUsage);

    ZAPIServices *t = host.Table();
    if (!t) return 2;
    // The longest text of any style, with its terminator, is 256 bytes.
    char buf[256];
    int32_t charset = 0;
    std::string o;
    if (all) {
        char line[128];
        std::snprintf(line, sizeof line, "style  charset  %-33s  text\n", "form");
        o += line;
        for (int32_t s = 0; s <= 35; ++s) {
            t->FormatNumber(t, buf, values[0], s, &charset);
            // The longest name has 32 characters, so the 33-wide column keeps the texts aligned
            // and the row fits well inside line.
            std::snprintf(line, sizeof line, "%5d  %7d  %-33s  ", s, charset, kStyleNames[s]);
            o += line;
            // charset was set by the call just above and can differ from row to row, so each text
            // is converted with its own set. The text is added outside line, whose 128 bytes could
            // be too few for it.
            o += CharsetTextToUtf8(t, buf, std::strlen(buf), charset) + "\n";
        }
    } else {
        for (int32_t v : values) {
            t->FormatNumber(t, buf, v, style, &charset);
            o += CharsetTextToUtf8(t, buf, std::strlen(buf), charset) + "\n";
        }
    }
    return Emit(o) ? 0 : 2;
}

} // namespace ztsa
