// Byte-level helpers shared by the whole library: little-endian readers for the binary formats
// it parses, and case-insensitive comparison in ASCII for the names it matches.
//
// Names (module names, formats-file sections and keys, character-set names, locale parts) are
// ASCII identifiers that must compare the same whatever locale the host runs in: strcasecmp and
// tolower follow LC_CTYPE, and under a Turkish locale 'I' does not lower to 'i'. Only A-Z and a-z
// are folded here; every other byte compares as itself.
#ifndef ZT_CORE_BYTES_H
#define ZT_CORE_BYTES_H

#include <cstddef>
#include <cstdint>

namespace ztb {

inline uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint64_t Le64(const uint8_t *p) { return uint64_t{Le32(p)} | uint64_t{Le32(p + 4)} << 32; }

constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// <0, 0 or >0 as a is before, equal to or after b with ASCII letters folded to lower case;
// bytes compare unsigned, as strcmp compares them.
inline int AsciiCompareNoCase(const char *a, const char *b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(AsciiLower(*a));
        unsigned char y = static_cast<unsigned char>(AsciiLower(*b));
        if (x != y || x == 0) return int{x} - int{y};
    }
}

inline bool AsciiEqualNoCase(const char *a, const char *b) {
    return AsciiCompareNoCase(a, b) == 0;
}

// The same over at most n bytes of each (a terminator ends either text earlier).
inline bool AsciiEqualNoCaseN(const char *a, const char *b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
        if (x != y) return false;
        if (x == 0) return true;
    }
    return true;
}

} // namespace ztb

#endif
