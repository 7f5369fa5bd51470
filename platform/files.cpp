/*
 * Maps numeric access modes onto POSIX access() flags and converts times through localtime_r into
 * the caller's buffer.
 */
#include "platform/files.h"

#include <cerrno>
#include <unistd.h>

namespace ztp {

int Access(const char *path, int mode) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    int m = 0;
    if (mode & 1) m |= X_OK;
    if (mode & 2) m |= W_OK;
    if (mode & 4) m |= R_OK;
    // Mode 6 gives W_OK | R_OK; with none of the three bits set, only existence is tested.
    return access(path, m ? m : F_OK);
}

bool LocalTime(std::time_t when, std::tm *out) { return localtime_r(&when, out) != nullptr; }

} // namespace ztp
