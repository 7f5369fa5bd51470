// The summary reader of "ztpdfsa.dll" (reader kind READER_KIND_PDF): a PDF document's
// information dictionary and XMP metadata packet, read with qpdf through the document's IOObj;
// the XMP packet is parsed with expat. The slots are described in modules/sumkit/sumkit.h.
//
// Fields: Title, Subject, Author, Keywords, AppName (the Creator, the application that made the
// original) from the XMP packet (dc:title, dc:description, dc:creator, pdf:Keywords,
// xmp:CreatorTool) or the Info dictionary (Title, Subject, Author, Keywords, Creator);
// Create_DTM and LastSave_DTM from xmp:CreateDate / xmp:ModifyDate or CreationDate / ModDate;
// PageCount from the page tree. The XMP value wins where both are present, except where its text
// carries U+FFFD and the Info dictionary's does not: some writers damage non-Latin text when they
// write the packet. The Producer and every further text or name of the Info dictionary are user
// properties under their key. An encrypted document opens only when its user password is empty;
// otherwise Open fails.
#ifndef ZT_MODULES_ZTPDFSA_PDF_SUMMARY_H
#define ZT_MODULES_ZTPDFSA_PDF_SUMMARY_H

#include <cstdint>
#include <string>

#include "modules/sumkit/sumkit.h"

namespace ztpdf {

void FillReaderInterface(ReaderInterface *r);

// Pieces exposed for tests.
// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", every part after the year optional) as a file time.
bool ParsePdfDate(const std::string &s, uint64_t *fileTime);
// A PDF text string's bytes (UTF-16BE or UTF-8 with their byte-order marks, else
// PDFDocEncoding) as UTF-16; language escapes of UTF-16 strings are dropped.
std::u16string DecodeTextString(const std::string &bytes);

} // namespace ztpdf

#endif
