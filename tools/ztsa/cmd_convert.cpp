// ztsa convert: text between character sets through the library's translation tables, by way
// of 16-bit Unicode. The text goes in blocks of 64 KiB, each through the library's conversion
// once, so any size of input runs in the same memory; UTF-8 is written a block at a time.
// Blocks are cut after whole characters, so each converts on its own: a large file goes to a
// few threads, each with its own services table, and the results are written in order.
//
// Characters the tables do not map become '?' (--drop: nothing) and are counted by what the
// library reports: a block whose result holds a '?' at all is converted a second time without
// a default character, and the difference in length is the number of unmapped characters. A
// '?' that was in the text all along is therefore never counted.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <thread>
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
    "usage: ztsa convert -f FROM -t TO [--drop] [-j N] [FILE|-]\n"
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
    "  -j, --jobs N      convert on N threads (default: up to 4 for a file of more than\n"
    "                    512 KiB, else 1); the output is the same\n"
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

bool IsUtf16(int32_t id) { return id == ztc::kCharsetUtf16Le || id == ztc::kCharsetUtf16Be; }

// Where a block of input is cut: after its last whole character, so that every block converts
// on its own. A lead byte, an incomplete UTF-8 sequence or a high surrogate at the end waits
// for the next block; at the end of the input everything goes.
class Splitter {
public:
    Splitter(ZAPIServices *t, int32_t src) : src_(src) {
        for (int b = 0; b < 256; ++b) leads_[b] = IsTableSet(src) && t->IsLeadByte(t, b, src);
    }
    size_t Whole(const unsigned char *b, size_t n, bool final) const {
        if (final) return n;
        if (src_ == ztc::kCharsetUtf8) return Utf8Complete(b, n);
        if (IsUtf16(src_)) {
            size_t end = n & ~size_t(1);
            if (end >= 2) {
                unsigned hi = src_ == ztc::kCharsetUtf16Le ? b[end - 1] : b[end - 2];
                if (hi >= 0xD8 && hi <= 0xDB) end -= 2;
            }
            return end;
        }
        // After a byte that cannot lead, a character starts; the lead-range bytes from there
        // pair up, and an odd one out at the end waits for its trail byte.
        size_t p = n;
        while (p > 0 && leads_[b[p - 1]]) --p;
        return (n - p) % 2 ? n - 1 : n;
    }

private:
    int32_t src_;
    bool leads_[256];
};

// Converts whole blocks with one table: the block to 16-bit units through the library (or the
// UTF codec), then the units to the target.
class BlockConverter {
public:
    BlockConverter(ZAPIServices *t, int32_t src, int32_t dst, bool drop)
        : t_(t), src_(src), dst_(dst), drop_(drop) {
        units_.resize(kBlock + 8);
        spare_.resize(kBlock + 8);
        bytes_.resize(3 * (kBlock + 8));
        spareBytes_.resize(2 * kBlock + 16);
    }

    // The converted form of b[0..n), valid until the next call.
    std::pair<const char *, size_t> Convert(const unsigned char *b, size_t n, bool final) {
        size_t count = ToUnits(b, n, final);
        return FromUnits(count);
    }

    uint64_t unmapped = 0, malformed = 0;

private:
    size_t ToUnits(const unsigned char *b, size_t n, bool final) {
        uint16_t *u = units_.data();
        if (src_ == ztc::kCharsetUtf8) {
            size_t count = ztc::Utf8ToUtf16(reinterpret_cast<const char *>(b), n, u);
            if (HasUnit(u, count, 0xFFFD)) {
                // Replacement characters that were not in the text mark malformed sequences.
                size_t inText = 0;
                for (const unsigned char *p = b;
                     (p = static_cast<const unsigned char *>(memmem(p, size_t(b + n - p), "\xEF\xBF\xBD", 3)));
                     p += 3)
                    ++inText;
                malformed += CountUnit(u, count, 0xFFFD) - inText;
            }
            return count;
        }
        if (IsUtf16(src_)) {
            size_t count = n / 2;
            std::memcpy(u, b, 2 * count);
            if ((src_ == ztc::kCharsetUtf16Be) != bool(kHostBigEndian))
                for (size_t i = 0; i < count; ++i) u[i] = uint16_t(u[i] << 8 | u[i] >> 8);
            if (final && n % 2) ++malformed; // half a unit at the end
            return count;
        }
        t_->CharsetInUse = src_;
        TextSpan in{const_cast<char *>(reinterpret_cast<const char *>(b)), int32_t(n)};
        TextSpan out{reinterpret_cast<char *>(u), int32_t(2 * (kBlock + 4))};
        t_->CharsetToUnicode(t_, &in, &out, kDefault, kHostBigEndian);
        size_t count = size_t(out.len) / 2;
        if (HasUnit(u, count, kDefault)) {
            TextSpan bare{reinterpret_cast<char *>(spare_.data()), int32_t(2 * (kBlock + 4))};
            t_->CharsetToUnicode(t_, &in, &bare, 0, kHostBigEndian);
            unmapped += count - size_t(bare.len) / 2;
            if (drop_) {
                count = size_t(bare.len) / 2;
                std::memcpy(u, spare_.data(), 2 * count);
            }
        }
        return count;
    }

    std::pair<const char *, size_t> FromUnits(size_t n) {
        uint16_t *u = units_.data();
        if (dst_ == ztc::kCharsetUtf8)
            return {bytes_.data(), ztc::Utf16ToUtf8(u, n, bytes_.data())};
        if (IsUtf16(dst_)) {
            if ((dst_ == ztc::kCharsetUtf16Be) != bool(kHostBigEndian))
                for (size_t i = 0; i < n; ++i) u[i] = uint16_t(u[i] << 8 | u[i] >> 8);
            return {reinterpret_cast<const char *>(u), 2 * n};
        }
        t_->CharsetInUse = dst_;
        TextSpan in{reinterpret_cast<char *>(u), int32_t(2 * n)};
        TextSpan out{bytes_.data(), int32_t(bytes_.size())};
        t_->UnicodeToCharset(t_, &in, &out, kDefault, kHostBigEndian);
        size_t len = size_t(out.len);
        if (std::memchr(bytes_.data(), kDefault, len)) {
            TextSpan bare{spareBytes_.data(), int32_t(spareBytes_.size())};
            t_->UnicodeToCharset(t_, &in, &bare, 0, kHostBigEndian);
            unmapped += len - size_t(bare.len);
            if (drop_) return {spareBytes_.data(), size_t(bare.len)};
        }
        return {bytes_.data(), len};
    }

    ZAPIServices *t_;
    int32_t src_, dst_;
    bool drop_;
    std::vector<uint16_t> units_, spare_;
    std::vector<char> bytes_, spareBytes_;
};

struct Totals {
    uint64_t unmapped = 0, malformed = 0;
};

// One thread: read a block, convert it, write it.
int RunSerial(ZAPIServices *t, int fd, int32_t src, int32_t dst, bool drop, Totals *totals) {
    Splitter split(t, src);
    BlockConverter conv(t, src, dst, drop);
    std::vector<char> in(kBlock + 8);
    size_t carry = 0;
    bool eof = false;
    for (;;) {
        ssize_t got = Fill(fd, in.data() + carry, kBlock - carry, &eof);
        if (got < 0) {
            std::fprintf(stderr, "ztsa convert: read error: %s\n", std::strerror(errno));
            return 2;
        }
        size_t n = carry + size_t(got);
        const unsigned char *b = reinterpret_cast<unsigned char *>(in.data());
        size_t whole = split.Whole(b, n, eof);
        auto [data, len] = conv.Convert(b, whole, eof);
        if (!WriteAll(data, len)) {
            std::fprintf(stderr, "ztsa convert: write error: %s\n", std::strerror(errno));
            return 2;
        }
        carry = n - whole;
        std::memmove(in.data(), in.data() + whole, carry);
        if (eof) break;
    }
    totals->unmapped = conv.unmapped;
    totals->malformed = conv.malformed;
    return 0;
}

// Several threads, a table each: this thread reads and cuts the blocks and writes the results
// in order; the workers convert. A few blocks per worker are in flight, so memory stays flat.
int RunParallel(Host &host, ZAPIServices *first, int fd, int32_t src, int32_t dst, bool drop,
                int jobs, Totals *totals) {
    std::vector<ZAPIServices *> tables{first};
    for (int k = 1; k < jobs; ++k) {
        ZAPIServices *t = host.NewTable();
        if (!t) {
            for (size_t j = 1; j < tables.size(); ++j) ZTSADestroyZAPIServices(tables[j]);
            return 2;
        }
        tables.push_back(t);
    }
    struct Slot {
        std::vector<char> in;
        size_t n = 0;
        bool final = false;
        std::vector<char> out;
        enum { kFree, kReady, kTaken, kDone } state = kFree;
    };
    const size_t ring = size_t(jobs) * 2;
    std::vector<Slot> slots(ring);
    for (Slot &s : slots) s.in.resize(kBlock + 8);
    std::mutex m;
    std::condition_variable changed;
    size_t nextToTake = 0;
    bool stop = false;
    std::vector<Totals> counts(tables.size());

    auto worker = [&](size_t w) {
        BlockConverter conv(tables[w], src, dst, drop);
        for (;;) {
            Slot *s;
            {
                std::unique_lock<std::mutex> lock(m);
                changed.wait(lock, [&] { return stop || slots[nextToTake % ring].state == Slot::kReady; });
                if (stop) break;
                s = &slots[nextToTake % ring];
                s->state = Slot::kTaken;
                ++nextToTake;
            }
            auto [data, len] = conv.Convert(reinterpret_cast<const unsigned char *>(s->in.data()), s->n, s->final);
            s->out.assign(data, data + len);
            {
                std::lock_guard<std::mutex> lock(m);
                s->state = Slot::kDone;
            }
            changed.notify_all();
        }
        counts[w].unmapped = conv.unmapped;
        counts[w].malformed = conv.malformed;
    };
    std::vector<std::thread> threads;
    for (size_t w = 0; w < tables.size(); ++w) threads.emplace_back(worker, w);

    Splitter split(first, src);
    std::vector<char> carry;
    bool eof = false;
    size_t filled = 0, written = 0;
    int status = 0;
    while (status == 0) {
        // Fill a free slot while the input lasts; otherwise write the next result in order.
        Slot *free = nullptr;
        {
            std::unique_lock<std::mutex> lock(m);
            if (!eof && slots[filled % ring].state == Slot::kFree) free = &slots[filled % ring];
            else if (written == filled) break;
            else changed.wait(lock, [&] { return slots[written % ring].state == Slot::kDone; });
        }
        if (free) {
            if (!carry.empty()) std::memcpy(free->in.data(), carry.data(), carry.size());
            ssize_t got = Fill(fd, free->in.data() + carry.size(), kBlock - carry.size(), &eof);
            if (got < 0) {
                std::fprintf(stderr, "ztsa convert: read error: %s\n", std::strerror(errno));
                status = 2;
                break;
            }
            size_t n = carry.size() + size_t(got);
            const unsigned char *b = reinterpret_cast<unsigned char *>(free->in.data());
            size_t whole = split.Whole(b, n, eof);
            carry.assign(free->in.data() + whole, free->in.data() + n);
            free->n = whole;
            free->final = eof;
            {
                std::lock_guard<std::mutex> lock(m);
                free->state = Slot::kReady;
                ++filled;
            }
            changed.notify_all();
            continue;
        }
        Slot &done = slots[written % ring];
        if (!WriteAll(done.out.data(), done.out.size())) {
            std::fprintf(stderr, "ztsa convert: write error: %s\n", std::strerror(errno));
            status = 2;
        }
        {
            std::lock_guard<std::mutex> lock(m);
            done.state = Slot::kFree;
            ++written;
        }
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m);
        stop = true;
    }
    changed.notify_all();
    for (std::thread &th : threads) th.join();
    for (size_t j = 1; j < tables.size(); ++j) ZTSADestroyZAPIServices(tables[j]);
    for (const Totals &c : counts) totals->unmapped += c.unmapped, totals->malformed += c.malformed;
    return status;
}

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
        {"jobs", required_argument, nullptr, 'j'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    const char *from = nullptr, *to = nullptr;
    bool drop = false, list = false;
    int c, jobs = 0;
    while ((c = getopt_long(argc, argv, "f:t:lj:h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'f': from = optarg; break;
        case 't': to = optarg; break;
        case 'D': drop = true; break;
        case 'l': list = true; break;
        case 'j': {
            int32_t n;
            if (!ParseInt(optarg, 1, 64, n)) return UsageError("convert", kUsage, "-j wants 1 to 64");
            jobs = n;
            break;
        }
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
    int64_t size;
    int fd = OpenTextInput(host, "convert", file, &size);
    if (fd < 0) return 2;
    ZAPIServices *t = host.Table();
    if (!t) {
        if (fd > 0) close(fd);
        return 2;
    }
    // By default a file larger than a few blocks is converted on up to four threads; the
    // output is the same byte for byte.
    if (jobs == 0) {
        struct stat st;
        unsigned cpus = std::thread::hardware_concurrency();
        bool large = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > off_t(8 * kBlock);
        jobs = large && cpus > 1 ? int(std::min(4u, cpus)) : 1;
    }
    Totals totals;
    int status = jobs > 1 ? RunParallel(host, t, fd, src->id, dst->id, drop, jobs, &totals)
                          : RunSerial(t, fd, src->id, dst->id, drop, &totals);
    if (fd > 0) close(fd);
    if (status) return status;
    if (totals.malformed)
        std::fprintf(stderr, "ztsa convert: %llu malformed %s sequences\n",
                     (unsigned long long)totals.malformed, src->name);
    if (totals.unmapped)
        std::fprintf(stderr, "ztsa convert: %llu characters without a mapping (%s)\n",
                     (unsigned long long)totals.unmapped, drop ? "dropped" : "written as '?'");
    return totals.malformed || totals.unmapped ? 1 : 0;
}

} // namespace ztsa
