// The profile reader over hostile INI text: long lines, no final line end, NUL bytes, duplicate
// sections and keys, CR LF. Every answer is checked against a plain line-by-line reading of the
// same rules, through the in-memory reader and through the file reader (read in pieces).
//
// Input: byte 0 the output size (mod 80), byte 1 and 2 the lengths (mod 16) of the section and
// key names that follow; the rest is the INI text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/profile.h"

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string Trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && Blank(s[b])) ++b;
    while (e > b && Blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The rules, read the obvious way: whole lines, one at a time.
bool Reference(const std::string &text, const std::string &section, const std::string &key,
               std::string *value) {
    std::string body = text;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
    const std::string wantSection = Trim(section), wantKey = Trim(key);
    bool inTarget = false;
    size_t pos = 0;
    while (pos <= body.size()) {
        size_t end = body.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = body.size();
        std::string line = body.substr(pos, end - pos);
        pos = end + 1;
        line = line.substr(0, line.find('\0'));
        size_t first = 0;
        while (first < line.size() && Blank(line[first])) ++first;
        if (first == line.size() || line[first] == ';') continue;
        if (line[first] == '[') {
            size_t close = line.rfind(']');
            if (close == std::string::npos || close < first) continue;
            if (inTarget) return false;
            inTarget = SameName(Trim(line.substr(first + 1, close - first - 1)), wantSection);
            continue;
        }
        if (!inTarget) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (!SameName(Trim(line.substr(0, eq)), wantKey)) continue;
        *value = Trim(line.substr(eq + 1));
        const std::string &v = *value;
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            *value = v.substr(1, v.size() - 2);
        return true;
    }
    return false;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckAnswer(const char *out, int32_t n, int32_t size, const std::string &expected,
                 const char *canaryFrom) {
    std::string want = expected.substr(0, static_cast<size_t>(size > 0 ? size - 1 : 0));
    if (size < 1) {
        Check(n == 0);
        return;
    }
    Check(n == static_cast<int32_t>(want.size()));
    Check(std::memcmp(out, want.data(), want.size()) == 0 && out[want.size()] == '\0');
    for (const char *p = canaryFrom; p < out + 256; ++p) Check(*p == '\x5A');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const int32_t outSize = data[0] % 80;
    const size_t sectionLen = data[1] % 16, keyLen = data[2] % 16;
    if (size < 3 + sectionLen + keyLen) return 0;
    const char *p = reinterpret_cast<const char *>(data) + 3;
    // Names are C strings: a NUL in them ends them.
    std::string section(p, sectionLen), key(p + sectionLen, keyLen);
    section = section.substr(0, section.find('\0'));
    key = key.substr(0, key.find('\0'));
    const std::string text(p + sectionLen + keyLen, size - 3 - sectionLen - keyLen);

    std::string value;
    const bool found = Reference(text, section, key, &value);
    const std::string expected = found ? value : "dflt"; // the default has no trailing blanks

    char out[256];
    std::memset(out, 0x5A, sizeof out);
    int32_t n = ztp::GetProfileStringFromText(section.c_str(), key.c_str(), "dflt", out, outSize,
                                              text.data(), text.size());
    CheckAnswer(out, n, outSize, expected, out + (outSize > 0 ? outSize : 0));

    // The file reader sees the same text in pieces of its own size.
    int fd = memfd_create("fuzz_profile", 0);
    if (fd < 0) return 0;
    if (write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size())) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        std::memset(out, 0x5A, sizeof out);
        n = ztp::GetProfileString(section.c_str(), key.c_str(), "dflt", out, outSize, path);
        CheckAnswer(out, n, outSize, expected, out + (outSize > 0 ? outSize : 0));
    }
    close(fd);
    return 0;
}
