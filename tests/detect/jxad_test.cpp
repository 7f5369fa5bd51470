// The detector's logic, compiled into this test: every sample, every way of reading, and inputs
// built to trip a parser (cut, cyclic, oversized, garbage).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mem_stream.h"
#include "modules/jxad/detect.h"
#include "samples.h"

using zttest::FreshInfo;
using zttest::MemStream;
using zttest::Sample;

namespace {

struct Got {
    int32_t result, state, kind, format, r1, r2, r3;
};

Got Sniff(MemStream &m) {
    DetectInfo info = FreshInfo(m.io());
    int32_t r = jxad::Detect(&info);
    return {r, info.state, info.readerKind, info.format, info.refinement1, info.refinement2,
            info.refinement3};
}

Got Sniff(const std::string &bytes) {
    MemStream m(bytes);
    return Sniff(m);
}

void ExpectCase(const zttest::SampleCase &c, const Got &g) {
    EXPECT_EQ(g.result, c.format ? 1 : 0) << c.file;
    EXPECT_EQ(g.state, c.format ? 1 : 0) << c.file;
    EXPECT_EQ(g.format, c.format) << c.file;
    EXPECT_EQ(g.kind, c.kind) << c.file;
    EXPECT_EQ(g.r1, c.r1) << c.file;
    EXPECT_EQ(g.r2, c.r2) << c.file;
    EXPECT_EQ(g.r3, c.r3) << c.file;
}

TEST(Jxad, NamesEverySample) {
    for (const auto &c : zttest::kSamples) ExpectCase(c, Sniff(Sample(c.file)));
}

// The same verdicts whatever the stream is like: one byte per read, no Tell (the length is then
// found by probing reads), a start position in the middle of the stream.
TEST(Jxad, VerdictDoesNotDependOnHowTheStreamReads) {
    for (const auto &c : zttest::kSamples) {
        MemStream bytewise(Sample(c.file));
        bytewise.chunk = 1;
        ExpectCase(c, Sniff(bytewise));
        MemStream noTell(Sample(c.file), /*withTell=*/false);
        ExpectCase(c, Sniff(noTell));
        EXPECT_EQ(noTell.pos, 0) << c.file; // without Tell the position taken is 0
    }
}

TEST(Jxad, RestoresThePosition) {
    for (int32_t start : {0, 3, 700}) {
        MemStream m(Sample("letter.docx"));
        m.pos = start;
        EXPECT_EQ(Sniff(m).format, jxad::kDocx);
        EXPECT_EQ(m.pos, start);
    }
}

TEST(Jxad, StreamsThatCannotBeReadGiveZero) {
    MemStream noSeek(Sample("letter.doc"), true, /*withSeek=*/false);
    Got g = Sniff(noSeek);
    EXPECT_EQ(g.result, 0);
    EXPECT_EQ(g.state, 0);
    EXPECT_EQ(noSeek.reads, 0); // nothing read that could not be given back

    MemStream noRead(Sample("letter.doc"));
    noRead.obj.Read = nullptr;
    EXPECT_EQ(Sniff(noRead).result, 0);

    MemStream failing(Sample("letter.doc"));
    failing.failReads = true;
    EXPECT_EQ(Sniff(failing).result, 0);

    DetectInfo info = FreshInfo(nullptr);
    EXPECT_EQ(jxad::Detect(&info), 0);
    EXPECT_EQ(jxad::Detect(nullptr), 0);
}

TEST(Jxad, UnrecognisedInputClearsAStaleVerdict) {
    MemStream m(std::string("\x01\x02\x03\x04\x00\xff\xfe\x00", 8));
    DetectInfo info = FreshInfo(m.io());
    info.format = 100;
    info.readerKind = 1;
    info.refinement1 = info.refinement2 = info.refinement3 = 7;
    EXPECT_EQ(jxad::Detect(&info), 0);
    EXPECT_EQ(info.format, 0);
    EXPECT_EQ(info.readerKind, 0);
    EXPECT_EQ(info.refinement1 + info.refinement2 + info.refinement3, 0);
    EXPECT_EQ(info.state, 0);
}

// Every sample cut at the lengths where parsers go wrong: inside a signature, at the end of the
// compound header, halfway, one byte short. Containers cut short are not recognised; nothing
// crashes or reads out of bounds (the sanitizer run checks that). The one exception is a
// compound file whose last sector is cut: the missing bytes read as zeros, as the writers that
// trim the file expect, and the samples end in a zero byte, so one byte short is still whole.
TEST(Jxad, CutSamplesAreSafe) {
    for (const auto &c : zttest::kSamples) {
        std::string s = Sample(c.file);
        const bool compound = s.compare(0, 4, "\xD0\xCF\x11\xE0") == 0;
        for (size_t len : {size_t{1}, size_t{4}, size_t{7}, size_t{8}, size_t{21}, size_t{100},
                           size_t{511}, size_t{512}, s.size() / 2, s.size() - 1}) {
            if (len >= s.size()) continue;
            Got g = Sniff(s.substr(0, len));
            std::string name = c.file;
            bool container = name.find(".do") != std::string::npos ||
                             name.find(".xl") != std::string::npos ||
                             name.find(".ppt") != std::string::npos ||
                             name.find(".od") != std::string::npos;
            if (compound && len == s.size() - 1) {
                ASSERT_EQ(s.back(), '\0') << c.file;
                ExpectCase(c, g);
            } else if (container) {
                EXPECT_EQ(g.result, 0) << c.file << " cut to " << len;
            }
        }
    }
}

TEST(Jxad, KnownHeads) {
    struct Row {
        std::string bytes;
        int32_t format, r1, r2;
    } rows[] = {
        {"%PDF-1.7\n%\xe2\xe3\n", jxad::kPdf, 1, 7},
        {"junk before the header\n%PDF-2.0\n", jxad::kPdf, 2, 0},
        {"{\\rtf1\\ansi\\ansicpg1251 text}", jxad::kRtf, 1, 1251},
        {std::string("GIF87a\x10\x00\x10\x00\x80\x00\x00", 13), jxad::kGif, 87, 0},
        {std::string("GIF89a\x10\x00\x10\x00\x80\x00\x00", 13), jxad::kGif, 89, 0},
        {std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01", 13), jxad::kJpeg, 1, 0},
        {std::string("\xff\xd8\xff\xe1\x00\x10" "Exif\x00\x00MM", 14), jxad::kJpeg, 2, 0},
        {std::string("II\x2a\x00\x08\x00\x00\x00\x00\x00", 10), jxad::kTiff, 1, 42},
        {std::string("MM\x00\x2a\x00\x00\x00\x08\x00\x00", 10), jxad::kTiff, 2, 42},
        {std::string("BM\x3e\x00\x00\x00\x00\x00\x00\x00\x3e\x00\x00\x00\x28\x00\x00\x00"
                     "\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00", 30), jxad::kBmp, 40, 0},
        {"<?xml version=\"1.0\"?>\n<note><to>A</to></note>\n", jxad::kXml, jxad::kEncodingAscii, 0},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
         "<head><title>x</title></head><body><p>x</p></body></html>\n", jxad::kHtml, jxad::kEncodingAscii, 0},
        {"\xef\xbb\xbfHello, plain words.\n", jxad::kText, jxad::kEncodingUtf8, 1},
        {std::string("\xff\xfeH\x00i\x00 \x00t\x00h\x00" "e\x00r\x00" "e\x00\n\x00", 20), jxad::kText,
         jxad::kEncodingUtf16Le, 1},
        {"BMW drivers meet on Sunday.\n", jxad::kText, jxad::kEncodingAscii, 0},
    };
    for (const Row &r : rows) {
        Got g = Sniff(r.bytes);
        EXPECT_EQ(g.format, r.format) << r.bytes;
        EXPECT_EQ(g.r1, r.r1) << r.bytes;
        EXPECT_EQ(g.r2, r.r2) << r.bytes;
    }
}

TEST(Jxad, GarbageIsNotRecognised) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 40; ++i) {
        std::string s(static_cast<size_t>(rng() % 20000 + 1), '\0');
        for (char &ch : s) ch = static_cast<char>(rng());
        s[0] = static_cast<char>(0x80 | (rng() & 0x7f)); // no text, no signature of ours
        Got g = Sniff(s);
        EXPECT_EQ(g.result, 0) << "garbage #" << i;
    }
    EXPECT_EQ(Sniff(std::string(5000, '\0')).result, 0);
}

// Compound files with damaged innards: the verdict may be "compound file" or nothing, but the
// parser stops (cycles, links beyond the file) and stays in bounds.
std::string Put(std::string s, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) s.at(at + i) = static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}
std::string Put32(std::string s, size_t at, uint32_t v) { return Put(std::move(s), at, v, 4); }
std::string Put16(std::string s, size_t at, uint32_t v) { return Put(std::move(s), at, v, 2); }

TEST(Jxad, DamagedCompoundFilesStop) {
    const std::string doc = Sample("letter.doc");
    const uint32_t firstDir = jxad::Le32(reinterpret_cast<const uint8_t *>(doc.data()) + 0x30);
    const size_t fat = 512; // the first FAT sector follows the header in our samples
    struct Row {
        const char *what;
        std::string bytes;
    } rows[] = {
        {"directory chain loops on itself", Put32(doc, fat + 4 * firstDir, firstDir)},
        {"directory beyond the end", Put32(doc, 0x30, 0x00FFFFFF)},
        {"FAT sector beyond the end", Put32(doc, 0x4C, 0x7FFFFFF0)},
        {"no FAT sector", Put32(doc, 0x4C, 0xFFFFFFFF)},
        {"sector shift 20", Put32(doc, 0x1E, 0x00060014)},
        {"byte order reversed", Put32(doc, 0x1C, 0x0009FEFF)},
        {"root is not a root", Put32(doc, 512 * (firstDir + 1) + 64, 0x00010016)},
        {"root's child loops", Put32(Put32(doc, 512 * (firstDir + 1) + 76, 1),
                                     512 * (firstDir + 1) + 128 + 68, 1)},
        {"DIFAT chain with huge count", Put32(Put32(doc, 0x48, 0xFFFFFFFF), 0x44, 0)},
        {"mini stream cut-off zero", Put32(doc, 0x38, 0)},
    };
    for (const Row &r : rows) {
        Got g = Sniff(r.bytes);
        EXPECT_TRUE(g.result == 0 || g.format == jxad::kWord || g.format == jxad::kCompoundOther)
            << r.what;
    }
    // A compound file with no known stream is "compound file".
    std::string renamed = doc;
    for (size_t i = 0; i + 24 <= renamed.size(); ++i)
        if (renamed.compare(i, 24, std::string("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24)) == 0)
            renamed[i] = 'X';
    EXPECT_EQ(Sniff(renamed).format, jxad::kCompoundOther);
}

TEST(Jxad, DamagedPackagesStop) {
    const std::string docx = Sample("letter.docx");
    size_t eocd = docx.rfind(std::string("PK\x05\x06", 4));
    ASSERT_NE(eocd, std::string::npos);
    struct Row {
        const char *what;
        std::string bytes;
    } rows[] = {
        {"directory offset beyond the end", Put32(docx, eocd + 16, 0x7FFFFFFF)},
        {"directory size beyond the end", Put32(docx, eocd + 12, 0x7FFFFFFF)},
        {"ZIP64 markers without a locator", Put32(docx, eocd + 8, 0xFFFFFFFF)},
        {"comment length beyond the end", Put16(docx, eocd + 20, 0xFFFF)},
        {"no end record", docx.substr(0, eocd)},
        // The first member's local header names another file than the directory does.
        {"a local header that disagrees with the directory", Put16(docx, 30, 'X')},
        {"member count larger than the directory holds", Put16(docx, eocd + 10, 0x7FFF)},
    };
    for (const Row &r : rows) EXPECT_EQ(Sniff(r.bytes).result, 0) << r.what;

    // An ordinary ZIP archive is no document.
    std::string odt = Sample("letter.odt");
    size_t mt = odt.find("application/vnd.oasis");
    ASSERT_NE(mt, std::string::npos);
    odt[mt] = 'X';
    EXPECT_EQ(Sniff(odt).result, 0);
}

// Random damage to every container sample: a few hundred mutants, bytes flipped anywhere.
TEST(Jxad, MutatedContainersAreSafe) {
    std::mt19937 rng(777);
    for (const char *name : {"letter.doc", "budget.xls", "slides.ppt", "letter.docx", "budget.ods"}) {
        const std::string base = Sample(name);
        for (int i = 0; i < 60; ++i) {
            std::string s = base;
            int flips = 1 + static_cast<int>(rng() % 8);
            for (int k = 0; k < flips; ++k) s[rng() % s.size()] = static_cast<char>(rng());
            Got g = Sniff(s);
            EXPECT_TRUE(g.result == 0 || g.result == 1);
        }
    }
}

} // namespace

namespace {

std::string Fixture(const std::string &name) {
    return zttest::ReadFile(std::string(ZT_SOURCE_DIR) + "tests/detect/fixtures/" + name);
}

// Variants of each container family, from the sample generator (tools/samples/make_samples.py).
TEST(Jxad, ContainerVariants) {
    struct Row {
        const char *file;
        int32_t format, kind, r1, r2, r3;
    } rows[] = {
        {"word6.doc", jxad::kWord, 1, 6, 3, 0},
        {"encrypted.doc", jxad::kWord, 1, 8, 3, 1},
        {"v4.doc", jxad::kWord, 1, 8, 4, 0},
        {"book5.xls", jxad::kExcel, 2, 5, 3, 0},
        {"encrypted.xls", jxad::kExcel, 2, 8, 3, 1},
        {"encrypted.ppt", jxad::kPowerPoint, 1, 8, 3, 1},
        {"drawing.vsd", jxad::kVisio, 1, 0, 3, 0},
        {"package.cfb", jxad::kCompoundOther, 1, 0, 3, 1},
        {"other.cfb", jxad::kCompoundOther, 1, 0, 3, 0},
        {"slides.pptx", jxad::kPptx, 1, 0, 0, 0},
        {"macros.docm", jxad::kDocx, 1, 1, 0, 0},
        {"binary.xlsb", jxad::kXlsb, 2, 0, 0, 0},
        {"drawing.vsdx", jxad::kVsdx, 1, 0, 0, 0},
        {"renamed.docx", jxad::kDocx, 1, 0, 0, 0},
        {"template.ott", jxad::kOdt, 1, 1, 0, 0},
        {"writer.sxw", jxad::kOdt, 1, 0, 1, 0},
        {"slides.odp", jxad::kOdp, 1, 0, 0, 0},
        {"drawing.odg", jxad::kOdg, 1, 0, 0, 0},
        {"formula.odf", jxad::kOdfOther, 1, 0, 0, 0},
        {"deflated-mimetype.odt", 0, 0, 0, 0, 0}, // a mimetype member that is not stored
        {"archive.zip", 0, 0, 0, 0, 0},
    };
    for (const Row &r : rows) {
        std::string bytes = Fixture(r.file);
        ASSERT_FALSE(bytes.empty()) << r.file;
        MemStream m(bytes);
        m.chunk = 100;
        Got g = Sniff(m);
        EXPECT_EQ(g.format, r.format) << r.file;
        EXPECT_EQ(g.kind, r.kind) << r.file;
        EXPECT_EQ(g.r1, r.r1) << r.file;
        EXPECT_EQ(g.r2, r.r2) << r.file;
        EXPECT_EQ(g.r3, r.r3) << r.file;
        // Cut in half, no container is readable.
        EXPECT_EQ(Sniff(bytes.substr(0, bytes.size() / 2)).result, 0) << r.file;
    }
}

} // namespace

namespace {

// libmagic, without its soft rules, tells text from other data and names the character set.
TEST(Jxad, MagicTellsTextFromData) {
    auto sniff = [](const std::string &s) {
        return jxad::MagicSniff(reinterpret_cast<const uint8_t *>(s.data()), s.size());
    };
    std::string png = Sample("logo.png"), txt = Sample("notes.txt"), html = Sample("page.html");
    EXPECT_EQ(sniff(png).mime, "application/octet-stream");
    EXPECT_EQ(sniff(txt).mime, "text/plain");
    EXPECT_EQ(sniff(txt).charset, "us-ascii");
    EXPECT_EQ(sniff(html).charset, "utf-8");
    EXPECT_EQ(sniff("").mime, "");
}

// libmagic is asked at most once per document, and not at all for containers and the formats
// that a signature names. A signature wins over what else the head holds.
TEST(Jxad, MagicAtMostOncePerDocument) {
    for (const auto &c : zttest::kSamples) {
        long before = jxad::MagicCalls();
        ExpectCase(c, Sniff(Sample(c.file)));
        long calls = jxad::MagicCalls() - before;
        bool text = c.format == jxad::kText || c.format == jxad::kHtml || c.format == jxad::kXml;
        EXPECT_EQ(calls, text ? 1 : 0) << c.file;
    }
    std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x48\xcd\xc9\xc9\x07\x00", 17);
    long before = jxad::MagicCalls();
    EXPECT_EQ(Sniff(gzip).result, 0);
    EXPECT_EQ(jxad::MagicCalls() - before, 1) << "unrecognised data";
    Got rtf = Sniff(std::string("{\\rtf1\\ansi see %PDF-1.4 in the text}"));
    EXPECT_EQ(rtf.format, jxad::kRtf);
    Got png = Sniff(Sample("logo.png").substr(0, 40) + "%PDF-1.4");
    EXPECT_EQ(png.format, jxad::kPng);
}

TEST(Jxad, HtmlWithoutItsOuterTags) {
    struct Row {
        const char *text;
        int32_t format;
    } rows[] = {
        {"<title>Price list</title>\n<p>Tea 2.50</p>\n", jxad::kHtml},
        {"  <div class=\"x\">saved fragment</div>\n", jxad::kHtml},
        {"<body>\n<p>hello</p>\n</body>\n", jxad::kHtml},
        {"Use <b> for bold in your notes.\n", jxad::kText},
        {"<note><to>A</to></note>\n", jxad::kText},
    };
    for (const Row &r : rows) EXPECT_EQ(Sniff(std::string(r.text)).format, r.format) << r.text;
}

} // namespace
