// jxad_formats.h -- the formats that the detector "jxad.dll" knows, and what it writes into a
// DetectInfo record. One table serves the detector (which fills the record from it) and the
// command-line host (which prints the names). Format numbers are stable: formats.ini keys are
// built from them ("format.kind[.r1[.r2[.r3]]]"), so a number is never reused for another format.
//
// DetectInfo words the detector writes (all others it leaves alone):
//   word 0  (state)       1 after a detection that recognised the format, 0 after one that did
//                         not; -1 (the caller's preset) means the detector never ran on the record
//   word 2  (readerKind)  the table's reader kind (READER_KIND_* of ztutil.h, or 3 below)
//   word 3  (format)      the table's format number
//   word 22 (refinement1) first refinement, word 12 (refinement2) second, word 13 (refinement3)
//                         third; meanings per format below, 0 where a format gives none
// When the format is not recognised, words 2, 3, 12, 13 and 22 are set to 0 as well, so a record
// used twice never carries a stale verdict. The detector reads `stream` and never calls the table
// in `services`.
//
// Reading: the detector never opens or closes the stream (the caller has opened it). It remembers
// the position with Tell (a missing Tell, or -1, counts as position 0), reads from the start of
// the document with Seek and Read, and seeks back to the remembered position before it returns.
// A stream without Read or Seek cannot be read without losing its position: result 0, nothing
// read. Streams longer than 2 GiB are read only as far as the 32-bit offsets reach.
//
// Reader kinds: 1 documents, presentations, drawings and text; 2 spreadsheets; 3 raster images,
// which have no summary reader (the summary route of the library loads no module for them, and
// reader resolution uses the plain entry name, as for every kind but 2); 4 PDF, 5 RTF and 6 HTML,
// whose summary readers the formats file's section [SummaryReaders] names.
#ifndef JXAD_FORMATS_H
#define JXAD_FORMATS_H

#include <cstdint>

#include "ztutil.h"

namespace jxad {

constexpr int32_t kKindDocument = 1;
constexpr int32_t kKindSpreadsheet = 2;
constexpr int32_t kKindImage = 3;
constexpr int32_t kKindPdf = READER_KIND_PDF;
constexpr int32_t kKindRtf = READER_KIND_RTF;
constexpr int32_t kKindHtml = READER_KIND_HTML;

enum Format : int32_t {
    // Compound files, told apart by the streams in the root storage.
    // r1 application version, r2 compound-file major version (3 or 4), r3 1 when encrypted.
    kWord = 100,          // "WordDocument": r1 6 (Word 6.0/95) or 8 (Word 97 and later), 0 unknown
    kExcel = 101,         // "Workbook"/"Book": r1 the BIFF version, 5 or 8 (0 unknown)
    kPowerPoint = 102,    // "PowerPoint Document": r1 8 (PowerPoint 97 and later)
    kVisio = 103,         // "VisioDocument": r1 0
    kCompoundOther = 104, // any other compound file (r3 1 for an encrypted OOXML package)

    // OOXML packages, told apart by their main parts. r1 1 when the package carries a macro
    // project (vbaProject.bin), r2 and r3 0.
    kDocx = 110,  // word/document.xml
    kXlsx = 111,  // xl/workbook.xml
    kPptx = 112,  // ppt/presentation.xml
    kVsdx = 113,  // visio/document.xml
    kXlsb = 114,  // xl/workbook.bin

    // ODF packages, by their "mimetype" member. r1 0 document, 1 template, 2 master document,
    // 3 web document; r2 0 OpenDocument, 1 the older OpenOffice.org XML (application/vnd.sun.xml.*).
    kOdt = 120,      // text
    kOds = 121,      // spreadsheet
    kOdp = 122,      // presentation
    kOdg = 123,      // drawing
    kOdfOther = 124, // formula, chart, image, database

    kPdf = 130,  // r1 major, r2 minor version of the "%PDF-M.m" header (0.0 when unreadable)
    kRtf = 131,  // r1 the "\rtfN" version, r2 the "\ansicpgN" code page (0 when not given)
    // Text formats: r1 encoding (0 unknown, 1 US-ASCII, 2 UTF-8, 3 UTF-16LE, 4 UTF-16BE,
    // 5 another 8-bit set), r2 1 when the text begins with a byte-order mark.
    kHtml = 132,
    kXml = 133,
    kText = 134,

    // Raster images (reader kind 3).
    kPng = 140,   // no refinements
    kJpeg = 141,  // r1 1 JFIF, 2 Exif, 0 other
    kGif = 142,   // r1 87 or 89 (GIF87a, GIF89a)
    kBmp = 143,   // r1 size of the DIB header (12, 40, 52, 56, 108, 124)
    kTiff = 144,  // r1 1 little-endian ("II"), 2 big-endian ("MM"); r2 42 classic, 43 BigTIFF
};

enum TextEncoding : int32_t {
    kEncodingUnknown = 0,
    kEncodingAscii = 1,
    kEncodingUtf8 = 2,
    kEncodingUtf16Le = 3,
    kEncodingUtf16Be = 4,
    kEncoding8Bit = 5,
};

struct FormatInfo {
    int32_t format;
    int32_t readerKind;
    const char *name;   // for people
    const char *prefix; // the reader prefix that the shipped formats.ini gives it
};

inline constexpr FormatInfo kFormats[] = {
    {kWord, kKindDocument, "Word document", "doc"},
    {kExcel, kKindSpreadsheet, "Excel workbook", "xls"},
    {kPowerPoint, kKindDocument, "PowerPoint presentation", "ppt"},
    {kVisio, kKindDocument, "Visio drawing", "vsd"},
    {kCompoundOther, kKindDocument, "compound file", "ole"},
    {kDocx, kKindDocument, "Word OOXML document", "docx"},
    {kXlsx, kKindSpreadsheet, "Excel OOXML workbook", "xlsx"},
    {kPptx, kKindDocument, "PowerPoint OOXML presentation", "pptx"},
    {kVsdx, kKindDocument, "Visio OOXML drawing", "vsdx"},
    {kXlsb, kKindSpreadsheet, "Excel binary workbook", "xlsb"},
    {kOdt, kKindDocument, "ODF text document", "odt"},
    {kOds, kKindSpreadsheet, "ODF spreadsheet", "ods"},
    {kOdp, kKindDocument, "ODF presentation", "odp"},
    {kOdg, kKindDocument, "ODF drawing", "odg"},
    {kOdfOther, kKindDocument, "ODF document", "odf"},
    {kPdf, kKindPdf, "PDF document", "pdf"},
    {kRtf, kKindRtf, "RTF document", "rtf"},
    {kHtml, kKindHtml, "HTML document", "htm"},
    {kXml, kKindDocument, "XML document", "xml"},
    {kText, kKindDocument, "plain text", "txt"},
    {kPng, kKindImage, "PNG image", "png"},
    {kJpeg, kKindImage, "JPEG image", "jpg"},
    {kGif, kKindImage, "GIF image", "gif"},
    {kBmp, kKindImage, "BMP image", "bmp"},
    {kTiff, kKindImage, "TIFF image", "tif"},
};

// The table row of a format number, or null.
inline const FormatInfo *FindFormat(int32_t format) {
    for (const FormatInfo &f : kFormats)
        if (f.format == format) return &f;
    return nullptr;
}

} // namespace jxad

#endif
