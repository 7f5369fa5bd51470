#include "platform/temp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace ztp {

int32_t TempPath(char *buf, int32_t size) {
    const char *dir = std::getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    size_t n = std::strlen(dir);
    bool slash = dir[n - 1] == '/';
    size_t total = n + (slash ? 0 : 1); // length with the trailing '/'
    if (total + 1 > 0x7fffffffu) return 0;
    if (!buf || size < 1 || total + 1 > static_cast<size_t>(size))
        return static_cast<int32_t>(total + 1);
    std::memcpy(buf, dir, n);
    if (!slash) buf[n] = '/';
    buf[total] = '\0';
    return static_cast<int32_t>(total);
}

namespace {

// Where to start counting: different for every call in practice (the clock, the process and
// the caller's buffer), so that processes sharing a directory rarely meet on the first try.
// Uniqueness itself comes from O_EXCL; nothing is remembered between calls.
unsigned StartNumber(const void *salt) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uintptr_t a = reinterpret_cast<uintptr_t>(salt);
    unsigned v = static_cast<unsigned>(ts.tv_nsec) ^ (static_cast<unsigned>(ts.tv_sec) << 7) ^
                 (static_cast<unsigned>(getpid()) * 2654435761u) ^
                 static_cast<unsigned>(a >> 4) ^ static_cast<unsigned>(ts.tv_nsec >> 16);
    return v & 0xffffu;
}

} // namespace

bool MakeTempFile(const char *dir, const char *prefix, char *out, int32_t outSize, int *fdOut) {
    if (!dir || !out || outSize < 1) return false;
    char head[4] = {0, 0, 0, 0};
    if (prefix) {
        for (int i = 0; i < 3 && prefix[i]; ++i) head[i] = prefix[i];
    }
    size_t dirLen = std::strlen(dir);
    size_t nameLen = dirLen + std::strlen(head) + 8; // four hex digits and ".TMP"
    if (nameLen + 1 > static_cast<size_t>(outSize)) return false;

    unsigned start = StartNumber(out);
    for (unsigned i = 0; i < 0x10000u; ++i) {
        unsigned number = (start + i) & 0xffffu;
        std::snprintf(out, static_cast<size_t>(outSize), "%s%s%04X.TMP", dir, head, number);
        int fd = open(out, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (fdOut)
                *fdOut = fd;
            else
                close(fd);
            return true;
        }
        if (errno != EEXIST) break; // the directory is unusable; another number will not help
    }
    out[0] = '\0';
    return false;
}

bool SetFileAttributes(const char *, uint32_t) { return true; }

} // namespace ztp
