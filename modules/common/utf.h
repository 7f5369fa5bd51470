// The one UTF-8 / UTF-16 codec of the modules and tools. Property texts cross the library as
// UTF-16LE when the host asks for CHARSET_UNICODE; documents and terminals speak UTF-8. Every
// conversion here is total: what is not well formed becomes U+FFFD, never a dropped byte or a
// read past the end, so a hostile text still yields a valid one of bounded size.
#ifndef ZT_MODULES_COMMON_UTF_H
#define ZT_MODULES_COMMON_UTF_H

#include <cstddef>
#include <cstdint>

namespace ztc {

inline constexpr uint16_t kReplacement = 0xFFFD;

// UTF-8 -> UTF-16. An invalid or truncated sequence becomes one U+FFFD per maximal bad subpart
// (as Unicode recommends, and as browsers and ICU do). `out` needs room for n units: no
// sequence yields more units than it has bytes. Returns the units written.
size_t Utf8ToUtf16(const char *s, size_t n, uint16_t *out);

// UTF-16 -> UTF-8. A lone surrogate becomes U+FFFD. `out` needs 3 * n bytes. Returns bytes.
size_t Utf16ToUtf8(const uint16_t *s, size_t n, char *out);

// The same from n little-endian units (2 * n bytes), as property texts arrive.
size_t Utf16LeToUtf8(const unsigned char *s, size_t n, char *out);

// Copies UTF-8 with every invalid sequence replaced by U+FFFD; `out` needs 3 * n bytes.
size_t SanitizeUtf8(const char *s, size_t n, char *out);

bool IsValidUtf8(const char *s, size_t n);

// The units before the first 16-bit zero of little-endian text, looking at `max` units at most.
size_t Utf16LeLength(const unsigned char *s, size_t max);

// Decodes the scalar value at s[0..n) (n >= 1). Returns the bytes it takes (1-4); a bad
// sequence gives U+FFFD and the length of its maximal bad subpart (at least 1).
size_t DecodeUtf8(const unsigned char *s, size_t n, uint32_t *cp);

// Writes a scalar value (U+0000-U+10FFFF, surrogates excluded by the caller) as UTF-8; returns
// the bytes written (1-4).
size_t EncodeUtf8(uint32_t cp, char *out);

} // namespace ztc

#endif
