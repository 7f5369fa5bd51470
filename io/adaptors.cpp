// The stream adaptors: an IOObj in front of a caller's InputStreamRec or OutputStreamRec. The
// object keeps its own copy of the record and hands that copy to the record's functions, so the
// caller may reuse its record as soon as the wrap returns.
#include <cstring>

#include "io/io.h"

namespace zt {

namespace {

InputStreamRec *InRec(IOObj *o) { return static_cast<InputStreamRec *>(o->priv); }
OutputStreamRec *OutRec(IOObj *o) { return static_cast<OutputStreamRec *>(o->priv); }

int32_t ZT_CALL InOpen(IOObj *o) { return InRec(o)->Open(InRec(o)); }
int32_t ZT_CALL InRead(IOObj *o, void *buf, int32_t n) { return InRec(o)->Read(InRec(o), buf, n); }
int32_t ZT_CALL InSeek(IOObj *o, int32_t off, int32_t origin) {
    return InRec(o)->Seek(InRec(o), off, origin);
}
int32_t ZT_CALL InTell(IOObj *o) { return InRec(o)->Tell(InRec(o)); }
int32_t ZT_CALL InClose(IOObj *o) { return InRec(o)->Close(InRec(o)); }

int32_t ZT_CALL OutOpen(IOObj *o) { return OutRec(o)->Open(OutRec(o), "wb"); }
int32_t ZT_CALL OutWrite(IOObj *o, const void *data, int32_t n) {
    return OutRec(o)->Write(OutRec(o), data, n);
}
int32_t ZT_CALL OutSeek(IOObj *o, int32_t off, int32_t origin) {
    return OutRec(o)->Seek(OutRec(o), off, origin);
}
int32_t ZT_CALL OutTell(IOObj *o) { return OutRec(o)->Tell(OutRec(o)); }
int32_t ZT_CALL OutClose(IOObj *o) { return OutRec(o)->Close(OutRec(o)); }

// Frees the copy and the object through the table that made them; the stream behind the record
// is the caller's and is left as it is (not even closed).
void ZT_CALL AdaptorDestroy(IOObj *o) {
    ZAPIServices *t = static_cast<ZAPIServices *>(o->owner);
    Free(t, o->priv);
    Free(t, o);
}

// Steps 1-4 shared by both adaptors: the object and a copy of `recSize` bytes of the record.
IOObj *NewAdaptor(ZAPIServices *t, const void *rec, size_t recSize, int32_t mode) {
    if (!t || !rec) return nullptr;
    IOObj *o = static_cast<IOObj *>(Alloc(t, static_cast<int32_t>(sizeof(IOObj))));
    if (!o) return nullptr;
    void *copy = Alloc(t, static_cast<int32_t>(recSize));
    if (!copy) {
        Free(t, o);
        return nullptr;
    }
    std::memset(o, 0, sizeof *o);
    std::memcpy(copy, rec, recSize);
    o->size = -1;
    o->priv = copy;
    o->owner = t;
    o->kind = IOOBJ_KIND_LIVE;
    o->mode = mode;
    o->Destroy = AdaptorDestroy;
    return o;
}

} // namespace

int32_t ZT_CALL IsIOObj(ZAPIServices *, const void *p) {
    return p && *static_cast<const int32_t *>(p) == IOOBJ_KIND_LIVE ? 1 : 0;
}

} // namespace zt

extern "C" ZT_EXPORT IOObj *ZT_CALL ZTSAInputStreamToInternal(ZAPIServices *t,
                                                              const InputStreamRec *rec) {
    using namespace zt;
    IOObj *o = NewAdaptor(t, rec, sizeof(InputStreamRec), IO_MODE_INPUT_STREAM);
    if (!o) return nullptr;
    o->Open = InOpen;
    o->Read = InRead;
    o->Seek = InSeek;
    o->Tell = InTell;
    o->Close = InClose;
    return o;
}

extern "C" ZT_EXPORT IOObj *ZT_CALL ZTSAOutputStreamToInternal(ZAPIServices *t,
                                                               const OutputStreamRec *rec) {
    using namespace zt;
    IOObj *o = NewAdaptor(t, rec, sizeof(OutputStreamRec), IO_MODE_OUTPUT_STREAM);
    if (!o) return nullptr;
    o->Open = OutOpen;
    o->Write = OutWrite;
    o->Seek = OutSeek;
    o->Tell = OutTell;
    o->Close = OutClose;
    return o;
}
