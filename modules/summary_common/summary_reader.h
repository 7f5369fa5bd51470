// The summary reader shared by "ztdocsa.dll" (documents and presentations) and "ztsssa.dll"
// (spreadsheets): the summary properties of OOXML packages (docProps/core.xml and
// docProps/app.xml) and ODF packages (meta.xml), read through the document's IOObj.
//
// Calls, as the services library makes them through the ReaderInterface:
//   Create(0, {table, 0}, status, 0) -> context (allocated through the table's MemoryOps)
//   Open(context, stream, info, 3, 0, 0, status) -> 1 when the stream is a package with summary
//       parts; the arguments 3, 0, 0 carry nothing for this reader and the status word is
//       written 0 (success) or 1 (not a package)
//   Summary(context, record, 0) fills the record: texts converted from the package's UTF-8 into
//       the table's CharsetInUse (through UnicodeToCharset), dates as 8-byte file times (100 ns
//       since 1601-01-01 UTC), the edit time as a duration in the same unit; mode 1 frees the
//       texts of mode 0
//   Charset(context) -> the CharsetId the texts were converted to (the table's CharsetInUse
//       at the last Summary)
//   Close(context) frees the context.
#ifndef ZT_MODULES_SUMMARY_COMMON_SUMMARY_READER_H
#define ZT_MODULES_SUMMARY_COMMON_SUMMARY_READER_H

#include <cstdint>
#include <string>

#include "ztutil.h"

namespace ztsum {

// Fills the reader interface (slots 0-3 and 5; the others are null).
void FillReaderInterface(ReaderInterface *r);

// Pieces exposed for tests.
// An ISO 8601 date and time ("2024-03-01T10:20:30Z", fractions and zone offsets allowed; no
// zone means UTC) as a file time; false when it is not one.
bool ParseIsoTime(const std::string &s, uint64_t *fileTime);
// An xs:duration ("PT1H2M3.5S", "P1DT2H") as 100 ns units; false when it is not one.
bool ParseDuration(const std::string &s, uint64_t *units);

} // namespace ztsum

#endif
