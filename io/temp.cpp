// Temporary file names, and copying an object's data into a temporary file.
#include <cstdio>
#include <cstring>

#include "io/io.h"
#include "platform/files.h"
#include "platform/temp.h"

namespace zt {

int32_t MakeTempName(ZAPIServices *, const char *prefix, char *dst, int32_t dstLen, int *fd) {
    if (!dst) return 0;
    char dir[kPathSize];
    int32_t n = ztp::TempPath(dir, kPathSize);
    if (n == 0 || n > kPathSize) dir[0] = '\0'; // no usable directory: the current one
    // Names are limited to the platform's 260 characters. The length is checked before the
    // file is made, so a destination that is too small leaves no empty file behind that nobody
    // could name.
    int32_t cap = dstLen < kPathSize ? dstLen : kPathSize;
    if (cap < 1 || !ztp::MakeTempFile(dir, prefix, dst, cap, fd)) return 0;
    size_t len = std::strlen(dst);
    std::memset(dst + len, 0, static_cast<size_t>(dstLen) - len);
    return 1;
}

int32_t ZT_CALL GetTempFileName(ZAPIServices *t, const char *prefix, char *dst, int32_t dstLen) {
    return MakeTempName(t, prefix, dst, dstLen, nullptr);
}

std::FILE *MakeTempStream(ZAPIServices *t, const char *prefix, char *dst, int32_t dstLen,
                          const char *mode) {
    if (!t || !t->GetTempFileName) return nullptr;
    if (t->GetTempFileName != GetTempFileName) {
        // A host's own naming: its file can only be reached by name.
        if (!t->GetTempFileName(t, prefix, dst, dstLen)) return nullptr;
        std::FILE *f = FileOpen(dst, mode, t->FileContext);
        if (!f) {
            ztp::SetFileAttributes(dst, ztp::kFileAttributeNormal);
            FileRemove(dst, 0);
        }
        return f;
    }
    int fd = -1;
    if (!MakeTempName(t, prefix, dst, dstLen, &fd)) return nullptr;
    std::FILE *f = ztp::StreamOverDescriptor(fd, mode);
    if (!f) FileRemove(dst, 0);
    return f;
}

namespace {

// Removes a file this call made or wrote into, resetting its attributes first as a temporary
// file's must be before it can go.
void Discard(const char *name) {
    ztp::SetFileAttributes(name, ztp::kFileAttributeNormal);
    FileRemove(name, 0);
}

} // namespace

int32_t ZT_CALL WriteTempFile(ZAPIServices *t, IOObj *obj, char *name, int32_t nameLen) {
    if (!t || !obj || !name) return 0;
    // With a length the name is made here, and the file with it, which is then written through
    // the descriptor that created it; without one the caller supplied the path.
    const bool made = nameLen > 0;
    std::FILE *f = nullptr;
    if (made) {
        f = MakeTempStream(t, "~QTF", name, nameLen, "wb");
        if (!f) return 0;
    }
    char *buf = static_cast<char *>(Alloc(t, kTransferBlock));
    if (!buf) {
        if (made) {
            FileClose(f);
            Discard(name); // we made it; nothing else would ever remove it
        }
        return 0;
    }
    if (!made) {
        f = FileOpen(name, "wb", t->FileContext);
        if (!f) {
            // A file the caller named and we could not open is not ours to delete.
            Free(t, buf);
            return 0;
        }
    }
    ztp::SetFileAttributes(name, ztp::kFileAttributeTemporary);

    // Open comes first: an object's Read may only exist once it is open (a support file
    // installs its operations at its first Open). Its result is not consulted: Read decides.
    if (obj->Open) obj->Open(obj);
    bool ok = obj->Read != nullptr; // an object that cannot be read gives no file
    while (ok) {
        int32_t n = obj->Read(obj, buf, kTransferBlock);
        if (n == 0) break;
        // A negative count is a failure of the source, and one above what was asked for cannot
        // have come from this buffer: both end the copy as a failure.
        if (n < 0 || n > kTransferBlock) {
            ok = false;
            break;
        }
        if (std::fwrite(buf, 1, static_cast<size_t>(n), f) < static_cast<size_t>(n)) {
            ok = false;
            break;
        }
    }
    // Data still buffered is lost when the close fails, so that counts as a short write.
    if (FileClose(f) != 0) ok = false;
    Free(t, buf);
    // The Open above is balanced whatever happened, so a shared source stays consistent.
    if (obj->Close) obj->Close(obj);
    if (!ok) {
        Discard(name); // opened "wb" by us: its old content is gone already
        return 0;
    }
    return 1;
}

} // namespace zt
