// The detection as a whole: read the head, try the containers, then the head formats, and write
// the verdict into the record.
#include <cstdlib>
#include <vector>

#include "modules/jxad/detect.h"
#include "modules/jxad/jxad_formats.h"

namespace jxad {

namespace {

// The sign is tested before the cast, since -1 as size_t would ask malloc for a huge block; 0 also
// gives null.
void *ZT_CALL HeapAlloc(MemoryOps *, int32_t n) { return n > 0 ? std::malloc(size_t(n)) : nullptr; }
void ZT_CALL HeapFree(MemoryOps *, void *p) { std::free(p); }

} // namespace

MemoryOps *HeapMemory() {
    // Built once, on the first call; every caller shares this record, and its address stays valid
    // between calls.
    static MemoryOps heap = [] {
        MemoryOps m{};
        m.Alloc = HeapAlloc;
        m.Free = HeapFree;
        return m;
    }();
    return &heap;
}

int32_t Detect(DetectInfo *info) {
    if (!info) return 0;
    Verdict v;
    IOObj *io = info->stream;
    if (io && io->Read && io->Seek) {
        int32_t saved = io->Tell ? io->Tell(io) : 0;
        if (saved < 0) saved = 0;
        Source src(io);
        std::vector<uint8_t> head(kHeadSize);
        size_t n = src.ReadAt(0, head.data(), head.size());
        // True ends the search even with v.format still 0: a compound file cut below 512 bytes
        // stays unrecognised and is not tried as text.
        if (!DetectCompound(src, head.data(), n, v) && !DetectPackage(src, head.data(), n, v))
            DetectFromHead(head.data(), n, v);
        io->Seek(io, saved, IO_SEEK_SET);
    }
    const FormatInfo *f = v.format ? FindFormat(v.format) : nullptr;
    // A format number without a table row counts as unrecognised too, so its refinements must not
    // reach the record.
    if (!f) v = Verdict{};
    info->state = f ? 1 : 0;
    info->readerKind = f ? f->readerKind : 0;
    info->format = v.format;
    info->refinement1 = v.r1;
    info->refinement2 = v.r2;
    info->refinement3 = v.r3;
    return f ? 1 : 0;
}

} // namespace jxad
