// ZIP packages: OOXML documents by their parts, ODF documents by their "mimetype" member. The
// central directory is found from the end-of-central-directory record and read in one bounded
// piece; no member is decompressed.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "modules/jxad/detect.h"
#include "modules/jxad/jxad_formats.h"

namespace jxad {
namespace {

// Signatures hold the values Le32 gives, so the bytes "PK" 03 04 at the start of a member read as
// 0x04034b50.
constexpr uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50,
                   kEnd64Sig = 0x06064b50, kLocator64Sig = 0x07064b50;
constexpr size_t kEndLen = 22;
// The comment length is a 16-bit field, so the end record begins within the last 22 + 65535 =
// 65557 bytes; ReadDirectory reads no more than that to find it.
constexpr size_t kMaxComment = 0xFFFF;
constexpr uint64_t kMaxDirectory = 4u << 20; // bytes of central directory read at most
constexpr size_t kMaxMembers = 1u << 16;

struct Member {
    std::string name;
    uint16_t method = 0;
    uint64_t compressed = 0;
    uint64_t localOffset = 0;
};

// Locates and reads the central directory; false when the package has none that can be read.
bool ReadDirectory(Source &src, std::vector<Member> &out) {
    uint64_t size = src.Size();
    if (size < kEndLen) return false;
    size_t tailLen = static_cast<size_t>(std::min<uint64_t>(size, kEndLen + kMaxComment));
    uint64_t tailStart = size - tailLen;
    std::vector<uint8_t> tail(tailLen);
    if (src.ReadAt(tailStart, tail.data(), tailLen) != tailLen) return false;
    // The loop test lowers e before the body runs, so e starts one past the last position where a
    // whole record fits. With a 22-byte tail e starts at 1 and only position 0 is tried. After the
    // break e is the record's index in the tail.
    size_t e = tailLen - kEndLen + 1;
    bool found = false;
    while (e-- > 0) {
        // The search runs backwards, so the record nearest the end wins. A match also needs its
        // comment to fit in the tail, which weeds out chance signatures; bytes after the comment
        // are tolerated.
        if (Le32(tail.data() + e) == kEndSig &&
            e + kEndLen + Le16(tail.data() + e + 20) <= tailLen) {
            found = true;
            break;
        }
    }
    if (!found) return false;
    const uint8_t *end = tail.data() + e;
    uint64_t count = Le16(end + 10), dirSize = Le32(end + 12), dirOff = Le32(end + 16);
    uint64_t endPos = tailStart + e;
    // One saturated field is enough to take all three values from the ZIP64 record.
    if (count == 0xFFFF || dirSize == 0xFFFFFFFFu || dirOff == 0xFFFFFFFFu) {
        // ZIP64: the locator sits just before the end record and names the ZIP64 end record.
        if (e < 20 || Le32(tail.data() + e - 20) != kLocator64Sig) return false;
        uint64_t rec = Le64(tail.data() + e - 20 + 8);
        uint8_t r[56];
        if (rec >= endPos || src.ReadAt(rec, r, sizeof r) != sizeof r || Le32(r) != kEnd64Sig)
            return false;
        count = Le64(r + 32);
        dirSize = Le64(r + 40);
        dirOff = Le64(r + 48);
        // The directory must now end before the ZIP64 record, not the later classic one.
        endPos = rec;
    }
    // Testing dirOff first keeps endPos - dirOff from wrapping, and comparing by subtraction
    // avoids an overflow in dirOff + dirSize when 64-bit values come from the document.
    if (dirOff > endPos || dirSize > endPos - dirOff) return false;
    // A larger directory is read only up to the cap; the loop below stops at the entry the cut
    // falls in, and the members before it still count.
    size_t len = static_cast<size_t>(std::min(dirSize, kMaxDirectory));
    std::vector<uint8_t> dir(len);
    if (src.ReadAt(dirOff, dir.data(), len) != len) return false;
    size_t p = 0;
    for (uint64_t i = 0; i < count && out.size() < kMaxMembers; ++i) {
        // p never passes len, so len - p cannot wrap; 46 is the fixed part of a central entry,
        // which the reads through h rely on.
        if (len - p < 46 || Le32(dir.data() + p) != kCentralSig) break;
        const uint8_t *h = dir.data() + p;
        size_t nameLen = Le16(h + 28), extraLen = Le16(h + 30), commentLen = Le16(h + 32);
        if (len - p - 46 < nameLen) break;
        Member m;
        m.name.assign(reinterpret_cast<const char *>(h + 46), nameLen);
        m.method = Le16(h + 10);
        m.compressed = Le32(h + 20);
        m.localOffset = Le32(h + 42);
        out.push_back(std::move(m));
        size_t step = 46 + nameLen + extraLen + commentLen;
        // The member is already stored here, so an entry with its name intact but its extra field
        // or comment cut off is kept as the last one.
        if (len - p < step) break;
        p += step;
    }
    return !out.empty();
}

// The stored contents of a small member (the ODF "mimetype"); empty when compressed or unreadable.
std::string StoredMember(Source &src, const Member &m, size_t maxLen) {
    // Method 0 means stored, so the compressed size is the length of the contents. The limit is
    // checked before the string is allocated from that size.
    if (m.method != 0 || m.compressed > maxLen) return {};
    uint8_t h[30];
    if (src.ReadAt(m.localOffset, h, sizeof h) != sizeof h || Le32(h) != kLocalSig) return {};
    // The name and extra lengths come from the local header, since its extra field may differ from
    // the central one. A member at offset 0 with an 8-byte name and no extra field has its data at
    // 38.
    uint64_t data = m.localOffset + 30 + Le16(h + 26) + Le16(h + 28);
    std::string s(static_cast<size_t>(m.compressed), '\0');
    if (src.ReadAt(data, s.data(), s.size()) != s.size()) return {};
    return s;
}

struct OdfType {
    const char *suffix;
    int32_t format, r1;
};
const OdfType kOdfTypes[] = {
    {"text", kOdt, 0},
    {"text-template", kOdt, 1},
    {"text-master", kOdt, 2},
    {"text-master-template", kOdt, 1},
    {"text-web", kOdt, 3},
    {"spreadsheet", kOds, 0},
    {"spreadsheet-template", kOds, 1},
    {"presentation", kOdp, 0},
    {"presentation-template", kOdp, 1},
    {"graphics", kOdg, 0},
    {"graphics-template", kOdg, 1},
    {"chart", kOdfOther, 0},
    {"chart-template", kOdfOther, 1},
    {"formula", kOdfOther, 0},
    {"formula-template", kOdfOther, 1},
    {"image", kOdfOther, 0},
    {"image-template", kOdfOther, 1},
    {"base", kOdfOther, 0},
};
// The older OpenOffice.org XML formats and their names.
const OdfType kSunTypes[] = {
    {"writer", kOdt, 0},       {"writer.template", kOdt, 1}, {"writer.global", kOdt, 2},
    {"calc", kOds, 0},         {"calc.template", kOds, 1},   {"impress", kOdp, 0},
    {"impress.template", kOdp, 1}, {"draw", kOdg, 0},        {"draw.template", kOdg, 1},
    {"math", kOdfOther, 0},    {"chart", kOdfOther, 0},
};

// Suffixes must match whole: "application/vnd.oasis.opendocument.text-template" gives kOdt with r1
// 1, not the plain "text" row. On failure v is left untouched.
bool OdfFromMimetype(std::string_view mt, Verdict &v) {
    while (!mt.empty() && (mt.back() == '\n' || mt.back() == '\r' || mt.back() == ' '))
        mt.remove_suffix(1);
    constexpr std::string_view kOasis = "application/vnd.oasis.opendocument.";
    constexpr std::string_view kSun = "application/vnd.sun.xml.";
    if (mt.substr(0, kOasis.size()) == kOasis) {
        std::string_view s = mt.substr(kOasis.size());
        for (const OdfType &t : kOdfTypes)
            if (s == t.suffix) {
                v.format = t.format;
                v.r1 = t.r1;
                return true;
            }
    } else if (mt.substr(0, kSun.size()) == kSun) {
        std::string_view s = mt.substr(kSun.size());
        for (const OdfType &t : kSunTypes)
            if (s == t.suffix) {
                v.format = t.format;
                v.r1 = t.r1;
                v.r2 = 1;
                return true;
            }
    }
    return false;
}

bool StartsWith(const std::string &s, std::string_view p) { return s.compare(0, p.size(), p) == 0; }

} // namespace

// True means the head is a ZIP member header, even when v.format stays 0; Detect then skips the
// head checks, so an ordinary archive ends as not recognised.
bool DetectPackage(Source &src, const uint8_t *head, size_t headLen, Verdict &v) {
    if (headLen < 4 || Le32(head) != kLocalSig) return false;
    v = Verdict{};
    std::vector<Member> members;
    if (!ReadDirectory(src, members)) return true; // a cut or damaged package: not recognised
    bool contentTypes = false, docMain = false, xlMain = false, xlBin = false, pptMain = false,
         visioMain = false, word = false, xl = false, ppt = false, macros = false;
    // Points into members, which must not grow or be reordered while it is in use; with duplicate
    // names the last one wins.
    const Member *mimetype = nullptr;
    for (const Member &m : members) {
        const std::string &n = m.name;
        if (n == "[Content_Types].xml") contentTypes = true;
        else if (n == "mimetype") mimetype = &m;
        else if (n == "word/document.xml") docMain = true;
        else if (n == "xl/workbook.xml") xlMain = true;
        else if (n == "xl/workbook.bin") xlBin = true;
        else if (n == "ppt/presentation.xml") pptMain = true;
        else if (n == "visio/document.xml") visioMain = true;
        if (StartsWith(n, "word/")) word = true;
        if (StartsWith(n, "xl/")) xl = true;
        if (StartsWith(n, "ppt/")) ppt = true;
        if (n == "word/vbaProject.bin" || n == "xl/vbaProject.bin" || n == "ppt/vbaProject.bin")
            macros = true;
    }
    // An unreadable or unknown mimetype does not end the detection: the OOXML checks still get
    // their turn.
    if (mimetype) {
        std::string mt = StoredMember(src, *mimetype, 128);
        if (OdfFromMimetype(mt, v)) return true;
    }
    if (!contentTypes) return true;
    // The main parts have their usual names; a package that names them otherwise is still
    // known by the folder its parts live in.
    if (docMain || (word && !xl && !ppt)) v.format = kDocx;
    else if (xlMain || (xl && !xlBin && !ppt && !word)) v.format = kXlsx;
    else if (xlBin) v.format = kXlsb;
    else if (pptMain || (ppt && !word && !xl)) v.format = kPptx;
    else if (visioMain) v.format = kVsdx;
    if (v.format) v.r1 = macros ? 1 : 0;
    return true;
}

} // namespace jxad
