// Fuzzes the compound-file reader of "ztolefio.dll" (its sources are compiled in): arbitrary
// containers must open or be refused, and every stream of an opened one must read to its end,
// without a crash, a leak or an endless walk.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "modules/ztolefio/cfb.cpp"

namespace {

struct FuzzIO {
    IOObj obj;
    const uint8_t *data;
    size_t size, pos;
};

int32_t ZT_CALL Read(IOObj *o, void *buf, int32_t n) {
    FuzzIO *f = reinterpret_cast<FuzzIO *>(o);
    if (n <= 0 || f->pos >= f->size) return 0;
    size_t k = std::min(size_t(n), f->size - f->pos);
    std::memcpy(buf, f->data + f->pos, k);
    f->pos += k;
    return int32_t(k);
}
int32_t ZT_CALL Seek(IOObj *o, int32_t off, int32_t origin) {
    FuzzIO *f = reinterpret_cast<FuzzIO *>(o);
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(f->pos) : int64_t(f->size);
    if (base + off < 0) return 0;
    f->pos = size_t(base + off);
    return 1;
}
int32_t ZT_CALL Tell(IOObj *o) { return int32_t(reinterpret_cast<FuzzIO *>(o)->pos); }

void *ZT_CALL MemAlloc(MemoryOps *, int32_t n) { return n > 0 ? std::malloc(size_t(n)) : nullptr; }
void ZT_CALL MemFree(MemoryOps *, void *p) { std::free(p); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzIO io{};
    io.data = data;
    io.size = size;
    io.obj.kind = IOOBJ_KIND_LIVE;
    io.obj.Read = Read;
    io.obj.Seek = Seek;
    io.obj.Tell = Tell;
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
