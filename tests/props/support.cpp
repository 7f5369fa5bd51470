#include "support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modules/common/utf.h"
#include "test_support.h"

namespace proptest {

namespace {

const uint8_t kSummaryFmtid[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                   0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const uint8_t kDocSummaryFmtid[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                      0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
const uint8_t kUserFmtid[16] = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

// Pads by the size of the whole buffer, so it aligns a part only if the buffer itself will start
// on a 4-byte boundary.
void Pad4(Bytes &b) {
    while (b.size() % 4) b.push_back('\0');
}

} // namespace

// The Put functions write the low byte first whatever the host's byte order: 0xFFFE becomes FE FF.
void Put16(Bytes &b, uint16_t v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char(v >> 8));
}
void Put32(Bytes &b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put64(Bytes &b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
}
// Overwrites four bytes that must already exist. It fills in offsets and table entries that become
// known only later.
void Set32(Bytes &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The padding counts the type word as well. VStr("abcd") has 4 + 4 + 5 = 13 bytes and grows to 16.
Bytes VRaw(uint32_t type, const Bytes &after) {
    Bytes b;
    Put32(b, type);
    b += after;
    Pad4(b);
    return b;
}
Bytes VI2(uint16_t v) {
    Bytes a;
    Put16(a, v);
    Put16(a, 0);
    return VRaw(2, a);
}
Bytes VI4(int32_t v) {
    Bytes a;
    Put32(a, uint32_t(v));
    return VRaw(3, a);
}
// Takes the full 32-bit word, so a test can also store values other than the usual true and false.
Bytes VBool(uint32_t v) {
    Bytes a;
    Put32(a, v);
    return VRaw(11, a);
}
// The stored length includes the terminator only if one is written. Without it, "abcd" fills its
// words exactly and no zero byte follows the text.
Bytes VStr(const std::string &s, bool terminate) {
    Bytes a;
    Put32(a, uint32_t(s.size() + (terminate ? 1 : 0)));
    a += s;
    if (terminate) a.push_back('\0');
    return VRaw(30, a);
}
Bytes VTime(uint64_t v) {
    Bytes a;
    Put64(a, v);
    return VRaw(64, a);
}
Bytes VDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Bytes a;
    Put64(a, bits);
    return VRaw(5, a);
}
// The length word holds the unpadded size.
Bytes VBlob(const Bytes &blob) {
    Bytes a;
    Put32(a, uint32_t(blob.size()));
    a += blob;
    return VRaw(65, a);
}

Bytes U16(const std::string &utf8) {
    std::vector<uint16_t> units(utf8.size() + 1);
    size_t n = ztc::Utf8ToUtf16(utf8.data(), utf8.size(), units.data());
    Bytes b;
    for (size_t i = 0; i < n; ++i) Put16(b, units[i]);
    return b;
}

std::string FromU16(const char *p) {
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    size_t n = ztc::Utf16LeLength(u, size_t(1) << 30);
    std::string out(3 * n, '\0');
    out.resize(ztc::Utf16LeToUtf8(u, n, out.data()));
    return out;
}

Bytes VStr16(const std::string &utf8, bool terminate) {
    Bytes text = U16(utf8);
    if (terminate) text.append(2, '\0');
    Bytes a;
    Put32(a, uint32_t(text.size()));
    return VRaw(30, a + text);
}

Bytes VWStr(const std::string &utf8, bool terminate) {
    Bytes text = U16(utf8);
    if (terminate) text.append(2, '\0');
    Bytes a;
    Put32(a, uint32_t(text.size() / 2));
    return VRaw(31, a + text);
}

Bytes PropertySet(const std::vector<Section> &sections) {
    Bytes b;
    Put16(b, 0xFFFE);
    Put16(b, 0);
    Put32(b, 0x00020006);
    b.append(16, '\0');
    Put32(b, uint32_t(sections.size()));
    size_t offsetsAt = b.size();
    for (size_t i = 0; i < sections.size(); ++i) {
        const uint8_t *id = sections.size() == 1 ? kSummaryFmtid
                            : i == 0             ? kDocSummaryFmtid
                                                 : kUserFmtid;
        b.append(reinterpret_cast<const char *>(id), 16);
        Put32(b, 0);
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section &s = sections[i];
        Set32(b, offsetsAt + 20 * i + 16, uint32_t(b.size()));
        std::vector<std::pair<uint32_t, Bytes>> props;
        if (!s.dictionary.empty()) {
            Bytes d;
            Put32(d, uint32_t(s.dictionary.size()));
            for (auto &[pid, name] : s.dictionary) {
                Put32(d, pid);
                if (s.utf16) {
                    Bytes n = U16(name) + Bytes(2, '\0');
                    Put32(d, uint32_t(n.size() / 2));
                    d += n;
                    Pad4(d);
                    continue;
                }
                Put32(d, uint32_t(name.size() + 1));
                d += name;
                d.push_back('\0');
            }
            Pad4(d);
            props.push_back({0, d});
        }
        props.insert(props.end(), s.props.begin(), s.props.end());
        Bytes body;
        uint32_t head = 8 + 8 * uint32_t(props.size());
        Bytes pairs;
        for (auto &[pid, value] : props) {
            Put32(pairs, pid);
            Put32(pairs, head + uint32_t(body.size()));
            body += value;
        }
        Bytes sec;
        Put32(sec, head + uint32_t(body.size()));
        Put32(sec, uint32_t(props.size()));
        sec += pairs;
        sec += body;
        b += sec;
    }
    return b;
}

// Sectors are laid out in a fixed order: FAT, DIFAT, directory, mini FAT, mini stream, then the
// large streams. Every chain is consecutive, which the writing code below relies on when it
// computes positions.
Bytes WriteCfb(const std::vector<std::pair<std::string, Bytes>> &streams, CfbOptions o) {
    const uint32_t shift = o.version == 4 ? 12 : 9, ss = 1u << shift, per = ss / 4;
    const uint32_t kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu, kFatSect = 0xFFFFFFFDu,
                   kDifSect = 0xFFFFFFFCu;
    auto ceilDiv = [](uint64_t a, uint64_t b) { return uint32_t((a + b - 1) / b); };
    Bytes mini;
    std::vector<uint32_t> start(streams.size(), kEnd);
    std::vector<uint32_t> miniFat;
    for (size_t i = 0; i < streams.size(); ++i) {
        const Bytes &d = streams[i].second;
        // Streams of 4096 bytes or more get sectors of their own. An empty stream uses none and
        // keeps kEnd as its start.
        if (d.size() >= 4096 || d.empty()) continue;
        uint32_t first = uint32_t(mini.size() / 64), n = ceilDiv(d.size(), 64);
        start[i] = first;
        // A first stream of 130 bytes takes three 64-byte pieces, so its chain reads 1, 2, kEnd.
        for (uint32_t k = 0; k < n; ++k) miniFat.push_back(k + 1 < n ? first + k + 1 : kEnd);
        mini += d;
        while (mini.size() % 64) mini.push_back('\0');
    }
    uint32_t dirSectors = ceilDiv((streams.size() + 1) * 128, ss);
    uint32_t miniFatSectors = ceilDiv(miniFat.size() * 4, ss);
    uint32_t miniSectors = ceilDiv(mini.size(), ss);
    uint32_t large = 0;
    for (auto &s : streams)
        if (s.second.size() >= 4096) large += ceilDiv(s.second.size(), ss);
    uint32_t rest = dirSectors + miniFatSectors + miniSectors + large;
    uint32_t fat = 1, difat = 0;
    // The FAT must also cover its own sectors and the DIFAT, so it grows until all fit. With 128
    // entries per sector, 127 other sectors need one FAT sector, but 128 need two.
    while (true) {
        difat = fat > 109 ? ceilDiv(fat - 109, per - 1) : 0;
        if (uint64_t(fat) * per >= rest + fat + difat) break;
        ++fat;
    }
    // Added after the fit, so the extra entries stay free. The DIFAT is counted again because the
    // larger FAT may pass the 109 places in the header.
    fat += o.extraFatSectors;
    difat = fat > 109 ? ceilDiv(fat - 109, per - 1) : 0;
    uint32_t total = fat + difat + rest;
    std::vector<uint32_t> table(size_t(fat) * per, kFree);
    uint32_t next = 0;
    for (uint32_t i = 0; i < fat; ++i) table[next++] = kFatSect;
    uint32_t difatStart = next;
    for (uint32_t i = 0; i < difat; ++i) table[next++] = kDifSect;
    // Takes the next n sectors and links each to its successor. All calls advance the same
    // counter, so their order fixes the layout.
    auto chain = [&](uint32_t n) {
        uint32_t first = next;
        for (uint32_t k = 0; k < n; ++k, ++next) table[next] = k + 1 < n ? next + 1 : kEnd;
        return n ? first : kEnd;
    };
    uint32_t dirStart = chain(dirSectors);
    uint32_t miniFatStart = chain(miniFatSectors);
    uint32_t miniStart = chain(miniSectors);
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i].second.size() >= 4096) start[i] = chain(ceilDiv(streams[i].second.size(), ss));

    // The extra sector is the header, which fills a whole sector even when that is 4096 bytes.
    // Sector 0 therefore starts at ss.
    Bytes out(ss * size_t(total + 1), '\0');
    Bytes h;
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    h.append(reinterpret_cast<const char *>(sig), 8);
    h.append(16, '\0');
    Put16(h, 0x3E);
    Put16(h, uint16_t(o.version));
    Put16(h, 0xFFFE);
    Put16(h, uint16_t(shift));
    Put16(h, 6);
    h.append(6, '\0');
    Put32(h, o.version == 4 ? dirSectors : 0);
    Put32(h, fat);
    Put32(h, dirStart);
    Put32(h, 0);
    Put32(h, 4096);
    Put32(h, miniFatSectors ? miniFatStart : kEnd);
    Put32(h, miniFatSectors);
    Put32(h, difat ? difatStart : kEnd);
    Put32(h, difat);
    // The FAT begins at sector 0, so the index i is also the sector number.
    for (uint32_t i = 0; i < 109; ++i) Put32(h, i < fat ? i : kFree);
    out.replace(0, h.size(), h);
    auto sectorAt = [&](uint32_t s) { return size_t(s + 1) * ss; };
    // DIFAT sectors list FAT sectors 109 on.
    for (uint32_t d = 0; d < difat; ++d) {
        size_t at = sectorAt(difatStart + d);
        for (uint32_t k = 0; k < per - 1; ++k) {
            // The last word of each DIFAT sector links to the next one, leaving per - 1 places:
            // with 512-byte sectors, the second starts at FAT sector 236.
            uint32_t idx = 109 + d * (per - 1) + k;
            Set32(out, at + 4 * k, idx < fat ? idx : kFree);
        }
        Set32(out, at + 4 * (per - 1), d + 1 < difat ? difatStart + d + 1 : kEnd);
    }
    for (size_t i = 0; i < table.size(); ++i) Set32(out, sectorAt(uint32_t(i / per)) + 4 * (i % per), table[i]);
    // Directory.
    auto entry = [&](uint32_t idx, const std::string &name, uint8_t type, uint32_t right,
                     uint32_t child, uint32_t first, uint64_t size) {
        size_t at = sectorAt(dirStart) + 128 * size_t(idx);
        // Directory sectors are consecutive in this layout.
        for (size_t k = 0; k < name.size() && k < 31; ++k) {
            out[at + 2 * k] = name[k];
            out[at + 2 * k + 1] = 0;
        }
        // The length is in bytes and includes the terminator: "Root Entry" gives 22.
        uint16_t len = uint16_t((std::min<size_t>(name.size(), 31) + 1) * 2);
        out[at + 64] = char(len & 0xFF);
        out[at + 65] = char(len >> 8);
        out[at + 66] = char(type);
        out[at + 67] = 1;
        Set32(out, at + 68, kFree);
        Set32(out, at + 72, right);
        Set32(out, at + 76, child);
        Set32(out, at + 116, first);
        Set32(out, at + 120, uint32_t(size));
        Set32(out, at + 124, uint32_t(size >> 32));
    };
    uint32_t dirEntries = dirSectors * ss / 128;
    // Link value 0 would point at the root, so the links of all entries, used or not, are first
    // marked as absent.
    for (uint32_t i = 0; i < dirEntries; ++i) {
        size_t at = sectorAt(dirStart) + 128 * size_t(i);
        Set32(out, at + 68, kFree);
        Set32(out, at + 72, kFree);
        Set32(out, at + 76, kFree);
    }
    // The root's start and size describe the mini stream, not the root itself.
    entry(0, "Root Entry", 5, kFree, streams.empty() ? kFree : 1, mini.empty() ? kEnd : miniStart,
          mini.size());
    // Each stream names the next as its right sibling, so the directory is a plain list in the
    // order of the argument, not sorted by name.
    for (size_t i = 0; i < streams.size(); ++i)
        entry(uint32_t(i + 1), streams[i].first, 2, i + 1 < streams.size() ? uint32_t(i + 2) : kFree,
              kFree, start[i], streams[i].second.size());
    for (size_t i = 0; i < miniFat.size(); ++i)
        Set32(out, sectorAt(miniFatStart + uint32_t(i * 4 / ss)) + (i * 4) % ss, miniFat[i]);
    for (size_t k = 0; k < mini.size(); ++k) out[sectorAt(miniStart + uint32_t(k / ss)) + k % ss] = mini[k];
    for (size_t i = 0; i < streams.size(); ++i) {
        const Bytes &d = streams[i].second;
        if (d.size() < 4096) continue;
        for (size_t k = 0; k < d.size(); ++k) out[sectorAt(start[i] + uint32_t(k / ss)) + k % ss] = d[k];
    }
    return out;
}

// Calls count from 1, so a fail value of 1 hits the first call after a reset, and 0 means that
// none fails.
int gFakeConvertCalls = 0;
int gFakeConvertFailAt = 0;
int32_t gFakeConvertLastSource = 0;

int32_t ZT_CALL FakeConvert(ZAPIServices *t, int32_t src, const TextSpan *in, TextSpan *out,
                            int32_t dflt) {
    static std::string work;
    ++gFakeConvertCalls;
    gFakeConvertLastSource = src;
    if (gFakeConvertFailAt && gFakeConvertCalls == gFakeConvertFailAt) return 0;
    std::string r;
    if (src == CHARSET_UNICODE) {
        for (int32_t i = 0; i + 1 < in->len; i += 2)
            r.push_back(in->ptr[i + 1] ? char(dflt) : in->ptr[i]);
    } else {
        for (int32_t i = 0; i < in->len; ++i) {
            unsigned char c = static_cast<unsigned char>(in->ptr[i]);
            if (c >= 0x80) r += "xx";
            else r.push_back(char(c));
        }
    }
    if (t->CharsetInUse == CHARSET_UNICODE) {
        std::string wide;
        for (char c : r) wide += std::string{c, '\0'};
        r = wide;
    }
    if (int32_t(r.size()) > out->len) {
        work = r;
        out->ptr = work.data();
    } else {
        std::memcpy(out->ptr, r.data(), r.size());
    }
    out->len = int32_t(r.size());
    return 1;
}

int32_t ZT_CALL FakeUnicodeToCharset(ZAPIServices *t, const TextSpan *in, TextSpan *out,
                                     int32_t dflt, int32_t bigEndian) {
    int32_t n = 0;
    if (t->CharsetInUse == CHARSET_UNICODE) {
        for (; n + 1 < in->len && n + 1 < out->len; n += 2) {
            out->ptr[n] = in->ptr[n];
            out->ptr[n + 1] = in->ptr[n + 1];
        }
        out->len = n;
        return 1;
    }
    for (int32_t i = 0; i + 1 < in->len; i += 2) {
        char c = in->ptr[i];
        if (in->ptr[i + 1] != 0) c = char(dflt);
        if (n < out->len) out->ptr[n++] = c;
    }
    out->len = n;
    return 1;
}

// An empty string can mean a missing entry, one of another type or an empty text.
std::string EntryText(const PropertyList &l, int i) {
    if (i >= l.count || !l.entries[i].present || l.entries[i].type != PROPTYPE_TEXT) return "";
    return reinterpret_cast<const char *>(l.entries[i].value);
}

std::string EntryText16(const PropertyList &l, int i) {
    if (i >= l.count || !l.entries[i].present || l.entries[i].type != PROPTYPE_TEXT) return "";
    return FromU16(reinterpret_cast<const char *>(l.entries[i].value));
}

std::string Name16(const PropertyList &l, int i) {
    return i < l.count && l.entries[i].name ? FromU16(l.entries[i].name) : "";
}

// The first interpreter that has olefile: the one on the path, else the system's own (a user's
// interpreter manager may shadow the Debian one that carries python3-olefile).
const std::string &PythonWithOlefile() {
    // The static makes the search run once per process. An empty result means that neither
    // interpreter could import the module.
    static const std::string found = [] {
        for (const char *p : {"python3", "/usr/bin/python3"}) {
            std::string cmd = std::string(p) + " -c 'import olefile' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) == 0) return std::string(p);
        }
        return std::string();
    }();
    return found;
}

bool HavePythonOlefile() { return !PythonWithOlefile().empty(); }

std::string RunPython(const std::string &script, const std::string &arg) {
    zttest::TempDir dir;
    std::string path = dir.write("check.py", script);
    // A script that needs no olefile runs on any interpreter (the build has one).
    std::string python = HavePythonOlefile() ? PythonWithOlefile() : std::string("python3");
    std::string cmd = python + " '" + path + "' '" + arg + "'";
    std::FILE *p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

} // namespace proptest
