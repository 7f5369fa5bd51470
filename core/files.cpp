// The internal file primitives that the named and temporary files and the translation tables
// use. Each takes the table's FileContext word, which has no meaning here.
#include <cerrno>
#include <cstdio>

#include "core/state.h"
#include "platform/files.h"

namespace zt {

int FileAccess(const char *path, int mode, ZTWord context) {
    return ztp::Access(path, mode & ~1); // the execute bit is never tested
}

// Files the library reads or keeps (translation tables, support files, temporary files) must
// be regular files: a FIFO or a device named in their place is refused at once instead of
// holding the caller up, or feeding it endless bytes.
std::FILE *FileOpen(const char *path, const char *mode, ZTWord context) {
    return ztp::OpenRegularStream(path, mode);
}

std::FILE *FileOpenOutput(const char *path, const char *mode, ZTWord context) {
    return ztp::OpenAnyStream(path, mode);
}

int FileClose(std::FILE *f) {
    if (std::fclose(f) == 0) return 0;
    if (errno == 0) errno = EIO;
    return -1;
}

int FileRemove(const char *path, ZTWord context) { return std::remove(path); }

} // namespace zt
