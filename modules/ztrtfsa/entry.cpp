// Ordinal 17 of "ztrtfsa.dll": the summary reader for RTF documents (reader kind READER_KIND_RTF).
#include "modules/ztrtfsa/rtf_summary.h"

extern "C" __attribute__((visibility("default"))) void ZT_CALL zt_ordinal_17(ReaderInterface *r) {
    if (r) ztrtf::FillReaderInterface(r);
}
