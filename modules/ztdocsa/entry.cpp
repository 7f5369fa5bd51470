// Ordinal 17 of "ztdocsa.dll": the summary reader for documents and presentations (reader kind 1).
#include "modules/summary_common/summary_reader.h"

extern "C" __attribute__((visibility("default"))) void ZT_CALL zt_ordinal_17(ReaderInterface *r) {
    if (r) ztsum::FillReaderInterface(r);
}
