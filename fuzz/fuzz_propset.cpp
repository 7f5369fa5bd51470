// Fuzzes the property-set reader through a structured-storage interface that serves the fuzzed
// bytes as "\005SummaryInformation" and "\005DocumentSummaryInformation": every list it builds
// must release cleanly, and the code-page search must end.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes, low byte first, give the length of si, capped at what follows them.
    // With 20 bytes starting 05 00, si gets 5 and dsi the other 13.
    size_t split = std::min(size - 2, size_t(data[0] | data[1] << 8));
    Streams s;
    s.si.assign(reinterpret_cast<const char *>(data + 2), split);
    s.dsi.assign(reinterpret_cast<const char *>(data + 2 + split), size - 2 - split);
    gStreams = &s;

    // Built on the first input and kept for the whole run; only the streams and the list are new
    // each time.
    static ZAPIServices *t = [] {
        auto *table = static_cast<ZAPIServices *>(std::calloc(1, sizeof(ZAPIServices)));
        ZTSAFilterMemToInternal(nullptr, &table->Memory, nullptr);
        table->ConvertCharset = fuzzcommon::GrowingConvert;
        table->UnicodeToCharset = fuzzcommon::LowByteToCharset;
        table->CharsetInUse = 7;
        return table;
    }();
    OLEInterface ole{};
    ole.Open = Open;
    ole.OpenStream = OpenStream;
    ole.Seek = Seek;
    ole.Tell = Tell;
    ole.Read = Read;
    ole.Close = Close;
    ole.CloseStream = CloseStream;
    PropertyList list{};
    int32_t compound = 0;
    zt::ReadPropertySetsWith(t, &ole, nullptr, &list, &compound);
    for (int32_t i = 0; i < list.count; ++i) {
        const PropertyEntry &e = list.entries[i];
        // Walking to the terminator makes a memory checker report a text that lacks one.
        if (e.present && e.type == PROPTYPE_TEXT && e.value) (void)std::strlen(reinterpret_cast<const char *>(e.value));
        if (e.name) (void)std::strlen(e.name);
        if (e.present && e.type == PROPTYPE_UTF16) __builtin_trap(); // the final pass converts every one
    }
    zt::ReleasePropertyList(t, &list);
    int32_t language, charset;
    // Runs while gStreams still points at s, since the callbacks reach the bytes only through it.
    zt::GetPropertySetCodePage(t, &ole, &gHandle, &language, &charset);
    return 0;
}
