// A reader of compound files (the published compound-file binary format, versions 3 and 4) that
// reads only through an IOObj and allocates only through a MemoryOps record. Every count, sector
// number and chain taken from the file is checked before use: a malformed container gives a
// failure result, never an out-of-range access or an endless walk.
#ifndef ZT_MODULES_ZTOLEFIO_CFB_H
#define ZT_MODULES_ZTOLEFIO_CFB_H

#include <cstdint>

#include "ztutil.h"

namespace ztcfb {

struct File; // an open compound file; everything it holds comes from its MemoryOps

// Opens the compound file in `io` (read from its current Open; the position is not restored).
// Null when the stream is not a well-formed compound file or memory runs out.
File *Open(IOObj *io, MemoryOps *mem);
void Close(File *f);

// Makes the stream `name` (a child of the root storage, names compared without regard to the
// case of ASCII letters) the current one, at position 0. 1, or 0 when it is missing or its
// sector chain is broken; a failure leaves no current stream.
int32_t OpenStream(File *f, const char *name);
void CloseStream(File *f);
// origin 0 from the start, 1 from the current position; the new position, or -1 when it would
// leave 0 .. size (the position is then unchanged) or there is no current stream.
int32_t Seek(File *f, int32_t offset, int32_t origin);
int32_t Tell(File *f); // -1 without a current stream
// Up to `count` bytes from the current position; the number delivered (fewer at the end of the
// stream or when a sector cannot be read).
int32_t Read(File *f, void *buf, int32_t count);
int32_t StreamSize(File *f); // -1 without a current stream

// The directory, for tools and tests: number of entries and the fields of entry i.
struct EntryInfo {
    char name[64 * 3 + 1]; // UTF-8
    int32_t type;          // 0 empty, 1 storage, 2 stream, 5 root
    uint32_t left, right, child;
    uint64_t size;
};
int32_t EntryCount(File *f);
int32_t GetEntry(File *f, int32_t i, EntryInfo *out);

} // namespace ztcfb

#endif
