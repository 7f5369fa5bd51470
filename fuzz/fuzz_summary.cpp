// Fuzzes the summary reader of "ztdocsa.dll" and "ztsssa.dll" (its library is linked in) through
// its reader interface. The first byte picks what the rest is: a whole package read through an
// IOObj (0), or the text of docProps/core.xml (1), core.xml, app.xml and custom.xml split at
// zero bytes (2) or meta.xml (3), stored into a fresh package here, so that the XML handling and the
// date, duration and number conversions are reached without the fuzzer having to find a ZIP.
// Every opened package must give a summary whose texts are UTF-16 ending in a 16-bit zero and
// whose user-defined properties are well formed, all released cleanly.
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_common.h"
#include "modules/summary_common/summary_reader.h"

namespace {

// A stored (uncompressed) package holding the given parts; empty when libzip refuses.
std::string Package(const char *const names[], const std::string parts[], int count) {
    std::string out;
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *buf = zip_source_buffer_create(nullptr, 0, 0, &err);
    if (!buf) return out;
    zip_source_keep(buf);
    zip_t *z = zip_open_from_source(buf, ZIP_TRUNCATE, &err);
    if (!z) {
        zip_source_free(buf);
        zip_source_free(buf);
        return out;
    }
    for (int i = 0; i < count; ++i) {
        zip_source_t *s = zip_source_buffer(z, parts[i].data(), parts[i].size(), 0);
        zip_int64_t at = s ? zip_file_add(z, names[i], s, ZIP_FL_OVERWRITE) : -1;
        if (at < 0) {
            zip_source_free(s);
            continue;
        }
        zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
    }
    if (zip_close(z) != 0) zip_discard(z);
    zip_stat_t st;
    if (zip_source_stat(buf, &st) == 0 && zip_source_open(buf) == 0) {
        out.resize(size_t(st.size));
        zip_int64_t n = zip_source_read(buf, out.data(), st.size);
        out.resize(n > 0 ? size_t(n) : 0);
        zip_source_close(buf);
    }
    zip_source_free(buf);
    zip_error_fini(&err);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string package;
    switch (data[0] & 3) {
    case 0:
        package = rest;
        break;
    case 1: {
        const char *names[] = {"docProps/core.xml"};
        package = Package(names, &rest, 1);
        break;
    }
    case 2: {
        std::string parts[3];
        size_t at = 0;
        for (int i = 0; i < 3 && at <= rest.size(); ++i) {
            size_t cut = i < 2 ? rest.find('\0', at) : std::string::npos;
            parts[i] = rest.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
            at = cut == std::string::npos ? rest.size() + 1 : cut + 1;
        }
        const char *names[] = {"docProps/core.xml", "docProps/app.xml", "docProps/custom.xml"};
        package = Package(names, parts, 3);
        break;
    }
    default: {
        const char *names[] = {"meta.xml"};
        package = Package(names, &rest, 1);
        break;
    }
    }

    static ZAPIServices *t = [] {
        auto *table = static_cast<ZAPIServices *>(std::calloc(1, sizeof(ZAPIServices)));
        ZTSAFilterMemToInternal(nullptr, &table->Memory, nullptr);
        table->CharsetInUse = 7;
        return table;
    }();
    ReaderInterface r;
    ztsum::FillReaderInterface(&r);
    int32_t status = -1;
    ZAPIServices *rec[2] = {t, nullptr};
    void *ctx = r.Create(0, rec, &status, 0);
    if (!ctx) __builtin_trap();
    fuzzcommon::FuzzIO io(reinterpret_cast<const uint8_t *>(package.data()), package.size());
    DetectInfo info{};
    if (r.Open(ctx, &io.obj, &info, 3, 0, 0, &status) == 1) {
        if (status != 0) __builtin_trap();
        SummaryInfo s{};
        auto measure = [](const void *p) {
            const unsigned char *b = static_cast<const unsigned char *>(p);
            size_t n = 0;
            while (b[2 * n] || b[2 * n + 1]) ++n;
            return n;
        };
        if (r.Summary(ctx, &s, 0) == 1) {
            const char *texts[] = {s.Title,    s.Subject,    s.Author,    s.Keywords, s.Comments,
                                   s.Template, s.LastAuthor, s.RevNumber, s.AppName};
            for (const char *text : texts)
                if (text) (void)measure(text);
            if (r.Charset(ctx) != CHARSET_UNICODE) __builtin_trap();
            PropertyEntry e{};
            for (int32_t i = 0; r.UserProperty(ctx, i, &e); ++i) {
                if (!e.name) __builtin_trap();
                (void)measure(e.name);
                switch (e.type) {
                case PROPTYPE_TEXT: (void)measure(reinterpret_cast<const void *>(e.value)); break;
                case PROPTYPE_TIME:
                case PROPTYPE_DOUBLE: {
                    uint64_t v;
                    std::memcpy(&v, reinterpret_cast<const void *>(e.value), 8);
                    (void)v;
                    break;
                }
                case PROPTYPE_INT:
                case PROPTYPE_BOOL: break;
                default: __builtin_trap();
                }
            }
        }
        r.Summary(ctx, &s, 1);
    } else if (status != 1) {
        __builtin_trap();
    }
    r.Close(ctx);
    return 0;
}
