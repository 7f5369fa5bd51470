// Compound files: which document the container holds, from the streams of its root storage
// and the first bytes of the main one. The container itself is read by the shared
// compound-file reader (modules/common/cfb.h).

#include "modules/common/cfb.h"
#include "modules/jxad/detect.h"
#include "modules/jxad/jxad_formats.h"

namespace jxad {
namespace {

// Naming a document takes the header, the FAT, the directory and a few bytes of one or two
// streams: only containers about the size of the head read so are taken whole.
constexpr uint32_t kWholeFileLimit = 64u << 10;

struct Streams {
    ztcfb::File *f;
    int32_t word = -1, book = -1, ppt = -1, visio = -1, currentUser = -1, encrypted = -1;
};

void Note(void *ctx, int32_t i) {
    Streams &s = *static_cast<Streams *>(ctx);
    ztcfb::EntryInfo e;
    if (!ztcfb::GetEntry(s.f, i, &e) || e.type != ztcfb::kStream) return;
    auto is = [&](const char *name) { return ztcfb::EntryNameIs(s.f, i, name); };
    if (is("WordDocument")) s.word = i;
    else if (is("Workbook") || (s.book < 0 && is("Book"))) s.book = i;
    else if (is("PowerPoint Document")) s.ppt = i;
    else if (is("VisioDocument")) s.visio = i;
    else if (is("Current User")) s.currentUser = i;
    else if (is("EncryptedPackage")) s.encrypted = i;
}

// Up to len bytes from the start of stream i; the number read.
size_t Head(ztcfb::File *f, int32_t i, uint8_t *buf, size_t len) {
    if (i < 0 || !ztcfb::OpenEntry(f, i)) return 0;
    int32_t n = ztcfb::Read(f, buf, static_cast<int32_t>(len));
    ztcfb::CloseStream(f);
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void WordRefinements(ztcfb::File *f, int32_t i, Verdict &v) {
    uint8_t fib[12];
    if (Head(f, i, fib, sizeof fib) != sizeof fib) return;
    uint16_t ident = Le16(fib), nFib = Le16(fib + 2), flags = Le16(fib + 10);
    if (ident == 0xA5EC && nFib >= 0x00C1) v.r1 = 8;
    else if ((ident == 0xA5DC || ident == 0xA5EC) && nFib >= 0x0065 && nFib <= 0x0068) v.r1 = 6;
    if (v.r1 && (flags & 0x0100)) v.r3 = 1; // fEncrypted
}

void ExcelRefinements(ztcfb::File *f, int32_t i, Verdict &v) {
    // The BOF record, and the record after it: FILEPASS follows the workbook's BOF directly
    // when the workbook is encrypted.
    uint8_t buf[4 + 64 + 4];
    size_t n = Head(f, i, buf, sizeof buf);
    if (n < 8 || Le16(buf) != 0x0809) return; // BOF of BIFF5 and later
    uint16_t vers = Le16(buf + 4);
    if (vers == 0x0600) v.r1 = 8;
    else if (vers == 0x0500) v.r1 = 5;
    uint32_t bofLen = Le16(buf + 2);
    if (bofLen <= 64 && n >= 4 + bofLen + 4 && Le16(buf + 4 + bofLen) == 0x002F) v.r3 = 1;
}

void PowerPointRefinements(ztcfb::File *f, int32_t currentUser, Verdict &v) {
    v.r1 = 8;
    uint8_t atom[16];
    if (Head(f, currentUser, atom, sizeof atom) != sizeof atom) return;
    // CurrentUserAtom: an 8-byte record header, its size, then the header token, which marks an
    // encrypted presentation.
    if (Le32(atom + 12) == 0xF3D1C4DFu) v.r3 = 1;
}

} // namespace

bool DetectCompound(Source &src, const uint8_t *head, size_t headLen, Verdict &v) {
    if (!ztcfb::HasSignature(head, headLen)) return false;
    v = Verdict{};
    if (headLen < 512) return true; // a cut header: a compound file, but not a readable one
    ztcfb::File *f = ztcfb::Open(src.io(), HeapMemory(), kWholeFileLimit);
    if (!f) return true;
    Streams s{f};
    ztcfb::ForEachRootChild(f, Note, &s);
    v.r2 = ztcfb::MajorVersion(f);
    if (s.word >= 0) {
        v.format = kWord;
        WordRefinements(f, s.word, v);
    } else if (s.book >= 0) {
        v.format = kExcel;
        ExcelRefinements(f, s.book, v);
    } else if (s.ppt >= 0) {
        v.format = kPowerPoint;
        PowerPointRefinements(f, s.currentUser, v);
    } else if (s.visio >= 0) {
        v.format = kVisio;
    } else {
        v.format = kCompoundOther;
        if (s.encrypted >= 0) v.r3 = 1;
    }
    ztcfb::Close(f);
    return true;
}

} // namespace jxad
