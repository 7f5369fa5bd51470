// Small text helpers shared by the subcommands: number arguments and UTF-8 output.
#ifndef ZTSA_TEXT_H
#define ZTSA_TEXT_H

#include <cstdint>
#include <string>

#include "ztutil.h"

namespace ztsa {

// A whole decimal argument within lo..hi; false for anything else.
bool ParseInt(const char *s, long long lo, long long hi, int32_t &out);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string &out, uint32_t cp);
// Text in a CharsetId's code page as UTF-8: the library's own conversion when it can, else the
// C library's.
std::string LocaleTextToUtf8(ZAPIServices *t, const std::string &bytes, int32_t charset);

} // namespace ztsa

#endif
