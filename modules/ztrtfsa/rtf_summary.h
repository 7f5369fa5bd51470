// The summary reader of "ztrtfsa.dll" (reader kind READER_KIND_RTF): the \info group of an RTF
// document and its \userprops, read by a small parser of its own through the document's IOObj.
// The slots are described in modules/sumkit/sumkit.h.
//
// Fields: \title, \subject, \author (the first one), \keywords, \doccomm (Comments), \operator
// (LastAuthor), \version (RevNumber), \creatim, \revtim, \printim (dates, read as UTC, a zero
// year meaning none), \edmins (EditTime), \nofpages, \nofwords, \nofchars, and {\*\generator}
// (AppName). \company, \manager, \category, \hlinkbase and each \userprops property are user
// properties. Texts are decoded with the document's code page (\ansicpgN, \mac, \pc, \pca;
// Windows-1252 when none is given) through the table's translation tables, \'hh escapes
// included; \uN escapes give the character itself and skip the \ucN fallback characters after
// them. Where the Unicode form of a text ({\*\ud ...} inside {\upr ...}) follows its code-page
// form, the Unicode form wins.
//
// Bounds: the reader stops once the document's body begins (or its outer group ends), reads at
// most kMaxHead bytes, nests at most kMaxDepth groups and accepts no control word longer than 32
// letters or parameter outside the 32-bit range; a document over a bound, or whose \info group
// does not end, gives no properties.
#ifndef ZT_MODULES_ZTRTFSA_RTF_SUMMARY_H
#define ZT_MODULES_ZTRTFSA_RTF_SUMMARY_H

#include <cstddef>
#include <cstdint>

#include "modules/sumkit/sumkit.h"

namespace ztrtf {

constexpr size_t kMaxHead = 64u << 20;
constexpr int kMaxDepth = 200;

void FillReaderInterface(ReaderInterface *r);

// The CharsetId of a Windows or DOS code page, 0 when the library has no tables for it.
int32_t CharsetOfCodePage(int32_t codePage);

} // namespace ztrtf

#endif
