#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

struct ModeFlags {
    int flags;      // access mode and creation flags for open(2)
    bool truncate;  // "w": emptied once known to be a regular file
};

// The open(2) flags of a standard-library mode: the first character says read, write or
// append; '+' anywhere after it makes it read-write and 'x' exclusive; 'b', 't', 'e' and the
// rest change nothing here.
bool ParseMode(const char *mode, ModeFlags *out) {
    if (!mode) return false;
    bool plus = std::strchr(mode, '+') != nullptr;
    bool excl = std::strchr(mode, 'x') != nullptr;
    switch (mode[0]) {
    case 'r': out->flags = plus ? O_RDWR : O_RDONLY; out->truncate = false; break;
    case 'w': out->flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT; out->truncate = true; break;
    case 'a': out->flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; out->truncate = false; break;
    default: return false;
    }
    if (excl && (out->flags & O_CREAT)) out->flags |= O_EXCL;
    return true;
}

// fdopen's mode for a descriptor opened with `mode`: the same without 'x' and 'e', which only
// mean something to an open by name.
void StreamMode(const char *mode, char *out, size_t size) {
    size_t n = 0;
    for (const char *p = mode; *p && n + 1 < size; ++p)
        if (*p != 'x' && *p != 'e') out[n++] = *p;
    out[n] = '\0';
}

int Fail(int fd, int code) {
    if (fd >= 0) close(fd);
    errno = code;
    return -1;
}

} // namespace

int OpenRegularFile(const char *path, const char *mode, int64_t *size) {
    ModeFlags m{};
    if (!path || !*path || !ParseMode(mode, &m)) return Fail(-1, EINVAL);
    int fd;
    do {
        fd = open(path, m.flags | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0) return Fail(fd, errno);
    if (S_ISDIR(st.st_mode)) return Fail(fd, EISDIR);
    if (!S_ISREG(st.st_mode)) return Fail(fd, EINVAL);
    // The status flags are the ones this open asked for, so they are set again without asking
    // for them first: one call, not two, on the path every named document takes.
    if (fcntl(fd, F_SETFL, m.flags & O_APPEND) != 0) return Fail(fd, errno);
    if (m.truncate && ftruncate(fd, 0) != 0) return Fail(fd, errno);
    if (size) *size = m.truncate ? 0 : static_cast<int64_t>(st.st_size);
    return fd;
}

std::FILE *StreamOverDescriptor(int fd, const char *mode) {
    if (fd < 0 || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    char m[16];
    StreamMode(mode, m, sizeof m);
    std::FILE *f = fdopen(fd, m);
    if (!f) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return f;
}

std::FILE *OpenRegularStream(const char *path, const char *mode) {
    int fd = OpenRegularFile(path, mode);
    return fd < 0 ? nullptr : StreamOverDescriptor(fd, mode);
}

std::FILE *OpenAnyStream(const char *path, const char *mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    char m[16];
    size_t n = strnlen(mode, sizeof m - 2);
    std::memcpy(m, mode, n);
    if (!std::memchr(m, 'e', n)) m[n++] = 'e'; // glibc: O_CLOEXEC
    m[n] = '\0';
    return std::fopen(path, m);
}

int64_t ReadAt(int fd, void *buf, size_t n, int64_t at) {
    if (fd < 0 || at < 0) {
        errno = EBADF;
        return -1;
    }
    char *p = static_cast<char *>(buf);
    size_t done = 0;
    while (done < n) {
        ssize_t got = pread(fd, p + done, n - done, static_cast<off_t>(at + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t FileLength(int fd) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int CloseFile(int fd) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    // The descriptor is gone after close(2) even when it reports EINTR; never retried.
    return close(fd) == 0 ? 0 : -1;
}

} // namespace ztp
