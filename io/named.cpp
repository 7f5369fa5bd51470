// Stream records for files known by name, and the file name behind an adaptor over one.
#include <climits>
#include <cstdio>
#include <cstring>

#include "io/io.h"
#include "platform/files.h"

namespace zt {

namespace {

// The `context` of a named output record; owned by the record until its release.
struct NamedFileCtx {
    char *name;         // owned copy of the path
    std::FILE *file;    // open stream, or null while closed
    // How often Open created or truncated the file (a "w" mode); a file this record never did
    // that to holds nothing of ours, so the release never deletes it (a path that names
    // someone's existing file stays untouched).
    int32_t openCount;
    int32_t deleteOnRelease; // 1 until the first Write on the open file
};

// The `context` of a named input record. It starts with the same name word as the output
// context, and is read through its own type everywhere else.
//
// Input goes through a buffer of its own over the descriptor, filled by positioned reads, and
// the position and length are kept here: a compound file read by name, which seeks before most
// reads, costs a few system calls instead of two per sector. A file up to kWholeFile bytes fits
// the buffer whole and is read in one call.
struct NamedInputCtx {
    char *name;          // owned copy of the path
    ZAPIServices *t;     // the buffer comes from its MemoryOps
    int fd;              // open descriptor, or -1 while closed
    int32_t openCount;   // Open calls not yet matched by a Close
    int64_t size;        // the file's length at Open; Seek from the end counts from it
    int64_t pos;         // the stream's position
    char *buf;           // the window, or null when it could not be had (reads go direct)
    int64_t bufCap;
    int64_t bufStart;    // file offset of buf[0]
    int64_t bufLen;      // valid bytes in the window
};

constexpr int64_t kWholeFile = 1024 * 1024;
constexpr int64_t kWindow = 256 * 1024;

NamedFileCtx *Ctx(OutputStreamRec *r) { return static_cast<NamedFileCtx *>(r->context); }
NamedInputCtx *InCtx(InputStreamRec *r) { return static_cast<NamedInputCtx *>(r->context); }

void DropInput(NamedInputCtx *c) {
    if (c->buf) Free(c->t, c->buf);
    c->buf = nullptr;
    c->bufCap = c->bufLen = c->bufStart = 0;
}

int32_t CloseInput(NamedInputCtx *c) {
    int rc = ztp::CloseFile(c->fd);
    c->fd = -1;
    DropInput(c);
    return rc == 0 ? 1 : 0;
}

// Nested uses share one open file: every Open rewinds it, and only the Close that balances the
// first Open closes it.
int32_t ZT_CALL NamedInOpen(InputStreamRec *r) {
    NamedInputCtx *c = InCtx(r);
    if (c->fd < 0) {
        int64_t size = 0;
        c->fd = ztp::OpenRegularFile(c->name, "rb", &size);
        if (c->fd >= 0) {
            c->size = size;
            int64_t cap = size <= kWholeFile ? (size > 0 ? size : 1) : kWindow;
            // Without memory for the window the stream still works, one system call a read.
            c->buf = static_cast<char *>(Alloc(c->t, static_cast<int32_t>(cap)));
            c->bufCap = c->buf ? cap : 0;
            c->bufStart = c->bufLen = 0;
        }
    }
    c->pos = 0;
    ++c->openCount; // also after a failed open, so that the caller's balancing Close fits
    return c->fd >= 0 ? 1 : 0;
}

// fread's answer: as many bytes as asked for, fewer only at the end of the file or on an error.
int32_t ZT_CALL NamedInRead(InputStreamRec *r, void *out, int32_t n) {
    NamedInputCtx *c = InCtx(r);
    if (c->fd < 0 || !out || n <= 0) return 0;
    char *dst = static_cast<char *>(out);
    int64_t done = 0;
    while (done < n) {
        int64_t want = n - done;
        if (c->pos >= c->bufStart && c->pos < c->bufStart + c->bufLen) {
            int64_t off = c->pos - c->bufStart;
            int64_t take = c->bufLen - off < want ? c->bufLen - off : want;
            std::memcpy(dst + done, c->buf + off, static_cast<size_t>(take));
            done += take;
            c->pos += take;
            continue;
        }
        if (want >= c->bufCap) {
            // A request as large as the window goes straight into the caller's buffer.
            int64_t got = ztp::ReadAt(c->fd, dst + done, static_cast<size_t>(want), c->pos);
            if (got > 0) {
                done += got;
                c->pos += got;
            }
            break;
        }
        int64_t got = ztp::ReadAt(c->fd, c->buf, static_cast<size_t>(c->bufCap), c->pos);
        c->bufStart = c->pos;
        c->bufLen = got > 0 ? got : 0;
        if (c->bufLen == 0) break; // the end of the file, or an error
    }
    return static_cast<int32_t>(done);
}

// fseek's answer: any position from 0 on, also beyond the end; before the start fails and
// leaves the position.
int32_t ZT_CALL NamedInSeek(InputStreamRec *r, int32_t off, int32_t origin) {
    NamedInputCtx *c = InCtx(r);
    if (c->fd < 0) return 0;
    int64_t base;
    switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = c->pos; break;
    case SEEK_END: base = c->size; break;
    default: return 0;
    }
    int64_t target = base + off;
    if (target < 0) return 0;
    c->pos = target;
    return 1;
}

// A position beyond what the 32-bit result can say reads as a failure.
int32_t ZT_CALL NamedInTell(InputStreamRec *r) {
    NamedInputCtx *c = InCtx(r);
    if (c->fd < 0) return -1;
    return c->pos > INT32_MAX ? -1 : static_cast<int32_t>(c->pos);
}

int32_t ZT_CALL NamedInClose(InputStreamRec *r) {
    NamedInputCtx *c = InCtx(r);
    // A Close without an Open does not drive the count below zero, where no later Close could
    // bring it back to the closing one.
    if (c->openCount > 0) --c->openCount;
    if (c->openCount == 0 && c->fd >= 0) return CloseInput(c);
    return 1;
}

int32_t SeekFile(NamedFileCtx *c, int32_t off, int32_t origin) {
    if (!c->file) return 0;
    return std::fseek(c->file, off, origin) == 0 ? 1 : 0;
}
int32_t TellFile(NamedFileCtx *c) {
    if (!c->file) return -1;
    long pos = std::ftell(c->file);
    return (pos < 0 || pos > INT32_MAX) ? -1 : static_cast<int32_t>(pos);
}
int32_t CloseFile(NamedFileCtx *c) {
    int rc = FileClose(c->file);
    c->file = nullptr;
    return rc == 0 ? 1 : 0;
}

int32_t ZT_CALL NamedOutOpen(OutputStreamRec *r, const char *mode) {
    NamedFileCtx *c = Ctx(r);
    if (!c->file && mode) {
        c->file = FileOpenOutput(c->name, mode, 0);
        if (c->file && mode[0] == 'w') ++c->openCount;
    }
    return c->file ? 1 : 0;
}
int32_t ZT_CALL NamedOutWrite(OutputStreamRec *r, const void *data, int32_t n) {
    NamedFileCtx *c = Ctx(r);
    if (!c->file) return 0;
    c->deleteOnRelease = 0; // any write on the open file, even of nothing, keeps the file
    if (n <= 0 || !data) return 0;
    return static_cast<int32_t>(std::fwrite(data, 1, static_cast<size_t>(n), c->file));
}
int32_t ZT_CALL NamedOutSeek(OutputStreamRec *r, int32_t off, int32_t origin) {
    return SeekFile(Ctx(r), off, origin);
}
int32_t ZT_CALL NamedOutTell(OutputStreamRec *r) { return TellFile(Ctx(r)); }
int32_t ZT_CALL NamedOutClose(OutputStreamRec *r) {
    NamedFileCtx *c = Ctx(r);
    return c->file ? CloseFile(c) : 1;
}

// Steps 1-4 of both inits: a zeroed context holding a copy of the path.
template <class C> C *NewCtx(ZAPIServices *t, const char *path) {
    C *c = static_cast<C *>(Alloc(t, static_cast<int32_t>(sizeof(C))));
    if (!c) return nullptr;
    std::memset(c, 0, sizeof(C));
    size_t n = std::strlen(path);
    c->name = static_cast<char *>(Alloc(t, static_cast<int32_t>(n + 1)));
    if (!c->name) {
        Free(t, c);
        return nullptr;
    }
    std::memcpy(c->name, path, n + 1);
    return c;
}

bool UsablePath(const char *path) { return path && *path && std::strlen(path) < INT32_MAX; }

} // namespace

int32_t ZT_CALL InitNamedInputStream(ZAPIServices *t, const char *path, InputStreamRec *rec) {
    if (!t || !rec || !UsablePath(path)) return 0;
    NamedInputCtx *c = NewCtx<NamedInputCtx>(t, path);
    if (!c) return 0;
    c->t = t;
    c->fd = -1;
    rec->context = c;
    rec->unused = -1;
    rec->Open = NamedInOpen;
    rec->Read = NamedInRead;
    rec->Seek = NamedInSeek;
    rec->Tell = NamedInTell;
    rec->Close = NamedInClose;
    return 1;
}

int32_t ZT_CALL InitNamedOutputStream(ZAPIServices *t, const char *path, OutputStreamRec *rec) {
    if (!t || !rec || !UsablePath(path)) return 0;
    NamedFileCtx *c = NewCtx<NamedFileCtx>(t, path);
    if (!c) return 0;
    c->deleteOnRelease = 1;
    rec->context = c;
    rec->Open = NamedOutOpen;
    rec->Write = NamedOutWrite;
    rec->Seek = NamedOutSeek;
    rec->Tell = NamedOutTell;
    rec->Close = NamedOutClose;
    return 1;
}

int32_t ZT_CALL ReleaseNamedInputStream(ZAPIServices *t, InputStreamRec *rec) {
    if (!t || !rec) return 0;
    NamedInputCtx *c = InCtx(rec);
    if (c) {
        if (c->fd >= 0 && rec->Close) rec->Close(rec);
        // Unbalanced Opens leave the file open after that Close; it is closed all the same, so
        // that no descriptor outlives the context that holds it.
        if (c->fd >= 0) CloseInput(c);
        DropInput(c);
        Free(t, c->name);
        Free(t, c);
    }
    return 1;
}

int32_t ZT_CALL ReleaseNamedOutputStream(ZAPIServices *t, OutputStreamRec *rec) {
    if (!t || !rec) return 0;
    NamedFileCtx *c = Ctx(rec);
    if (c) {
        if (c->file && rec->Close) rec->Close(rec);
        if (c->file) CloseFile(c);
        if (c->name) {
            if (c->deleteOnRelease && c->openCount > 0) FileRemove(c->name, 0);
            Free(t, c->name);
        }
        Free(t, c);
    }
    return 1;
}

int32_t ZT_CALL GetStreamFileName(ZAPIServices *, IOObj *obj, char *out) {
    if (!out) return 0;
    out[0] = '\0';
    // Only an input adaptor's priv is a record; a support file's priv is file data, which must
    // not be read as one.
    if (!obj || obj->kind != IOOBJ_KIND_LIVE || obj->mode != IO_MODE_INPUT_STREAM || !obj->priv)
        return 0;
    InputStreamRec *rec = static_cast<InputStreamRec *>(obj->priv);
    if (rec->Open != NamedInOpen) return 0;
    NamedInputCtx *c = InCtx(rec);
    if (!c || !c->name) return 0;
    // Callers hold 260 bytes: a longer name is not cut to a different, wrong one.
    size_t n = std::strlen(c->name);
    if (n > static_cast<size_t>(kPathSize - 1)) return 0;
    std::memcpy(out, c->name, n + 1);
    return 1;
}

} // namespace zt
