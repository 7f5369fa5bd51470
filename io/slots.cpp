// Stores this subsystem's function slots in a new table.
#include "io/io.h"

namespace zt {

// Points the table's I/O slots at their functions, calling none of them. OpenSupportFile reaches
// GetTempFileName through its slot and returns null for a null path while that is empty, so fill
// the table first.
void FillIoSlots(ZAPIServices *t) {
    t->GetTempFileName = GetTempFileName;
    t->WriteTempFile = WriteTempFile;
    t->OpenSupportFile = OpenSupportFile;
    t->IsIOObj = IsIOObj;
    t->ZTSAGetSupportFileIOObj = ZTSAGetSupportFileIOObj;
    t->ZTSAInputStreamToInternal = ZTSAInputStreamToInternal;
    t->ZTSAOutputStreamToInternal = ZTSAOutputStreamToInternal;
    t->InitNamedInputStream = InitNamedInputStream;
    t->ReleaseNamedInputStream = ReleaseNamedInputStream;
    t->InitNamedOutputStream = InitNamedOutputStream;
    t->ReleaseNamedOutputStream = ReleaseNamedOutputStream;
    t->GetStreamFileName = GetStreamFileName;
}

} // namespace zt
