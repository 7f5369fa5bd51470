// Fuzzes the RTF summary reader of "ztrtfsa.dll" (its own head parser) through its reader interface, its library linked in: the fuzzer's bytes are the
// document. Every run must end cleanly, and every opened document must give a summary whose
// texts are terminated UTF-16LE and release cleanly (see fuzz_summaries.h).
#include "fuzz/fuzz_summaries.h"
#include "modules/ztrtfsa/rtf_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsum::RunReader(ztrtf::FillReaderInterface, data, size);
    return 0;
}
