// Temporary directory and unique temporary file names.
#ifndef ZT_PLATFORM_TEMP_H
#define ZT_PLATFORM_TEMP_H

#include <cstdint>

namespace ztp {

// File attributes as the callers name them. They have no POSIX meaning: setting them succeeds
// and changes nothing.
inline constexpr uint32_t kFileAttributeNormal = 0x80;
inline constexpr uint32_t kFileAttributeTemporary = 0x100;

// The temporary directory ($TMPDIR, else /tmp), always ending in '/'. When it fits in `size`
// bytes with its terminator it is written to buf and its length returned; otherwise nothing is
// written and the size it would need (terminator included) is returned. 0 when buf is null or
// size < 1 and the directory cannot be reported.
int32_t TempPath(char *buf, int32_t size);

// Makes a unique name <dir><first three characters of prefix><four hex digits>.TMP and
// reserves it by creating the empty file (exclusively, mode 0600), trying other numbers while
// a name is taken. dir is used as given (empty: the current directory). The name goes to out,
// which holds outSize bytes; false, with nothing created, when it would not fit or no file
// could be created. With fd given, the descriptor that created the file (read-write,
// close-on-exec) is kept open and stored there, so that the caller writes to the very file it
// made and never opens the name again: in a shared directory the name could meanwhile have been
// replaced by a link to some other file.
bool MakeTempFile(const char *dir, const char *prefix, char *out, int32_t outSize,
                  int *fd = nullptr);

// Sets a file's attributes; see the constants above. Always true.
bool SetFileAttributes(const char *path, uint32_t attributes);

} // namespace ztp

#endif
