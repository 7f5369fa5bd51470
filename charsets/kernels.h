// The inner loops of the conversions and of the entity writer, over runs of text that need no
// decision per character: ASCII widened to 16-bit units and narrowed back, a whole one-byte
// page applied to bytes, and the search for the next byte that is not copied unchanged. Each
// has a vector form chosen at run time from what the processor offers, and a plain form that
// gives the same result everywhere else. The callers handle what stops a run (a lead byte, an
// unmapped code, a character outside ASCII, the end of the room).
#ifndef ZT_CHARSETS_KERNELS_H
#define ZT_CHARSETS_KERNELS_H

#include <cstddef>
#include <cstdint>

namespace zt {

// The bytes src[0..n) that are all below 0x80 from the start, each written as a unit (low byte
// first, or high byte first with bigEndian); returns how many, a multiple of 16 (the caller
// converts the rest of a run itself).
size_t WidenAscii(const uint8_t *src, size_t n, uint8_t *dst, bool bigEndian);

// The units (2 * n bytes at src) that are all below 0x80 from the start, each written as one
// byte; returns how many, a multiple of 16.
size_t NarrowAscii(const uint8_t *src, size_t n, uint8_t *dst, bool bigEndian);

// Bytes through a one-byte page (PageValues; with its split byte tables when it has them): as
// many bytes from the start as map, each written as its unit; returns how many. Stops before
// the first byte the page does not map.
size_t WidenThroughPage(const uint8_t *page, const uint8_t *src, size_t n, uint8_t *dst,
                        bool bigEndian);

// Units through pages whose values are all below 256 (kPageOneByteValues): as many units from
// the start as map to one byte, each written as that byte; returns how many. pages is the
// table's array of 256 pages by high byte; a unit whose page is not loaded, or is not of one-byte
// values, or that it does not map, stops the run.
size_t NarrowThroughPages(uint8_t *const *pages, const uint8_t *src, size_t n, uint8_t *dst,
                          bool bigEndian);

// Units through a flat table (FlatTable) of a two-byte set, sixteen at a time while the
// processor has the vector instructions for it (else none): as many whole steps from the start
// as map, stopping before sixteen ASCII units, each code written as its one or two bytes;
// returns how many units and sets *written to the bytes written. A step is taken only while
// room holds 32 more bytes; nothing past *written is changed. In place the output never
// overtakes the units being read.
size_t NarrowThroughFlat(const uint16_t *flat, const uint8_t *src, size_t n, uint8_t *dst,
                         size_t room, bool bigEndian, size_t *written);
bool HasFlatVectors();

// The length of the run at the start of p[0..n) of bytes below 0x80 other than the four that
// HTML reserves (0x22 0x26 0x3C 0x3E).
size_t AsciiPlainRun(const uint8_t *p, size_t n);

// The plain forms, which the vector forms must equal exactly (the tests compare them over every
// table). WidenThroughPage uses its plain form itself below 16 bytes and on processors without
// the vector instructions.
size_t WidenAsciiPlain(const uint8_t *src, size_t n, uint8_t *dst, bool bigEndian);
size_t NarrowAsciiPlain(const uint8_t *src, size_t n, uint8_t *dst, bool bigEndian);
size_t WidenThroughPagePlain(const uint8_t *page, const uint8_t *src, size_t n, uint8_t *dst,
                             bool bigEndian);
size_t AsciiPlainRunPlain(const uint8_t *p, size_t n);
// Whether WidenThroughPage has its vector form on this processor.
bool HasPageVectors();

} // namespace zt

#endif
