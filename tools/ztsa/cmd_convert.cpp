// ztsa convert: text between character sets through the library's translation tables, by way
// of 16-bit Unicode. The text goes in blocks of 64 KiB, each through the library's conversion
// once, so any size of input runs in the same memory; UTF-8 is written a block at a time.
//
// Characters the tables do not map become '?' (--drop: nothing) and are counted by what the
// library reports: a block whose result holds a '?' at all is converted a second time without
// a default character, and the difference in length is the number of unmapped characters. A
// '?' that was in the text all along is therefore never counted.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "modules/common/charset_names.h"
#include "modules/common/utf.h"

namespace ztsa {

namespace {

const char kUsage[] =
    "usage: ztsa convert -f FROM -t TO [--drop] [FILE|-]\n"
    "       ztsa convert -l\n"
    "\n"
    "Converts text (FILE, or standard input) between character sets through the library's\n"
    "translation tables. FROM and TO are the library's names (cp932, cp1252, 8859-1, ...), the\n"
    "usual IANA and Windows aliases (shift_jis, windows-1252, iso-8859-1, latin1, big5, gbk,\n"
    "euc-kr, ibm437, macintosh, ...; any case), a CharsetId, or utf-8, utf-16le, utf-16be.\n"
    "\n"
    "  -f, --from NAME   the text's character set\n"
    "  -t, --to NAME     the character set to write\n"
    "  --drop            leave out characters without a mapping (default: write '?')\n"
    "  -l, --list        list every set: id, name, code page, tables, aliases\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 everything converted, 1 characters without a mapping or malformed input\n"
    "(counted on standard error), 2 usage error, unreadable input or write error.\n";

constexpr size_t kBlock = 64 * 1024;
constexpr int32_t kHostBigEndian = std::endian::native == std::endian::big;
constexpr int32_t kDefault = '?';

bool IsTableSet(int32_t id) { return id >= 1 && id <= CHARSET_COUNT; }

bool FileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string TablePath(const Host &host, const char *name, const char *suffix) {
    std::string d = host.moduleDir;
    if (!d.empty() && d.back() != '/') d += '/';
    return d + name + suffix;
}

int List(const Host &host) {
    size_t n;
    const ztc::CharsetInfo *sets = ztc::AllCharsets(&n);
    std::string o = " id  name      code page  tables             aliases\n";
    for (size_t i = 0; i < n; ++i) {
        const ztc::CharsetInfo &s = sets[i];
        const char *tables;
        if (!IsTableSet(s.id)) {
            tables = "Unicode endpoint";
        } else {
            bool to = FileExists(TablePath(host, s.name, ".xtu"));
            bool from = FileExists(TablePath(host, s.name, ".utx"));
            tables = to && from ? "to and from Unicode" : to ? "to Unicode" : from ? "from Unicode"
                                                                                    : "none";
        }
        char line[160];
        char id[12] = "-";
        if (s.id > 0) std::snprintf(id, sizeof id, "%d", s.id);
        char cp[12] = "-";
        if (s.codePage) std::snprintf(cp, sizeof cp, "%u", s.codePage);
        std::snprintf(line, sizeof line, "%3s  %-8s  %-9s  %-19s", id, s.name, cp, tables);
        o += line;
        for (const char *const *a = s.aliases; *a; ++a) (o += "  ") += *a;
        o += "  (";
        o += s.description;
        o += ")\n";
    }
    return Emit(o) ? 0 : 2;
}

bool WriteAll(const void *data, size_t n) {
    const char *p = static_cast<const char *>(data);
    while (n > 0) {
        ssize_t w = write(1, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Reads until the buffer holds `want` bytes or the input ends. -1 on a read error.
ssize_t Fill(int fd, char *buf, size_t want, bool *eof) {
    size_t have = 0;
    while (have < want) {
        ssize_t n = read(fd, buf + have, want - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) {
            *eof = true;
            break;
        }
        have += size_t(n);
    }
    return ssize_t(have);
}

// Whether any of n 16-bit units equals u; four at a time.
bool HasUnit(const uint16_t *p, size_t n, uint16_t u) {
    const uint64_t ones = 0x0001000100010001ull, highs = 0x8000800080008000ull;
    const uint64_t pattern = ones * u;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        v ^= pattern;
        if ((v - ones) & ~v & highs) return true;
    }
    for (; i < n; ++i)
        if (p[i] == u) return true;
    return false;
}

size_t CountUnit(const uint16_t *p, size_t n, uint16_t u) {
    size_t c = 0;
    for (size_t i = 0; i < n; ++i) c += p[i] == u;
    return c;
}

// Bytes of a block of UTF-8 that form whole sequences: an incomplete one at the end waits for
// the next block.
size_t Utf8Complete(const unsigned char *b, size_t n) {
    size_t i = n, k = 0;
    while (i > 0 && k < 3 && (b[i - 1] & 0xC0) == 0x80) --i, ++k;
    if (i == 0) return n;
    unsigned lead = b[i - 1];
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return need > k + 1 ? i - 1 : n;
}

class Converter {
public:
    Converter(ZAPIServices *t, int32_t src, int32_t dst, bool drop)
        : t_(t), src_(src), dst_(dst), drop_(drop) {
        in_.resize(kBlock + 8);
        units_.resize(kBlock + 8);
        spare_.resize(kBlock + 8);
        bytes_.resize(2 * kBlock + 16);
        spareBytes_.resize(2 * kBlock + 16);
        out_.resize(3 * (kBlock + 8));
        for (int b = 0; b < 256; ++b) leads_[b] = IsTableSet(src) && t->IsLeadByte(t, b, src);
    }

    // The whole input; 0, or 2 after a message on a read or write error.
    int Run(int fd) {
        size_t carry = 0;
        bool eof = false;
        for (;;) {
            ssize_t got = Fill(fd, in_.data() + carry, kBlock - carry, &eof);
            if (got < 0) {
                std::fprintf(stderr, "ztsa convert: read error: %s\n", std::strerror(errno));
                return 2;
            }
            size_t n = carry + size_t(got);
            size_t used = ToUnits(reinterpret_cast<unsigned char *>(in_.data()), n, eof);
            if (!FromUnits(eof)) {
                std::fprintf(stderr, "ztsa convert: write error: %s\n", std::strerror(errno));
                return 2;
            }
            carry = n - used;
            std::memmove(in_.data(), in_.data() + used, carry);
            if (eof) return 0;
        }
    }

    uint64_t unmapped = 0, malformed = 0;

private:
    // Stage 1: the block's whole characters as 16-bit units after any unit held back; returns
    // the bytes taken.
    size_t ToUnits(const unsigned char *b, size_t n, bool final) {
        uint16_t *u = units_.data() + held_;
        size_t count = 0, end = n;
        if (src_ == ztc::kCharsetUtf8) {
            if (!final) end = Utf8Complete(b, n);
            count = ztc::Utf8ToUtf16(reinterpret_cast<const char *>(b), end, u);
            if (HasUnit(u, count, 0xFFFD)) {
                // Replacement characters that were not in the text mark malformed sequences.
                size_t inText = 0;
                for (const unsigned char *p = b; (p = static_cast<const unsigned char *>(
                                                      memmem(p, size_t(b + end - p), "\xEF\xBF\xBD", 3)));
                     p += 3)
                    ++inText;
                malformed += CountUnit(u, count, 0xFFFD) - inText;
            }
        } else if (src_ == ztc::kCharsetUtf16Le || src_ == ztc::kCharsetUtf16Be) {
            end = n & ~size_t(1);
            count = end / 2;
            bool swap = (src_ == ztc::kCharsetUtf16Be) != bool(kHostBigEndian);
            std::memcpy(u, b, end);
            if (swap)
                for (size_t i = 0; i < count; ++i) u[i] = uint16_t(u[i] << 8 | u[i] >> 8);
            if (final && end < n) ++malformed, end = n; // half a unit at the end
        } else {
            if (!final) {
                // After a byte that cannot lead, a character starts; the lead-range bytes from
                // there pair up, and an odd one out at the end waits for its trail byte.
                size_t p = n;
                while (p > 0 && leads_[b[p - 1]]) --p;
                if ((n - p) % 2) end = n - 1;
            }
            t_->CharsetInUse = src_;
            TextSpan in{const_cast<char *>(reinterpret_cast<const char *>(b)), int32_t(end)};
            TextSpan out{reinterpret_cast<char *>(u), int32_t(2 * (kBlock + 4))};
            t_->CharsetToUnicode(t_, &in, &out, kDefault, kHostBigEndian);
            count = size_t(out.len) / 2;
            if (HasUnit(u, count, kDefault)) {
                TextSpan bare{reinterpret_cast<char *>(spare_.data()), int32_t(2 * (kBlock + 4))};
                t_->CharsetToUnicode(t_, &in, &bare, 0, kHostBigEndian);
                unmapped += count - size_t(bare.len) / 2;
                if (drop_) {
                    count = size_t(bare.len) / 2;
                    std::memcpy(u, spare_.data(), 2 * count);
                }
            }
        }
        if (held_) units_[0] = heldUnit_;
        count_ = held_ + count;
        held_ = 0;
        return end;
    }

    // Stage 2: the units in the target form, written out.
    bool FromUnits(bool final) {
        uint16_t *u = units_.data();
        size_t n = count_;
        if (dst_ == ztc::kCharsetUtf8) {
            // A high surrogate at the end of a block waits for its low half.
            if (!final && n > 0 && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) {
                heldUnit_ = u[--n];
                held_ = 1;
            }
            size_t len = ztc::Utf16ToUtf8(u, n, out_.data());
            return WriteAll(out_.data(), len);
        }
        if (dst_ == ztc::kCharsetUtf16Le || dst_ == ztc::kCharsetUtf16Be) {
            bool swap = (dst_ == ztc::kCharsetUtf16Be) != bool(kHostBigEndian);
            if (swap)
                for (size_t i = 0; i < n; ++i) u[i] = uint16_t(u[i] << 8 | u[i] >> 8);
            return WriteAll(u, 2 * n);
        }
        t_->CharsetInUse = dst_;
        TextSpan in{reinterpret_cast<char *>(u), int32_t(2 * n)};
        TextSpan out{bytes_.data(), int32_t(bytes_.size())};
        t_->UnicodeToCharset(t_, &in, &out, kDefault, kHostBigEndian);
        const char *data = bytes_.data();
        size_t len = size_t(out.len);
        if (std::memchr(data, kDefault, len)) {
            TextSpan bare{spareBytes_.data(), int32_t(spareBytes_.size())};
            t_->UnicodeToCharset(t_, &in, &bare, 0, kHostBigEndian);
            unmapped += len - size_t(bare.len);
            if (drop_) data = spareBytes_.data(), len = size_t(bare.len);
        }
        return WriteAll(data, len);
    }

    ZAPIServices *t_;
    int32_t src_, dst_;
    bool drop_;
    bool leads_[256];
    std::vector<char> in_;
    std::vector<uint16_t> units_, spare_; // units_[0] is room for a unit held back
    std::vector<char> bytes_, spareBytes_, out_;
    size_t count_ = 0;
    size_t held_ = 0;
    uint16_t heldUnit_ = 0;
};

const ztc::CharsetInfo *Side(const char *name) {
    const ztc::CharsetInfo *s = ztc::FindCharset(name);
    if (!s) std::fprintf(stderr, "ztsa convert: unknown character set '%s' ('ztsa convert -l' lists them)\n", name);
    return s;
}

} // namespace

int CmdConvert(Host &host, int argc, char **argv) {
    static const option kOptions[] = {
        {"from", required_argument, nullptr, 'f'},
        {"to", required_argument, nullptr, 't'},
        {"drop", no_argument, nullptr, 'D'},
        {"list", no_argument, nullptr, 'l'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    const char *from = nullptr, *to = nullptr;
    bool drop = false, list = false;
    int c;
    while ((c = getopt_long(argc, argv, "f:t:lh", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'f': from = optarg; break;
        case 't': to = optarg; break;
        case 'D': drop = true; break;
        case 'l': list = true; break;
        case 'h': return Help(kUsage);
        default: return UsageError("convert", kUsage);
        }
    }
    if (list) {
        if (from || to || optind < argc) return UsageError("convert", kUsage, "-l takes nothing else");
        return List(host);
    }
    if (!from || !to) return UsageError("convert", kUsage, "both -f FROM and -t TO are needed");
    if (argc - optind > 1) return UsageError("convert", kUsage, "one input at most");
    const ztc::CharsetInfo *src = Side(from), *dst = Side(to);
    if (!src || !dst) return 2;
    // A set without its table would turn every character into the default: say so instead.
    if (IsTableSet(src->id) && !FileExists(TablePath(host, src->name, ".xtu"))) {
        std::fprintf(stderr, "ztsa convert: no translation table %s.xtu in %s\n", src->name, host.moduleDir.c_str());
        return 2;
    }
    if (IsTableSet(dst->id) && !FileExists(TablePath(host, dst->name, ".utx"))) {
        std::fprintf(stderr, "ztsa convert: no translation table %s.utx in %s\n", dst->name, host.moduleDir.c_str());
        return 2;
    }
    const char *file = optind < argc ? argv[optind] : "-";
    int fd = 0;
    if (std::strcmp(file, "-")) {
        int64_t size;
        std::string error;
        fd = OpenRegular(file, &size, &error);
        if (fd < 0) {
            std::fprintf(stderr, "ztsa convert: %s\n", error.c_str());
            return 2;
        }
    } else if (host.stdinClosed) {
        std::fprintf(stderr, "ztsa convert: standard input is closed\n");
        return 2;
    }
    ZAPIServices *t = host.Table();
    if (!t) {
        if (fd > 0) close(fd);
        return 2;
    }
    Converter conv(t, src->id, dst->id, drop);
    int status = conv.Run(fd);
    if (fd > 0) close(fd);
    if (status) return status;
    if (conv.malformed)
        std::fprintf(stderr, "ztsa convert: %llu malformed %s sequences\n",
                     (unsigned long long)conv.malformed, src->name);
    if (conv.unmapped)
        std::fprintf(stderr, "ztsa convert: %llu characters without a mapping (%s)\n",
                     (unsigned long long)conv.unmapped, drop ? "dropped" : "written as '?'");
    return conv.malformed || conv.unmapped ? 1 : 0;
}

} // namespace ztsa
