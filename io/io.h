// Internal entry points of the streams-and-files subsystem.
#ifndef ZT_IO_IO_H
#define ZT_IO_IO_H

#include "core/state.h"

namespace zt {

inline constexpr int32_t kTransferBlock = 4096; // WriteTempFile's copy block
// Seeks from the start add this and tells subtract it: logical offset 0 is file byte 128.
inline constexpr int32_t kHeaderSkip = 128;     // IOOBJ_SKIP_HEADER: logical data starts here
// The limit is inclusive: a file of 65,535 bytes is held in memory, one of 65,536 stays on disk.
inline constexpr int32_t kDefaultInMemoryLimit = 0xFFFF;

// io/adaptors.cpp
int32_t ZT_CALL IsIOObj(ZAPIServices *t, const void *p);

// io/named.cpp
int32_t ZT_CALL InitNamedInputStream(ZAPIServices *t, const char *path, InputStreamRec *rec);
int32_t ZT_CALL ReleaseNamedInputStream(ZAPIServices *t, InputStreamRec *rec);
int32_t ZT_CALL InitNamedOutputStream(ZAPIServices *t, const char *path, OutputStreamRec *rec);
// Deletes the file when a "w" Open created or truncated it but no Write followed.
int32_t ZT_CALL ReleaseNamedOutputStream(ZAPIServices *t, OutputStreamRec *rec);
// out needs room for 260 bytes and is left an empty string on failure.
int32_t ZT_CALL GetStreamFileName(ZAPIServices *t, IOObj *obj, char *out);

// io/temp.cpp
int32_t ZT_CALL GetTempFileName(ZAPIServices *t, const char *prefix, char *dst, int32_t dstLen);
int32_t ZT_CALL WriteTempFile(ZAPIServices *t, IOObj *obj, char *name, int32_t nameLen);

// io/support.cpp
IOObj *ZT_CALL OpenSupportFile(ZAPIServices *t, const char *path, const char *mode);

} // namespace zt

#endif
