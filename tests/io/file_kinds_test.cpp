// Names that are not regular files: every file the library opens by name (named input streams,
// support files, the formats file, translation tables) refuses a FIFO, a device or a directory at
// once, as if the file were missing, and takes a symbolic link to a regular file as that file.
// A blocking open of a FIFO with no writer would never return, so an alarm ends a test that
// hangs instead of letting it run for ever.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "io_fixtures.h"
#include "platform/files.h"

namespace {

using zttest::TempDir;

// What a consumer makes of a name: an outcome as a string, to be compared between names.
using Probe = std::function<std::string(const std::string &dir, const std::string &name)>;

enum class Kind { Missing, Regular, SymlinkToRegular, Fifo, DevZero, DevNull, Directory };

struct KindCase {
    const char *label;
    Kind kind;
    bool acceptedLikeRegular; // else it must behave as a missing file
};

const KindCase kKinds[] = {
    {"symlink to a regular file", Kind::SymlinkToRegular, true},
    {"FIFO without a writer", Kind::Fifo, false},
    {"/dev/zero (through a link)", Kind::DevZero, false},
    {"/dev/null (a device, through a link)", Kind::DevNull, false},
    {"directory", Kind::Directory, false},
};

// Puts a node of `kind` at dir/name. A regular file gets `content`; a link to a regular one
// points at such a file beside it.
void MakeNode(const TempDir &dir, const std::string &name, Kind kind, const std::string &content) {
    std::string path = dir.file(name);
    switch (kind) {
    case Kind::Missing: break;
    case Kind::Regular: dir.write(name, content); break;
    case Kind::SymlinkToRegular:
        dir.write("target.bin", content);
        ASSERT_EQ(symlink(dir.file("target.bin").c_str(), path.c_str()), 0);
        break;
    case Kind::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case Kind::DevZero: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    case Kind::DevNull: ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); break;
    case Kind::Directory: ASSERT_EQ(mkdir(path.c_str(), 0700), 0); break;
    }
}

struct Consumer {
    const char *label;
    std::string name;    // the file name the consumer looks for in its folder
    std::string content; // what a regular file of that name holds
    Probe probe;
};

std::string NamedInput(const std::string &dir, const std::string &name) {
    auto t = iotest::Table();
    InputStreamRec rec{};
    if (t->InitNamedInputStream(t.get(), (dir + name).c_str(), &rec) != 1) return "init failed";
    std::string out = "open " + std::to_string(rec.Open(&rec));
    char buf[64];
    int32_t n = rec.Read(&rec, buf, sizeof buf);
    out += " read " + std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
    out += " tell " + std::to_string(rec.Tell(&rec));
    rec.Close(&rec);
    t->ReleaseNamedInputStream(t.get(), &rec);
    return out;
}

std::string SupportFile(const std::string &dir, const std::string &name) {
    auto t = iotest::Table();
    IOObj *o = t->OpenSupportFile(t.get(), (dir + name).c_str(), "rb");
    if (!o) return "none";
    o->Open(o);
    std::string out = "opened " + iotest::ReadAll(o);
    o->Destroy(o);
    return out;
}

std::string FormatsFile(const std::string &dir, const std::string &name) {
    std::string path = dir + name;
    auto t = zttest::MakeTable(nullptr, zttest::ModuleDir(), path.c_str());
    char out[64];
    int32_t n = t->GetFormatsProfileString(t.get(), "Formats", "123", "dflt", out, sizeof out, 2);
    return std::to_string(n) + " " + out;
}

// The translation table of cp1251 read from a module directory that holds only it: the Cyrillic
// letters come out as Unicode with the table, as the default character without it.
std::string TableFile(const std::string &dir, const std::string &name) {
    auto t = zttest::MakeTable(nullptr, dir);
    if (!t) return "no table";
    t->CharsetInUse = CHARSET_CP1251;
    char in[] = "\xC0\xE1";
    uint16_t units[4] = {};
    TextSpan i{in, 2}, o{reinterpret_cast<char *>(units), sizeof units};
    t->CharsetToUnicode(t.get(), &i, &o, '?', 0);
    return std::to_string(o.len) + ":" + std::to_string(units[0]) + "," + std::to_string(units[1]);
}

std::vector<Consumer> Consumers() {
    return {
        {"named input stream", "doc.bin", "document bytes", NamedInput},
        {"support file", "doc.idx", "companion", SupportFile},
        {"formats file", "formats.ini", "[Formats]\n123=abc\n", FormatsFile},
        {"translation table", "cp1251.xtu", zttest::ReadFile(zttest::ModuleDir() + "cp1251.xtu"),
         TableFile},
    };
}

class NonRegularFiles : public ::testing::Test {
protected:
    void SetUp() override { alarm(60); }
    void TearDown() override { alarm(0); }
};

TEST_F(NonRegularFiles, AreRefusedAtOnceAndLinksToRegularFilesAreFollowed) {
    for (const Consumer &c : Consumers()) {
        ASSERT_FALSE(c.content.empty()) << c.label;
        TempDir regular, missing;
        MakeNode(regular, c.name, Kind::Regular, c.content);
        const std::string asRegular = c.probe(regular.path(), c.name);
        const std::string asMissing = c.probe(missing.path(), c.name);
        ASSERT_NE(asRegular, asMissing) << c.label << ": the probe cannot tell them apart";
        for (const KindCase &k : kKinds) {
            TempDir dir;
            MakeNode(dir, c.name, k.kind, c.content);
            EXPECT_EQ(c.probe(dir.path(), c.name), k.acceptedLikeRegular ? asRegular : asMissing)
                << c.label << " named by a " << k.label;
        }
    }
}

// Devices named directly, as a host might pass them.
TEST_F(NonRegularFiles, DevicePathsGiveTheFailureResults) {
    for (const char *path : {"/dev/zero", "/dev/null", "/dev/urandom", "/"}) {
        auto t = iotest::Table();
        InputStreamRec rec{};
        ASSERT_EQ(t->InitNamedInputStream(t.get(), path, &rec), 1);
        EXPECT_EQ(rec.Open(&rec), 0) << path;
        char b[4];
        EXPECT_EQ(rec.Read(&rec, b, 4), 0) << path;
        EXPECT_EQ(rec.Tell(&rec), -1) << path;
        EXPECT_EQ(rec.Close(&rec), 1);
        t->ReleaseNamedInputStream(t.get(), &rec);
        EXPECT_EQ(t->OpenSupportFile(t.get(), path, "rb"), nullptr) << path;
        EXPECT_EQ(t->OpenSupportFile(t.get(), path, "r+b"), nullptr) << path;
    }
}

// A FIFO that does have a writer is still refused: reading it could wait for ever.
TEST_F(NonRegularFiles, AFifoWithAWriterIsRefusedToo) {
    TempDir dir;
    std::string path = dir.file("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    auto t = iotest::Table();
    EXPECT_EQ(t->OpenSupportFile(t.get(), path.c_str(), "rb"), nullptr);
    EXPECT_EQ(t->OpenSupportFile(t.get(), path.c_str(), "wb"), nullptr);
    EXPECT_EQ(FormatsFile(dir.path(), "pipe"), "4 dflt");
    close(writer);
    close(reader);
}

// A formats file of many megabytes of zero bytes (a sparse file: no disk is used) is read only
// up to the bound: the call returns, with the default, instead of reading the whole file.
TEST_F(NonRegularFiles, TheFormatsFileIsReadOnlyUpToItsBound) {
    TempDir dir;
    std::string path = dir.file("formats.ini");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{64} << 30), 0); // 64 GiB of zeros
    close(fd);
    EXPECT_EQ(FormatsFile(dir.path(), "formats.ini"), "4 dflt");
    // Text after the zeros but within the bound is still seen; the bound is far above any
    // real formats file.
    fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const char text[] = "\n[Formats]\n123=late\n";
    ASSERT_EQ(pwrite(fd, text, sizeof text - 1, 1 << 20), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    EXPECT_EQ(FormatsFile(dir.path(), "formats.ini"), "4 late");
}

// WriteTempFile into a path the caller names: a FIFO, a device or a directory is refused at once,
// and left where it is (only a file the call itself made or wrote is ever removed).
TEST_F(NonRegularFiles, WriteTempFileRefusesACallersPathThatIsNoRegularFile) {
    auto t = iotest::Table();
    for (const KindCase &k : kKinds) {
        TempDir dir;
        MakeNode(dir, "out.tmp", k.kind, "old");
        iotest::MemorySource src("new content");
        std::string path = dir.file("out.tmp");
        char name[260];
        std::snprintf(name, sizeof name, "%s", path.c_str());
        struct stat before {}, after {};
        ASSERT_EQ(lstat(path.c_str(), &before), 0);
        EXPECT_EQ(t->WriteTempFile(t.get(), &src.obj, name, 0), k.acceptedLikeRegular ? 1 : 0)
            << k.label;
        ASSERT_EQ(lstat(path.c_str(), &after), 0) << k.label << ": removed";
        EXPECT_EQ(after.st_mode, before.st_mode) << k.label;
        if (k.acceptedLikeRegular) {
            EXPECT_EQ(zttest::ReadFile(path), "new content") << k.label;
        }
    }
}

} // namespace

// A regular file that passed the check is handed back as an ordinary descriptor: reads block
// as usual, the mode's append flag stays, and the descriptor is not inherited by programs.
TEST(RegularFiles, AnAcceptedFileHasTheFlagsOfItsMode) {
    zttest::TempDir dir;
    std::string path = dir.write("plain.txt", "text");
    struct Row {
        const char *mode;
        bool append;
    } rows[] = {{"rb", false}, {"r+b", false}, {"ab", true}, {"wb", false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        int fd = ztp::OpenRegularFile(path.c_str(), r.mode);
        ASSERT_GE(fd, 0);
        int fl = fcntl(fd, F_GETFL);
        EXPECT_EQ(fl & O_NONBLOCK, 0);
        EXPECT_EQ((fl & O_APPEND) != 0, r.append);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        close(fd);
    }
}
