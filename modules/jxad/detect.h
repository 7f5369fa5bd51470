// Internals of the detector: the reading of a document through its IOObj and the checks that
// name its format. The exported entry (entry.cpp) is a thin, exception-proof shell over
// Detect(), which tests and the fuzz target call directly.
#ifndef JXAD_DETECT_H
#define JXAD_DETECT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/common/bytes.h"
#include "ztutil.h"

namespace jxad {

// The verdict: format 0 means not recognised.
struct Verdict {
    int32_t format = 0;
    int32_t r1 = 0, r2 = 0, r3 = 0;
};

// Random access over an IOObj, with the stream's 32-bit offsets. Every read is bounded by the
// caller's buffer; nothing here trusts a length found in the document.
class Source {
public:
    explicit Source(IOObj *io) : io_(io) {}
    IOObj *io() const { return io_; }
    // Bytes read at `off` into buf (fewer at the end of the stream; 0 when the offset cannot be
    // reached).
    size_t ReadAt(uint64_t off, void *buf, size_t len) { return ztc::ReadAt(io_, off, buf, len); }
    // The stream's length, measured once (ztc::MeasureStream).
    uint64_t Size() {
        if (size_ < 0) {
            size_ = ztc::MeasureStream(io_);
            if (size_ < 0) size_ = 0;
        }
        return static_cast<uint64_t>(size_);
    }

private:
    IOObj *io_;
    int64_t size_ = -1;
};

// The detector is handed no memory record: the shared readers get one over the module's heap.
MemoryOps *HeapMemory();

constexpr size_t kHeadSize = 8192; // bytes of the head that the broad identification sees

// Compound files: fills v and returns true when the head is a compound file header (whether or
// not the rest could be read; v.format stays 0 when it could not).
bool DetectCompound(Source &src, const uint8_t *head, size_t headLen, Verdict &v);
// ZIP packages (OOXML, ODF): the same convention.
bool DetectPackage(Source &src, const uint8_t *head, size_t headLen, Verdict &v);
// Everything else, from the head alone: own signature checks first, then libmagic (at most one
// call) for text and its character set.
void DetectFromHead(const uint8_t *head, size_t headLen, Verdict &v);

// libmagic over a buffer, without its soft rules: "text/plain" (or another text type) or
// "application/octet-stream", and the charset; both "" when libmagic is unavailable.
struct MagicType {
    std::string mime;
    std::string charset;
};
MagicType MagicSniff(const uint8_t *data, size_t len);
// How often MagicSniff has asked libmagic in this process.
long MagicCalls();

// The whole detection over the record's stream; the result is what jxAutoDet returns. The
// record's words are filled as jxad_formats.h describes.
int32_t Detect(DetectInfo *info);

using ztc::Le16;
using ztc::Le32;
using ztc::Le64;

} // namespace jxad

#endif
