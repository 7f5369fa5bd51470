// Compound-file reader. Layout of the container (all numbers little-endian):
//   header (512 bytes; a v4 file pads its first sector to 4096), then sectors numbered from 0,
//   sector n at byte (n + 1) << sectorShift. The FAT maps each sector to the next of its chain;
//   its own sectors are listed by the header's 109 DIFAT slots and a chain of DIFAT sectors.
//   Streams smaller than the mini-stream cutoff live in 64-byte mini sectors inside the root
//   entry's stream, chained by the mini FAT.
#include "modules/common/cfb.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "modules/common/bytes.h"
#include "modules/common/utf.h"

namespace ztcfb {

using ztc::Le16;
using ztc::Le32;

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu; // sector numbers above this are markers
constexpr int32_t kDirEntrySize = 128;
constexpr uint32_t kMiniSectorShift = 6;
constexpr uint32_t kMiniSectorSize = 1u << kMiniSectorShift;
constexpr uint32_t kMiniCutoff = 4096;
constexpr uint32_t kMaxSectorSize = 4096;
// Without an image the container is read in aligned blocks of this size (a whole number of
// sectors of either size): the sectors of a chain mostly lie near each other.
constexpr uint32_t kBlockSize = 16u << 10;
constexpr uint64_t kNoBlock = ~uint64_t(0);
// Upper bounds on what a file may make us hold, whatever its header claims; they lie far above
// any real document (a 256 MiB FAT describes 32 GiB of 512-byte sectors).
constexpr uint64_t kMaxTableBytes = 256u << 20;
constexpr uint64_t kMaxDirectoryBytes = 64u << 20;

const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Tables of little-endian words can be used where they lie in the image on such a host.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

} // namespace

struct File {
    IOObj *io;
    MemoryOps *mem;
    int32_t major;
    uint32_t sectorShift;
    uint32_t sectorSize;
    uint64_t fileSize;    // bytes in the container
    uint8_t *image;       // the whole container, zero-padded to whole sectors; or null
    // The tables below either lie in the image (when their sectors are adjacent there) or are
    // copies of their own, which the `own` flags mark.
    uint32_t *fat;
    uint32_t fatCount;    // entries, i.e. sectors the FAT describes
    uint8_t *dir;
    uint32_t dirCount;    // directory entries
    uint32_t firstMiniFat, miniFatSectors;
    uint32_t *miniFat;    // loaded on first use of a mini stream
    uint32_t miniFatCount;
    uint8_t *miniStream;  // the root entry's stream, on first use
    uint64_t miniStreamSize;
    bool ownFat, ownDir, ownMiniFat, ownMiniStream;
    bool miniLoaded;
    bool miniOk;
    // The current stream.
    bool open;
    bool mini;
    uint32_t *chain; // its sectors (mini sectors for a mini stream); kept for the next stream
    uint32_t chainLen, chainCap;
    uint32_t size;
    uint32_t pos;
    // Without an image: the block of the container read last.
    uint8_t *block;
    uint64_t blockStart; // its offset, or kNoBlock
    uint32_t blockLen;   // the bytes of it that the stream delivered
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

// Working memory of a walk: on the stack while small, as for ordinary documents, else from the
// MemoryOps (p is null when that fails).
template <typename T, size_t N> struct Scratch {
    File *f;
    T local[N];
    T *p;
    Scratch(File *file, uint64_t n)
        : f(file), p(n <= N ? local : static_cast<T *>(Alloc(file, n * sizeof(T)))) {}
    ~Scratch() {
        if (p != local) Free(f, p);
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
};

uint64_t SectorOffset(File *f, uint32_t sector) { return (uint64_t(sector) + 1) << f->sectorShift; }

bool SectorInFile(File *f, uint32_t sector) {
    if (sector > kMaxRegSect) return false;
    uint64_t start = SectorOffset(f, sector);
    return start < f->fileSize && start <= 0x7FFFFFFFu;
}

// The block that holds byte `off` of the container, read when it is not the last one read;
// null when nothing of it can be read. Bytes past the end of the file read as zeros.
const uint8_t *BlockAt(File *f, uint64_t off) {
    uint64_t start = off & ~uint64_t(kBlockSize - 1);
    if (f->blockStart != start) {
        f->blockStart = kNoBlock;
        uint64_t len = f->fileSize - start < kBlockSize ? f->fileSize - start : kBlockSize;
        size_t got = ztc::ReadAt(f->io, start, f->block, size_t(len));
        if (got == 0) return nullptr;
        std::memset(f->block + got, 0, kBlockSize - got);
        f->blockStart = start;
        f->blockLen = static_cast<uint32_t>(got);
    }
    return f->block + (off - start);
}

// Copies n adjacent sectors from `first` on into dest. A last sector cut short by the end of
// the file reads as zeros past the end, as writers that trim the file expect; a sector of
// which nothing can be read fails the whole run.
bool ReadSectors(File *f, uint32_t first, uint32_t n, uint8_t *dest) {
    if (n == 0) return true;
    if (!SectorInFile(f, first) || uint64_t(first) + n - 1 > kMaxRegSect ||
        !SectorInFile(f, first + n - 1))
        return false;
    uint64_t off = SectorOffset(f, first), bytes = uint64_t(n) << f->sectorShift;
    uint64_t lastStart = off + bytes - f->sectorSize;
    if (f->image) {
        std::memcpy(dest, f->image + off, size_t(bytes));
        return true;
    }
    if (off / kBlockSize == (off + bytes - 1) / kBlockSize) {
        const uint8_t *p = BlockAt(f, off);
        if (!p || lastStart >= f->blockStart + f->blockLen) return false;
        std::memcpy(dest, p, size_t(bytes));
        return true;
    }
    // Longer runs go straight to their destination.
    size_t got = ztc::ReadAt(f->io, off, dest, size_t(bytes));
    if (got <= lastStart - off) return false;
    std::memset(dest + got, 0, size_t(bytes - got));
    return true;
}

// The sector's bytes, in the image or the block read last; null when it cannot be read.
const uint8_t *Sector(File *f, uint32_t sector) {
    if (!SectorInFile(f, sector)) return nullptr;
    uint64_t off = SectorOffset(f, sector);
    if (f->image) return f->image + off;
    const uint8_t *p = BlockAt(f, off);
    return p && off < f->blockStart + f->blockLen ? p : nullptr;
}

// Copies the sectors listed in `sectors` to dest one after another, each run of adjacent
// sector numbers in one read.
bool CopySectors(File *f, const uint32_t *sectors, uint32_t n, uint8_t *dest) {
    for (uint32_t i = 0; i < n;) {
        uint32_t run = 1;
        while (i + run < n && sectors[i + run] == sectors[i] + run) ++run;
        if (!ReadSectors(f, sectors[i], run, dest + (uint64_t(i) << f->sectorShift))) return false;
        i += run;
    }
    return true;
}

// With the container held whole and the sectors adjacent, their bytes are used where they lie
// instead of being copied (the image is padded, so a cut last sector reads as zeros there too).
// Null when that cannot be.
uint8_t *InPlace(File *f, const uint32_t *sectors, uint32_t n, bool words) {
    if (!f->image || n == 0 || (words && !kLittleEndian)) return nullptr;
    for (uint32_t i = 1; i < n; ++i)
        if (sectors[i] != sectors[0] + i) return nullptr;
    if (uint64_t(sectors[0]) + n - 1 > kMaxRegSect || !SectorInFile(f, sectors[0]) ||
        !SectorInFile(f, sectors[0] + n - 1))
        return nullptr;
    uint8_t *p = f->image + SectorOffset(f, sectors[0]);
    if (words && reinterpret_cast<uintptr_t>(p) % alignof(uint32_t) != 0) return nullptr;
    return p;
}

// Little-endian words read into a table turned into numbers, in place.
void WordsInPlace(uint32_t *table, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) table[i] = Le32(reinterpret_cast<const uint8_t *>(table + i));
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
    Scratch<uint8_t, 512> seen(f, bytes);
    if (!seen.p) return false;
    std::memset(seen.p, 0, size_t(bytes));
    return WalkChain(table, tableCount, start, want, limit, seen.p, out, len);
}

bool LoadFat(File *f, const uint8_t *header) {
    uint32_t numFat = Le32(header + 44);
    uint32_t firstDifat = Le32(header + 68);
    uint32_t numDifat = Le32(header + 72);
    uint32_t perSector = f->sectorSize / 4;
    if (numFat == 0) return false;
    if (uint64_t(numFat) * f->sectorSize > kMaxTableBytes) return false;
    if ((uint64_t(numFat) << f->sectorShift) > f->fileSize) return false;
    // The DIFAT holds 109 entries in the header and perSector - 1 per DIFAT sector.
    if (numFat > 109 && uint64_t(numDifat) * (perSector - 1) + 109 < numFat) return false;
    Scratch<uint32_t, 109> list(f, numFat);
    uint32_t *sectors = list.p;
    if (!sectors) return false;
    uint32_t have = 0;
    for (uint32_t i = 0; i < 109 && have < numFat; ++i) sectors[have++] = Le32(header + 76 + 4 * i);
    uint32_t d = firstDifat;
    // One DIFAT sector per step and never more steps than the header counts, so a DIFAT chain
    // that loops back on itself still ends; sectors it lists twice are merely read twice.
    for (uint32_t step = 0; have < numFat && step < numDifat; ++step) {
        const uint8_t *s = Sector(f, d);
        if (!s) break;
        for (uint32_t i = 0; i + 1 < perSector && have < numFat; ++i) sectors[have++] = Le32(s + 4 * i);
        d = Le32(s + 4 * (perSector - 1));
    }
    if (have < numFat) return false;
    f->fatCount = numFat * perSector;
    if (uint8_t *at = InPlace(f, sectors, numFat, true)) {
        f->fat = reinterpret_cast<uint32_t *>(at);
        return true;
    }
    f->fat = static_cast<uint32_t *>(Alloc(f, uint64_t(f->fatCount) * 4));
    f->ownFat = f->fat != nullptr;
    if (!f->fat || !CopySectors(f, sectors, numFat, reinterpret_cast<uint8_t *>(f->fat))) return false;
    WordsInPlace(f->fat, f->fatCount);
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
    Scratch<uint32_t, 64> chain(f, len);
    if (!chain.p) return false;
    WalkChain(f->fat, f->fatCount, firstDir, 0, len, nullptr, chain.p, &len);
    f->dir = InPlace(f, chain.p, len, false);
    if (!f->dir) {
        f->dir = static_cast<uint8_t *>(Alloc(f, uint64_t(len) << f->sectorShift));
        f->ownDir = f->dir != nullptr;
        if (!f->dir || !CopySectors(f, chain.p, len, f->dir)) return false;
    }
    f->dirCount = static_cast<uint32_t>((uint64_t(len) << f->sectorShift) / kDirEntrySize);
    // The first entry is the root storage.
    return f->dir[66] == kRoot;
}

const uint8_t *Entry(File *f, uint32_t i) { return f->dir + uint64_t(i) * kDirEntrySize; }

// Stream sizes: version 3 files may leave garbage in the high half, which readers ignore.
uint64_t EntrySize(File *f, const uint8_t *e) {
    uint64_t lo = Le32(e + 120), hi = Le32(e + 124);
    return f->major == 3 ? lo : (hi << 32 | lo);
}

// The mini stream (the root entry's sectors) copied out whole, and the mini FAT.
bool LoadMiniTables(File *f) {
    const uint8_t *root = Entry(f, 0);
    f->miniStreamSize = EntrySize(f, root);
    if (f->miniStreamSize > 0x7FFFFFFFu) return false;
    uint32_t want = static_cast<uint32_t>((f->miniStreamSize + f->sectorSize - 1) >> f->sectorShift);
    if (want) {
        Scratch<uint32_t, 64> chain(f, want);
        if (!chain.p) return false;
        uint32_t len = 0;
        // Distinct sectors, each inside the file: the copy is no larger than the file.
        bool ok = WalkChecked(f, f->fat, f->fatCount, Le32(root + 116), want, want, chain.p, &len);
        for (uint32_t k = 0; ok && k < len; ++k) ok = SectorInFile(f, chain.p[k]);
        if (!ok) return false;
        f->miniStream = InPlace(f, chain.p, len, false);
        if (!f->miniStream) {
            f->miniStream = static_cast<uint8_t *>(Alloc(f, uint64_t(len) << f->sectorShift));
            f->ownMiniStream = f->miniStream != nullptr;
            if (!f->miniStream || !CopySectors(f, chain.p, len, f->miniStream)) return false;
        }
    }
    if (f->miniFatSectors == 0) return true;
    if (uint64_t(f->miniFatSectors) * f->sectorSize > kMaxTableBytes) return false;
    Scratch<uint32_t, 64> chain(f, f->miniFatSectors);
    if (!chain.p) return false;
    uint32_t len = 0;
    if (!WalkChecked(f, f->fat, f->fatCount, f->firstMiniFat, f->miniFatSectors,
                     f->miniFatSectors, chain.p, &len))
        return false;
    if (uint8_t *at = InPlace(f, chain.p, len, true)) {
        f->miniFat = reinterpret_cast<uint32_t *>(at);
    } else {
        f->miniFat = static_cast<uint32_t *>(Alloc(f, uint64_t(len) << f->sectorShift));
        f->ownMiniFat = f->miniFat != nullptr;
        if (!f->miniFat || !CopySectors(f, chain.p, len, reinterpret_cast<uint8_t *>(f->miniFat)))
            return false;
        WordsInPlace(f->miniFat, len * (f->sectorSize / 4));
    }
    f->miniFatCount = len * (f->sectorSize / 4);
    return true;
}

// The mini stream and the mini FAT, loaded once on first need; a failure is kept.
bool LoadMini(File *f) {
    if (!f->miniLoaded) {
        f->miniLoaded = true;
        f->miniOk = LoadMiniTables(f);
    }
    return f->miniOk;
}

struct Found {
    File *f;
    const char *name;
    int32_t index;
};

void MatchStream(void *ctx, int32_t i) {
    Found *s = static_cast<Found *>(ctx);
    if (s->index < 0 && Entry(s->f, uint32_t(i))[66] == kStream && EntryNameIs(s->f, i, s->name))
        s->index = i;
}

} // namespace

bool HasSignature(const uint8_t *head, size_t n) {
    return head && n >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

File *Open(IOObj *io, MemoryOps *mem, uint32_t wholeFileLimit) {
    if (!io || !mem || !mem->Alloc || !mem->Free || !io->Read || !io->Seek) return nullptr;
    File *f = static_cast<File *>(mem->Alloc(mem, sizeof(File)));
    if (!f) return nullptr;
    std::memset(f, 0, sizeof *f);
    f->io = io;
    f->mem = mem;
    f->blockStart = kNoBlock;
    // The size bounds every table the header may claim.
    int64_t size = ztc::MeasureStream(io);
    if (size < 512) {
        Close(f);
        return nullptr;
    }
    f->fileSize = uint64_t(size);
    if (f->fileSize <= wholeFileLimit) {
        // Padded to whole sectors of either size, so that every sector inside the file can be
        // handed out as a pointer. Without the memory the file is read sector by sector.
        uint64_t padded = (f->fileSize + kMaxSectorSize - 1) / kMaxSectorSize * kMaxSectorSize;
        f->image = static_cast<uint8_t *>(Alloc(f, padded));
        if (f->image) {
            size_t got = ztc::ReadAt(io, 0, f->image, size_t(f->fileSize));
            f->fileSize = got; // a stream shorter than it said is taken as it is
            std::memset(f->image + got, 0, size_t(padded - got));
        }
    }
    if (!f->image) {
        f->block = static_cast<uint8_t *>(Alloc(f, kBlockSize));
        if (!f->block) {
            Close(f);
            return nullptr;
        }
    }
    uint8_t header[512];
    const uint8_t *head = f->image ? f->image : BlockAt(f, 0);
    bool haveHeader = head && (f->image ? f->fileSize : f->blockLen) >= sizeof header;
    if (haveHeader) std::memcpy(header, head, sizeof header);
    if (!haveHeader || std::memcmp(header, kSignature, 8) != 0 || Le16(header + 28) != 0xFFFE) {
        Close(f);
        return nullptr;
    }
    f->major = Le16(header + 26);
    f->sectorShift = Le16(header + 30);
    if (!((f->major == 3 && f->sectorShift == 9) || (f->major == 4 && f->sectorShift == 12)) ||
        Le16(header + 32) != kMiniSectorShift || Le32(header + 56) != kMiniCutoff) {
        Close(f);
        return nullptr;
    }
    f->sectorSize = 1u << f->sectorShift;
    f->firstMiniFat = Le32(header + 60);
    f->miniFatSectors = Le32(header + 64);
    if (!LoadFat(f, header) || !LoadDirectory(f, Le32(header + 48))) {
        Close(f);
        return nullptr;
    }
    return f;
}

void Close(File *f) {
    if (!f) return;
    CloseStream(f);
    Free(f, f->chain);
    if (f->ownFat) Free(f, f->fat);
    if (f->ownDir) Free(f, f->dir);
    if (f->ownMiniFat) Free(f, f->miniFat);
    if (f->ownMiniStream) Free(f, f->miniStream);
    Free(f, f->block);
    Free(f, f->image);
    MemoryOps *mem = f->mem;
    mem->Free(mem, f);
}

int32_t MajorVersion(File *f) { return f ? f->major : 0; }

int32_t EntryCount(File *f) { return f ? static_cast<int32_t>(f->dirCount) : 0; }

int32_t GetEntry(File *f, int32_t i, EntryInfo *out) {
    if (!f || !out || i < 0 || static_cast<uint32_t>(i) >= f->dirCount) return 0;
    const uint8_t *e = Entry(f, static_cast<uint32_t>(i));
    std::memset(out, 0, sizeof *out);
    uint16_t bytes = Le16(e + 64);
    size_t units = (bytes >= 2 && bytes <= 64) ? bytes / 2 - 1 : 0;
    out->name[ztc::Utf16LeToUtf8(e, units, out->name)] = '\0';
    out->type = e[66];
    out->left = Le32(e + 68);
    out->right = Le32(e + 72);
    out->child = Le32(e + 76);
    out->size = EntrySize(f, e);
    return 1;
}

// Directory names are UTF-16; the names asked for are 8-bit. The format compares names after
// upper-casing; ASCII letters are the ones that matter for the names readers ask for.
bool EntryNameIs(File *f, int32_t i, const char *name) {
    if (!f || !name || i < 0 || static_cast<uint32_t>(i) >= f->dirCount) return false;
    const uint8_t *e = Entry(f, static_cast<uint32_t>(i));
    uint16_t bytes = Le16(e + 64);
    if (bytes < 2 || bytes > 64 || (bytes & 1)) return false;
    size_t units = bytes / 2 - 1, n = std::strlen(name);
    if (units != n) return false;
    for (size_t k = 0; k < n; ++k) {
        uint16_t u = Le16(e + 2 * k);
        uint8_t c = static_cast<uint8_t>(name[k]);
        if (u > 0x7F || c > 0x7F) {
            if (u != c) return false;
        } else if (ztc::AsciiLower(char(u)) != ztc::AsciiLower(char(c))) {
            return false;
        }
    }
    return true;
}

int32_t ForEachRootChild(File *f, void (*visit)(void *ctx, int32_t index), void *ctx) {
    if (!f || !visit) return 0;
    uint32_t first = Le32(Entry(f, 0) + 76);
    if (first >= f->dirCount) return 1;
    Scratch<uint32_t, 128> stackMem(f, f->dirCount);
    Scratch<uint8_t, 128> seenMem(f, f->dirCount);
    uint32_t *stack = stackMem.p;
    uint8_t *seen = seenMem.p;
    int32_t ok = stack && seen ? 1 : 0;
    if (ok) {
        std::memset(seen, 0, f->dirCount);
        uint32_t top = 0;
        stack[top++] = first;
        seen[first] = 1;
        while (top) {
            uint32_t i = stack[--top];
            const uint8_t *e = Entry(f, i);
            visit(ctx, static_cast<int32_t>(i));
            for (uint32_t link : {Le32(e + 68), Le32(e + 72)}) {
                if (link < f->dirCount && !seen[link]) {
                    seen[link] = 1;
                    stack[top++] = link;
                }
            }
        }
    }
    return ok;
}

int32_t FindStream(File *f, const char *name) {
    if (!f || !name) return -1;
    Found s{f, name, -1};
    ForEachRootChild(f, MatchStream, &s);
    return s.index;
}

int32_t OpenStream(File *f, const char *name) {
    if (!f || !name) return 0;
    CloseStream(f);
    int32_t i = FindStream(f, name);
    return i < 0 ? 0 : OpenEntry(f, i);
}

int32_t OpenEntry(File *f, int32_t index) {
    if (!f || index < 0 || static_cast<uint32_t>(index) >= f->dirCount) return 0;
    CloseStream(f);
    const uint8_t *e = Entry(f, static_cast<uint32_t>(index));
    if (e[66] != kStream) return 0;
    uint64_t size = EntrySize(f, e);
    if (size > 0x7FFFFFFFu) return 0;
    bool mini = size < kMiniCutoff;
    if (mini && !LoadMini(f)) return 0;
    uint32_t unit = mini ? kMiniSectorSize : f->sectorSize;
    uint32_t want = static_cast<uint32_t>((size + unit - 1) / unit);
    uint32_t len = 0;
    if (want > f->chainCap) {
        // The chain buffer grows for the longest stream opened and stays for the next one.
        Free(f, f->chain);
        f->chainCap = 0;
        f->chain = static_cast<uint32_t *>(Alloc(f, uint64_t(want) * 4));
        if (!f->chain) return 0;
        f->chainCap = want;
    }
    uint32_t *chain = f->chain;
    if (want) {
        bool ok = mini ? WalkChecked(f, f->miniFat, f->miniFatCount, Le32(e + 116), want, want, chain, &len)
                       : WalkChecked(f, f->fat, f->fatCount, Le32(e + 116), want, want, chain, &len);
        // Mini sectors must lie inside the mini stream, sectors inside the file: a stream that
        // opens reads whole.
        for (uint32_t k = 0; ok && k < len; ++k)
            ok = mini ? (uint64_t(chain[k]) + 1) * kMiniSectorSize <= f->miniStreamSize
                      : SectorInFile(f, chain[k]);
        if (!ok) return 0;
    }
    f->open = true;
    f->mini = mini;
    f->chainLen = len;
    f->size = static_cast<uint32_t>(size);
    f->pos = 0;
    return 1;
}

void CloseStream(File *f) {
    if (!f) return;
    f->chainLen = 0;
    f->open = false;
    f->size = f->pos = 0;
}

int32_t Seek(File *f, int32_t offset, int32_t origin) {
    if (!f || !f->open) return -1;
    int64_t base = origin == IO_SEEK_SET ? 0 : origin == IO_SEEK_CUR ? int64_t(f->pos) : -1;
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
    if (f->mini) {
        // The mini stream is in memory, and every mini sector of the chain inside it.
        while (done < want) {
            uint32_t index = f->pos >> kMiniSectorShift, within = f->pos & (kMiniSectorSize - 1);
            uint32_t take = kMiniSectorSize - within;
            if (take > want - done) take = want - done;
            std::memcpy(out + done, f->miniStream + (uint64_t(f->chain[index]) << kMiniSectorShift) + within,
                        take);
            done += take;
            f->pos += take;
        }
        return static_cast<int32_t>(done);
    }
    const uint32_t shift = f->sectorShift, unit = f->sectorSize;
    while (done < want) {
        uint32_t index = f->pos >> shift, within = f->pos & (unit - 1);
        if (!f->image && within == 0 && want - done >= unit) {
            // Whole sectors go straight into the caller's buffer, adjacent ones in one read.
            uint32_t run = 1, most = (want - done) >> shift;
            while (run < most && f->chain[index + run] == f->chain[index] + run) ++run;
            if (!ReadSectors(f, f->chain[index], run, out + done)) break;
            done += run << shift;
            f->pos += run << shift;
            continue;
        }
        uint32_t take = unit - within;
        if (take > want - done) take = want - done;
        const uint8_t *s = Sector(f, f->chain[index]);
        if (!s) break;
        std::memcpy(out + done, s + within, take);
        done += take;
        f->pos += take;
    }
    return static_cast<int32_t>(done);
}

namespace {

File *AsFile(void *h) { return static_cast<File *>(h); }

void *ZT_CALL OleOpen(IOObj *stream, MemoryOps *memory) { return Open(stream, memory); }
int32_t ZT_CALL OleOpenStream(void *h, const char *name) { return OpenStream(AsFile(h), name); }
int32_t ZT_CALL OleSeek(void *h, int32_t offset, int32_t origin) {
    return Seek(AsFile(h), offset, origin);
}
int32_t ZT_CALL OleTell(void *h) { return Tell(AsFile(h)); }
int32_t ZT_CALL OleRead(void *h, void *buf, int32_t count) { return Read(AsFile(h), buf, count); }
void ZT_CALL OleClose(void *h) { Close(AsFile(h)); }
// One stream is current at a time, so the name only confirms which one the caller means.
void ZT_CALL OleCloseStream(void *h, const char *name) { CloseStream(AsFile(h)); }

} // namespace

void FillOLEInterface(OLEInterface *iface) {
    if (!iface) return;
    iface->Open = OleOpen;
    iface->slot1 = nullptr;
    iface->OpenStream = OleOpenStream;
    iface->Seek = OleSeek;
    iface->Tell = OleTell;
    iface->Read = OleRead;
    iface->Close = OleClose;
    iface->slot7 = nullptr;
    iface->CloseStream = OleCloseStream;
}

} // namespace ztcfb
