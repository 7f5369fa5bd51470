// Stream records for files known by name, and the file name behind an adaptor over one.
#include <climits>
#include <cstdio>
#include <cstring>

#include "io/io.h"

namespace zt {

namespace {

// The `context` of a named stream record; owned by the record until its release.
struct NamedFileCtx {
    char *name;         // owned copy of the path
    std::FILE *file;    // open stream, or null while closed
    // Input: Open calls not yet matched by a Close. Output: how often Open created or truncated
    // the file (a "w" mode); a file this record never did that to holds nothing of ours, so the
    // release never deletes it (a path that names someone's existing file stays untouched).
    int32_t openCount;
    int32_t deleteOnRelease; // output: 1 until the first Write on the open file
};

NamedFileCtx *Ctx(InputStreamRec *r) { return static_cast<NamedFileCtx *>(r->context); }
NamedFileCtx *Ctx(OutputStreamRec *r) { return static_cast<NamedFileCtx *>(r->context); }

int32_t ReadFile(NamedFileCtx *c, void *buf, int32_t n) {
    if (!c->file || !buf || n <= 0) return 0;
    return static_cast<int32_t>(std::fread(buf, 1, static_cast<size_t>(n), c->file));
}
int32_t SeekFile(NamedFileCtx *c, int32_t off, int32_t origin) {
    if (!c->file) return 0;
    return std::fseek(c->file, off, origin) == 0 ? 1 : 0;
}
// A position beyond what the 32-bit result can say reads as a failure.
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

// Nested uses share one open file: every Open rewinds it, and only the Close that balances the
// first Open closes it.
int32_t ZT_CALL NamedInOpen(InputStreamRec *r) {
    NamedFileCtx *c = Ctx(r);
    if (!c->file) {
        c->file = FileOpen(c->name, "rb", 0);
    } else {
        std::fseek(c->file, 0, SEEK_SET);
    }
    ++c->openCount; // also after a failed open, so that the caller's balancing Close fits
    return c->file ? 1 : 0;
}
int32_t ZT_CALL NamedInRead(InputStreamRec *r, void *buf, int32_t n) {
    return ReadFile(Ctx(r), buf, n);
}
int32_t ZT_CALL NamedInSeek(InputStreamRec *r, int32_t off, int32_t origin) {
    return SeekFile(Ctx(r), off, origin);
}
int32_t ZT_CALL NamedInTell(InputStreamRec *r) { return TellFile(Ctx(r)); }
int32_t ZT_CALL NamedInClose(InputStreamRec *r) {
    NamedFileCtx *c = Ctx(r);
    // A Close without an Open does not drive the count below zero, where no later Close could
    // bring it back to the closing one.
    if (c->openCount > 0) --c->openCount;
    if (c->openCount == 0 && c->file) return CloseFile(c);
    return 1;
}

int32_t ZT_CALL NamedOutOpen(OutputStreamRec *r, const char *mode) {
    NamedFileCtx *c = Ctx(r);
    if (!c->file && mode) {
        c->file = FileOpen(c->name, mode, 0);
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
NamedFileCtx *NewCtx(ZAPIServices *t, const char *path) {
    NamedFileCtx *c = static_cast<NamedFileCtx *>(Alloc(t, static_cast<int32_t>(sizeof *c)));
    if (!c) return nullptr;
    std::memset(c, 0, sizeof *c);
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
    NamedFileCtx *c = NewCtx(t, path);
    if (!c) return 0;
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
    NamedFileCtx *c = NewCtx(t, path);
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
    NamedFileCtx *c = Ctx(rec);
    if (c) {
        if (c->file && rec->Close) rec->Close(rec);
        // Unbalanced Opens leave the file open after that Close; it is closed all the same, so
        // that no stream outlives the context that holds it.
        if (c->file) CloseFile(c);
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
    NamedFileCtx *c = Ctx(rec);
    if (!c || !c->name) return 0;
    // Callers hold 260 bytes: a longer name is not cut to a different, wrong one.
    size_t n = std::strlen(c->name);
    if (n > static_cast<size_t>(kPathSize - 1)) return 0;
    std::memcpy(out, c->name, n + 1);
    return 1;
}

} // namespace zt
