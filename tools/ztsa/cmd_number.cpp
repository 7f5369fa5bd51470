// ztsa number: FormatNumber in one style for several values, or in every style for one value,
// printed in UTF-8 from the character set the library reports.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "text.h"
#include "ztutil.h"

namespace ztsa {

namespace {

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

int NumberUsage() {
    std::fprintf(stderr, "usage: ztsa number --style N VALUE... | ztsa number --all VALUE\n");
    return 2;
}

} // namespace

// The table for the locale commands; null (with a message) when it cannot be made.
ZAPIServices *MakeLocaleTable(const Options &o) {
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, o.moduleDir.c_str(),
                                             o.formatsFile.empty() ? nullptr : o.formatsFile.c_str());
    if (!t)
        std::fprintf(stderr, "ztsa: cannot create a services table over '%s' (is jxad.dll there?)\n",
                     o.moduleDir.c_str());
    return t;
}

int CmdNumber(const Options &o, int argc, char **argv) {
    bool all = false;
    int32_t style = 0;
    bool haveStyle = false;
    std::vector<int32_t> values;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--all")) {
            all = true;
        } else if (!std::strcmp(argv[i], "--style") && i + 1 < argc) {
            if (!ParseInt(argv[++i], INT32_MIN, INT32_MAX, style)) {
                std::fprintf(stderr, "ztsa: bad style '%s'\n", argv[i]);
                return 2;
            }
            haveStyle = true;
        } else {
            int32_t v;
            if (!ParseInt(argv[i], INT32_MIN, INT32_MAX, v)) {
                std::fprintf(stderr, "ztsa: '%s' is not a 32-bit integer\n", argv[i]);
                return 2;
            }
            values.push_back(v);
        }
    }
    if (all == haveStyle || values.empty() || (all && values.size() != 1)) return NumberUsage();

    ZAPIServices *t = MakeLocaleTable(o);
    if (!t) return 2;
    // The longest text of any style, with its terminator, is 256 bytes.
    char buf[256];
    int32_t charset = 0;
    if (all) {
        std::printf("style  charset  %-33s  text\n", "form");
        for (int32_t s = 0; s <= 35; ++s) {
            t->FormatNumber(t, buf, values[0], s, &charset);
            std::printf("%5d  %7d  %-33s  %s\n", s, charset, kStyleNames[s],
                        LocaleTextToUtf8(t, buf, charset).c_str());
        }
    } else {
        for (int32_t v : values) {
            t->FormatNumber(t, buf, v, style, &charset);
            std::printf("%s\n", LocaleTextToUtf8(t, buf, charset).c_str());
        }
    }
    ZTSADestroyZAPIServices(t);
    return 0;
}

} // namespace ztsa
