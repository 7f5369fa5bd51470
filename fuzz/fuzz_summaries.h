// What the fuzz targets of the PDF, RTF and HTML summary readers share: a table with the
// platform heap (and, for the RTF and HTML readers, stand-in conversions instead of translation
// tables), and one run of a reader over the fuzzer's bytes with the checks every run must pass.
#ifndef ZT_FUZZ_FUZZ_SUMMARIES_H
#define ZT_FUZZ_FUZZ_SUMMARIES_H

#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_common.h"
#include "modules/common/utf.h"
#include "ztutil.h"

namespace fuzzsum {

// Bytes to UTF-16LE, one unit per byte, as a one-byte character set would convert.
inline int32_t ZT_CALL ByteToUnicode(ZAPIServices *, const TextSpan *in, TextSpan *out, int32_t,
                                     int32_t) {
    int32_t n = 0;
    for (int32_t i = 0; i < in->len && n + 1 < out->len; ++i) {
        out->ptr[n++] = in->ptr[i];
        out->ptr[n++] = 0;
    }
    out->len = n;
    return 1;
}

inline ZAPIServices *Table() {
    static ZAPIServices *t = [] {
        auto *table = static_cast<ZAPIServices *>(std::calloc(1, sizeof(ZAPIServices)));
        ZTSAFilterMemToInternal(nullptr, &table->Memory, nullptr);
        table->CharsetToUnicode = ByteToUnicode;
        table->CharsetInUse = CHARSET_CP1252;
        return table;
    }();
    return t;
}

// Every text handed out ends in a 16-bit zero within the bytes it was given room for.
inline void CheckText(const char *p) {
    if (!p) return;
    size_t n = ztc::Utf16LeLength(reinterpret_cast<const unsigned char *>(p), 1u << 28);
    if (n == (1u << 28)) __builtin_trap();
}

inline void RunReader(void (*fill)(ReaderInterface *), const uint8_t *data, size_t size) {
    ZAPIServices *t = Table();
    ReaderInterface r;
    fill(&r);
    int32_t status = -1;
    ZAPIServices *rec[2] = {t, nullptr};
    void *ctx = r.Create(0, rec, &status, 0);
    if (!ctx) __builtin_trap();
    fuzzcommon::FuzzIO io(data, size);
    DetectInfo info{};
    if (r.Open(ctx, io.io(), &info, 3, 0, 0, &status) == 1) {
        if (status != 0) __builtin_trap();
        SummaryInfo s{};
        if (r.Summary(ctx, &s, 0) != 1) __builtin_trap(); // only memory can fail it
        const char *texts[] = {s.Title,    s.Subject,    s.Author,    s.Keywords, s.Comments,
                               s.Template, s.LastAuthor, s.RevNumber, s.AppName};
        for (const char *text : texts) CheckText(text);
        if (r.Charset(ctx) != CHARSET_UNICODE) __builtin_trap();
        PropertyEntry e;
        for (int32_t i = 0; r.UserProperty(ctx, i, &e); ++i) {
            CheckText(e.name);
            if (e.type == PROPTYPE_TEXT) CheckText(reinterpret_cast<const char *>(e.value));
        }
        r.Summary(ctx, &s, 1);
        for (const char *text : {s.Title, s.Subject, s.Author, s.AppName})
            if (text) __builtin_trap();
    } else if (status != 1) {
        __builtin_trap();
    }
    r.Close(ctx);
}

} // namespace fuzzsum

#endif
