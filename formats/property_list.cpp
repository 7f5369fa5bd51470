// The release of a property list: every buffer its entries own, then the entries array.
#include "formats/formats.h"

namespace zt {

int32_t ZT_CALL ReleasePropertyList(ZAPIServices *t, PropertyList *list) {
    if (!t || !list) return 1;
    for (int32_t i = 0; i < list->count && list->entries; ++i) {
        PropertyEntry &e = list->entries[i];
        if (e.name) Free(t, e.name);
        switch (e.type) {
        case PROPTYPE_TEXT:
        case PROPTYPE_TIME:
        case PROPTYPE_UTF16:
        case PROPTYPE_DOUBLE:
            if (e.value) Free(t, reinterpret_cast<void *>(e.value));
            break;
        default:
            break; // integers and booleans are the value word itself
        }
    }
    FreeSlot(t, list->entries); // also when null, as a release always does
    list->entries = nullptr;
    list->count = 0;
    return 1;
}

} // namespace zt
