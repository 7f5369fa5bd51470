// Files: opening by name without ever waiting on the name, positioned reads, the access check
// and the clock, which are POSIX calls, not standard C ones.
//
// Every descriptor made here is close-on-exec: a host that forks and runs another program does
// not hand it the library's files.
#ifndef ZT_PLATFORM_FILES_H
#define ZT_PLATFORM_FILES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace ztp {

// The access check (modes 0 existence, 2 write, 4 read, 1 execute); 0 or -1 with errno.
int Access(const char *path, int mode);
// Local broken-down time of `when`; false when it cannot be converted.
bool LocalTime(std::time_t when, std::tm *out);

// Opens a regular file by name, with a standard-library mode string ("r", "rb", "w+b", "ab",
// "wx" ...). The open itself never waits: it is made non-blocking, so a FIFO without a writer
// or a device that would wait answers at once, and anything but a regular file (a FIFO, a
// device such as /dev/zero, a directory, a socket) is refused; a symbolic link to a regular
// file is fine. After the check the descriptor blocks again as usual. A "w" mode truncates
// only once the file is known to be regular.
// The descriptor, or -1 with errno (EISDIR for a directory, EINVAL for another kind of file or
// an unknown mode). When size is given it receives the file's length at open.
int OpenRegularFile(const char *path, const char *mode, int64_t *size = nullptr);
// The same as a standard-library stream; null with errno on failure.
std::FILE *OpenRegularStream(const char *path, const char *mode);
// A standard-library stream over a descriptor of ours (the descriptor then belongs to the
// stream); null with errno, the descriptor closed, on failure.
std::FILE *StreamOverDescriptor(int fd, const char *mode);
// fopen for a name the caller chose to write to, whatever kind of file it is (an output a host
// names may well be a pipe or a device); close-on-exec like every other open here.
std::FILE *OpenAnyStream(const char *path, const char *mode);

// Up to n bytes at offset `at`, retried over interruptions and short reads until n bytes, the
// end of the file or an error: the count read (possibly short at the end), or -1 on an error
// before anything was read.
int64_t ReadAt(int fd, void *buf, size_t n, int64_t at);
// The file's current length, or -1.
int64_t FileLength(int fd);
// Closes a descriptor; 0, or -1 with errno.
int CloseFile(int fd);

} // namespace ztp

#endif
