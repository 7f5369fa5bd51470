// Files: the access check and the clock, which are POSIX calls, not standard C ones.
#ifndef ZT_PLATFORM_FILES_H
#define ZT_PLATFORM_FILES_H

#include <ctime>

namespace ztp {

// The access check (modes 0 existence, 2 write, 4 read, 1 execute); 0 or -1 with errno.
int Access(const char *path, int mode);
// Local broken-down time of `when`; false when it cannot be converted.
bool LocalTime(std::time_t when, std::tm *out);

} // namespace ztp

#endif
