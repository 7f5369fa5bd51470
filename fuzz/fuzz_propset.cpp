// Fuzzes the property-set reader through a structured-storage interface that serves the fuzzed
// bytes as "\005SummaryInformation" and "\005DocumentSummaryInformation": every list it builds
// must release cleanly, and the code-page search must end. Each input is read twice: into a
// one-byte character set, and into CHARSET_UNICODE, where every text and user-defined name of a
// document whose code page is known must end in a 16-bit zero inside its own block.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/formats.h"
#include "formats/propset.h"
#include "fuzz/fuzz_common.h"

namespace {

// The two fuzzed streams and the single open one: cur points at si or dsi and is null while
// nothing is open, so opening a second stream replaces the first.
struct Streams {
    std::string si, dsi;
    const std::string *cur = nullptr;
    int32_t pos = 0;
};
Streams *gStreams = nullptr;

int32_t ZT_CALL OpenStream(void *, const char *name) {
    Streams *s = gStreams;
    const std::string *want = std::strcmp(name, "\005SummaryInformation") == 0 ? &s->si
                              : std::strcmp(name, "\005DocumentSummaryInformation") == 0 ? &s->dsi
                                                                                        : nullptr;
    // An empty stream is refused as if absent, so an input can also exercise a container that
    // lacks one or both streams.
    if (!want || want->empty()) return 0;
    s->cur = want;
    s->pos = 0;
    return 1;
}
int32_t ZT_CALL Seek(void *, int32_t off, int32_t origin) {
    Streams *s = gStreams;
    // Origin 1 counts from the current position, any other value from the start. The sum is made
    // in 64 bits, so a hostile offset cannot wrap past the range check.
    int64_t to = (origin == 1 ? s->pos : 0) + int64_t(off);
    if (!s->cur || to < 0 || to > int64_t(s->cur->size())) return -1;
    return s->pos = int32_t(to);
}
int32_t ZT_CALL Tell(void *) { return gStreams->cur ? gStreams->pos : -1; }
int32_t ZT_CALL Read(void *, void *buf, int32_t n) {
    Streams *s = gStreams;
    if (!s->cur || n <= 0) return 0;
    // Seek keeps pos within 0 to the stream's size, so k is never negative and is 0 at the end.
    int32_t k = std::min<int32_t>(n, int32_t(s->cur->size()) - s->pos);
    std::memcpy(buf, s->cur->data() + s->pos, size_t(k));
    s->pos += k;
    return k;
}
void ZT_CALL CloseStream(void *, const char *) { gStreams->cur = nullptr; }
int gHandle;
void *ZT_CALL Open(IOObj *, MemoryOps *) { return &gHandle; }
void ZT_CALL Close(void *) {}

// Stand-ins for the conversions into CHARSET_UNICODE: each byte becomes a unit, UTF-16 is copied.
int32_t ZT_CALL WideningConvert(ZAPIServices *, int32_t src, const TextSpan *in, TextSpan *out,
                                int32_t) {
    static std::string work;
    work.clear();
    if (src == CHARSET_UNICODE) {
        work.assign(in->ptr, size_t(in->len & ~1));
    } else {
        for (int32_t i = 0; i < in->len; ++i) work += std::string{in->ptr[i], '\0'};
    }
    if (int32_t(work.size()) > out->len)
        out->ptr = work.data();
    else
        std::memcpy(out->ptr, work.data(), work.size());
    out->len = int32_t(work.size());
    return 1;
}
int32_t ZT_CALL CopyUnits(ZAPIServices *, const TextSpan *in, TextSpan *out, int32_t, int32_t) {
    int32_t n = std::min(in->len, out->len) & ~1;
    std::memmove(out->ptr, in->ptr, size_t(n));
    out->len = n;
    return 1;
}

ZAPIServices *Table(int32_t inUse) {
    auto *table = static_cast<ZAPIServices *>(std::calloc(1, sizeof(ZAPIServices)));
    ZTSAFilterMemToInternal(nullptr, &table->Memory, nullptr);
    bool unicode = inUse == CHARSET_UNICODE;
    table->ConvertCharset = unicode ? WideningConvert : fuzzcommon::GrowingConvert;
    table->UnicodeToCharset = unicode ? CopyUnits : fuzzcommon::LowByteToCharset;
    table->CharsetInUse = inUse;
    return table;
}

// Walks a text in 16-bit units to its zero unit: past its block, the sanitizer stops the run.
void WalkUnits(const char *p) {
    size_t n = 0;
    while (p[n] || p[n + 1]) n += 2;
}

void Check(ZAPIServices *t, const PropertyList &list) {
    int32_t charset = 0;
    if (list.count > 0 && list.entries[0].present && list.entries[0].type == PROPTYPE_INT)
        charset = zt::CodePageToCharset(static_cast<uint32_t>(list.entries[0].value));
    // Texts of an unknown code page (and the 8-bit texts under code page 1200) stay as stored.
    bool known = t->CharsetInUse == CHARSET_UNICODE && charset != 0 && charset != CHARSET_UNICODE;
    for (int32_t i = 0; i < list.count; ++i) {
        const PropertyEntry &e = list.entries[i];
        if (e.present && e.type == PROPTYPE_TEXT && e.value) {
            if (known)
                WalkUnits(reinterpret_cast<const char *>(e.value));
            else
                (void)std::strlen(reinterpret_cast<const char *>(e.value));
        }
        if (e.name) {
            if (known && i >= PROPERTY_STANDARD_COUNT)
                WalkUnits(e.name);
            else
                (void)std::strlen(e.name);
        }
        if (e.present && e.type == PROPTYPE_UTF16) __builtin_trap(); // the final pass converts every one
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    size_t split = std::min(size - 2, size_t(data[0] | data[1] << 8));
    Streams s;
    s.si.assign(reinterpret_cast<const char *>(data + 2), split);
    s.dsi.assign(reinterpret_cast<const char *>(data + 2 + split), size - 2 - split);
    gStreams = &s;

    static ZAPIServices *tables[2] = {Table(CHARSET_CP1252), Table(CHARSET_UNICODE)};
    OLEInterface ole{};
    ole.Open = Open;
    ole.OpenStream = OpenStream;
    ole.Seek = Seek;
    ole.Tell = Tell;
    ole.Read = Read;
    ole.Close = Close;
    ole.CloseStream = CloseStream;
    for (ZAPIServices *t : tables) {
        PropertyList list{};
        int32_t compound = 0;
        zt::ReadPropertySetsWith(t, &ole, nullptr, &list, &compound);
        Check(t, list);
        zt::ReleasePropertyList(t, &list);
    }
    int32_t language, charset;
    zt::GetPropertySetCodePage(tables[0], &ole, &gHandle, &language, &charset);
    return 0;
}
