// Formats known from the head of the document alone: PDF, RTF, HTML, XML, plain text and raster
// images. The signed formats are known by their signatures, which also give the refinements;
// libmagic, consulted once, tells text from other data and names the text's character set, and
// the markup checks tell HTML and XML from plain text. Without libmagic our own text check
// stands in.
#include <cstring>
#include <string>
#include <string_view>

#include "modules/common/utf.h"
#include "modules/jxad/detect.h"
#include "modules/jxad/jxad_formats.h"

namespace jxad {
namespace {

std::string_view View(const uint8_t *p, size_t n) { return {reinterpret_cast<const char *>(p), n}; }

bool Prefix(const uint8_t *p, size_t n, const char *sig, size_t sigLen) {
    return n >= sigLen && std::memcmp(p, sig, sigLen) == 0;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Digits at p[i...] as a number (at most 9 of them); i moves past them.
int32_t Number(const uint8_t *p, size_t n, size_t &i) {
    int32_t v = 0;
    for (int k = 0; i < n && IsDigit(p[i]) && k < 9; ++i, ++k) v = v * 10 + (p[i] - '0');
    return v;
}

// PDF readers accept the header anywhere in the first 1024 bytes.
bool Pdf(const uint8_t *p, size_t n, Verdict &v) {
    std::string_view h = View(p, n < 1024 ? n : 1024);
    size_t at = h.find("%PDF-");
    if (at == std::string_view::npos) return false;
    v.format = kPdf;
    size_t i = at + 5;
    if (i < n && IsDigit(p[i])) {
        v.r1 = Number(p, n, i);
        if (i + 1 < n && p[i] == '.' && IsDigit(p[i + 1])) {
            ++i;
            v.r2 = Number(p, n, i);
        }
    }
    return true;
}

bool Rtf(const uint8_t *p, size_t n, Verdict &v) {
    if (!Prefix(p, n, "{\\rtf", 5)) return false;
    v.format = kRtf;
    size_t i = 5;
    v.r1 = Number(p, n, i);
    std::string_view h = View(p, n);
    size_t cp = h.find("\\ansicpg");
    if (cp != std::string_view::npos) {
        i = cp + 8;
        v.r2 = Number(p, n, i);
    }
    return true;
}

bool Png(const uint8_t *p, size_t n, Verdict &v) {
    if (!Prefix(p, n, "\x89PNG\r\n\x1a\n", 8)) return false;
    v.format = kPng;
    return true;
}

bool Jpeg(const uint8_t *p, size_t n, Verdict &v) {
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF) return false;
    v.format = kJpeg;
    if (n >= 10 && p[3] == 0xE0 && std::memcmp(p + 6, "JFIF", 4) == 0) v.r1 = 1;
    else if (n >= 10 && p[3] == 0xE1 && std::memcmp(p + 6, "Exif", 4) == 0) v.r1 = 2;
    return true;
}

bool Gif(const uint8_t *p, size_t n, Verdict &v) {
    if (Prefix(p, n, "GIF87a", 6)) v.r1 = 87;
    else if (Prefix(p, n, "GIF89a", 6)) v.r1 = 89;
    else return false;
    v.format = kGif;
    return true;
}

bool Bmp(const uint8_t *p, size_t n, Verdict &v) {
    // "BM" alone is too weak (plain text may begin so): the DIB header size must be a known one.
    if (n < 18 || p[0] != 'B' || p[1] != 'M') return false;
    uint32_t dib = Le32(p + 14);
    if (dib != 12 && dib != 40 && dib != 52 && dib != 56 && dib != 64 && dib != 108 && dib != 124)
        return false;
    v.format = kBmp;
    v.r1 = static_cast<int32_t>(dib);
    return true;
}

bool Tiff(const uint8_t *p, size_t n, Verdict &v) {
    if (n < 4) return false;
    if (p[0] == 'I' && p[1] == 'I' && (Le16(p + 2) == 42 || Le16(p + 2) == 43)) {
        v.r1 = 1;
        v.r2 = Le16(p + 2);
    } else if (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && (p[3] == 42 || p[3] == 43)) {
        v.r1 = 2;
        v.r2 = p[3];
    } else {
        return false;
    }
    v.format = kTiff;
    return true;
}

// The signatures at the start first (they exclude each other), then the PDF header, which may
// stand anywhere in the first kilobyte: an RTF or an image that mentions "%PDF-" stays what it
// begins as.
bool Signature(const uint8_t *p, size_t n, Verdict &v) {
    return Rtf(p, n, v) || Png(p, n, v) || Jpeg(p, n, v) || Gif(p, n, v) || Tiff(p, n, v) ||
           Bmp(p, n, v) || Pdf(p, n, v);
}

int32_t BomLength(const uint8_t *p, size_t n, int32_t &enc) {
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return enc = kEncodingUtf8, 3;
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return enc = kEncodingUtf16Le, 2;
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return enc = kEncodingUtf16Be, 2;
    return 0;
}

int32_t EncodingOf(const std::string &cs) {
    if (cs == "us-ascii") return kEncodingAscii;
    if (cs == "utf-8") return kEncodingUtf8;
    if (cs == "utf-16le") return kEncodingUtf16Le;
    if (cs == "utf-16be") return kEncodingUtf16Be;
    if (cs.compare(0, 9, "iso-8859-") == 0 || cs == "unknown-8bit") return kEncoding8Bit;
    return kEncodingUnknown;
}

// The head as lower-case ASCII (UTF-16 heads are narrowed), for looking for markup.
std::string Lowered(const uint8_t *p, size_t n, int32_t enc) {
    std::string s;
    size_t step = (enc == kEncodingUtf16Le || enc == kEncodingUtf16Be) ? 2 : 1;
    size_t first = enc == kEncodingUtf16Be ? 1 : 0;
    s.reserve(n / step);
    for (size_t i = first; i < n; i += step) {
        char c = static_cast<char>(p[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        s.push_back(c);
    }
    return s;
}

// HTML: the usual structure tags anywhere in the head, or a document that starts with a tag
// only HTML has (fragments saved from the web often do).
bool LooksHtml(const std::string &low) {
    for (const char *tag : {"<!doctype html", "<html", "<head>", "<head ", "<body>", "<body "})
        if (low.find(tag) != std::string::npos) return true;
    size_t s = low.find_first_not_of(" \t\r\n\xef\xbb\xbf\xff\xfe");
    if (s == std::string::npos || low[s] != '<') return false;
    for (const char *tag : {"<title>", "<meta ", "<table", "<div", "<script", "<style", "<p>",
                            "<h1", "<h2", "<h3", "<ul>", "<a href"})
        if (low.compare(s, std::strlen(tag), tag) == 0) return true;
    return false;
}

// Text without libmagic: valid UTF-8 (ASCII included) or UTF-16 with a byte-order mark, and no
// control characters beyond the usual layout ones.
bool OwnText(const uint8_t *p, size_t n, int32_t &enc) {
    int32_t bomEnc = 0;
    size_t bom = static_cast<size_t>(BomLength(p, n, bomEnc));
    if (bomEnc == kEncodingUtf16Le || bomEnc == kEncodingUtf16Be) {
        enc = bomEnc;
        return true;
    }
    // The head may end inside a character: that tail is left out.
    size_t end = n;
    for (size_t k = 1; k <= 3 && k <= n - bom; ++k) {
        uint8_t c = p[n - k];
        if ((c & 0xC0) == 0x80) continue; // a continuation byte: its lead is further back
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (need > k) end = n - k;
        break;
    }
    bool ascii = true;
    for (size_t i = bom; i < end; ++i) {
        uint8_t c = p[i];
        if (c >= 0x80) ascii = false;
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    }
    if (!ascii && !ztc::IsValidUtf8(reinterpret_cast<const char *>(p + bom), end - bom)) return false;
    enc = ascii && !bom ? kEncodingAscii : kEncodingUtf8;
    return true;
}

void TextVerdict(const uint8_t *p, size_t n, int32_t enc, bool xml, bool html, Verdict &v) {
    int32_t bomEnc = 0;
    v.r2 = BomLength(p, n, bomEnc) ? 1 : 0;
    if (bomEnc) enc = bomEnc;
    std::string low = Lowered(p, n, enc);
    if (!html && !xml) {
        size_t s = low.find_first_not_of(" \t\r\n\xef\xbb\xbf\xff\xfe");
        if (s != std::string::npos && low.compare(s, 5, "<?xml") == 0) xml = true;
        if (LooksHtml(low)) html = true;
    }
    // XHTML is XML whose root is html: it is read as HTML.
    if (xml && LooksHtml(low)) html = true;
    v.format = html ? kHtml : xml ? kXml : kText;
    v.r1 = enc;
}

} // namespace

void DetectFromHead(const uint8_t *p, size_t n, Verdict &v) {
    v = Verdict{};
    if (n == 0) return;
    // A signature is definite, whatever else the head holds; libmagic could only agree.
    if (Signature(p, n, v)) return;
    v = Verdict{};
    MagicType magic = MagicSniff(p, n);
    int32_t enc = EncodingOf(magic.charset);
    if (magic.mime.compare(0, 5, "text/") == 0) return TextVerdict(p, n, enc, false, false, v);
    if (magic.mime.empty() && OwnText(p, n, enc)) return TextVerdict(p, n, enc, false, false, v);
}

} // namespace jxad
