// Fuzzes the property-set reader end to end over the compound-file reader that "ztolefio.dll"
// serves (its library is linked): the input is a whole document, the two summary streams are
// found through the real directory and read through the real sector chains, so that faults
// between the two (short reads, seeks past a stream's end, streams that change size) surface.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/formats.h"
#include "formats/propset.h"
#include "fuzz/fuzz_common.h"
#include "modules/common/cfb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static ZAPIServices *t = [] {
        auto *table = static_cast<ZAPIServices *>(std::calloc(1, sizeof(ZAPIServices)));
        ZTSAFilterMemToInternal(nullptr, &table->Memory, nullptr);
        table->ConvertCharset = fuzzcommon::GrowingConvert;
        table->UnicodeToCharset = fuzzcommon::LowByteToCharset;
        table->CharsetInUse = 7;
        return table;
    }();
    OLEInterface ole{};
    ztcfb::FillOLEInterface(&ole);
    fuzzcommon::FuzzIO io(data, size);
    PropertyList list{};
    int32_t compound = -1;
    zt::ReadPropertySetsWith(t, &ole, &io.obj, &list, &compound);
    if (compound != 0 && compound != 1) __builtin_trap();
    for (int32_t i = 0; i < list.count; ++i) {
        const PropertyEntry &e = list.entries[i];
        if (e.present && e.type == PROPTYPE_TEXT && e.value) (void)std::strlen(reinterpret_cast<const char *>(e.value));
        if (e.name) (void)std::strlen(e.name);
    }
    zt::ReleasePropertyList(t, &list);

    io.pos = 0;
    if (void *h = ole.Open(&io.obj, &t->Memory)) {
        int32_t language, charset;
        zt::GetPropertySetCodePage(t, &ole, h, &language, &charset);
        ole.Close(h);
    }
    return 0;
}
