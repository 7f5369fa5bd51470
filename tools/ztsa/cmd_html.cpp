// ztsa html [--charset NAME] [FILE]: writes text with HTML's reserved characters and the upper
// half of an 8-bit character set as entity references, through the library's entity writer in
// stream mode, block by block.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "charsets/charsets.h"
#include "commands.h"
#include "ztutil.h"

namespace ztsa {

namespace {

constexpr size_t kBlock = 64 * 1024;

struct StdoutSink {
    OutputStreamRec rec; // first, so the record's address is the sink's
    bool failed = false;
};

int32_t ZT_CALL WriteToStdout(OutputStreamRec *rec, const void *data, int32_t count) {
    StdoutSink *sink = reinterpret_cast<StdoutSink *>(rec);
    if (std::fwrite(data, 1, static_cast<size_t>(count), stdout) != static_cast<size_t>(count))
        sink->failed = true;
    return count;
}

} // namespace

int CmdHtml(const Options &o, int argc, char **argv) {
    const char *name = nullptr, *file = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--charset") && i + 1 < argc) name = argv[++i];
        else if (argv[i][0] == '-' && argv[i][1]) {
            std::fprintf(stderr, "usage: ztsa html [--charset NAME] [FILE]\n");
            return 2;
        } else if (!file) file = argv[i];
        else {
            std::fprintf(stderr, "ztsa html: one input file at most\n");
            return 2;
        }
    }
    int32_t charset = 0;
    if (name) {
        charset = zt::CharsetIdByName(name);
        if (!charset) {
            std::fprintf(stderr, "ztsa html: unknown character set '%s'; known:", name);
            for (int id = 1; id <= CHARSET_COUNT; ++id) std::fprintf(stderr, " %s", zt::CharsetName(id));
            std::fprintf(stderr, "\n");
            return 2;
        }
    }
    std::FILE *in = stdin;
    if (file && std::strcmp(file, "-")) {
        in = std::fopen(file, "rb");
        if (!in) {
            std::fprintf(stderr, "ztsa html: cannot read %s: %s\n", file, std::strerror(errno));
            return 2;
        }
    }
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, o.moduleDir.c_str(),
                                             o.formatsFile.empty() ? nullptr : o.formatsFile.c_str());
    if (!t) {
        std::fprintf(stderr, "ztsa html: cannot create a services table over %s\n",
                     o.moduleDir.c_str());
        if (in != stdin) std::fclose(in);
        return 2;
    }
    // Without --charset the text is in the table's character set (from the user's locale),
    // Windows-1252 when there is none.
    if (charset) t->CharsetInUse = charset;
    else if (t->CharsetInUse < 1 || t->CharsetInUse > CHARSET_COUNT) t->CharsetInUse = 7;
    charset = static_cast<int32_t>(t->CharsetInUse);

    StdoutSink sink{};
    sink.rec.Write = WriteToStdout;
    std::vector<uint8_t> block;
    std::vector<uint8_t> buf(kBlock);
    bool readError = false;
    for (;;) {
        size_t got = std::fread(buf.data(), 1, kBlock, in);
        bool final = got < kBlock;
        if (final && std::ferror(in)) readError = true;
        block.insert(block.end(), buf.begin(), buf.begin() + static_cast<long>(got));
        size_t end = block.size();
        if (!final) {
            // A lead byte at the end of the block waits for its partner in the next one.
            size_t i = 0;
            while (i < block.size()) {
                if (t->IsLeadByte(t, block[i], charset)) {
                    if (i + 1 >= block.size()) break;
                    i += 2;
                } else {
                    ++i;
                }
            }
            end = i < block.size() ? i : block.size();
        }
        if (end > 0) {
            TextSpan span{reinterpret_cast<char *>(block.data()), static_cast<int32_t>(end)};
            t->ToHtmlEntities(t, &span, nullptr, &sink.rec);
        }
        block.erase(block.begin(), block.begin() + static_cast<long>(end));
        if (final || sink.failed) break;
    }
    ZTSADestroyZAPIServices(t);
    if (in != stdin) std::fclose(in);
    if (std::fflush(stdout) != 0) sink.failed = true;
    if (readError) std::fprintf(stderr, "ztsa html: read error\n");
    if (sink.failed) std::fprintf(stderr, "ztsa html: write error\n");
    return readError || sink.failed ? 2 : 0;
}

} // namespace ztsa
