// What every subcommand of ztsa shares: the run's services table, the module directory, the
// conventions of arguments and output, and the documents as I/O objects.
#ifndef ZTSA_HOST_H
#define ZTSA_HOST_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ztutil.h"

namespace ztsa {

// The run: where the table's modules come from and the one table every command uses.
class Host {
public:
    Host() = default;
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;
    ~Host();

    std::string moduleDir;   // resolved at start (--modules, ZTUTIL_MODULES, beside the program)
    std::string formatsFile; // --formats FILE, else the module directory's formats.ini
    bool stdinClosed = false; // standard input was closed when the program started

    // The run's table, created on first use; null after a one-line message when it cannot be.
    ZAPIServices *Table();
    // A further table for a worker thread (the caller destroys it); null after a message.
    ZAPIServices *NewTable();

private:
    ZAPIServices *table_ = nullptr;
    bool failed_ = false;
};

using Command = int (*)(Host &host, int argc, char **argv);
int CmdDetect(Host &, int, char **);
int CmdProps(Host &, int, char **);
int CmdConvert(Host &, int, char **);
int CmdHtml(Host &, int, char **);
int CmdNumber(Host &, int, char **);
int CmdDate(Host &, int, char **);
int CmdFont(Host &, int, char **);
int CmdPattern(Host &, int, char **);

// ---- Arguments ----

// --help: the command's usage on standard output, status 0.
int Help(const char *usage);
// A usage error: the message (if any), then the usage, on standard error; status 2.
int UsageError(const char *command, const char *usage, const char *message = nullptr);
// A whole decimal number within lo..hi (leading blanks allowed, nothing after it).
bool ParseInt(const char *s, long long lo, long long hi, int32_t &out);
// Arguments that are negative numbers ("-5") become operands (" -5", which ParseInt reads),
// unless they are the value of one of the long options listed as ",name,name,"; getopt would
// take them for options.
void NegativeNumbersAsOperands(int argc, char **argv, const char *valueOptions,
                               std::vector<std::string> &keep);

// ---- Inputs ----

// Opens a named document for reading without ever blocking: a FIFO, device or socket is
// refused (the name is opened non-blocking and checked before anything is read). -1 with a
// message in *error.
int OpenRegular(const std::string &path, int64_t *size, std::string *error);
// The text a filter command reads: FILE opened as above, or standard input for "-". -1 after
// a message on stderr ("ztsa COMMAND: ..."); *size is the file's size, or -1 for stdin.
int OpenTextInput(const Host &host, const char *command, const char *file, int64_t *size);
// Reads a document whole ("-": standard input). False with a message in *error.
bool ReadDocument(const Host &host, const std::string &path, std::string *bytes,
                  std::string *error);
// Reads everything from a descriptor, `expected` bytes as a first guess. False with errno set.
bool ReadAll(int fd, std::string *bytes, size_t expected = 0);

// The documents the operands name: files as given, "-" for standard input, directories walked
// with `recursive` (regular files only, in name order), then the names of --files-from (one per
// line, or NUL-separated). Problems are reported on stderr and raise *status to 2.
std::vector<std::string> CollectInputs(const Host &host, const std::vector<std::string> &operands,
                                       bool recursive, const char *filesFrom, bool nulSeparated,
                                       int *status);

// An IOObj over bytes in memory (the library reads documents through it).
struct MemoryIO {
    IOObj obj;
    const char *data;
    int64_t size;
    int64_t pos;
};
void InitMemoryIO(MemoryIO *io, const char *data, size_t size);
// An IOObj over an open descriptor, read with pread.
struct FdIO {
    IOObj obj;
    int fd;
    int64_t size;
    int64_t pos;
};
void InitFdIO(FdIO *io, int fd, int64_t size);

// ---- Output ----

// Writes to standard output; false once standard output has failed.
bool Emit(const std::string &s);
bool Emit(const char *s, size_t n);
// Ends the run's output: flushes and closes standard output. A write error (disk full, closed
// output) gives a message and status 2.
int FinishOutput(int status);

// ---- Text ----

// A JSON string of bytes that should be UTF-8: invalid sequences become U+FFFD.
void AppendJsonString(std::string &out, const char *s, size_t n);
inline void AppendJsonString(std::string &out, const std::string &s) {
    AppendJsonString(out, s.data(), s.size());
}
// The "file" member for a path, and "path_bytes" (hex) beside it when the name is not UTF-8.
void AppendJsonPath(std::string &out, const std::string &path);
// Text in a CharsetId (1-48) as UTF-8, through the table's own conversion; other ids are taken
// as UTF-8 already (invalid sequences become U+FFFD). Unmapped characters become '?'.
std::string CharsetTextToUtf8(ZAPIServices *t, const char *text, size_t n, int32_t charset);

} // namespace ztsa

#endif
