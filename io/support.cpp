// Support-file objects: an IOObj over a file beside the document, or over a new temporary
// file. Small files opened for reading are read whole at the first Open and then served from
// memory; everything else goes through the open disk file.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/io.h"

namespace zt {

namespace {

// The owner word of a support-file object.
struct SupportFileOwner {
    ZAPIServices *services; // everything of the object is allocated and freed through it
    int32_t isTemp;         // 1: the object made its file, and Destroy deletes it
};

SupportFileOwner *Owner(IOObj *o) { return static_cast<SupportFileOwner *>(o->owner); }
std::FILE *File(IOObj *o) { return static_cast<std::FILE *>(o->file); }
char *Cursor(IOObj *o) { return static_cast<char *>(o->file); }
char *Base(IOObj *o) { return static_cast<char *>(o->priv); }
int32_t HeaderSkip(IOObj *o) { return (o->flags & IOOBJ_SKIP_HEADER) ? kHeaderSkip : 0; }

// The in-memory limit for an open mode: only the plain read modes may be held in memory, up to
// "ZPIFMAXINMEMSIZE" bytes (read as "%ld" reads it: blanks, a sign, digits up to the first
// non-digit), 65,535 when the variable is unset or holds no number. Values beyond 32 bits are
// held at the nearest 32-bit limit.
int32_t InMemoryLimit(const char *mode) {
    if (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "rt") != 0 &&
        std::strcmp(mode, "rb") != 0)
        return 0;
    const char *v = std::getenv("ZPIFMAXINMEMSIZE");
    if (!v) return kDefaultInMemoryLimit;
    char *end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (end == v) return kDefaultInMemoryLimit;
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

// ---- File-backed operations ----

int32_t ZT_CALL FileRead(IOObj *o, void *buf, int32_t n) {
    if (!buf || n <= 0) return 0;
    return static_cast<int32_t>(std::fread(buf, 1, static_cast<size_t>(n), File(o)));
}
int32_t ZT_CALL FileWrite(IOObj *o, const void *data, int32_t n) {
    if (n < 0 || (n > 0 && !data)) return 0;
    if (n == 0) return 1;
    return std::fwrite(data, 1, static_cast<size_t>(n), File(o)) == static_cast<size_t>(n) ? 1 : 0;
}
int32_t ZT_CALL FileSeek(IOObj *o, int32_t off, int32_t origin) {
    long target = off;
    if (origin == SEEK_SET) target += HeaderSkip(o);
    return std::fseek(File(o), target, origin) == 0 ? 1 : 0;
}
int32_t ZT_CALL FileTell(IOObj *o) {
    long pos = std::ftell(File(o));
    if (pos < 0 || pos > INT32_MAX) return -1;
    return static_cast<int32_t>(pos - HeaderSkip(o));
}
int32_t ZT_CALL FileCloseOp(IOObj *o) {
    if (o->kind != IOOBJ_KIND_LIVE) return 0;
    return std::fflush(File(o)) == 0 ? 1 : 0; // the file stays open until Destroy
}

// ---- Memory-backed operations ----

int32_t ZT_CALL MemRead(IOObj *o, void *buf, int32_t n) {
    if (!buf || n <= 0) return 0;
    int64_t left = o->memSize - (Cursor(o) - Base(o));
    int32_t take = n < left ? n : static_cast<int32_t>(left);
    if (take <= 0) return 0;
    std::memcpy(buf, Cursor(o), static_cast<size_t>(take));
    o->file = Cursor(o) + take;
    return take;
}
int32_t ZT_CALL MemSeek(IOObj *o, int32_t off, int32_t origin) {
    int64_t target;
    switch (origin) {
    case SEEK_SET: target = int64_t{off} + HeaderSkip(o); break;
    case SEEK_CUR: target = (Cursor(o) - Base(o)) + int64_t{off}; break;
    case SEEK_END: target = int64_t{o->memSize} + off; break;
    default: return 0;
    }
    if (target < 0 || target > o->memSize) return 0;
    o->file = Base(o) + target;
    return 1;
}
int32_t ZT_CALL MemTell(IOObj *o) {
    return static_cast<int32_t>((Cursor(o) - Base(o)) - HeaderSkip(o));
}
int32_t ZT_CALL MemClose(IOObj *o) { return o->kind == IOOBJ_KIND_LIVE ? 1 : 0; }

void ZT_CALL NoOp(IOObj *, ZTWord, ZTWord) {}

int32_t ZT_CALL SupportOpen(IOObj *o) {
    // Opened before: a later Open only rewinds to the logical start.
    if (o->Close) {
        o->Seek(o, 0, SEEK_SET);
        return 1;
    }
    SupportFileOwner *own = Owner(o);
    std::FILE *f = File(o);
    char *copy = nullptr;
    int32_t length = 0;
    if (o->size != 0) {
        // A length the 32-bit word cannot hold, or none at all (not a seekable file), is -1.
        long len = -1;
        if (std::fseek(f, 0, SEEK_END) == 0) len = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        length = (len < 0 || len > INT32_MAX) ? -1 : static_cast<int32_t>(len);
        if (length > 0 && length <= o->size && length < INT32_MAX) {
            copy = static_cast<char *>(Alloc(own->services, length + 1));
            if (copy && std::fread(copy, 1, static_cast<size_t>(length), f) !=
                            static_cast<size_t>(length)) {
                std::fseek(f, 0, SEEK_SET);
                Free(own->services, copy);
                copy = nullptr;
            }
        }
        o->size = length;
    }
    o->Reserved = NoOp;
    if (copy) {
        o->mode = IO_MODE_MEMORY;
        o->memSize = length;
        FileClose(f);
        o->priv = copy;
        o->file = copy;
        o->Read = MemRead;
        o->Seek = MemSeek;
        o->Tell = MemTell;
        o->Close = MemClose;
    } else {
        o->mode = IO_MODE_FILE;
        o->Read = FileRead;
        o->Write = FileWrite;
        o->Seek = FileSeek;
        o->Tell = FileTell;
        o->Close = FileCloseOp;
    }
    if (o->flags & IOOBJ_SKIP_HEADER) o->Seek(o, 0, SEEK_SET);
    return 1;
}

void ZT_CALL SupportDestroy(IOObj *o) {
    if (o->kind != IOOBJ_KIND_LIVE || !o->owner) return;
    SupportFileOwner *own = Owner(o);
    ZAPIServices *t = own->services;
    if (o->priv) Free(t, o->priv);
    o->kind = 0;
    if (o->mode != IO_MODE_MEMORY && o->file) FileClose(File(o));
    if (own->isTemp == 1) FileRemove(o->fileName, 0);
    Free(t, o->fileName);
    Free(t, o);
    Free(t, own);
}

} // namespace

IOObj *ZT_CALL OpenSupportFile(ZAPIServices *t, const char *path, const char *mode) {
    if (!t || !mode) return nullptr;
    IOObj *o = static_cast<IOObj *>(Calloc(t, 1, static_cast<int32_t>(sizeof(IOObj))));
    if (!o) return nullptr;
    SupportFileOwner *own =
        static_cast<SupportFileOwner *>(Calloc(t, 1, static_cast<int32_t>(sizeof *own)));
    if (!own) {
        Free(t, o);
        return nullptr;
    }
    char *name = nullptr;
    std::FILE *f = nullptr;
    if (path) {
        size_t n = std::strlen(path);
        if (n < INT32_MAX) name = static_cast<char *>(Alloc(t, static_cast<int32_t>(n + 1)));
        if (name) std::memcpy(name, path, n + 1);
        own->isTemp = 0;
    } else {
        // The temporary file is opened through the descriptor that created it, never again by
        // its name, which a shared directory could have had replaced meanwhile.
        name = static_cast<char *>(Alloc(t, kPathSize));
        if (name && !(f = MakeTempStream(t, "zp", name, kPathSize, mode))) {
            Free(t, name);
            name = nullptr;
        }
        own->isTemp = 1;
    }
    if (!name) {
        Free(t, o);
        Free(t, own);
        return nullptr;
    }
    own->services = t;
    if (!f) f = FileOpen(name, mode, t->FileContext);
    if (!f) {
        Free(t, name);
        Free(t, o);
        Free(t, own);
        return nullptr;
    }
    o->file = f;
    o->fileName = name;
    o->size = InMemoryLimit(mode);
    o->Open = SupportOpen;
    o->Destroy = SupportDestroy;
    o->mode = IO_MODE_UNOPENED;
    o->priv = nullptr;
    o->kind = IOOBJ_KIND_LIVE;
    o->owner = own;
    return o;
}

} // namespace zt

// The companion of a document: the same file name with another extension, opened "rb". The
// extension is the text after the last '.' of the file-name part (a '.' in a directory name is
// not one); a file name without '.' gets '.' and the suffix appended. A result longer than 259
// characters is refused rather than cut into the name of some other file.
extern "C" ZT_EXPORT IOObj *ZT_CALL ZTSAGetSupportFileIOObj(ZAPIServices *t, IOObj *obj,
                                                            const char *suffix) {
    using namespace zt;
    if (!t || !obj || !suffix) return nullptr;
    char name[kPathSize];
    std::memset(name, 0, sizeof name);
    if (!GetStreamFileName(t, obj, name) && obj->fileName) {
        size_t n = strnlen(obj->fileName, kPathSize);
        if (n > static_cast<size_t>(kPathSize - 1)) return nullptr;
        std::memcpy(name, obj->fileName, n + 1);
    }
    if (!name[0]) return nullptr;

    char *slash = std::strrchr(name, '/');
    char *dot = std::strrchr(slash ? slash + 1 : name, '.');
    size_t keep = dot ? static_cast<size_t>(dot + 1 - name) : std::strlen(name);
    size_t suffixLen = std::strlen(suffix);
    if (keep + (dot ? 0 : 1) + suffixLen > static_cast<size_t>(kPathSize - 1)) return nullptr;
    if (!dot) name[keep++] = '.';
    std::memcpy(name + keep, suffix, suffixLen + 1);
    return OpenSupportFile(t, name, "rb");
}
