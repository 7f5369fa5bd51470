// Compound-file reader. Layout of the container (all numbers little-endian):
//   header (512 bytes; a v4 file pads its first sector to 4096), then sectors numbered from 0,
//   sector n at byte (n + 1) << sectorShift. The FAT maps each sector to the next of its chain;
//   its own sectors are listed by the header's 109 DIFAT slots and a chain of DIFAT sectors.
//   Streams smaller than the mini-stream cutoff live in 64-byte mini sectors inside the root
//   entry's stream, chained by the mini FAT.
#include "modules/ztolefio/cfb.h"

#include <cstring>
#include <initializer_list>

namespace ztcfb {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu; // sector numbers above this are markers
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr int32_t kDirEntrySize = 128;
constexpr uint32_t kMiniSectorSize = 64;
constexpr uint32_t kMiniCutoff = 4096;
// Upper bounds on what a file may make us hold, whatever its header claims; they lie far above
// any real document (a 256 MiB FAT describes 32 GiB of 512-byte sectors).
constexpr uint64_t kMaxTableBytes = 256u << 20;
constexpr uint64_t kMaxDirectoryBytes = 64u << 20;

const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

uint32_t Le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

struct File {
    IOObj *io;
    MemoryOps *mem;
    uint32_t sectorShift;
    uint32_t sectorSize;
    uint64_t fileSize;    // bytes in the container, or UINT64_MAX when the stream cannot tell
    uint32_t *fat;
    uint32_t fatCount;    // entries, i.e. sectors the FAT describes
    uint8_t *dir;
    uint32_t dirCount;    // directory entries
    uint32_t firstMiniFat, miniFatSectors;
    uint32_t *miniFat;    // loaded on first use of a mini stream
    uint32_t miniFatCount;
    uint32_t *miniChain;  // the root entry's sectors (the mini stream), on first use
    uint32_t miniChainLen;
    uint64_t miniStreamSize;
    bool miniLoaded;
    bool miniOk;
    // The current stream.
    bool open;
    bool mini;
    uint32_t *chain; // its sectors (mini sectors for a mini stream)
    uint32_t chainLen;
    uint32_t size;
    uint32_t pos;
    // One sector of the container, the last one read.
    uint8_t *cache;
    uint32_t cached; // sector number in the cache, or kNoStream
};

namespace {

void *Alloc(File *f, uint64_t n) {
    if (n == 0) n = 1;
    if (n > 0x7FFFFFFFu) return nullptr;
    return f->mem->Alloc(f->mem, static_cast<int32_t>(n));
}
void Free(File *f, void *p) {
    if (p) f->mem->Free(f->mem, p);
}

// Reads exactly n bytes at absolute offset off of the container; false on a short read.
bool ReadAt(File *f, uint64_t off, uint8_t *buf, uint32_t n, uint32_t *got = nullptr) {
    if (off > 0x7FFFFFFFu) return false;
    if (!f->io->Seek || !f->io->Read) return false;
    if (!f->io->Seek(f->io, static_cast<int32_t>(off), IO_SEEK_SET)) return false;
    uint32_t have = 0;
    while (have < n) {
        int32_t r = f->io->Read(f->io, buf + have, static_cast<int32_t>(n - have));
        if (r <= 0) break;
        if (static_cast<uint32_t>(r) > n - have) return false; // a stream that overran our buffer
        have += static_cast<uint32_t>(r);
    }
    if (got) *got = have;
    return have == n;
}

bool SectorInFile(File *f, uint32_t sector) {
    if (sector > kMaxRegSect) return false;
    uint64_t start = (uint64_t(sector) + 1) << f->sectorShift;
    return start < f->fileSize && start <= 0x7FFFFFFFu;
}

// The sector's bytes through the one-sector cache; null when it cannot be read. A last sector
// cut short by the end of the file reads as zeros past the end, as writers that trim the file
// expect.
const uint8_t *Sector(File *f, uint32_t sector) {
    // Range first: the empty cache is marked with FREESECT, a number a file may well ask for.
    if (!SectorInFile(f, sector)) return nullptr;
    if (f->cached == sector) return f->cache;
    uint32_t got = 0;
    f->cached = kNoStream;
    if (!ReadAt(f, (uint64_t(sector) + 1) << f->sectorShift, f->cache, f->sectorSize, &got)) {
        if (got == 0) return nullptr;
        std::memset(f->cache + got, 0, f->sectorSize - got);
    }
    f->cached = sector;
    return f->cache;
}

// Follows a FAT-style table from `start`. With want != 0 the chain must hold at least `want`
// links and only those are taken; otherwise it must end in ENDOFCHAIN within `limit` links.
// `seen` (tableCount bits, cleared by the caller) catches a chain that comes back to a sector
// it has passed. Fills `out` (when given) and the length; false for a broken chain.
bool WalkChain(const uint32_t *table, uint32_t tableCount, uint32_t start, uint32_t want,
               uint32_t limit, uint8_t *seen, uint32_t *out, uint32_t *len) {
    uint32_t n = 0, cur = start;
    while (true) {
        if (want && n == want) break;
        if (cur == kEndOfChain) {
            if (want) return false; // shorter than the stream needs
            break;
        }
        if (cur >= tableCount || n >= limit) return false;
        if (seen) {
            if (seen[cur >> 3] & (1u << (cur & 7))) return false;
            seen[cur >> 3] = uint8_t(seen[cur >> 3] | (1u << (cur & 7)));
        }
        if (out) out[n] = cur;
        ++n;
        cur = table[cur];
    }
    *len = n;
    return true;
}

// WalkChain with a bitmap of its own; false also when the bitmap cannot be had.
bool WalkChecked(File *f, const uint32_t *table, uint32_t tableCount, uint32_t start,
                 uint32_t want, uint32_t limit, uint32_t *out, uint32_t *len) {
    uint64_t bytes = (uint64_t(tableCount) + 7) / 8;
    uint8_t *seen = static_cast<uint8_t *>(Alloc(f, bytes));
    if (!seen) return false;
    std::memset(seen, 0, size_t(bytes));
    bool ok = WalkChain(table, tableCount, start, want, limit, seen, out, len);
    Free(f, seen);
    return ok;
}

bool LoadFat(File *f, const uint8_t *header) {
    uint32_t numFat = Le32(header + 44);
    uint32_t firstDifat = Le32(header + 68);
    uint32_t numDifat = Le32(header + 72);
    uint32_t perSector = f->sectorSize / 4;
    if (numFat == 0) return false;
    if (uint64_t(numFat) * f->sectorSize > kMaxTableBytes) return false;
    if (f->fileSize != UINT64_MAX && (uint64_t(numFat) << f->sectorShift) > f->fileSize)
        return false;
    // The DIFAT holds 109 entries in the header and perSector - 1 per DIFAT sector.
    if (numFat > 109 && uint64_t(numDifat) * (perSector - 1) + 109 < numFat) return false;
    uint32_t *sectors = static_cast<uint32_t *>(Alloc(f, uint64_t(numFat) * 4));
    if (!sectors) return false;
    uint32_t have = 0;
    for (uint32_t i = 0; i < 109 && have < numFat; ++i) sectors[have++] = Le32(header + 76 + 4 * i);
    uint32_t d = firstDifat;
    // One DIFAT sector per step and never more steps than the header counts, so a DIFAT chain
    // that loops back on itself still ends; sectors it lists twice are merely read twice.
    for (uint32_t step = 0; have < numFat && step < numDifat; ++step) {
        const uint8_t *s = Sector(f, d);
        if (!s) {
            Free(f, sectors);
            return false;
        }
        for (uint32_t i = 0; i + 1 < perSector && have < numFat; ++i) sectors[have++] = Le32(s + 4 * i);
        d = Le32(s + 4 * (perSector - 1));
    }
    if (have < numFat) {
        Free(f, sectors);
        return false;
    }
    f->fatCount = numFat * perSector;
    f->fat = static_cast<uint32_t *>(Alloc(f, uint64_t(f->fatCount) * 4));
    if (!f->fat) {
        Free(f, sectors);
        return false;
    }
    for (uint32_t i = 0; i < numFat; ++i) {
        const uint8_t *s = Sector(f, sectors[i]);
        if (!s) {
            Free(f, sectors);
            return false;
        }
        for (uint32_t k = 0; k < perSector; ++k) f->fat[i * perSector + k] = Le32(s + 4 * k);
    }
    Free(f, sectors);
    return true;
}

bool LoadDirectory(File *f, uint32_t firstDir) {
    uint32_t len = 0;
    uint64_t limit = kMaxDirectoryBytes >> f->sectorShift;
    if (limit > f->fatCount) limit = f->fatCount; // a longer chain must revisit a sector
    if (!WalkChain(f->fat, f->fatCount, firstDir, 0, static_cast<uint32_t>(limit), nullptr, nullptr,
                   &len) ||
        len == 0)
        return false;
    uint32_t *chain = static_cast<uint32_t *>(Alloc(f, uint64_t(len) * 4));
    if (!chain) return false;
    WalkChain(f->fat, f->fatCount, firstDir, 0, len, nullptr, chain, &len);
    f->dir = static_cast<uint8_t *>(Alloc(f, uint64_t(len) << f->sectorShift));
    if (!f->dir) {
        Free(f, chain);
        return false;
    }
    for (uint32_t i = 0; i < len; ++i) {
        const uint8_t *s = Sector(f, chain[i]);
        if (!s) {
            Free(f, chain);
            return false;
        }
        std::memcpy(f->dir + (uint64_t(i) << f->sectorShift), s, f->sectorSize);
    }
    Free(f, chain);
    f->dirCount = static_cast<uint32_t>((uint64_t(len) << f->sectorShift) / kDirEntrySize);
    // The first entry is the root storage.
    return f->dir[66] == 5;
}

const uint8_t *Entry(File *f, uint32_t i) { return f->dir + uint64_t(i) * kDirEntrySize; }

// Stream sizes: version 3 files may leave garbage in the high half, which readers ignore.
uint64_t EntrySize(File *f, const uint8_t *e) {
    uint64_t lo = Le32(e + 120), hi = Le32(e + 124);
    return f->sectorShift == 9 ? lo : (hi << 32 | lo);
}

bool LoadMiniTables(File *f) {
    const uint8_t *root = Entry(f, 0);
    f->miniStreamSize = EntrySize(f, root);
    if (f->miniStreamSize > 0x7FFFFFFFu) return false;
    uint32_t want = static_cast<uint32_t>((f->miniStreamSize + f->sectorSize - 1) >> f->sectorShift);
    if (want) {
        f->miniChain = static_cast<uint32_t *>(Alloc(f, uint64_t(want) * 4));
        if (!f->miniChain) return false;
        bool ok = WalkChecked(f, f->fat, f->fatCount, Le32(root + 116), want, want, f->miniChain,
                              &f->miniChainLen);
        for (uint32_t k = 0; ok && k < f->miniChainLen; ++k) ok = SectorInFile(f, f->miniChain[k]);
        if (!ok) {
            Free(f, f->miniChain);
            f->miniChain = nullptr;
            return false;
        }
    }
    if (f->miniFatSectors == 0) return true;
    if (uint64_t(f->miniFatSectors) * f->sectorSize > kMaxTableBytes) return false;
    uint32_t *chain = static_cast<uint32_t *>(Alloc(f, uint64_t(f->miniFatSectors) * 4));
    if (!chain) return false;
    uint32_t len = 0;
    if (!WalkChecked(f, f->fat, f->fatCount, f->firstMiniFat, f->miniFatSectors,
                     f->miniFatSectors, chain, &len)) {
        Free(f, chain);
        return false;
    }
    uint32_t perSector = f->sectorSize / 4;
    f->miniFat = static_cast<uint32_t *>(Alloc(f, uint64_t(len) * perSector * 4));
    if (!f->miniFat) {
        Free(f, chain);
        return false;
    }
    for (uint32_t i = 0; i < len; ++i) {
        const uint8_t *s = Sector(f, chain[i]);
        if (!s) {
            Free(f, chain);
            Free(f, f->miniFat);
            f->miniFat = nullptr;
            return false;
        }
        for (uint32_t k = 0; k < perSector; ++k) f->miniFat[i * perSector + k] = Le32(s + 4 * k);
    }
    Free(f, chain);
    f->miniFatCount = len * perSector;
    return true;
}

// The mini stream's sectors and the mini FAT, loaded once on first need; a failure is kept.
bool LoadMini(File *f) {
    if (!f->miniLoaded) {
        f->miniLoaded = true;
        f->miniOk = LoadMiniTables(f);
    }
    return f->miniOk;
}

// Directory names are UTF-16; the names asked for are 8-bit. The format compares names after
// upper-casing; ASCII letters are the ones that matter for the names readers ask for.
bool NameEquals(const uint8_t *e, const char *name) {
    uint16_t bytes = Le16(e + 64);
    if (bytes < 2 || bytes > 64 || (bytes & 1)) return false;
    size_t units = bytes / 2 - 1, n = std::strlen(name);
    if (units != n) return false;
    for (size_t i = 0; i < n; ++i) {
        uint16_t u = Le16(e + 2 * i);
        uint16_t c = static_cast<uint8_t>(name[i]);
        if (u >= 'a' && u <= 'z') u = uint16_t(u - 32);
        if (c >= 'a' && c <= 'z') c = uint16_t(c - 32);
        if (u != c) return false;
    }
    return true;
}

// Searches the root's children (a binary tree through left and right siblings) for a stream
// named `name`. Every entry is visited at most once, so a tree with cycles ends too.
int64_t FindChild(File *f, const char *name) {
    uint32_t first = Le32(Entry(f, 0) + 76);
    if (first >= f->dirCount) return -1;
    uint32_t *stack = static_cast<uint32_t *>(Alloc(f, uint64_t(f->dirCount) * 4));
    uint8_t *seen = static_cast<uint8_t *>(Alloc(f, f->dirCount));
    int64_t found = -1;
    if (stack && seen) {
        std::memset(seen, 0, f->dirCount);
        uint32_t top = 0;
        stack[top++] = first;
        seen[first] = 1;
        while (top && found < 0) {
            uint32_t i = stack[--top];
            const uint8_t *e = Entry(f, i);
            if (e[66] == 2 && NameEquals(e, name)) found = i;
            for (uint32_t link : {Le32(e + 68), Le32(e + 72)}) {
                if (link < f->dirCount && !seen[link]) {
                    seen[link] = 1;
                    stack[top++] = link;
                }
            }
        }
    }
    Free(f, stack);
    Free(f, seen);
    return found;
}

} // namespace

File *Open(IOObj *io, MemoryOps *mem) {
    if (!io || !mem || !mem->Alloc || !mem->Free || !io->Read || !io->Seek) return nullptr;
    File *f = static_cast<File *>(mem->Alloc(mem, sizeof(File)));
    if (!f) return nullptr;
    std::memset(f, 0, sizeof *f);
    f->io = io;
    f->mem = mem;
    f->cached = kNoStream;
    f->fileSize = UINT64_MAX;
    if (io->Tell && io->Seek(io, 0, IO_SEEK_END)) {
        int32_t end = io->Tell(io);
        if (end >= 0) f->fileSize = uint64_t(end);
    }
    if (f->fileSize == UINT64_MAX) {
        // The size bounds every table the header may claim, so a stream that cannot tell it
        // is measured: the first offset at which no byte can be read, by bisection.
        uint64_t lo = 0, hi = 0x80000000u; // a byte at lo - 1 exists (or lo is 0); none at hi
        while (lo < hi) {
            uint64_t mid = lo + (hi - lo) / 2;
            uint8_t b;
            if (ReadAt(f, mid, &b, 1)) lo = mid + 1;
            else hi = mid;
        }
        f->fileSize = lo;
    }
    uint8_t header[512];
    if (!ReadAt(f, 0, header, sizeof header) || std::memcmp(header, kSignature, 8) != 0 ||
        Le16(header + 28) != 0xFFFE) {
        Close(f);
        return nullptr;
    }
    uint16_t major = Le16(header + 26);
    f->sectorShift = Le16(header + 30);
    if (!((major == 3 && f->sectorShift == 9) || (major == 4 && f->sectorShift == 12)) ||
        Le16(header + 32) != 6 || Le32(header + 56) != kMiniCutoff) {
        Close(f);
        return nullptr;
    }
    f->sectorSize = 1u << f->sectorShift;
    f->firstMiniFat = Le32(header + 60);
    f->miniFatSectors = Le32(header + 64);
    f->cache = static_cast<uint8_t *>(Alloc(f, f->sectorSize));
    if (!f->cache || !LoadFat(f, header) || !LoadDirectory(f, Le32(header + 48))) {
        Close(f);
        return nullptr;
    }
    return f;
}

void Close(File *f) {
    if (!f) return;
    CloseStream(f);
    Free(f, f->fat);
    Free(f, f->dir);
    Free(f, f->miniFat);
    Free(f, f->miniChain);
    Free(f, f->cache);
    MemoryOps *mem = f->mem;
    mem->Free(mem, f);
}

int32_t OpenStream(File *f, const char *name) {
    if (!f || !name) return 0;
    CloseStream(f);
    int64_t i = FindChild(f, name);
    if (i < 0) return 0;
    const uint8_t *e = Entry(f, static_cast<uint32_t>(i));
    uint64_t size = EntrySize(f, e);
    if (size > 0x7FFFFFFFu) return 0;
    bool mini = size < kMiniCutoff;
    if (mini && !LoadMini(f)) return 0;
    uint32_t unit = mini ? kMiniSectorSize : f->sectorSize;
    uint32_t want = static_cast<uint32_t>((size + unit - 1) / unit);
    uint32_t *chain = nullptr;
    uint32_t len = 0;
    if (want) {
        chain = static_cast<uint32_t *>(Alloc(f, uint64_t(want) * 4));
        if (!chain) return 0;
        bool ok = mini ? WalkChecked(f, f->miniFat, f->miniFatCount, Le32(e + 116), want, want, chain, &len)
                       : WalkChecked(f, f->fat, f->fatCount, Le32(e + 116), want, want, chain, &len);
        // Mini sectors must lie inside the mini stream, sectors inside the file: a stream that
        // opens reads whole.
        for (uint32_t k = 0; ok && k < len; ++k)
            ok = mini ? (uint64_t(chain[k]) + 1) * kMiniSectorSize <= f->miniStreamSize
                      : SectorInFile(f, chain[k]);
        if (!ok) {
            Free(f, chain);
            return 0;
        }
    }
    f->open = true;
    f->mini = mini;
    f->chain = chain;
    f->chainLen = len;
    f->size = static_cast<uint32_t>(size);
    f->pos = 0;
    return 1;
}

void CloseStream(File *f) {
    if (!f) return;
    Free(f, f->chain);
    f->chain = nullptr;
    f->chainLen = 0;
    f->open = false;
    f->size = f->pos = 0;
}

int32_t Seek(File *f, int32_t offset, int32_t origin) {
    if (!f || !f->open) return -1;
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(f->pos) : -1;
    if (base < 0) return -1;
    int64_t to = base + offset;
    if (to < 0 || to > int64_t(f->size)) return -1;
    f->pos = static_cast<uint32_t>(to);
    return static_cast<int32_t>(f->pos);
}

int32_t Tell(File *f) { return f && f->open ? static_cast<int32_t>(f->pos) : -1; }
int32_t StreamSize(File *f) { return f && f->open ? static_cast<int32_t>(f->size) : -1; }

int32_t Read(File *f, void *buf, int32_t count) {
    if (!f || !f->open || !buf || count <= 0) return 0;
    uint8_t *out = static_cast<uint8_t *>(buf);
    uint32_t done = 0;
    uint32_t want = static_cast<uint32_t>(count);
    if (want > f->size - f->pos) want = f->size - f->pos;
    const uint32_t shift = f->mini ? 6 : f->sectorShift; // both units are powers of two
    const uint32_t unit = 1u << shift;
    while (done < want) {
        uint32_t index = f->pos >> shift, within = f->pos & (unit - 1);
        uint32_t take = unit - within;
        if (take > want - done) take = want - done;
        uint32_t sector, offset;
        if (f->mini) {
            uint64_t at = uint64_t(f->chain[index]) * kMiniSectorSize + within;
            sector = f->miniChain[at >> f->sectorShift];
            offset = static_cast<uint32_t>(at & (f->sectorSize - 1));
        } else {
            sector = f->chain[index];
            offset = within;
        }
        const uint8_t *s = Sector(f, sector);
        if (!s) break;
        std::memcpy(out + done, s + offset, take);
        done += take;
        f->pos += take;
    }
    return static_cast<int32_t>(done);
}

int32_t EntryCount(File *f) { return f ? static_cast<int32_t>(f->dirCount) : 0; }

int32_t GetEntry(File *f, int32_t i, EntryInfo *out) {
    if (!f || !out || i < 0 || static_cast<uint32_t>(i) >= f->dirCount) return 0;
    const uint8_t *e = Entry(f, static_cast<uint32_t>(i));
    std::memset(out, 0, sizeof *out);
    uint16_t bytes = Le16(e + 64);
    size_t units = (bytes >= 2 && bytes <= 64) ? bytes / 2 - 1 : 0, o = 0;
    for (size_t k = 0; k < units; ++k) {
        uint16_t u = Le16(e + 2 * k);
        if (u < 0x80) {
            out->name[o++] = static_cast<char>(u);
        } else if (u < 0x800) {
            out->name[o++] = static_cast<char>(0xC0 | u >> 6);
            out->name[o++] = static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out->name[o++] = static_cast<char>(0xE0 | u >> 12);
            out->name[o++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out->name[o++] = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    out->type = e[66];
    out->left = Le32(e + 68);
    out->right = Le32(e + 72);
    out->child = Le32(e + 76);
    out->size = EntrySize(f, e);
    return 1;
}

} // namespace ztcfb
