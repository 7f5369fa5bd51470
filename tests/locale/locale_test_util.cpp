/*
 * Gives the locale tests a controlled environment and readable text. LocaleEnv saves the four
 * locale variables, applies the wanted values and restores the old ones when it ends. The two
 * converters turn a charset number into an iconv name and share one conversion routine, whose
 * failures come back as the text "<bad>", so a comparison fails visibly. The environment belongs
 * to the whole process, so LocaleEnv objects should be nested and not overlap across threads.
 */
#include "locale_test_util.h"

#include <cstdlib>
#include <iconv.h>
#include <locale.h>

namespace zttest {

namespace {
// The order must match the wanted array in the constructor, which is indexed in parallel.
const char *const kVars[] = {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"};

const char *IconvName(int32_t charset) {
    switch (charset) {
    case 1: return "CP932";
    case 2: return "CP936";
    case 3: return "CP950";
    case 4: return "CP949";
    case 5: return "CP1250";
    case 6: return "CP1251";
    case 7: return "CP1252";
    case 8: return "CP1253";
    case 9: return "CP1254";
    case 39: return "CP874";
    default: return "CP1252";
    }
}

std::string Iconv(const std::string &in, const char *from, const char *to) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return "<bad>";
    // Four bytes for each input byte cover the longest UTF-8 character, and the 8 keep the buffer
    // from being empty.
    std::string out(in.size() * 4 + 8, '\0');
    char *ip = const_cast<char *>(in.data());
    size_t il = in.size();
    char *op = out.data();
    size_t ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "<bad>";
    // iconv counts ol down as it writes, so the difference is the length produced.
    out.resize(out.size() - ol);
    return out;
}
} // namespace

LocaleEnv::LocaleEnv(std::optional<std::string> lcAll, std::optional<std::string> lcCtype,
                     std::optional<std::string> lcMessages, std::optional<std::string> lang) {
    const std::optional<std::string> wanted[] = {lcAll, lcCtype, lcMessages, lang};
    for (int i = 0; i < 4; ++i) {
        const char *old = std::getenv(kVars[i]);
        // The old value is copied, since setenv may invalidate the pointer from getenv.
        saved_.emplace_back(kVars[i], old ? std::optional<std::string>(old) : std::nullopt);
        if (wanted[i])
            setenv(kVars[i], wanted[i]->c_str(), 1);
        else
            unsetenv(kVars[i]);
    }
}

LocaleEnv::~LocaleEnv() {
    for (auto &[name, value] : saved_) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

std::string ToUtf8(const std::string &bytes, int32_t charset) {
    return Iconv(bytes, IconvName(charset), "UTF-8");
}

std::string FromUtf8(const std::string &utf8, int32_t charset) {
    return Iconv(utf8, "UTF-8", IconvName(charset));
}

std::string Hex(const std::string &bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        if (!s.empty()) s += ' ';
        s += kDigits[c >> 4];
        s += kDigits[c & 15];
    }
    return s;
}

bool HaveLocale(const char *name) {
    locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (!l) return false;
    freelocale(l);
    return true;
}

} // namespace zttest
