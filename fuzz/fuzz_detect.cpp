// The detector over arbitrary bytes: the input is the whole document, read through an in-memory
// IOObj. The detector's library is linked (see modules/jxad/CMakeLists.txt).
#include <cstddef>
#include <cstdint>
#include <string>

#include "modules/jxad/detect.h"
#include "tests/common/mem_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    zttest::MemStream m(std::string(reinterpret_cast<const char *>(data), size));
    m.pos = size / 3; // a position that must come back unchanged
    const int64_t start = m.pos;
    DetectInfo info = zttest::FreshInfo(m.io());
    int32_t r = jxad::Detect(&info);
    if (r != 0 && r != 1) __builtin_trap();
    if (m.pos != start) __builtin_trap();
    if (r == 0 && (info.format || info.readerKind)) __builtin_trap();
    return 0;
}
