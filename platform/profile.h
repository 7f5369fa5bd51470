// Profile (INI) strings, read the way the original platform's private-profile reader reads them:
//  - sections "[name]" and lines "key=value"; names compared without regard to ASCII case;
//  - blanks (space, tab, vertical tab, form feed) around section names, keys and values are
//    trimmed; inside them they count;
//  - a section header runs to the last ']' on its line (text after it is ignored); a line that
//    starts with '[' but has no ']' is not a header and is ignored;
//  - lines whose first non-blank character is ';' are comments; a ';' later in a line is part of
//    the value (no inline comments);
//  - one pair of matching quotes (" or ') around the whole trimmed value is discarded, so that
//    k=" a " gives " a "; other quotes are part of the value;
//  - lines end at LF, CR or CR LF; a NUL byte ends the text of its line (the rest of that line is
//    ignored); a UTF-8 byte-order mark at the start of the file is skipped; lines have no
//    length limit and the last line needs no line end;
//  - the first section of a name is the one read: keys in a later section of the same name are
//    not seen; within it the first line of a key wins; a line without '=' is ignored;
//  - at most size-1 characters are copied and the text is always terminated; a missing key, a
//    missing section or a missing file copy the default (null: empty; trailing blanks dropped)
//    the same way;
//  - the result is the count of characters copied; with no buffer (null or size < 1) nothing is
//    written and the result is 0. A null section or key reads as a missing key: listing names
//    is not offered.
// Reading needs no memory beyond a fixed buffer on the stack, whatever the file holds. Only a
// regular file is read (a FIFO or a device reads as a missing file, at once), and only its
// first kMaxProfileBytes bytes count.
#ifndef ZT_PLATFORM_PROFILE_H
#define ZT_PLATFORM_PROFILE_H

#include <cstddef>
#include <cstdint>

namespace ztp {

inline constexpr int64_t kMaxProfileBytes = 16 * 1024 * 1024;

int32_t GetProfileString(const char *section, const char *key, const char *def, char *out,
                         int32_t size, const char *path);

// The same over a profile text already in memory (n bytes, NUL bytes allowed).
int32_t GetProfileStringFromText(const char *section, const char *key, const char *def,
                                 char *out, int32_t size, const char *text, size_t n);

} // namespace ztp

#endif
