// Test support for document properties: an in-memory IOObj, a writer of compound files and of
// property-set streams, a controllable reader-module handle and stand-in conversions.
#ifndef ZT_TESTS_PROPS_SUPPORT_H
#define ZT_TESTS_PROPS_SUPPORT_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mem_stream.h"
#include "ztutil.h"

namespace proptest {

using Bytes = std::string;

// The shared in-memory IOObj (tests/common/mem_stream.h).
using MemIO = zttest::MemStream;

// Little-endian encoders.
void Put16(Bytes &b, uint16_t v);
void Put32(Bytes &b, uint32_t v);
void Put64(Bytes &b, uint64_t v);
void Set32(Bytes &b, size_t at, uint32_t v);

// One property value as a stream stores it: the type word, then the value, padded to 4.
Bytes VI2(uint16_t v);
Bytes VI4(int32_t v);
Bytes VBool(uint32_t v);
Bytes VStr(const std::string &s, bool terminate = true); // VT_LPSTR, length includes the zero
Bytes VTime(uint64_t v);
Bytes VDouble(double v);
Bytes VBlob(const Bytes &b);
Bytes VRaw(uint32_t type, const Bytes &after);
// UTF-16LE bytes of a UTF-8 text (no terminator), and UTF-8 of UTF-16LE text up to its first
// zero unit.
Bytes U16(const std::string &utf8);
std::string FromU16(const char *utf16le);
// VT_LPSTR of a code page 1200 section: UTF-16LE, its length in bytes (terminator included).
Bytes VStr16(const std::string &utf8, bool terminate = true);
// VT_LPWSTR: a count of 16-bit characters (terminator included), then the UTF-16LE text.
Bytes VWStr(const std::string &utf8, bool terminate = true);

struct Section {
    std::vector<std::pair<uint32_t, Bytes>> props;          // id, encoded value
    std::vector<std::pair<uint32_t, std::string>> dictionary; // id 0 when not empty
    // Dictionary names as a code page 1200 section stores them: UTF-16LE, lengths in 16-bit
    // units, each entry padded to a multiple of 4 bytes.
    bool utf16 = false;
};
// A property-set stream of one or two sections.
Bytes PropertySet(const std::vector<Section> &sections);
inline Bytes SummaryStream(const Section &s) { return PropertySet({s}); }

// Streams of the root storage, written as a compound file. Streams under 4096 bytes go to the
// mini stream. version 3 (512-byte sectors) or 4 (4096).
struct CfbOptions {
    int version = 3;
    uint32_t extraFatSectors = 0; // pad the FAT, e.g. past the header's 109 slots
};
Bytes WriteCfb(const std::vector<std::pair<std::string, Bytes>> &streams, CfbOptions o = {});

// Stand-ins for the conversion slots, used while a test wants to know exactly what they do:
// ConvertCharset turns every byte >= 0x80 into two bytes 'x', hex-less marker, and ASCII
// unchanged (so results grow); UnicodeToCharset keeps the low byte of every unit. With
// CHARSET_UNICODE in use both give 16-bit units: ConvertCharset widens each byte of its result,
// UnicodeToCharset copies; from CHARSET_UNICODE ConvertCharset keeps the low bytes.
int32_t ZT_CALL FakeConvert(ZAPIServices *t, int32_t src, const TextSpan *in, TextSpan *out,
                            int32_t dflt);
int32_t ZT_CALL FakeUnicodeToCharset(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                     int32_t dflt, int32_t bigEndian);
extern int gFakeConvertCalls;
extern int gFakeConvertFailAt; // fail the Nth call (1-based), 0 never
extern int32_t gFakeConvertLastSource;

// Text of a list entry, or "" when it is not a present text.
std::string EntryText(const PropertyList &l, int i);
// The same for a list read with CHARSET_UNICODE in use (UTF-16LE), decoded to UTF-8; and the
// name of an entry so read.
std::string EntryText16(const PropertyList &l, int i);
std::string Name16(const PropertyList &l, int i);

// python3 with olefile available?
bool HavePythonOlefile();
// Runs python3 (the one with olefile when there is one) on the script with one argument;
// returns its stdout.
std::string RunPython(const std::string &script, const std::string &arg);

} // namespace proptest

#endif
