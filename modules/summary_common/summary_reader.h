// The summary reader shared by "ztdocsa.dll" (documents and presentations) and "ztsssa.dll"
// (spreadsheets): the summary properties of OOXML packages (docProps/core.xml and
// docProps/app.xml) and ODF packages (meta.xml), read through the document's IOObj.
//
// Calls, as the services library makes them through the ReaderInterface:
//   Create(0, {table, 0}, status, 0) -> context (allocated through the table's MemoryOps)
//   Open(context, stream, info, 3, 0, 0, status) -> 1 when the stream is a package with summary
//       parts; the arguments 3, 0, 0 carry nothing for this reader and the status word is
//       written 0 (success) or 1 (not a package)
//   Summary(context, record, 0) fills the record: texts as UTF-16LE ending in a 16-bit zero
//       (from the package's UTF-8; malformed sequences become U+FFFD), dates as 8-byte file
//       times (100 ns since 1601-01-01 UTC), the edit time as a duration in the same unit; mode
//       1 frees the texts of mode 0 and the user-defined properties
//   Charset(context) -> CHARSET_UNICODE: the library converts the texts into its CharsetInUse
//   UserProperty(context, index, entry) -> 1 and the entry filled for the user-defined
//       properties of the last Summary mode 0 (docProps/custom.xml, ODF meta:user-defined), in
//       document order; 0 past the last. Names and texts are UTF-16LE like the record's; numbers
//       typed as integers within 32 bits are PROPTYPE_INT, booleans PROPTYPE_BOOL (1 or 0),
//       other numbers PROPTYPE_DOUBLE, dates PROPTYPE_TIME (file times); a value that its
//       declared type cannot read is handed out as its text. Vectors, blobs and properties
//       without a name are left out.
//   Close(context) frees the context.
//
// Parts that declare entities are refused, and so are parts over 4 MiB.
#ifndef ZT_MODULES_SUMMARY_COMMON_SUMMARY_READER_H
#define ZT_MODULES_SUMMARY_COMMON_SUMMARY_READER_H

#include <cstdint>
#include <string_view>

#include "ztutil.h"

namespace ztsum {

// Fills the reader interface (slots 0-3, 5 and 6; the others are null).
void FillReaderInterface(ReaderInterface *r);

// Pieces exposed for tests.
// An ISO 8601 date and time ("2024-03-01T10:20:30Z", fractions and zone offsets allowed; no
// zone means UTC) as a file time; false when it is not one.
bool ParseIsoTime(std::string_view s, uint64_t *fileTime);
// An xs:duration ("PT1H2M3.5S", "P1DT2H") as 100 ns units; false when it is not one.
bool ParseDuration(std::string_view s, uint64_t *units);

} // namespace ztsum

#endif
