// The bundled samples and what the detector must say about each.
#ifndef ZT_TESTS_DETECT_SAMPLES_H
#define ZT_TESTS_DETECT_SAMPLES_H

#include <cstdint>
#include <string>

#include "modules/jxad/jxad_formats.h"
#include "test_support.h"

namespace zttest {

// No field holds the expected return value: the tests derive it from format, nonzero meaning 1 and
// zero meaning 0.
struct SampleCase {
    const char *file;
    // r1 to r3 are compared with refinement1 to refinement3; for report.pdf, 1 and 4 stand for a
    // %PDF-1.4 header.
    int32_t format, kind, r1, r2, r3;
};

// Several tests loop over these rows, so a new compound file must also end in a zero byte for the
// cut test.
inline constexpr SampleCase kSamples[] = {
    {"letter.doc", jxad::kWord, 1, 8, 3, 0},
    {"japanese.doc", jxad::kWord, 1, 8, 3, 0},
    {"russian.doc", jxad::kWord, 1, 8, 3, 0},
    {"budget.xls", jxad::kExcel, 2, 8, 3, 0},
    {"slides.ppt", jxad::kPowerPoint, 1, 8, 3, 0},
    {"report.pdf", jxad::kPdf, READER_KIND_PDF, 1, 4, 0},
    {"memo.rtf", jxad::kRtf, READER_KIND_RTF, 1, 1252, 0},
    {"page.html", jxad::kHtml, READER_KIND_HTML, jxad::kEncodingUtf8, 0, 0},
    {"notes.txt", jxad::kText, 1, jxad::kEncodingAscii, 0, 0},
    {"logo.png", jxad::kPng, 3, 0, 0, 0},
    {"letter.docx", jxad::kDocx, 1, 0, 0, 0},
    {"budget.xlsx", jxad::kXlsx, 2, 0, 0, 0},
    {"letter.odt", jxad::kOdt, 1, 0, 0, 0},
    {"budget.ods", jxad::kOds, 2, 0, 0, 0},
    {"truncated.doc", 0, 0, 0, 0, 0},
    {"empty.txt", 0, 0, 0, 0, 0},
};

// ZT_SOURCE_DIR must end in a slash, as none is added here.
inline std::string SamplePath(const std::string &name) { return std::string(ZT_SOURCE_DIR) + "samples/" + name; }
inline std::string Sample(const std::string &name) { return ReadFile(SamplePath(name)); }

} // namespace zttest

#endif
