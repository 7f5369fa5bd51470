// ZIP packages: OOXML documents by their parts, ODF documents by their "mimetype" member. The
// archive is read by the shared ZIP reader (modules/common/zip_io.h), which bounds every read
// by the stream's length and refuses an archive whose directory disagrees with its entries;
// only the small stored "mimetype" member is read.
#include <cstring>
#include <string>
#include <string_view>

#include "modules/common/zip_io.h"
#include "modules/jxad/detect.h"
#include "modules/jxad/jxad_formats.h"

namespace jxad {
namespace {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint64_t kMaxMimetype = 128;
constexpr int32_t kStored = 0;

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

} // namespace

bool DetectPackage(Source &src, const uint8_t *head, size_t headLen, Verdict &v) {
    if (headLen < 4 || Le32(head) != kLocalSig) return false;
    v = Verdict{};
    ztc::ZipReader zip(HeapMemory());
    if (!zip.Open(src.io())) return true; // a cut or damaged package: not recognised
    bool contentTypes = false, docMain = false, xlMain = false, xlBin = false, pptMain = false,
         visioMain = false, word = false, xl = false, ppt = false, macros = false;
    int64_t mimetype = -1;
    const uint64_t count = zip.Count();
    for (uint64_t i = 0; i < count; ++i) {
        const char *name = zip.Name(i);
        if (!name) continue;
        std::string_view n = name;
        if (n == "[Content_Types].xml") contentTypes = true;
        else if (n == "mimetype") mimetype = int64_t(i);
        else if (n == "word/document.xml") docMain = true;
        else if (n == "xl/workbook.xml") xlMain = true;
        else if (n == "xl/workbook.bin") xlBin = true;
        else if (n == "ppt/presentation.xml") pptMain = true;
        else if (n == "visio/document.xml") visioMain = true;
        if (n.substr(0, 5) == "word/") word = true;
        if (n.substr(0, 3) == "xl/") xl = true;
        if (n.substr(0, 4) == "ppt/") ppt = true;
        if (n == "word/vbaProject.bin" || n == "xl/vbaProject.bin" || n == "ppt/vbaProject.bin")
            macros = true;
    }
    // ODF stores its "mimetype" member uncompressed, so that it can be read without inflating.
    if (mimetype >= 0 && zip.Method(uint64_t(mimetype)) == kStored) {
        ztc::ZipBuffer mt;
        if (zip.Read("mimetype", kMaxMimetype, &mt) == ztc::ZipStatus::Ok &&
            OdfFromMimetype(std::string_view(mt.data(), mt.size()), v))
            return true;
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
