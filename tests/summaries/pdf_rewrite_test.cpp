// The PDF reader on the writer samples rewritten by qpdf into the other shapes PDFs come in:
// object streams with a cross-reference stream, and AES-256 encryption with and without a user
// password. The properties must not change with the shape; a password keeps them closed.
#define POINTERHOLDER_TRANSITION 4 // qpdf 11: the smart-pointer transition level we are written for
#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>

#include "runner.h"
#include "test_support.h"

using namespace sumtest;

namespace {

std::string Rewrite(const std::string &pdf, const std::function<void(QPDFWriter &)> &shape) {
    QPDF in;
    in.setSuppressWarnings(true);
    in.processMemoryFile("sample", pdf.data(), pdf.size());
    QPDFWriter w(in);
    w.setOutputMemory();
    w.setStaticID(true);
    shape(w);
    w.write();
    auto buf = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char *>(buf->getBuffer()), buf->getSize());
}

TEST(PdfShapes, SamePropertiesInEveryShape) {
    auto t = zttest::MakeTable();
    auto entry = Entry(t.get(), "ztpdfsa.dll");
    ASSERT_NE(entry, nullptr);
    for (const char *file : {"gs-pdfmark.pdf", "lo-ja.pdf"}) {
        SCOPED_TRACE(file);
        std::string original = ReadSample(file);
        Result want = RunBytes(t.get(), entry, original);
        ASSERT_TRUE(want.summarised);
        struct Shape {
            const char *what;
            std::function<void(QPDFWriter &)> shape;
        } shapes[] = {
            {"object streams", [](QPDFWriter &w) { w.setObjectStreamMode(qpdf_o_generate); }},
            {"AES-256, empty user password",
             [](QPDFWriter &w) {
                 w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true,
                                             qpdf_r3p_full, true);
             }},
            {"AES-256 with object streams, metadata left clear",
             [](QPDFWriter &w) {
                 w.setObjectStreamMode(qpdf_o_generate);
                 w.setR6EncryptionParameters("", "owner", true, false, false, false, false, false,
                                             qpdf_r3p_none, false);
             }},
        };
        for (const Shape &s : shapes) {
            Result got = RunBytes(t.get(), entry, Rewrite(original, s.shape));
            ASSERT_TRUE(got.summarised) << s.what;
            EXPECT_EQ(got.text, want.text) << s.what;
            EXPECT_EQ(got.time, want.time) << s.what;
            EXPECT_EQ(got.count, want.count) << s.what;
            EXPECT_EQ(got.user, want.user) << s.what;
        }
        Result locked = RunBytes(t.get(), entry, Rewrite(original, [](QPDFWriter &w) {
            w.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true,
                                        qpdf_r3p_full, true);
        }));
        EXPECT_FALSE(locked.opened);
        EXPECT_TRUE(locked.problems.empty());
    }
}

} // namespace
