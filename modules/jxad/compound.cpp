// Compound files (the published compound-file binary format): the header, the sector chains and
// the root storage's directory, parsed only as far as naming the document needs. Every sector
// number, chain and count from the file is checked against the file's length before use.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "modules/jxad/detect.h"
#include "modules/jxad/jxad_formats.h"

namespace jxad {
namespace {

const uint8_t kCfbSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu; // sector numbers above this are markers
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr size_t kHeaderDifat = 109;
constexpr size_t kMaxDirEntries = 1u << 16; // more than any document needs; bounds the work

// Header fields at their offsets.
constexpr size_t kOffMajor = 0x1A, kOffByteOrder = 0x1C, kOffSectorShift = 0x1E,
                 kOffMiniShift = 0x20, kOffFirstDir = 0x30, kOffCutoff = 0x38,
                 kOffFirstMiniFat = 0x3C, kOffFirstDifat = 0x44, kOffNumDifat = 0x48,
                 kOffDifat = 0x4C;

struct DirEntry {
    std::u16string name;
    uint8_t type = 0; // 1 storage, 2 stream, 5 root
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    uint32_t start = 0;
    uint64_t size = 0;
};

class Compound {
public:
    Compound(Source &src, const uint8_t *header) : src_(src) { std::memcpy(hdr_, header, 512); }

    bool Open() {
        if (Le16(hdr_ + kOffByteOrder) != 0xFFFE) return false;
        unsigned shift = Le16(hdr_ + kOffSectorShift);
        if (shift != 9 && shift != 12) return false;
        if (Le16(hdr_ + kOffMiniShift) != 6) return false;
        major_ = Le16(hdr_ + kOffMajor);
        secSize_ = 1u << shift;
        eps_ = secSize_ / 4;
        fileSize_ = src_.Size();
        if (fileSize_ < 512) return false;
        // The header occupies sector -1 (with 4096-byte sectors, the whole first sector).
        sectors_ = fileSize_ <= secSize_ ? 0 : (fileSize_ - secSize_ + secSize_ - 1) / secSize_;
        cutoff_ = Le32(hdr_ + kOffCutoff);
        return ReadDirectory();
    }

    int major() const { return major_; }

    // The names and entries of the root storage's direct children.
    std::vector<const DirEntry *> RootChildren() const {
        std::vector<const DirEntry *> out;
        if (dir_.empty()) return out;
        std::vector<uint32_t> stack;
        std::vector<bool> seen(dir_.size(), false);
        if (dir_[0].child != kNoStream) stack.push_back(dir_[0].child);
        while (!stack.empty()) {
            uint32_t i = stack.back();
            stack.pop_back();
            if (i >= dir_.size() || seen[i]) continue; // dangling or cyclic links
            seen[i] = true;
            const DirEntry &e = dir_[i];
            if (e.type == 1 || e.type == 2) out.push_back(&e);
            if (e.left != kNoStream) stack.push_back(e.left);
            if (e.right != kNoStream) stack.push_back(e.right);
        }
        return out;
    }

    // Up to len bytes from the start of a stream.
    size_t ReadStream(const DirEntry &e, uint8_t *buf, size_t len) {
        if (e.type != 2) return 0;
        uint64_t want = std::min<uint64_t>(len, e.size);
        size_t got = 0;
        if (e.size < cutoff_) {
            // In the mini stream: 64-byte mini sectors chained by the mini FAT, stored in the
            // root entry's chain.
            uint32_t ms = e.start;
            for (size_t steps = 0; got < want && steps <= want / 64 + 1; ++steps) {
                uint64_t inMini = static_cast<uint64_t>(ms) * 64;
                size_t n = static_cast<size_t>(std::min<uint64_t>(64, want - got));
                if (ms > kMaxRegSect || inMini + n > dir_[0].size) return got;
                uint32_t sec;
                if (!ChainAt(dir_[0].start, inMini / secSize_, sec)) return got;
                uint64_t off = SectorOffset(sec) + inMini % secSize_;
                if (src_.ReadAt(off, buf + got, n) != n) return got;
                got += n;
                if (got < want && !MiniNext(ms, ms)) return got;
            }
            return got;
        }
        uint32_t sec = e.start;
        for (size_t steps = 0; got < want && steps <= want / secSize_ + 1; ++steps) {
            if (sec > kMaxRegSect || sec >= sectors_) return got;
            size_t n = static_cast<size_t>(std::min<uint64_t>(secSize_, want - got));
            if (src_.ReadAt(SectorOffset(sec), buf + got, n) != n) return got;
            got += n;
            if (got < want && !Next(sec, sec)) return got;
        }
        return got;
    }

private:
    uint64_t SectorOffset(uint32_t sec) const { return (static_cast<uint64_t>(sec) + 1) * secSize_; }

    // The sector that holds FAT sector number `index`, from the header's DIFAT or its chain.
    bool FatSector(uint64_t index, uint32_t &out) {
        if (index < kHeaderDifat) {
            out = Le32(hdr_ + kOffDifat + 4 * index);
            return out <= kMaxRegSect && out < sectors_;
        }
        uint64_t rest = index - kHeaderDifat;
        uint32_t d = Le32(hdr_ + kOffFirstDifat);
        uint32_t count = Le32(hdr_ + kOffNumDifat);
        const uint64_t per = eps_ - 1; // the last word of a DIFAT sector links to the next
        for (uint64_t k = 0; k < count && k <= sectors_; ++k) {
            if (d > kMaxRegSect || d >= sectors_) return false;
            if (rest < per) {
                uint8_t w[4];
                if (src_.ReadAt(SectorOffset(d) + 4 * rest, w, 4) != 4) return false;
                out = Le32(w);
                return out <= kMaxRegSect && out < sectors_;
            }
            rest -= per;
            uint8_t w[4];
            if (src_.ReadAt(SectorOffset(d) + 4 * per, w, 4) != 4) return false;
            d = Le32(w);
        }
        return false;
    }

    // The FAT's successor of `sec`; false at the end of the chain or on a bad link.
    bool Next(uint32_t sec, uint32_t &out) {
        if (sec > kMaxRegSect || sec >= sectors_) return false;
        uint32_t fs;
        if (!FatSector(sec / eps_, fs)) return false;
        if (fs != cachedFat_) {
            fatCache_.resize(secSize_);
            if (src_.ReadAt(SectorOffset(fs), fatCache_.data(), secSize_) != secSize_) {
                cachedFat_ = kNoStream;
                return false;
            }
            cachedFat_ = fs;
        }
        out = Le32(fatCache_.data() + 4 * (sec % eps_));
        return out <= kMaxRegSect && out < sectors_;
    }

    // The sector at position `index` of the chain that starts at `start`.
    bool ChainAt(uint32_t start, uint64_t index, uint32_t &out) {
        if (index > sectors_) return false;
        uint32_t sec = start;
        if (sec > kMaxRegSect || sec >= sectors_) return false;
        for (uint64_t i = 0; i < index; ++i)
            if (!Next(sec, sec)) return false;
        out = sec;
        return true;
    }

    bool MiniNext(uint32_t ms, uint32_t &out) {
        uint32_t sec;
        if (!ChainAt(Le32(hdr_ + kOffFirstMiniFat), ms / eps_, sec)) return false;
        uint8_t w[4];
        if (src_.ReadAt(SectorOffset(sec) + 4 * (ms % eps_), w, 4) != 4) return false;
        out = Le32(w);
        return out <= kMaxRegSect;
    }

    bool ReadDirectory() {
        uint32_t sec = Le32(hdr_ + kOffFirstDir);
        std::vector<uint8_t> buf(secSize_);
        const size_t perSector = secSize_ / 128;
        for (uint64_t steps = 0; steps <= sectors_ && dir_.size() < kMaxDirEntries; ++steps) {
            if (sec > kMaxRegSect || sec >= sectors_) return false;
            if (src_.ReadAt(SectorOffset(sec), buf.data(), secSize_) != secSize_) return false;
            for (size_t i = 0; i < perSector; ++i) {
                const uint8_t *p = buf.data() + 128 * i;
                DirEntry e;
                unsigned nameBytes = Le16(p + 64);
                if (nameBytes > 64) nameBytes = 64;
                for (unsigned k = 0; k + 1 < nameBytes; k += 2) {
                    char16_t c = static_cast<char16_t>(Le16(p + k));
                    if (!c) break;
                    e.name.push_back(c);
                }
                e.type = p[66];
                e.left = Le32(p + 68);
                e.right = Le32(p + 72);
                e.child = Le32(p + 76);
                e.start = Le32(p + 116);
                e.size = major_ == 3 ? Le32(p + 120) : Le64(p + 120);
                dir_.push_back(std::move(e));
            }
            uint32_t next;
            if (!Next(sec, next)) break; // the end of the chain, or a bad link: keep what we have
            sec = next;
        }
        return !dir_.empty() && dir_[0].type == 5;
    }

    Source &src_;
    uint8_t hdr_[512];
    int major_ = 0;
    uint32_t secSize_ = 512, eps_ = 128, cutoff_ = 4096;
    uint64_t fileSize_ = 0, sectors_ = 0;
    std::vector<DirEntry> dir_;
    std::vector<uint8_t> fatCache_;
    uint32_t cachedFat_ = kNoStream;
};

// Compound-file names compare without regard to case (ASCII letters are enough for ours).
bool NameIs(const std::u16string &n, const char *ascii) {
    size_t len = std::strlen(ascii);
    if (n.size() != len) return false;
    for (size_t i = 0; i < len; ++i) {
        char16_t a = n[i], b = static_cast<unsigned char>(ascii[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<char16_t>(a + 32);
        if (b >= 'A' && b <= 'Z') b = static_cast<char16_t>(b + 32);
        if (a != b) return false;
    }
    return true;
}

void WordRefinements(Compound &c, const DirEntry &e, Verdict &v) {
    uint8_t fib[12];
    if (c.ReadStream(e, fib, sizeof fib) != sizeof fib) return;
    uint16_t ident = Le16(fib), nFib = Le16(fib + 2), flags = Le16(fib + 10);
    if (ident == 0xA5EC && nFib >= 0x00C1) v.r1 = 8;
    else if ((ident == 0xA5DC || ident == 0xA5EC) && nFib >= 0x0065 && nFib <= 0x0068) v.r1 = 6;
    if (v.r1 && (flags & 0x0100)) v.r3 = 1; // fEncrypted
}

void ExcelRefinements(Compound &c, const DirEntry &e, Verdict &v) {
    uint8_t rec[12];
    if (c.ReadStream(e, rec, sizeof rec) < 8) return;
    if (Le16(rec) != 0x0809) return; // BOF of BIFF5 and later
    uint16_t vers = Le16(rec + 4);
    if (vers == 0x0600) v.r1 = 8;
    else if (vers == 0x0500) v.r1 = 5;
    // FILEPASS follows the workbook's BOF directly when the workbook is encrypted.
    uint32_t bofLen = Le16(rec + 2);
    if (bofLen <= 64) {
        uint8_t buf[4 + 64 + 4];
        size_t n = c.ReadStream(e, buf, 4 + bofLen + 4);
        if (n == 4 + bofLen + 4 && Le16(buf + 4 + bofLen) == 0x002F) v.r3 = 1;
    }
}

void PowerPointRefinements(Compound &c, const DirEntry *currentUser, Verdict &v) {
    v.r1 = 8;
    if (!currentUser) return;
    uint8_t atom[16];
    if (c.ReadStream(*currentUser, atom, sizeof atom) != sizeof atom) return;
    // CurrentUserAtom: an 8-byte record header, its size, then the header token, which marks an
    // encrypted presentation.
    if (Le32(atom + 12) == 0xF3D1C4DFu) v.r3 = 1;
}

} // namespace

bool DetectCompound(Source &src, const uint8_t *head, size_t headLen, Verdict &v) {
    if (headLen < 8 || std::memcmp(head, kCfbSignature, 8) != 0) return false;
    v = Verdict{};
    if (headLen < 512) return true; // a cut header: a compound file, but not a readable one
    Compound c(src, head);
    if (!c.Open()) return true;
    const DirEntry *word = nullptr, *book = nullptr, *ppt = nullptr, *visio = nullptr,
                   *currentUser = nullptr, *encrypted = nullptr;
    for (const DirEntry *e : c.RootChildren()) {
        if (e->type != 2) continue;
        if (NameIs(e->name, "WordDocument")) word = e;
        else if (NameIs(e->name, "Workbook") || (!book && NameIs(e->name, "Book"))) book = e;
        else if (NameIs(e->name, "PowerPoint Document")) ppt = e;
        else if (NameIs(e->name, "VisioDocument")) visio = e;
        else if (NameIs(e->name, "Current User")) currentUser = e;
        else if (NameIs(e->name, "EncryptedPackage")) encrypted = e;
    }
    v.r2 = c.major();
    if (word) {
        v.format = kWord;
        WordRefinements(c, *word, v);
    } else if (book) {
        v.format = kExcel;
        ExcelRefinements(c, *book, v);
    } else if (ppt) {
        v.format = kPowerPoint;
        PowerPointRefinements(c, currentUser, v);
    } else if (visio) {
        v.format = kVisio;
    } else {
        v.format = kCompoundOther;
        if (encrypted) v.r3 = 1;
    }
    return true;
}

} // namespace jxad
