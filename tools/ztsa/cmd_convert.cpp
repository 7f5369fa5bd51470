// ztsa convert -f FROM -t TO [--drop] [FILE]: converts text between character sets through the
// library, by way of 16-bit Unicode, in blocks, so that any input size uses the same memory.
// FROM and TO are the library's names of the character sets, or utf-8 / utf-16le for text from
// and to the terminal side. Characters without a mapping become '?' (--drop: nothing); the exit
// status is then 1, with their number on stderr.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "charsets/charsets.h"
#include "commands.h"
#include "text.h"
#include "ztutil.h"

namespace ztsa {

namespace {

// Both values are negative so they cannot meet a CharsetId, which counts up from 1, nor the 0 that
// stands for an unknown name. The tests src > 0 and dst > 0 further down rely on that split.
constexpr int kUtf8 = -1, kUtf16le = -2;
constexpr size_t kBlock = 64 * 1024;

int SideByName(const char *name) {
    std::string n;
    // The lower-cased copy serves only the comparison with the two Unicode names; the lookup below
    // gets the name as typed. Just A to Z are folded, by adding 32, so the locale plays no part.
    for (const char *p = name; *p; ++p) n += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
    if (n == "utf-8" || n == "utf8") return kUtf8;
    if (n == "utf-16le" || n == "utf16le") return kUtf16le;
    return zt::CharsetIdByName(name);
}

void UnknownSet(const char *name) {
    std::fprintf(stderr, "ztsa: unknown character set '%s'; known:", name);
    for (int id = 1; id <= CHARSET_COUNT; ++id) std::fprintf(stderr, " %s", zt::CharsetName(id));
    std::fprintf(stderr, " utf-8 utf-16le\n");
}

// Writes the low byte first and keeps only the lower 16 bits, so a code point above 0xFFFF must be
// split into surrogates before it gets here.
void PutUnit(std::vector<uint8_t> &out, uint32_t u) {
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
}

// UTF-8 to UTF-16LE; returns the bytes of an incomplete sequence at the end that need the next
// block. Malformed bytes become U+FFFD.
size_t DecodeUtf8(const uint8_t *p, size_t n, bool final, std::vector<uint8_t> &out,
                  long &malformed) {
    size_t i = 0;
    while (i < n) {
        uint32_t b = p[i];
        // The length comes from the top bits of the first byte: 0xC3 >> 5 is 6, so two bytes.
        // Continuation bytes (0x80-0xBF) and 0xF8-0xFF match no pattern and give 0, which costs
        // one U+FFFD for the single byte.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0) {
            PutUnit(out, 0xFFFD);
            ++malformed;
            ++i;
            continue;
        }
        if (i + len > n) {
            // At most three bytes are held back here, and the caller puts them in front of the
            // next block. With final set no more bytes can come, so the cut sequence counts as
            // malformed instead.
            if (!final) return n - i;
            PutUnit(out, 0xFFFD);
            ++malformed;
            break;
        }
        // The shift leaves the payload bits of the first byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        size_t k = 1;
        // Stops at the first byte that is not a continuation, so k ends as the number of bytes
        // that really belong to this sequence.
        for (; k < len && (p[i + k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (p[i + k] & 0x3F);
        // Smallest code point allowed for each length, indexed by len. It rejects overlong forms:
        // 0xC0 0x80 decodes to 0, which is below 0x80.
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (k < len || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            PutUnit(out, 0xFFFD);
            ++malformed;
            // Skips only the bytes that were consumed. In 0xE2 0x41 0x42, k is 1, so "A" and "B"
            // are still decoded as characters of their own.
            i += k;
            continue;
        }
        if (cp >= 0x10000) {
            // A surrogate pair carries 20 bits, the code point less 0x10000. U+1F600 leaves
            // 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten 0x200 give 0xDE00.
            cp -= 0x10000;
            PutUnit(out, 0xD800 | (cp >> 10));
            PutUnit(out, 0xDC00 | (cp & 0x3FF));
        } else {
            PutUnit(out, cp);
        }
        i += len;
    }
    return 0;
}

// Turns UTF-16LE bytes into UTF-8. pending belongs to the caller and carries a high surrogate from
// one call to the next, so a pair split between two blocks is still joined; 0 means that none is
// waiting.
void EncodeUtf8(const uint8_t *p, size_t n, uint32_t &pending, bool final, std::string &out) {
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = p[i] | (p[i + 1] << 8);
        if (pending) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((pending - 0xD800) << 10) + (u - 0xDC00));
                pending = 0;
                continue;
            }
            // The waiting high surrogate has no partner and becomes U+FFFD. The current unit is
            // not used up by this and goes on to the tests below, where it may itself start a new
            // pair.
            AppendUtf8(out, 0xFFFD);
            pending = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF) pending = u;
        else if (u >= 0xDC00 && u <= 0xDFFF) AppendUtf8(out, 0xFFFD);
        else AppendUtf8(out, u);
    }
    if (final && pending) {
        AppendUtf8(out, 0xFFFD);
        pending = 0;
    }
}

} // namespace

int CmdConvert(const Options &o, int argc, char **argv) {
    const char *from = nullptr, *to = nullptr, *file = nullptr;
    bool drop = false;
    // An option that needs a value but stands last fails its i + 1 < argc test and ends up as an
    // unknown option. A lone "-" has no second character, so it passes as the file name and later
    // selects stdin.
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-f") && i + 1 < argc) from = argv[++i];
        else if (!std::strcmp(argv[i], "-t") && i + 1 < argc) to = argv[++i];
        else if (!std::strcmp(argv[i], "--drop")) drop = true;
        else if (argv[i][0] == '-' && argv[i][1]) {
            std::fprintf(stderr, "ztsa convert: unknown option '%s'\n", argv[i]);
            return 2;
        } else if (!file) file = argv[i];
        else {
            std::fprintf(stderr, "ztsa convert: one input file at most\n");
            return 2;
        }
    }
    if (!from || !to) {
        std::fprintf(stderr, "usage: ztsa convert -f FROM -t TO [--drop] [FILE]\n");
        return 2;
    }
    int src = SideByName(from), dst = SideByName(to);
    // Both names are checked before returning, so two wrong names are reported in one run.
    if (!src) UnknownSet(from);
    if (!dst) UnknownSet(to);
    if (!src || !dst) return 2;

    std::FILE *in = stdin;
    if (file && std::strcmp(file, "-")) {
        in = std::fopen(file, "rb");
        if (!in) {
            std::fprintf(stderr, "ztsa convert: cannot read %s: %s\n", file, std::strerror(errno));
            return 2;
        }
    }
    ZAPIServices *t = ZTSACreateZAPIServices(nullptr, 0, o.moduleDir.c_str(),
                                             o.formatsFile.empty() ? nullptr : o.formatsFile.c_str());
    if (!t) {
        std::fprintf(stderr, "ztsa convert: cannot create a services table over %s\n",
                     o.moduleDir.c_str());
        if (in != stdin) std::fclose(in);
        return 2;
    }
    // A set without its table would turn everything into the default character: say so.
    const char *missing = nullptr;
    // Reading from a set needs its .xtu table and writing to one its .utx. The Unicode forms are
    // negative and need neither.
    if (src > 0 && !zt::LoadTranslationTable(t, src, false)) missing = ".xtu";
    else if (dst > 0 && !zt::LoadTranslationTable(t, dst, true)) missing = ".utx";
    if (missing) {
        // The second letter of the extension tells which side failed: 'x' in .xtu is the source,
        // 'u' in .utx the target.
        std::fprintf(stderr, "ztsa convert: no translation table %s%s in %s\n",
                     zt::CharsetName(missing[1] == 'x' ? src : dst), missing, o.moduleDir.c_str());
        ZTSADestroyZAPIServices(t);
        if (in != stdin) std::fclose(in);
        return 2;
    }

    long unmapped = 0, malformed = 0;
    std::vector<uint8_t> buf(kBlock + 8), units, carry;
    std::vector<char> bytes;
    std::string utf8;
    uint32_t pendingSurrogate = 0;
    bool ok = true;
    for (;;) {
        size_t got = std::fread(buf.data(), 1, kBlock, in);
        // A short read marks the last block. If the input is an exact multiple of kBlock, one more
        // round runs with got at 0, which still flushes carry and a pending surrogate.
        bool final = got < kBlock;
        if (got == 0 && std::ferror(in)) {
            std::fprintf(stderr, "ztsa convert: read error\n");
            ok = false;
            break;
        }
        // Bytes held back last time go in front, so each block starts on a character boundary.
        std::vector<uint8_t> block(carry);
        block.insert(block.end(), buf.begin(), buf.begin() + static_cast<long>(got));
        carry.clear();

        // Stage 1: the block as 16-bit units, keeping back an incomplete character.
        units.clear();
        if (src == kUtf16le) {
            // Clearing the lowest bit rounds down to whole units; an odd last byte waits in carry.
            size_t even = final ? block.size() : block.size() & ~static_cast<size_t>(1);
            carry.assign(block.begin() + static_cast<long>(even), block.end());
            units.assign(block.begin(), block.begin() + static_cast<long>(even));
        } else if (src == kUtf8) {
            size_t keep = DecodeUtf8(block.data(), block.size(), final, units, malformed);
            carry.assign(block.end() - static_cast<long>(keep), block.end());
        } else {
            size_t end = block.size();
            if (!final) {
                // A lead byte at the end of the block belongs with the first byte of the next.
                size_t i = 0;
                // The scan has to start at the front: a trail byte can have the same value as a
                // lead byte, so the last byte alone does not show whether it starts a character.
                while (i < block.size()) {
                    if (t->IsLeadByte(t, block[i], src)) {
                        if (i + 1 >= block.size()) break;
                        i += 2;
                    } else {
                        ++i;
                    }
                }
                end = i < block.size() ? i : block.size();
                carry.assign(block.begin() + static_cast<long>(end), block.end());
            }
            // A one-byte character grows to one two-byte unit, so twice the input is enough, with
            // one unit to spare.
            units.resize(2 * end + 2);
            t->CharsetInUse = src;
            TextSpan s{reinterpret_cast<char *>(block.data()), static_cast<int32_t>(end)};
            // Converted once without a default character and once with one: the difference is
            // the number of characters the table does not map.
            TextSpan u{reinterpret_cast<char *>(units.data()), static_cast<int32_t>(units.size())};
            t->CharsetToUnicode(t, &s, &u, 0, 0);
            int32_t kept = u.len;
            // The call leaves the output length in u.len, so the span is set to its full capacity
            // again before each pass.
            u = {reinterpret_cast<char *>(units.data()), static_cast<int32_t>(units.size())};
            t->CharsetToUnicode(t, &s, &u, '?', 0);
            // Lengths are in bytes and a unit takes two. With five characters, one of them
            // unmapped, the passes give 8 and 10 bytes: (10 - 8) / 2 = 1.
            unmapped += (u.len - kept) / 2;
            if (drop) {
                // The counting pass left '?' in the buffer, so --drop converts once more without a
                // default character.
                u = {reinterpret_cast<char *>(units.data()), static_cast<int32_t>(units.size())};
                t->CharsetToUnicode(t, &s, &u, 0, 0);
            }
            units.resize(static_cast<size_t>(u.len));
        }

        // Stage 2: the units in the target form.
        if (dst == kUtf16le) {
            ok = std::fwrite(units.data(), 1, units.size(), stdout) == units.size();
        } else if (dst == kUtf8) {
            utf8.clear();
            EncodeUtf8(units.data(), units.size(), pendingSurrogate, final, utf8);
            ok = std::fwrite(utf8.data(), 1, utf8.size(), stdout) == utf8.size();
        } else {
            // units.size() is already in bytes, two per unit, and a table code has at most two
            // bytes, so the output fits.
            bytes.resize(units.size() + 2);
            t->CharsetInUse = dst;
            TextSpan u{reinterpret_cast<char *>(units.data()), static_cast<int32_t>(units.size())};
            TextSpan b{bytes.data(), static_cast<int32_t>(bytes.size())};
            t->UnicodeToCharset(t, &u, &b, 0, 0);
            int32_t kept = b.len;
            b = {bytes.data(), static_cast<int32_t>(bytes.size())};
            t->UnicodeToCharset(t, &u, &b, '?', 0);
            // No halving here, unlike stage 1: '?' is one byte in the target, so the difference is
            // the count itself.
            unmapped += b.len - kept;
            if (drop) {
                b = {bytes.data(), static_cast<int32_t>(bytes.size())};
                t->UnicodeToCharset(t, &u, &b, 0, 0);
            }
            ok = std::fwrite(bytes.data(), 1, static_cast<size_t>(b.len), stdout) ==
                 static_cast<size_t>(b.len);
        }
        if (!ok) {
            std::fprintf(stderr, "ztsa convert: write error\n");
            break;
        }
        if (final) break;
    }
    ZTSADestroyZAPIServices(t);
    if (in != stdin) std::fclose(in);
    // Output may still sit in the stdio buffer, so a failed write can first show up at this flush.
    if (std::fflush(stdout) != 0) ok = false;
    if (!ok) return 2;
    if (malformed) std::fprintf(stderr, "ztsa convert: %ld malformed UTF-8 sequences\n", malformed);
    if (unmapped)
        std::fprintf(stderr, "ztsa convert: %ld characters without a mapping (%s)\n", unmapped,
                     drop ? "dropped" : "written as '?'");
    // Status 1 means that the conversion finished with replaced or dropped characters; usage,
    // setup, read and write failures return 2.
    return malformed || unmapped ? 1 : 0;
}

} // namespace ztsa
