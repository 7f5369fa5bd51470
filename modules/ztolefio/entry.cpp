// Entry of the structured-storage module: hands out the operations over an open compound file.
#include "modules/ztolefio/cfb.h"

namespace {

ztcfb::File *AsFile(void *h) { return static_cast<ztcfb::File *>(h); }

void *ZT_CALL OleOpen(IOObj *stream, MemoryOps *memory) { return ztcfb::Open(stream, memory); }
int32_t ZT_CALL OleOpenStream(void *h, const char *name) {
    return ztcfb::OpenStream(AsFile(h), name);
}
int32_t ZT_CALL OleSeek(void *h, int32_t offset, int32_t origin) {
    return ztcfb::Seek(AsFile(h), offset, origin);
}
int32_t ZT_CALL OleTell(void *h) { return ztcfb::Tell(AsFile(h)); }
int32_t ZT_CALL OleRead(void *h, void *buf, int32_t count) {
    return ztcfb::Read(AsFile(h), buf, count);
}
void ZT_CALL OleClose(void *h) { ztcfb::Close(AsFile(h)); }
// One stream is current at a time, so the name only confirms which one the caller means.
void ZT_CALL OleCloseStream(void *h, const char *name) { ztcfb::CloseStream(AsFile(h)); }

} // namespace

extern "C" __attribute__((visibility("default"))) void ZT_CALL GetOLEInterface(OLEInterface *iface) {
    if (!iface) return;
    iface->Open = OleOpen;
    iface->slot1 = nullptr;
    iface->OpenStream = OleOpenStream;
    iface->Seek = OleSeek;
    iface->Tell = OleTell;
    iface->Read = OleRead;
    iface->Close = OleClose;
    iface->slot7 = nullptr;
    iface->CloseStream = OleCloseStream;
}
