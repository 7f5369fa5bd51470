// ztsa html: text with HTML's reserved characters (and the upper half of an 8-bit set) as
// entity references, through the library's entity writer in stream mode, block by block.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host.h"
#include "modules/common/charset_names.h"

namespace ztsa {

namespace {

const char kUsage[] =
    "usage: ztsa html [--charset NAME] [FILE|-]\n"
    "\n"
    "Writes the text (FILE, or standard input) with HTML's reserved characters and, outside\n"
    "the East Asian sets, the upper half of the character set as entity references.\n"
    "\n"
    "  --charset NAME   the text's character set (a name or alias as for convert); default:\n"
    "                   the one of the user's locale\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0, or 2 on a usage error, unreadable input or write error.\n";

constexpr size_t kBlock = 64 * 1024;

struct StdoutSink {
    OutputStreamRec rec; // first, so the record's address is the sink's
    bool failed = false;
};

int32_t ZT_CALL WriteToStdout(OutputStreamRec *rec, const void *data, int32_t count) {
    StdoutSink *sink = reinterpret_cast<StdoutSink *>(rec);
    if (!Emit(static_cast<const char *>(data), size_t(count))) sink->failed = true;
    return count;
}

} // namespace

int CmdHtml(Host &host, int argc, char **argv) {
    static const option kOptions[] = {
        {"charset", required_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    const char *name = nullptr;
    int c;
    while ((c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'c': name = optarg; break;
        case 'h': return Help(kUsage);
        default: return UsageError("html", kUsage);
        }
    }
    if (argc - optind > 1) return UsageError("html", kUsage, "one input at most");
    int32_t charset = 0;
    if (name) {
        const ztc::CharsetInfo *s = ztc::FindCharset(name);
        if (!s) {
            std::fprintf(stderr, "ztsa html: unknown character set '%s' ('ztsa convert -l' lists them)\n", name);
            return 2;
        }
        if (s->id < 1 || s->id > CHARSET_COUNT) {
            std::fprintf(stderr, "ztsa html: %s is not one of the library's character sets\n", s->name);
            return 2;
        }
        charset = s->id;
    }
    const char *file = optind < argc ? argv[optind] : "-";
    int64_t size;
    int fd = OpenTextInput(host, "html", file, &size);
    if (fd < 0) return 2;
    ZAPIServices *t = host.Table();
    if (!t) {
        if (fd > 0) close(fd);
        return 2;
    }
    // Without --charset the text is in the table's set (from the user's locale), Windows-1252
    // when that is none of the library's.
    if (charset) t->CharsetInUse = charset;
    else if (t->CharsetInUse < 1 || t->CharsetInUse > CHARSET_COUNT) t->CharsetInUse = CHARSET_CP1252;
    charset = static_cast<int32_t>(t->CharsetInUse);
    bool leads[256];
    for (int b = 0; b < 256; ++b) leads[b] = t->IsLeadByte(t, b, charset);

    StdoutSink sink{};
    sink.rec.Write = WriteToStdout;
    std::vector<char> block(kBlock + 1);
    size_t carry = 0;
    bool readError = false;
    for (;;) {
        ssize_t got;
        do got = read(fd, block.data() + carry, kBlock - carry);
        while (got < 0 && errno == EINTR);
        if (got < 0) readError = true;
        bool final = got <= 0;
        size_t n = carry + size_t(got > 0 ? got : 0);
        size_t end = n;
        if (!final) {
            // A lead byte at the end waits for its partner in the next block.
            size_t p = n;
            while (p > 0 && leads[static_cast<unsigned char>(block[p - 1])]) --p;
            if ((n - p) % 2) end = n - 1;
        }
        if (end > 0) {
            TextSpan span{block.data(), static_cast<int32_t>(end)};
            t->ToHtmlEntities(t, &span, nullptr, &sink.rec);
        }
        carry = n - end;
        std::memmove(block.data(), block.data() + end, carry);
        if (final || sink.failed) break;
    }
    if (fd > 0) close(fd);
    if (readError) {
        std::fprintf(stderr, "ztsa html: read error: %s\n", std::strerror(errno));
        return 2;
    }
    return 0; // a write error is reported when the output is closed
}

} // namespace ztsa
