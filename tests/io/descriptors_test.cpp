// Every file the library holds open is close-on-exec: a host that forks and runs another
// program hands it none of them. The library's files are opened here all at once (a named input
// stream, support files on disk and temporary, a named output stream, a translation table), then
// a child is forked and made to exec a program that lists its descriptors.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "io_fixtures.h"

namespace {

// "fd target" lines of the descriptors of a program.
std::string Descriptors(const char *program) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1); // the one descriptor handed on on purpose
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return text;
}

std::set<std::string> OpenTargets() {
    std::set<std::string> s;
    for (int fd = 0; fd < 1024; ++fd) {
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        if (n > 0) s.insert(std::string(target, static_cast<size_t>(n)));
    }
    return s;
}

TEST(Descriptors, AForkedAndExecedChildSeesNoneOfTheLibrarysFiles) {
    iotest::TempArea area; // temporary files land here
    zttest::TempDir dir;
    auto t = zttest::MakeTable(nullptr, zttest::ModuleDir());
    ASSERT_TRUE(t);
    const std::string docPath = dir.write("doc.bin", iotest::Pattern(3 << 20));
    const std::string bigPath = dir.write("big.idx", iotest::Pattern(100000));

    InputStreamRec in{};
    ASSERT_EQ(t->InitNamedInputStream(t.get(), docPath.c_str(), &in), 1);
    ASSERT_EQ(in.Open(&in), 1);
    IOObj *support = t->OpenSupportFile(t.get(), bigPath.c_str(), "rb");
    ASSERT_NE(support, nullptr);
    ASSERT_EQ(support->Open(support), 1);
    ASSERT_EQ(support->mode, IO_MODE_FILE); // stays on disk, so its file stays open
    IOObj *scratch = t->OpenSupportFile(t.get(), nullptr, "w+b");
    ASSERT_NE(scratch, nullptr);
    OutputStreamRec out{};
    const std::string outPath = dir.file("out.bin");
    ASSERT_EQ(t->InitNamedOutputStream(t.get(), outPath.c_str(), &out), 1);
    ASSERT_EQ(out.Open(&out, "wb"), 1);
    t->CharsetInUse = CHARSET_CP1251; // loads and keeps the cp1251 table open
    char text[] = "\xC0";
    uint16_t unit = 0;
    TextSpan ti{text, 1}, to{reinterpret_cast<char *>(&unit), 2};
    t->CharsetToUnicode(t.get(), &ti, &to, '?', 0);
    ASSERT_EQ(unit, 0x0410);

    const std::string tablePath = zttest::ModuleDir() + "cp1251.xtu";
    const std::string held[] = {docPath, bigPath, scratch->fileName, outPath};
    // The parent holds them all: otherwise the child's list would prove nothing.
    std::set<std::string> mine = OpenTargets();
    for (const std::string &p : held) EXPECT_EQ(mine.count(p), 1u) << p << " is not open here";
    bool tableOpen = false;
    for (const std::string &p : mine) tableOpen |= p.find("cp1251.xtu") != std::string::npos;
    EXPECT_TRUE(tableOpen) << tablePath;

    const std::string child = Descriptors(ZT_FD_LISTER);
    ASSERT_NE(child, "child failed");
    ASSERT_NE(child.find("\n"), std::string::npos) << "the child reports at least its stdout";
    for (const std::string &p : held) EXPECT_EQ(child.find(p), std::string::npos) << child;
    EXPECT_EQ(child.find("cp1251.xtu"), std::string::npos) << child;
    EXPECT_EQ(child.find(dir.path()), std::string::npos) << child;
    EXPECT_EQ(child.find(area.dir()), std::string::npos) << child;

    out.Close(&out);
    t->ReleaseNamedOutputStream(t.get(), &out);
    scratch->Destroy(scratch);
    support->Destroy(support);
    in.Close(&in);
    t->ReleaseNamedInputStream(t.get(), &in);
}

} // namespace
