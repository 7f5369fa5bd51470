// The one in-memory IOObj of the tests, benchmarks and fuzz targets: a read-only stream over
// bytes it holds. It counts its calls and can leave out Tell or Seek, deliver reads in small
// pieces, fail reads (every one, or from the Nth on), or tell a made-up position.
#ifndef ZT_TESTS_COMMON_MEM_STREAM_H
#define ZT_TESTS_COMMON_MEM_STREAM_H

#include <cstdint>
#include <cstring>
#include <string>

#include "ztutil.h"

namespace zttest {

struct MemStream {
    IOObj obj{};        // first, so that the IOObj pointer is the MemStream pointer
    std::string data;
    int64_t pos = 0;
    int32_t chunk = 0;        // > 0: no read delivers more than this
    bool failReads = false;   // every read reports an error (-1)
    long failReadsFrom = 0;   // > 0: from this read on (1-based), reads deliver nothing
    bool fakeTell = false;    // Tell answers tellResult instead of the position
    int32_t tellResult = 0;
    long reads = 0, seeks = 0, tells = 0;
    int64_t bytesRead = 0; // bytes delivered by Read

    explicit MemStream(std::string bytes = {}, bool withTell = true, bool withSeek = true)
        : data(std::move(bytes)) {
        obj.kind = IOOBJ_KIND_LIVE;
        obj.mode = IO_MODE_INPUT_STREAM;
        obj.size = -1;
        obj.Open = &OpenFn;
        obj.Read = &ReadFn;
        if (withSeek) obj.Seek = &SeekFn;
        if (withTell) obj.Tell = &TellFn;
        obj.Close = &CloseFn;
    }
    MemStream(const MemStream &) = delete;
    MemStream &operator=(const MemStream &) = delete;
    IOObj *io() { return &obj; }

    static MemStream *Of(IOObj *o) { return reinterpret_cast<MemStream *>(o); }
    static int32_t ZT_CALL OpenFn(IOObj *) { return 1; }
    static int32_t ZT_CALL CloseFn(IOObj *) { return 1; }
    static int32_t ZT_CALL ReadFn(IOObj *o, void *buf, int32_t count) {
        MemStream *m = Of(o);
        ++m->reads;
        if (m->failReads) return -1;
        if (m->failReadsFrom && m->reads >= m->failReadsFrom) return 0;
        if (count <= 0 || m->pos >= static_cast<int64_t>(m->data.size())) return 0;
        int64_t n = static_cast<int64_t>(m->data.size()) - m->pos;
        if (n > count) n = count;
        if (m->chunk > 0 && n > m->chunk) n = m->chunk;
        std::memcpy(buf, m->data.data() + m->pos, static_cast<size_t>(n));
        m->pos += n;
        m->bytesRead += n;
        return static_cast<int32_t>(n);
    }
    // Like fseek: any position at or after 0 is accepted, beyond the end too.
    static int32_t ZT_CALL SeekFn(IOObj *o, int32_t offset, int32_t origin) {
        MemStream *m = Of(o);
        ++m->seeks;
        int64_t base = origin == IO_SEEK_SET ? 0
                       : origin == IO_SEEK_CUR ? m->pos
                       : origin == IO_SEEK_END ? static_cast<int64_t>(m->data.size())
                                               : -1;
        if (base < 0 || base + offset < 0) return 0;
        m->pos = base + offset;
        return 1;
    }
    static int32_t ZT_CALL TellFn(IOObj *o) {
        MemStream *m = Of(o);
        ++m->tells;
        if (m->fakeTell) return m->tellResult;
        return m->pos > INT32_MAX ? -1 : static_cast<int32_t>(m->pos);
    }
};

// A detection record prepared as a caller prepares one.
inline DetectInfo FreshInfo(IOObj *stream, ZAPIServices *services = nullptr) {
    DetectInfo info;
    std::memset(&info, 0, sizeof info);
    info.state = -1;
    info.stream = stream;
    info.services = services;
    return info;
}

} // namespace zttest

#endif
