// The compound-file reader of the modules (the published compound-file binary format, versions
// 3 and 4): the structured-storage module serves it as its operation table, the detector reads
// the directory and the heads of streams through it. It reads only through an IOObj and
// allocates only through a MemoryOps record. Every count, sector number and chain taken from
// the file is checked before use: a malformed container gives a failure result, never an
// out-of-range access or an endless walk.
//
// Small containers are read whole at Open; larger ones keep their FAT, directory, mini FAT and
// (from its first use) mini stream in memory, and read the rest in aligned 16 KiB blocks, or
// straight into the caller's buffer for longer runs of adjacent sectors. So a document costs a
// handful of calls on its stream, whatever its readers ask for.
#ifndef ZT_MODULES_COMMON_CFB_H
#define ZT_MODULES_COMMON_CFB_H

#include <cstddef>
#include <cstdint>

#include "ztutil.h"

namespace ztcfb {

struct File; // an open compound file; everything it holds comes from its MemoryOps

// Whether a head of n bytes begins with the compound-file signature.
bool HasSignature(const uint8_t *head, size_t n);

// Containers up to this size are read into memory whole at Open, unless the caller names a
// smaller limit (one that reads only a few sectors, such as the detector).
constexpr uint32_t kWholeFileLimit = 1u << 20;

// Opens the compound file in `io` (read from offset 0; the position is not restored). Null
// when the stream is not a well-formed compound file or memory runs out.
File *Open(IOObj *io, MemoryOps *mem, uint32_t wholeFileLimit = kWholeFileLimit);
void Close(File *f);

int32_t MajorVersion(File *f); // 3 or 4

// The directory: number of entries and the fields of entry i.
enum EntryType : int32_t { kEmpty = 0, kStorage = 1, kStream = 2, kRoot = 5 };
struct EntryInfo {
    char name[32 * 3 + 1]; // UTF-8, at most 31 UTF-16 units
    int32_t type;          // EntryType
    uint32_t left, right, child;
    uint64_t size;
};
int32_t EntryCount(File *f);
int32_t GetEntry(File *f, int32_t i, EntryInfo *out);
// Whether entry i is named `name`, compared as the format compares names: without regard to
// the case of ASCII letters.
bool EntryNameIs(File *f, int32_t i, const char *name);
// Calls visit(ctx, i) for every entry directly below the root storage (the tree of its child
// through left and right siblings), each entry at most once, so a tree with cycles ends too.
// 0 when memory for the walk runs out, else 1.
int32_t ForEachRootChild(File *f, void (*visit)(void *ctx, int32_t index), void *ctx);
// The index of the stream `name` among the root's children, or -1.
int32_t FindStream(File *f, const char *name);

// Makes the stream `name` (a child of the root storage) the current one, at position 0. 1, or
// 0 when it is missing or its sector chain is broken; a failure leaves no current stream.
int32_t OpenStream(File *f, const char *name);
// The same for directory entry `index`, which must be a stream.
int32_t OpenEntry(File *f, int32_t index);
void CloseStream(File *f);
// origin 0 from the start, 1 from the current position; the new position, or -1 when it would
// leave 0 .. size (the position is then unchanged) or there is no current stream.
int32_t Seek(File *f, int32_t offset, int32_t origin);
int32_t Tell(File *f); // -1 without a current stream
// Up to `count` bytes from the current position; the number delivered (fewer at the end of the
// stream or when a sector cannot be read).
int32_t Read(File *f, void *buf, int32_t count);
int32_t StreamSize(File *f); // -1 without a current stream

// The structured-storage module's operation table over this reader.
void FillOLEInterface(OLEInterface *iface);

} // namespace ztcfb

#endif
