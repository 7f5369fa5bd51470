// Fuzzes the support-file object over a file of fuzzed content and a fuzzed sequence of Open,
// Seek, Read and Tell calls, in both of its forms (held in memory, or read through the open
// file) and with or without the 128-byte header skip, and a named input stream (which reads
// through a buffer of its own) over the same file. Whatever the calls, every byte a Read
// delivers must be the file's byte at the position Tell gave before it, and the object must
// release everything at Destroy.
//
// Input: byte 0 picks the form (bit 0: read-write mode, so never held in memory; bit 1: skip
// the header; bit 2: a named input stream instead; bit 3: a file 1,031 times longer, so that
// the named stream's window moves); bytes 1-2 the file's length (the rest of the input after
// the calls is repeated to fill it); then the calls, three bytes each (operation, and a 16-bit
// signed argument).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "io/io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    static ZAPIServices *t = [] {
        auto *table = static_cast<ZAPIServices *>(std::calloc(1, sizeof(ZAPIServices)));
        ZTSAFilterMemToInternal(nullptr, &table->Memory, nullptr);
        return table;
    }();
    // A file of its own per process, removed at exit (a plain array outlives every handler).
    static char path[32] = "";
    if (!path[0]) {
        std::strcpy(path, "/tmp/fuzz_support_XXXXXX");
        int fd = mkstemp(path);
        if (fd < 0) return 0;
        close(fd);
        std::atexit([] { std::remove(path); });
    }

    const bool readWrite = data[0] & 1, named = data[0] & 4;
    const bool skip = !named && (data[0] & 2);
    const size_t length = size_t(data[1] | data[2] << 8) % 2048 * ((data[0] & 8) ? 1031 : 1);
    size_t ncalls = std::min<size_t>((size - 3) / 3, 64);
    const uint8_t *calls = data + 3, *fill = calls + ncalls * 3;
    size_t fillSize = size_t(data + size - fill);
    std::string content(length, '\0');
    for (size_t i = 0; i < length; ++i)
        content[i] = char(fillSize ? fill[i % fillSize] : uint8_t(i * 131 + 7));
    if (std::FILE *f = std::fopen(path, "wb")) {
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    } else {
        return 0;
    }

    // The named stream's record behind the same few operations as the object's.
    InputStreamRec rec{};
    IOObj *o = nullptr;
    if (named) {
        if (zt::InitNamedInputStream(t, path, &rec) != 1 || rec.Open(&rec) != 1) __builtin_trap();
    } else {
        o = zt::OpenSupportFile(t, path, readWrite ? "r+b" : "rb");
        if (!o) __builtin_trap();
        if (skip) o->flags |= IOOBJ_SKIP_HEADER;
        if (o->Open(o) != 1) __builtin_trap();
    }
    auto seek = [&](int32_t off, int32_t origin) {
        return named ? rec.Seek(&rec, off, origin) : o->Seek(o, off, origin);
    };
    auto tell = [&] { return named ? rec.Tell(&rec) : o->Tell(o); };
    auto read = [&](void *b, int32_t n) { return named ? rec.Read(&rec, b, n) : o->Read(o, b, n); };
    const int64_t base = skip ? 128 : 0;
    char buf[600];
    for (size_t i = 0; i < ncalls; ++i) {
        const uint8_t op = calls[i * 3];
        const int16_t arg = int16_t(calls[i * 3 + 1] | calls[i * 3 + 2] << 8);
        switch (op % 5) {
        case 0: seek(arg * (named ? 97 : 1), SEEK_SET); break;
        case 1: seek(arg * (named ? 97 : 1), SEEK_CUR); break;
        case 2: seek(arg, SEEK_END); break;
        case 3:
            if (named) {
                // Another Open rewinds; the Close balances it.
                if (rec.Open(&rec) != 1 || rec.Tell(&rec) != 0 || rec.Close(&rec) != 1)
                    __builtin_trap();
            } else {
                o->Open(o);
            }
            break;
        default: {
            const int32_t at = tell();
            const int32_t want = int32_t(uint16_t(arg) % sizeof buf);
            const int32_t got = read(buf, want);
            if (got < 0 || got > want) __builtin_trap();
            if (got > 0) {
                const int64_t from = int64_t(at) + base;
                if (from < 0 || from + got > int64_t(content.size())) __builtin_trap();
                if (std::memcmp(buf, content.data() + from, size_t(got)) != 0) __builtin_trap();
                if (tell() != at + got) __builtin_trap();
            } else if (named && want > 0 && at >= 0 && at < int64_t(content.size())) {
                __builtin_trap(); // fread gives data wherever the file has some
            }
            break;
        }
        }
    }
    if (named) {
        rec.Close(&rec);
        zt::ReleaseNamedInputStream(t, &rec);
    } else {
        o->Destroy(o);
    }
    return 0;
}
