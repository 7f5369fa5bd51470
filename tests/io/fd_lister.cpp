// Prints what every open descriptor of this process names, one per line: run by a test after
// fork and exec to see which descriptors a program started by a host inherits.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main() {
    DIR *d = opendir("/proc/self/fd");
    if (!d) return 2;
    const int own = dirfd(d);
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        int fd = std::atoi(e->d_name);
        if (fd == own) continue;
        std::string link = std::string("/proc/self/fd/") + e->d_name;
        char target[4096];
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n < 0) continue;
        target[n] = '\0';
        std::printf("%d %s\n", fd, target);
    }
    closedir(d);
    return 0;
}
