// Fuzzes the property-set reader end to end over the compound-file reader of "ztolefio.dll"
// (its sources are compiled in): the input is a whole document, the two summary streams are
// found through the real directory and read through the real sector chains, so that faults
// between the two (short reads, seeks past a stream's end, streams that change size) surface.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/formats.h"
#include "formats/propset.h"
#include "modules/ztolefio/cfb.cpp"
#include "modules/ztolefio/entry.cpp"

namespace {

struct FuzzIO {
    IOObj obj;
    const uint8_t *data;
    size_t size, pos;
};

int32_t ZT_CALL IoRead(IOObj *o, void *buf, int32_t n) {
    FuzzIO *f = reinterpret_cast<FuzzIO *>(o);
    if (n <= 0 || f->pos >= f->size) return 0;
    size_t k = std::min(size_t(n), f->size - f->pos);
    std::memcpy(buf, f->data + f->pos, k);
    f->pos += k;
    return int32_t(k);
}
int32_t ZT_CALL IoSeek(IOObj *o, int32_t off, int32_t origin) {
    FuzzIO *f = reinterpret_cast<FuzzIO *>(o);
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(f->pos) : int64_t(f->size);
    if (base + off < 0) return 0;
    f->pos = size_t(base + off);
    return 1;
}
int32_t ZT_CALL IoTell(IOObj *o) { return int32_t(reinterpret_cast<FuzzIO *>(o)->pos); }

// A conversion that makes texts grow, so that results moved out of the entry's buffer are used.
int32_t ZT_CALL Convert(ZAPIServices *, int32_t, const TextSpan *in, TextSpan *out, int32_t) {
    static std::string work;
    work.assign(in->ptr, size_t(in->len));
    work += work;
    if (int32_t(work.size()) > out->len) out->ptr = work.data();
    else std::memcpy(out->ptr, work.data(), work.size());
    out->len = int32_t(work.size());
    return 1;
}
int32_t ZT_CALL ToCharset(ZAPIServices *, const TextSpan *in, TextSpan *out, int32_t, int32_t) {
    int32_t n = 0;
    for (int32_t i = 0; i + 1 < in->len && n < out->len; i += 2) out->ptr[n++] = in->ptr[i] ? in->ptr[i] : '?';
    out->len = n;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ZAPIServices *t = [] {
        auto *table = static_cast<ZAPIServices *>(std::calloc(1, sizeof(ZAPIServices)));
        ZTSAFilterMemToInternal(nullptr, &table->Memory, nullptr);
        table->ConvertCharset = Convert;
        table->UnicodeToCharset = ToCharset;
        table->CharsetInUse = 7;
        return table;
    }();
    OLEInterface ole{};
    GetOLEInterface(&ole);
    FuzzIO io{};
    io.data = data;
    io.size = size;
    io.obj.kind = IOOBJ_KIND_LIVE;
    io.obj.Read = IoRead;
    io.obj.Seek = IoSeek;
    io.obj.Tell = IoTell;
    PropertyList list{};
    int32_t compound = -1;
    zt::ReadPropertySetsWith(t, &ole, &io.obj, &list, &compound);
    if (compound != 0 && compound != 1) __builtin_trap();
    for (int32_t i = 0; i < list.count; ++i) {
        const PropertyEntry &e = list.entries[i];
        if (e.present && e.type == PROPTYPE_TEXT && e.value) (void)std::strlen(reinterpret_cast<const char *>(e.value));
        if (e.name) (void)std::strlen(e.name);
    }
    zt::ReleasePropertyList(t, &list);

    io.pos = 0;
    if (void *h = ole.Open(&io.obj, &t->Memory)) {
        int32_t language, charset;
        zt::GetPropertySetCodePage(t, &ole, h, &language, &charset);
        ole.Close(h);
    }
    return 0;
}
