// The one ZIP reader of the modules: libzip over a document's IOObj.
//
// An archive is read from the stream's start to its end as the stream reports it (Seek to the
// end, Tell; a stream without Tell is measured by ztc::MeasureStream), every read bounded by that size and sought first, so that other users of the same
// IOObj may move its position between calls. Archives whose central directory disagrees with
// their local headers, or whose entries inflate to another size than the directory declares,
// are refused: a reader must never act on what a lying directory claims.
//
// libzip allocates through malloc and cannot be given another allocator; the buffers this
// reader hands out come from the MemoryOps it is given.
#ifndef ZT_MODULES_COMMON_ZIP_IO_H
#define ZT_MODULES_COMMON_ZIP_IO_H

#include <cstddef>
#include <cstdint>

#include "ztutil.h"

namespace ztc {

enum class ZipStatus {
    Ok,
    NotFound, // no entry of that name
    TooLarge, // the entry declares (or delivers) more than the bound
    Broken,   // unreadable, bad compressed data, wrong checksum, or another size than declared
    NoMemory, // the buffer could not be allocated
};

// Bytes of an entry, allocated through a MemoryOps record and freed with the object. The data
// is followed by a zero byte that `size` does not count, so that text parts can be handed to
// parsers as they are.
class ZipBuffer {
public:
    ZipBuffer() = default;
    ~ZipBuffer() { Reset(); }
    ZipBuffer(const ZipBuffer &) = delete;
    ZipBuffer &operator=(const ZipBuffer &) = delete;
    const char *data() const { return data_; }
    size_t size() const { return size_; }
    void Reset();

private:
    friend class ZipReader;
    MemoryOps *mem_ = nullptr;
    char *data_ = nullptr;
    size_t size_ = 0;
};

class ZipReader {
public:
    // Buffers come from `mem`, which must outlive the reader and its buffers.
    explicit ZipReader(MemoryOps *mem) : mem_(mem) {}
    ~ZipReader() { Close(); }
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Opens the archive that the stream holds (it needs Read and Seek). False when the
    // stream is empty, unreadable, larger than 2 GiB less one byte, not a ZIP archive, or one
    // whose central directory disagrees with its entries, and when libzip, loaded on the first
    // call, cannot be. An open archive is closed first.
    bool Open(IOObj *stream);
    void Close();
    bool IsOpen() const { return zip_ != nullptr; }

    // Entries in the central directory; their names as stored (null for a bad index).
    uint64_t Count() const;
    const char *Name(uint64_t index) const;
    // The compression method of an entry as stored (0 stored, 8 deflated), or -1.
    int32_t Method(uint64_t index) const;

    // Finds an entry by name: the exact name first, then one that differs only in ASCII case
    // (package part names compare that way, in every locale). On success the entry's index and
    // its declared (uncompressed) size.
    bool Find(const char *name, uint64_t *index, uint64_t *size) const;

    // Reads an entry whole. An entry that declares more than maxSize bytes is TooLarge without
    // reading it; one that delivers another size than it declares is Broken.
    ZipStatus Read(const char *name, uint64_t maxSize, ZipBuffer *out);
    // Reads at most maxBytes from the start of an entry (for a look at its head); a shorter
    // entry is read whole. The bytes read are checked against the declared size only when the
    // whole entry was read.
    ZipStatus ReadHead(const char *name, uint64_t maxBytes, ZipBuffer *out);

    struct Source; // the libzip source over the IOObj (zip_io.cpp)

private:
    ZipStatus ReadIndex(uint64_t index, uint64_t declared, uint64_t want, bool whole,
                        ZipBuffer *out);
    MemoryOps *mem_;
    void *zip_ = nullptr;    // zip_t
    Source *source_ = nullptr;
};

} // namespace ztc

#endif
