// The shared parts of ztsa: the table, arguments, inputs, output and text helpers.
#include "host.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "modules/common/utf.h"

namespace ztsa {

// ---- The table ----

Host::~Host() {
    // Destroys only the table cached by Table(); a table from NewTable() is not stored here, so
    // its caller has to destroy it.
    if (table_) ZTSADestroyZAPIServices(table_);
}

// Makes a fresh table on each call and keeps no record of it. Both failures print their reason
// here and return null, so callers need no message of their own.
ZAPIServices *Host::NewTable() {
    if (moduleDir.empty()) {
        std::fprintf(stderr, "ztsa: no module directory (none given, and the program cannot see where it lies: "
                             "give --modules DIR or ZTUTIL_MODULES)\n");
        return nullptr;
    }
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, moduleDir.c_str(),
                                             formatsFile.empty() ? nullptr : formatsFile.c_str());
    if (!t)
        std::fprintf(stderr,
                     "ztsa: cannot create a services table over '%s' (is jxad.dll there? "
                     "--modules DIR or ZTUTIL_MODULES name another)\n",
                     moduleDir.c_str());
    return t;
}

// Creates the table on first use and hands out the same one afterwards. failed_ remembers a
// failure, so the message appears once and later calls return null at once. The check takes no
// lock, so the first call must not run in two threads together.
ZAPIServices *Host::Table() {
    if (!table_ && !failed_) {
        table_ = NewTable();
        failed_ = !table_;
    }
    return table_;
}

// ---- Arguments ----

int Help(const char *usage) {
    std::fputs(usage, stdout);
    return 0;
}

// A null message prints the usage text alone; the status is 2 either way.
int UsageError(const char *command, const char *usage, const char *message) {
    if (message) std::fprintf(stderr, "ztsa %s: %s\n", command, message);
    std::fputs(usage, stderr);
    return 2;
}

// Accepts a decimal number only if it fills the whole string, so "12x" fails because end stops at
// the x. out is untouched on failure. lo and hi must lie within int32_t, or the cast below would
// change the value.
bool ParseInt(const char *s, long long lo, long long hi, int32_t &out) {
    if (!s || !*s) return false;
    char *end = nullptr;
    // strtoll reports overflow through errno and never clears it, so a stale value would reject a
    // good number.
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    if (errno || end == s || *end || v < lo || v > hi) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Puts a space before arguments such as "-5" so that option parsing sees an operand; strtoll in
// ParseInt skips that space and still reads -5. The changed argv entries point into keep, which
// must outlive every use of argv.
void NegativeNumbersAsOperands(int argc, char **argv, const char *valueOptions,
                               std::vector<std::string> &keep) {
    // Reserving up front keeps the strings from moving: a reallocation would leave earlier argv
    // entries dangling. At most argc - 1 strings are added, so this holds when keep comes in
    // empty.
    keep.reserve(size_t(argc));
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--")) break;
        // The previous argument may be a long option that takes this one as its value.
        bool value = false;
        const char *prev = argv[i - 1];
        // valueOptions needs a comma before and after each name: with ",width,", the -5 in
        // "--width -5" is found to be a value and left alone. "--width=5" already carries its
        // value, so the argument after it is not protected.
        if (i > 1 && prev[0] == '-' && prev[1] == '-' && !std::strchr(prev, '='))
            value = std::string(valueOptions).find("," + std::string(prev + 2) + ",") != std::string::npos;
        // One digit after the dash is enough, so "-0" is changed too, while "-" and "-j" are not.
        if (!value && a[0] == '-' && a[1] >= '0' && a[1] <= '9') {
            keep.push_back(std::string(" ") + a);
            argv[i] = keep.back().data();
        }
    }
}

// ---- Inputs ----

int OpenRegular(const std::string &path, int64_t *size, std::string *error) {
    // Non-blocking, so that a FIFO without a writer (or a device) cannot hold the open; the
    // descriptor is checked before anything is read from it.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        return -1;
    }
    // fstat looks at the file that was really opened, even if the path has come to name another
    // one since.
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *error = "cannot read '" + path + "': " + std::strerror(errno);
        close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        // Opening a directory for reading succeeds, so it is refused here and not by open().
        const char *what = S_ISDIR(st.st_mode)    ? "is a directory"
                           : S_ISFIFO(st.st_mode) ? "is a FIFO, not a regular file"
                           : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)
                               ? "is a device, not a regular file"
                           : S_ISSOCK(st.st_mode) ? "is a socket, not a regular file"
                                                  : "is not a regular file";
        *error = "'" + path + "' " + what;
        close(fd);
        return -1;
    }
    // Regular files never block; plain reads from here on.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    *size = st.st_size;
    // The caller now owns the descriptor and must close it. *size is set only on this path.
    return fd;
}

// Reads from the current position to the end and leaves fd open. expected is only a hint. On
// false, errno holds the reason and *bytes still has its working size, so its contents must not be
// used.
bool ReadAll(int fd, std::string *bytes, size_t expected) {
    bytes->clear();
    // One read for a file of known size (the extra byte sees the end); pipes grow the buffer.
    bytes->resize(expected + 1);
    size_t have = 0;
    for (;;) {
        // A full buffer must grow before the next read, since a read of zero bytes returns 0 and
        // would pass for the end. With expected 0 it goes from 1 byte to max(2, 65537) = 65537,
        // then doubles. With an expected 100 that is right, the 101st byte stays free and the
        // second read returns 0.
        if (bytes->size() == have) bytes->resize(std::max<size_t>(bytes->size() * 2, have + 65536));
        ssize_t n = read(fd, bytes->data() + have, bytes->size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        have += size_t(n);
    }
    bytes->resize(have);
    return true;
}

// Returns a descriptor, or -1 after printing the reason. For "-" it returns 0 and leaves *size at
// -1, meaning unknown; for a file OpenRegular fills in the size.
int OpenTextInput(const Host &host, const char *command, const char *file, int64_t *size) {
    *size = -1;
    if (std::strcmp(file, "-")) {
        std::string error;
        int fd = OpenRegular(file, size, &error);
        if (fd < 0) std::fprintf(stderr, "ztsa %s: %s\n", command, error.c_str());
        return fd;
    }
    // A closed descriptor 0 is the first number a later open() hands out, so reading it could read
    // some unrelated file.
    if (host.stdinClosed) {
        std::fprintf(stderr, "ztsa %s: standard input is closed\n", command);
        return -1;
    }
    return 0;
}

// *error is set without program prefix or newline, so that callers can put it in a message or a
// JSON member.
bool ReadDocument(const Host &host, const std::string &path, std::string *bytes,
                  std::string *error) {
    if (path == "-") {
        if (host.stdinClosed) {
            *error = "standard input is closed";
            return false;
        }
        if (!ReadAll(0, bytes)) {
            *error = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
    } else {
        int64_t size = 0;
        int fd = OpenRegular(path, &size, error);
        if (fd < 0) return false;
        bool ok = ReadAll(fd, bytes, size_t(size));
        // close() may change errno, so the reason for a failed read is saved first.
        int saved = errno;
        close(fd);
        if (!ok) {
            *error = "cannot read '" + path + "': " + std::strerror(saved);
            return false;
        }
    }
    // The library's streams address documents with 32-bit positions.
    if (bytes->size() > 0x7FFFFFFF) {
        *error = "cannot read '" + path + "': larger than 2 GiB";
        bytes->clear();
        return false;
    }
    return true;
}

namespace {

// stat follows symbolic links, so a link to a directory counts as one when named as an input,
// unlike links met inside Walk. A path that doesn't exist gives false and is reported later, when
// it is opened.
bool IsDirectory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Regular files below dir, in name order at every level; symbolic links to directories are not
// followed (a link cycle cannot loop), FIFOs, devices and sockets are left out.
void Walk(const std::string &dir, std::vector<std::string> &out, int *status) {
    DIR *d = opendir(dir.c_str());
    if (!d) {
        std::fprintf(stderr, "ztsa: cannot read directory '%s': %s\n", dir.c_str(),
                     std::strerror(errno));
        *status = 2;
        return;
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
    // Closing before the recursion keeps one directory handle open at a time, however deep the
    // tree.
    closedir(d);
    // Sorting is by bytes within one level, not over whole paths: directory "a" comes before
    // "a.txt", so a/z is listed ahead of a.txt.
    std::sort(names.begin(), names.end());
    std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    for (const std::string &n : names) {
        std::string p = base + n;
        struct stat st;
        // An entry that can't be examined, for instance because it has just been removed, is
        // skipped without touching the status.
        if (lstat(p.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            Walk(p, out, status);
        } else if (S_ISREG(st.st_mode)) {
            out.push_back(p);
        } else if (S_ISLNK(st.st_mode) && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // stat has replaced the link's data in st with its target's. A dangling link fails
            // there and is left out.
            out.push_back(p);
        }
    }
}

void AddInput(const std::string &in, bool recursive, std::vector<std::string> &out, int *status) {
    if (in != "-" && IsDirectory(in)) {
        if (!recursive) {
            std::fprintf(stderr, "ztsa: '%s' is a directory (use -r)\n", in.c_str());
            *status = 2;
            return;
        }
        Walk(in, out, status);
    } else {
        out.push_back(in);
    }
}

} // namespace

// Operands come first, then the listed names; duplicates stay. *status is only ever set to 2 here,
// so the caller must initialise it. A list that can't be read still returns the operands' inputs.
std::vector<std::string> CollectInputs(const Host &host, const std::vector<std::string> &operands,
                                       bool recursive, const char *filesFrom, bool nulSeparated,
                                       int *status) {
    std::vector<std::string> out;
    for (const std::string &in : operands) AddInput(in, recursive, out, status);
    if (filesFrom) {
        std::string list, error;
        bool ok;
        if (!std::strcmp(filesFrom, "-")) {
            ok = !host.stdinClosed && ReadAll(0, &list);
            if (!ok) error = host.stdinClosed ? "standard input is closed" : std::strerror(errno);
        } else {
            int64_t size;
            int fd = OpenRegular(filesFrom, &size, &error);
            ok = fd >= 0 && ReadAll(fd, &list);
            if (fd >= 0 && !ok) error = std::strerror(errno);
            if (fd >= 0) close(fd);
        }
        if (!ok) {
            std::fprintf(stderr, "ztsa: --files-from %s: %s\n", filesFrom, error.c_str());
            *status = 2;
            return out;
        }
        char sep = nulSeparated ? '\0' : '\n';
        size_t at = 0;
        // "a\r\n\nb" yields "a" and "b": the \r is dropped, the empty line skipped, and the last
        // name needs no separator. With NUL separators a trailing \r belongs to the name.
        while (at < list.size()) {
            size_t end = list.find(sep, at);
            if (end == std::string::npos) end = list.size();
            std::string name = list.substr(at, end - at);
            if (!nulSeparated && !name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) AddInput(name, recursive, out, status);
            at = end + 1;
        }
    }
    return out;
}

namespace {

// This cast and the one in Fd() need obj to be the first member of its struct.
MemoryIO *Mem(IOObj *o) { return reinterpret_cast<MemoryIO *>(o); }
int32_t ZT_CALL MemOpen(IOObj *) { return 1; }
int32_t ZT_CALL MemClose(IOObj *) { return 1; }
// Returns the bytes copied, fewer than n near the end: size 10, pos 8 and n 5 give 2. At or past
// the end it gives 0.
int32_t ZT_CALL MemRead(IOObj *o, void *buf, int32_t n) {
    MemoryIO *m = Mem(o);
    int64_t left = m->size - m->pos;
    if (n <= 0 || left <= 0) return 0;
    int32_t k = static_cast<int32_t>(std::min<int64_t>(n, left));
    std::memcpy(buf, m->data + m->pos, size_t(k));
    m->pos += k;
    return k;
}
// An unknown origin makes base -1 and is refused, as is a target before the start; pos then stays
// put. Positions past the end are allowed. With size 10, an offset of -4 from the end gives 6.
int32_t ZT_CALL MemSeek(IOObj *o, int32_t off, int32_t origin) {
    MemoryIO *m = Mem(o);
    int64_t base = origin == IO_SEEK_SET ? 0 : origin == IO_SEEK_CUR ? m->pos
                 : origin == IO_SEEK_END ? m->size : -1;
    if (base < 0 || base + off < 0) return 0;
    m->pos = base + off;
    return 1;
}
int32_t ZT_CALL MemTell(IOObj *o) { return Mem(o)->pos > 0x7FFFFFFF ? -1 : int32_t(Mem(o)->pos); }
// The stream owns neither its memory nor its descriptor, so there is nothing to release; both
// kinds share this.
void ZT_CALL MemDestroy(IOObj *) {}

FdIO *Fd(IOObj *o) { return reinterpret_cast<FdIO *>(o); }
// pread works from the stream's own pos and leaves the descriptor's offset alone. A read error
// returns 0, just like the end of the file.
int32_t ZT_CALL FdRead(IOObj *o, void *buf, int32_t n) {
    FdIO *f = Fd(o);
    if (n <= 0) return 0;
    ssize_t got;
    do got = pread(f->fd, buf, size_t(n), f->pos);
    while (got < 0 && errno == EINTR);
    if (got <= 0) return 0;
    f->pos += got;
    return int32_t(got);
}
// Makes no system call: the end is the size given to InitFdIO, even if the file has grown since.
int32_t ZT_CALL FdSeek(IOObj *o, int32_t off, int32_t origin) {
    FdIO *f = Fd(o);
    int64_t base = origin == IO_SEEK_SET ? 0 : origin == IO_SEEK_CUR ? f->pos
                 : origin == IO_SEEK_END ? f->size : -1;
    if (base < 0 || base + off < 0) return 0;
    f->pos = base + off;
    return 1;
}
int32_t ZT_CALL FdTell(IOObj *o) { return Fd(o)->pos > 0x7FFFFFFF ? -1 : int32_t(Fd(o)->pos); }

void InitCommon(IOObj *obj) {
    obj->kind = IOOBJ_KIND_LIVE;
    obj->mode = IO_MODE_INPUT_STREAM;
    obj->size = -1;
    obj->Open = MemOpen;
    obj->Close = MemClose;
    obj->Destroy = MemDestroy;
}

} // namespace

// The bytes are not copied, so data must stay in place and unchanged in size while the stream is
// in use.
void InitMemoryIO(MemoryIO *io, const char *data, size_t size) {
    std::memset(io, 0, sizeof *io);
    InitCommon(&io->obj);
    io->obj.Read = MemRead;
    io->obj.Seek = MemSeek;
    io->obj.Tell = MemTell;
    io->data = data;
    io->size = int64_t(size);
}

// fd must stay open until the last read, and closing it remains the caller's job.
void InitFdIO(FdIO *io, int fd, int64_t size) {
    std::memset(io, 0, sizeof *io);
    InitCommon(&io->obj);
    io->obj.Read = FdRead;
    io->obj.Seek = FdSeek;
    io->obj.Tell = FdTell;
    io->fd = fd;
    io->size = size;
}

// ---- Output ----

bool Emit(const char *s, size_t n) {
    // True means only that stdio took the bytes; a full disk may not show until FinishOutput
    // flushes. The error flag persists, so one failure makes later calls fail as well.
    if (n && std::fwrite(s, 1, n, stdout) != n) return false;
    return !std::ferror(stdout);
}

bool Emit(const std::string &s) { return Emit(s.data(), s.size()); }

// Must come after all other output, since it closes stdout. A write error replaces the given
// status with 2, and a failed flush keeps its errno over that of the close.
int FinishOutput(int status) {
    bool failed = std::ferror(stdout) != 0;
    int err = errno;
    if (std::fflush(stdout) != 0) failed = true, err = errno;
    if (std::fclose(stdout) != 0 && !failed) failed = true, err = errno;
    if (failed) {
        std::fprintf(stderr, "ztsa: write error: %s\n", std::strerror(err));
        return 2;
    }
    return status;
}

// ---- Text ----

void AppendJsonString(std::string &out, const char *s, size_t n) {
    std::string clean;
    if (!ztc::IsValidUtf8(s, n)) {
        // One bad byte can become U+FFFD, three bytes in UTF-8, hence 3 * n. clean lives outside
        // this block because s points into it from here on.
        clean.resize(3 * n);
        clean.resize(ztc::SanitizeUtf8(s, n, clean.data()));
        s = clean.data();
        n = clean.size();
    }
    out.push_back('"');
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20 || c == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
            }
        } else {
            out.push_back(char(c));
        }
    }
    out.push_back('"');
}

// Appends members without braces or a leading comma; the caller supplies those. A path that isn't
// valid UTF-8 is altered in "file", so "path_bytes" adds its exact bytes in hex: "a" followed by
// 0xFF gives 61ff.
void AppendJsonPath(std::string &out, const std::string &path) {
    out += "\"file\": ";
    AppendJsonString(out, path);
    if (!ztc::IsValidUtf8(path.data(), path.size())) {
        static const char kHex[] = "0123456789abcdef";
        out += ", \"path_bytes\": \"";
        for (unsigned char c : path) {
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        out.push_back('"');
    }
}

std::string CharsetTextToUtf8(ZAPIServices *t, const char *text, size_t n, int32_t charset) {
    std::string out;
    // Without a usable set or converter the text is taken as UTF-8, with invalid sequences
    // replaced.
    if (charset < 1 || charset > CHARSET_COUNT || !t || !t->CharsetToUnicode) {
        out.resize(3 * n);
        out.resize(ztc::SanitizeUtf8(text, n, out.data()));
        return out;
    }
    constexpr int32_t kHostBigEndian = std::endian::native == std::endian::big;
    std::vector<uint16_t> units(n + 1);
    TextSpan in{const_cast<char *>(text), int32_t(n)};
    // len goes in as the room in bytes and is read back after the call as the bytes written, so
    // half of it is the number of units.
    TextSpan u{reinterpret_cast<char *>(units.data()), int32_t(2 * units.size())};
    ZTWord saved = t->CharsetInUse;
    // The set is chosen through a field of the table, so the old value is put back afterwards and
    // no other thread may use this table meanwhile.
    t->CharsetInUse = charset;
    t->CharsetToUnicode(t, &in, &u, '?', kHostBigEndian);
    t->CharsetInUse = saved;
    // A unit needs at most three bytes; a surrogate pair takes four for its two units.
    out.resize(3 * size_t(u.len / 2));
    out.resize(ztc::Utf16ToUtf8(units.data(), size_t(u.len / 2), out.data()));
    return out;
}

} // namespace ztsa
