// Ordinal 17 of "ztpdfsa.dll": the summary reader for PDF documents (reader kind READER_KIND_PDF).
#include "modules/ztpdfsa/pdf_summary.h"

extern "C" __attribute__((visibility("default"))) void ZT_CALL zt_ordinal_17(ReaderInterface *r) {
    if (r) ztpdf::FillReaderInterface(r);
}
