// The summary reader of "zthtmsa.dll" (reader kind READER_KIND_HTML): the <title> and the
// <meta name=... content=...> elements of an HTML or XHTML document's head, parsed with
// libxml2's HTML parser. The slots are described in modules/sumkit/sumkit.h.
//
// Fields: Title from <title> (else DC.title); Author from meta "author" (else DC.creator);
// Subject from DC.subject; Comments from "description" (else DC.description); Keywords from
// "keywords"; AppName from "generator";
// LastAuthor from "changedby"; Create_DTM from "created", DC.date.created or DCTERMS.created;
// LastSave_DTM from "changed", DC.date.modified or DCTERMS.modified. "DC." and "DCTERMS." names
// compare without regard to case. Every other meta name is a user property under its name.
//
// The character set comes from a byte-order mark, then the XML declaration's encoding, then the
// first <meta charset> or <meta http-equiv="Content-Type" content="...; charset=...">, then
// windows-1252. Labels are taken as browsers take them (ISO-8859-1 and US-ASCII read as
// windows-1252); a label the library has no tables for falls back to windows-1252.
//
// Bounds: reading stops at the end of the head (the raw bytes are read up to "</head" or
// "<body", then parsed); a head longer than kMaxHead gives no properties. Only what the parser
// finished before the end of the input counts, so a document cut inside an element says nothing
// of that element.
#ifndef ZT_MODULES_ZTHTMSA_HTML_SUMMARY_H
#define ZT_MODULES_ZTHTMSA_HTML_SUMMARY_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "modules/sumkit/sumkit.h"

namespace zthtm {

constexpr size_t kMaxHead = 32u << 20;

void FillReaderInterface(ReaderInterface *r);

// How a character-set label is read: 0 UTF-8, -1 UTF-16LE, -2 UTF-16BE, else a CharsetId.
int32_t CharsetOfLabel(const std::string &label);

} // namespace zthtm

#endif
