// Hostile translation-table files and text: the input is a table file and a text. The file is
// written as both tables of cp932 into a scratch module directory, and every operation of the
// character-set subsystem runs over it on a fresh services table.
//
// Input layout: byte 0 flags, bytes 1-2 the file's length (little-endian), then the file, then
// the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "charsets/charsets.h"
#include "ztutil.h"

namespace {

std::string gDir;

void RemoveScratch() {
    std::remove((gDir + "cp932.xtu").c_str());
    std::remove((gDir + "cp932.utx").c_str());
    rmdir(gDir.c_str());
}

// One scratch module directory for the run, removed at exit.
const std::string &ScratchDir() {
    if (gDir.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zt-fuzz-tables-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        gDir = tmpl + "/";
        std::atexit(RemoveScratch);
    }
    return gDir;
}

void WriteFile(const std::string &path, const uint8_t *data, size_t n) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (n) std::fwrite(data, 1, n, f);
    std::fclose(f);
}

int32_t ZT_CALL Discard(OutputStreamRec *, const void *, int32_t count) { return count; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    uint8_t flags = data[0];
    size_t fileLen = data[1] | (data[2] << 8);
    if (fileLen > size - 3) fileLen = size - 3;
    const uint8_t *file = data + 3;
    const uint8_t *text = file + fileLen;
    size_t textLen = size - 3 - fileLen;

    const std::string &dir = ScratchDir();
    WriteFile(dir + "cp932.xtu", file, fileLen);
    WriteFile(dir + "cp932.utx", file, fileLen);

    // A table with this subsystem's slots over the scratch directory.
    ZAPIServices t{};
    ServicesState s{};
    ZTSAFilterMemToInternal(nullptr, &t.Memory, nullptr);
    t.State = &s;
    s.ModuleDirectory = const_cast<char *>(dir.c_str());
    zt::FillCharsetSlots(&t);
    t.CharsetInUse = 1;

    int32_t leads = 0;
    for (int b = 0; b < 256; ++b) leads += t.IsLeadByte(&t, b, 1);
    (void)leads;
    t.CountChars(&t, reinterpret_cast<const char *>(text), static_cast<int32_t>(textLen), 1);
    t.CountChars(&t, reinterpret_cast<const char *>(text), static_cast<int32_t>(textLen),
                 CHARSET_UNICODE);

    int32_t dflt = (flags & 1) ? '?' : 0;
    int32_t be = (flags >> 1) & 1;
    char *src = static_cast<char *>(std::malloc(textLen + 1));
    std::memcpy(src, text, textLen);
    src[textLen] = 0;
    size_t cap = (flags & 4) ? textLen : 2 * textLen + 2; // tight or roomy
    char *out = static_cast<char *>(std::malloc(cap + 1));
    TextSpan in{src, static_cast<int32_t>(textLen)}, o{out, static_cast<int32_t>(cap)};
    t.CharsetToUnicode(&t, &in, &o, dflt, be);
    o = {out, static_cast<int32_t>(cap)};
    t.UnicodeToCharset(&t, &in, &o, dflt, be);
    TextSpan conv{nullptr, 0};
    t.ConvertCharset(&t, (flags & 8) ? CHARSET_UNICODE : 1, &in, &conv, dflt);
    TextSpan html{nullptr, 0};
    if (t.ToHtmlEntities(&t, &in, &html, nullptr)) zt::Free(&t, html.ptr);
    o = {out, static_cast<int32_t>(cap + 1)};
    t.ToHtmlEntities(&t, &in, &o, nullptr);
    OutputStreamRec sink{};
    sink.Write = Discard;
    t.ToHtmlEntities(&t, &in, nullptr, &sink);
    t.UpperCase(&t, src);
    t.LowerCase(&t, src);

    zt::ReleaseTranslationTables(&t);
    zt::Free(&t, s.ConvBuf);
    std::free(out);
    std::free(src);
    return 0;
}
