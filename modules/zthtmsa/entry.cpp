// Ordinal 17 of "zthtmsa.dll": the summary reader for HTML and XHTML documents (reader kind READER_KIND_HTML).
#include "modules/zthtmsa/html_summary.h"

extern "C" __attribute__((visibility("default"))) void ZT_CALL zt_ordinal_17(ReaderInterface *r) {
    if (r) zthtm::FillReaderInterface(r);
}
