// Entry of the structured-storage module: hands out the operations of the shared compound-file
// reader (modules/common/cfb.h) over an open compound file.
#include "modules/common/cfb.h"

extern "C" __attribute__((visibility("default"))) void ZT_CALL GetOLEInterface(OLEInterface *iface) {
    ztcfb::FillOLEInterface(iface);
}
