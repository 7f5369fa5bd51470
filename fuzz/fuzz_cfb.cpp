// Fuzzes the compound-file reader (modules/common/cfb.h, linked as the modules link it):
// arbitrary containers must open or be refused, and every stream of an opened one must read to
// its end, without a crash, a leak or an endless walk. Both ways of reading are fuzzed, the
// container held whole and sector by sector through the stream, and must agree byte for byte.
#include <cstdlib>

#include "fuzz/fuzz_common.h"
#include "modules/common/cfb.h"

namespace {

void *ZT_CALL MemAlloc(MemoryOps *, int32_t n) { return n > 0 ? std::malloc(size_t(n)) : nullptr; }
void ZT_CALL MemFree(MemoryOps *, void *p) { std::free(p); }

// A digest of everything the container yields: which entries open, and their bytes.
uint64_t Walk(ztcfb::File *f) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    int32_t n = ztcfb::EntryCount(f);
    mix(uint64_t(n));
    for (int32_t i = 0; i < n && i < 64; ++i) {
        ztcfb::EntryInfo e;
        if (!ztcfb::GetEntry(f, i, &e)) __builtin_trap();
        mix(uint64_t(ztcfb::FindStream(f, e.name) + 1));
        if (!ztcfb::OpenEntry(f, i)) {
            mix(0);
            continue;
        }
        unsigned char buf[1000];
        int32_t got, total = 0;
        while ((got = ztcfb::Read(f, buf, sizeof buf)) > 0) {
            total += got;
            for (int32_t k = 0; k < got; ++k) mix(buf[k]);
        }
        if (total != ztcfb::StreamSize(f)) __builtin_trap(); // an opened stream reads whole
        ztcfb::Seek(f, total / 2, 0);
        mix(uint64_t(ztcfb::Read(f, buf, 7)));
        ztcfb::CloseStream(f);
    }
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemoryOps mem{};
    mem.Alloc = MemAlloc;
    mem.Free = MemFree;
    uint64_t digest[2] = {0, 0};
    int k = 0;
    for (uint32_t whole : {ztcfb::kWholeFileLimit, 0u}) {
        fuzzcommon::FuzzIO io(data, size);
        ztcfb::File *f = ztcfb::Open(io.io(), &mem, whole);
        if (f) {
            digest[k] = Walk(f);
            ztcfb::Close(f);
        }
        ++k;
    }
    if (digest[0] != digest[1]) __builtin_trap(); // held whole or not, the same container
    return 0;
}
