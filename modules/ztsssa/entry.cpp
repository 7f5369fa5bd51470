// Ordinal 17 of "ztsssa.dll": the summary reader for spreadsheets (reader kind 2).
#include "modules/summary_common/summary_reader.h"

extern "C" __attribute__((visibility("default"))) void ZT_CALL zt_ordinal_17(ReaderInterface *r) {
    if (r) ztsum::FillReaderInterface(r);
}
