// Fuzzes the compound-file reader of "ztolefio.dll" (its sources are compiled in): arbitrary
// containers must open or be refused, and every stream of an opened one must read to its end,
// without a crash, a leak or an endless walk.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_common.h"
#include "modules/ztolefio/cfb.cpp"

namespace {

void *ZT_CALL MemAlloc(MemoryOps *, int32_t n) { return n > 0 ? std::malloc(size_t(n)) : nullptr; }
void ZT_CALL MemFree(MemoryOps *, void *p) { std::free(p); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzcommon::FuzzIO io(data, size);
    MemoryOps mem{};
    mem.Alloc = MemAlloc;
    mem.Free = MemFree;
    ztcfb::File *f = ztcfb::Open(&io.obj, &mem);
    if (!f) return 0;
    int32_t n = ztcfb::EntryCount(f);
    for (int32_t i = 0; i < n && i < 64; ++i) {
        ztcfb::EntryInfo e;
        if (!ztcfb::GetEntry(f, i, &e) || !ztcfb::OpenStream(f, e.name)) continue;
        char buf[1000];
        int32_t got, total = 0;
        while ((got = ztcfb::Read(f, buf, sizeof buf)) > 0) total += got;
        if (total != ztcfb::StreamSize(f)) __builtin_trap(); // an opened stream reads whole
        ztcfb::Seek(f, total / 2, 0);
        ztcfb::Read(f, buf, 7);
        ztcfb::CloseStream(f);
    }
    ztcfb::Close(f);
    return 0;
}
