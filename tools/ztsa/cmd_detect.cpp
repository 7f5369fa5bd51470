// ztsa detect FILE...: names each document's format as the detector sees it, and the reader
// module that the formats file gives for it.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "modules/jxad/jxad_formats.h"
#include "ztutil.h"

namespace ztsa {
namespace {

const char kDetectUsage[] =
    "usage: ztsa [--modules DIR] [--formats FILE] detect FILE...\n"
    "\n"
    "Detects the format of each FILE and prints one line per file:\n"
    "  FILE: NAME (format N, kind K, refinements R1.R2.R3), reader MODULE ENTRY\n"
    "or \"no reader\" when the formats file names none, or \"FILE: not recognised\".\n"
    "Kind 1 is a document, 2 a spreadsheet, 3 an image. The reader comes from the formats\n"
    "file (--formats FILE, else formats.ini in the module directory).\n"
    "\n"
    "Exit status: 0 all recognised, 1 some not recognised, 2 usage error or unreadable file.\n";

enum Status { kOk = 0, kUnrecognised = 1, kFailed = 2 };

struct TableCloser {
    ZAPIServices *t;
    ~TableCloser() {
        if (t) ZTSADestroyZAPIServices(t);
    }
};

// One file: its line on stdout, or a message on stderr.
Status DetectOne(ZAPIServices *t, const char *path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        std::fprintf(stderr, "ztsa: cannot open '%s': %s\n", path, std::strerror(errno));
        return kFailed;
    }
    if (S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "ztsa: '%s' is a directory\n", path);
        return kFailed;
    }
    InputStreamRec rec{};
    if (t->InitNamedInputStream(t, path, &rec) != 1) {
        std::fprintf(stderr, "ztsa: cannot open '%s'\n", path);
        return kFailed;
    }
    IOObj *io = t->ZTSAInputStreamToInternal(t, &rec);
    if (!io) {
        t->ReleaseNamedInputStream(t, &rec);
        std::fprintf(stderr, "ztsa: out of memory for '%s'\n", path);
        return kFailed;
    }
    Status status = kOk;
    if (io->Open(io) != 1) {
        std::fprintf(stderr, "ztsa: cannot open '%s': %s\n", path, std::strerror(errno));
        status = kFailed;
    } else {
        DetectInfo info;
        std::memset(&info, 0, sizeof info);
        info.state = -1;
        info.stream = io;
        info.services = t;
        if (!t->ZTSAAutoDetect(t, &info)) {
            std::printf("%s: not recognised\n", path);
            status = kUnrecognised;
        } else {
            const jxad::FormatInfo *f = jxad::FindFormat(info.format);
            std::printf("%s: %s (format %d, kind %d, refinements %d.%d.%d), ", path,
                        f ? f->name : "unknown format", info.format, info.readerKind,
                        info.refinement1, info.refinement2, info.refinement3);
            char module[128] = "", entry[128] = "";
            if (t->ResolveReaderModule &&
                t->ResolveReaderModule(t, &info, module, sizeof module, entry, sizeof entry, 0) &&
                module[0])
                std::printf("reader %s %s\n", module, entry);
            else
                std::printf("no reader\n");
        }
        if (io->Close) io->Close(io);
    }
    io->Destroy(io);
    t->ReleaseNamedInputStream(t, &rec);
    return status;
}

} // namespace

int CmdDetect(const Options &o, int argc, char **argv) {
    std::vector<const char *> files;
    bool options = true;
    for (int i = 0; i < argc; ++i) {
        const char *a = argv[i];
        if (options && (!std::strcmp(a, "--help") || !std::strcmp(a, "-h"))) {
            std::fputs(kDetectUsage, stdout);
            return kOk;
        }
        if (options && !std::strcmp(a, "--")) {
            options = false;
        } else if (options && a[0] == '-' && a[1]) {
            std::fprintf(stderr, "ztsa: detect: unknown option '%s' (try 'ztsa detect --help')\n", a);
            return kFailed;
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        std::fputs(kDetectUsage, stderr);
        return kFailed;
    }
    TableCloser table{ZTSACreateZAPIServices(nullptr, 0, o.moduleDir.c_str(),
                                             o.formatsFile.empty() ? nullptr : o.formatsFile.c_str())};
    ZAPIServices *t = table.t;
    if (!t) {
        std::fprintf(stderr, "ztsa: cannot create a services table over '%s' (is jxad.dll there?)\n",
                     o.moduleDir.c_str());
        return kFailed;
    }
    if (!t->InitNamedInputStream || !t->ReleaseNamedInputStream || !t->ZTSAInputStreamToInternal) {
        std::fprintf(stderr, "ztsa: detect: this build has no named input streams, so it cannot "
                             "open files\n");
        return kFailed;
    }
    Status worst = kOk;
    for (const char *f : files) {
        Status s = DetectOne(t, f);
        if (s > worst) worst = s;
        std::fflush(stdout);
    }
    return worst;
}

} // namespace ztsa
