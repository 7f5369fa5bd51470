// Helpers of the locale tests: the environment under control, text in code pages made readable.
#ifndef ZT_TESTS_LOCALE_UTIL_H
#define ZT_TESTS_LOCALE_UTIL_H

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace zttest {

// Sets the locale variables for the life of the object and puts the old values back after.
// Unset variables stay unset unless given; nullopt unsets one.
class LocaleEnv {
public:
    LocaleEnv(std::optional<std::string> lcAll, std::optional<std::string> lcCtype = std::nullopt,
              std::optional<std::string> lcMessages = std::nullopt,
              std::optional<std::string> lang = std::nullopt);
    ~LocaleEnv();
    LocaleEnv(const LocaleEnv &) = delete;
    LocaleEnv &operator=(const LocaleEnv &) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Text in a CharsetId's code page (1 cp932, 2 cp936, 3 cp950, 4 cp949, 7 cp1252, ...) as UTF-8,
// converted by the C library; "<bad>" when it does not convert.
std::string ToUtf8(const std::string &bytes, int32_t charset);
// UTF-8 into a CharsetId's code page, for building expected bytes.
std::string FromUtf8(const std::string &utf8, int32_t charset);
// The bytes as hex pairs, for messages.
std::string Hex(const std::string &bytes);

// Whether a C library locale is installed ("ja_JP.UTF-8").
bool HaveLocale(const char *name);
// Tests that need a locale skip without it, unless ZT_REQUIRE_LOCALES is set (CI sets it), when
// they fail: there a missing locale is a broken machine.
#define ZT_REQUIRE_LOCALE(name)                                                             \
    do {                                                                                    \
        if (!::zttest::HaveLocale(name)) {                                                  \
            if (std::getenv("ZT_REQUIRE_LOCALES")) FAIL() << "locale " << name << " missing"; \
            GTEST_SKIP() << "locale " << name << " is not installed";                       \
        }                                                                                   \
    } while (0)

} // namespace zttest

#endif
