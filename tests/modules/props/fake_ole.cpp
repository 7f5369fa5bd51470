// A structured-storage module for tests: its "compound file" is the magic "ZTFAKEOLE" followed
// by streams (a 4-byte name length, the name, a 4-byte data length, the data), so a test can
// hand any stream bytes to the property-set reader. TestOleNull leaves chosen slots of the
// interface null; TestOleOpenHandles counts handles opened and not closed, and
// TestOleReleaseHandles ends them (a test that left Close null cleans up after itself).
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "ztutil.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Handle {
    std::map<std::string, std::string> streams;
    const std::string *cur = nullptr;
    int32_t pos = 0;
};

int gNull = 0;
std::set<Handle *> gHandles;

Handle *Of(void *h) { return static_cast<Handle *>(h); }

uint32_t Le32(const std::string &s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

void *ZT_CALL Open(IOObj *stream, MemoryOps *) {
    if (!stream || !stream->Read || !stream->Seek || !stream->Seek(stream, 0, IO_SEEK_SET))
        return nullptr;
    std::string all;
    char buf[4096];
    int32_t n;
    while ((n = stream->Read(stream, buf, sizeof buf)) > 0) all.append(buf, size_t(n));
    if (all.compare(0, 9, "ZTFAKEOLE") != 0) return nullptr;
    Handle *h = new Handle;
    for (size_t at = 9; at + 4 <= all.size();) {
        uint32_t nameLen = Le32(all, at);
        if (at + 4 + nameLen + 4 > all.size()) break;
        std::string name = all.substr(at + 4, nameLen);
        at += 4 + nameLen;
        uint32_t dataLen = Le32(all, at);
        if (at + 4 + dataLen > all.size()) break;
        h->streams[name] = all.substr(at + 4, dataLen);
        at += 4 + dataLen;
    }
    gHandles.insert(h);
    return h;
}
int32_t ZT_CALL OpenStream(void *h, const char *name) {
    auto it = Of(h)->streams.find(name);
    if (it == Of(h)->streams.end()) return 0;
    Of(h)->cur = &it->second;
    Of(h)->pos = 0;
    return 1;
}
int32_t ZT_CALL Seek(void *h, int32_t off, int32_t origin) {
    Handle *d = Of(h);
    int64_t to = (origin == IO_SEEK_CUR ? d->pos : 0) + int64_t(off);
    if (!d->cur || to < 0 || to > int64_t(d->cur->size())) return -1;
    return d->pos = int32_t(to);
}
int32_t ZT_CALL Tell(void *h) { return Of(h)->cur ? Of(h)->pos : -1; }
int32_t ZT_CALL Read(void *h, void *buf, int32_t count) {
    Handle *d = Of(h);
    if (!d->cur || count <= 0) return 0;
    int32_t k = int32_t(d->cur->size()) - d->pos;
    if (k > count) k = count;
    std::memcpy(buf, d->cur->data() + d->pos, size_t(k));
    d->pos += k;
    return k;
}
void ZT_CALL Close(void *h) {
    gHandles.erase(Of(h));
    delete Of(h);
}
void ZT_CALL CloseStream(void *h, const char *) { Of(h)->cur = nullptr; }

} // namespace

EXPORT void ZT_CALL GetOLEInterface(OLEInterface *o) {
    auto keep = [](int slot) { return !(gNull & (1 << slot)); };
    o->Open = keep(0) ? Open : nullptr;
    o->OpenStream = keep(2) ? OpenStream : nullptr;
    o->Seek = keep(3) ? Seek : nullptr;
    o->Tell = keep(4) ? Tell : nullptr;
    o->Read = keep(5) ? Read : nullptr;
    o->Close = keep(6) ? Close : nullptr;
    o->CloseStream = keep(8) ? CloseStream : nullptr;
}

// Bit n leaves slot n of the interface null.
EXPORT void TestOleNull(int mask) { gNull = mask; }
EXPORT int TestOleOpenHandles(void) { return int(gHandles.size()); }
EXPORT void TestOleReleaseHandles(void) {
    for (Handle *h : gHandles) delete h;
    gHandles.clear();
}
