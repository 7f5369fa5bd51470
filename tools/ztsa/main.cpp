// ztsa: the command-line host of the services library. It finds the module directory, keeps
// one services table for the run and hands it to the subcommand.
#include <fcntl.h>
#include <getopt.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host.h"

#ifndef ZTSA_MODULE_RELDIR
#define ZTSA_MODULE_RELDIR "../lib/ztutil"
#endif

namespace {

struct CommandRow {
    const char *name;
    ztsa::Command run;
    const char *summary;
};

const CommandRow kCommands[] = {
    {"detect", ztsa::CmdDetect, "name each document's format and its reader module"},
    {"props", ztsa::CmdProps, "print each document's summary properties"},
    {"convert", ztsa::CmdConvert, "convert text between character sets; -l lists them"},
    {"html", ztsa::CmdHtml, "write text with HTML entity references"},
    {"number", ztsa::CmdNumber, "format numbers in the library's 35 styles"},
    {"date", ztsa::CmdDate, "format dates in the library's forms"},
    {"font", ztsa::CmdFont, "realise a font and print its metrics"},
    {"pattern", ztsa::CmdPattern, "draw fill patterns as PNG pictures"},
};

const char kUsageHead[] =
    "usage: ztsa [--modules DIR] [--formats FILE] COMMAND [ARGS...]\n"
    "       ztsa --version | --help\n"
    "\n"
    "Options:\n"
    "  --modules DIR   module directory (modules, translation tables, formats.ini); else\n"
    "                  $ZTUTIL_MODULES, else " ZTSA_MODULE_RELDIR " beside the program\n"
    "  --formats FILE  formats file to use instead of the module directory's formats.ini\n"
    "  --version       print the library's version\n"
    "  --help          this text ('ztsa COMMAND --help' for a command's own)\n"
    "\n"
    "Commands:\n";

const char kUsageTail[] =
    "\n"
    "Exit status: 0 all inputs recognised, 1 some not recognised (or characters lost),\n"
    "2 usage error, unreadable input or write error.\n";

void Usage(std::FILE *f) {
    std::fputs(kUsageHead, f);
    for (const CommandRow &c : kCommands) std::fprintf(f, "  %-8s  %s\n", c.name, c.summary);
    std::fputs(kUsageTail, f);
}

// Descriptors 0-2 that are closed at start are taken by /dev/null, so that no file the
// library opens can become "standard output". Output descriptors get it read-only: writing to
// a closed standard output must still fail, not vanish.
bool ReserveStandardDescriptors() {
    bool stdinClosed = false;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        if (fd == 0) stdinClosed = true;
        int got = open("/dev/null", O_RDONLY);
        if (got != fd) {
            // Cannot happen unless /dev/null is missing: then nothing is safe to open.
            if (got >= 0) close(got);
            _exit(2);
        }
    }
    return stdinClosed;
}

// The directory of this program, from the kernel's link to it.
std::string ProgramDir() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    std::string p(buf, size_t(n));
    size_t slash = p.rfind('/');
    return slash == std::string::npos ? std::string() : p.substr(0, slash == 0 ? 1 : slash);
}

bool HasDetector(const std::string &dir) {
    struct stat st;
    return stat((dir + "/jxad.dll").c_str(), &st) == 0;
}

#if defined(ZTSA_BUILD_DIR) && defined(ZTSA_BUILD_MODULE_DIR)
bool SameDirectory(const std::string &a, const char *b) {
    char ra[PATH_MAX], rb[PATH_MAX];
    return realpath(a.c_str(), ra) && realpath(b, rb) && !std::strcmp(ra, rb);
}
#endif

// The module directory: --modules, else $ZTUTIL_MODULES, else the installed place relative to
// the program (so a moved installation still finds its modules), else, for a program that runs
// from its build tree, the build's module directory.
std::string ModuleDir(const char *option) {
    if (option) return option;
    const char *env = std::getenv("ZTUTIL_MODULES");
    if (env && *env) return env;
    std::string dir = ProgramDir();
    // Without the program's own place there is nothing safe to be relative to (the working
    // directory is not a place to load modules from).
    if (dir.empty()) return {};
    std::string relative = dir + "/" ZTSA_MODULE_RELDIR;
    if (HasDetector(relative)) return relative;
#if defined(ZTSA_BUILD_DIR) && defined(ZTSA_BUILD_MODULE_DIR)
    if (SameDirectory(dir, ZTSA_BUILD_DIR)) return ZTSA_BUILD_MODULE_DIR;
#endif
    return relative;
}

} // namespace

int main(int argc, char **argv) {
    ztsa::Host host;
    host.stdinClosed = ReserveStandardDescriptors();
    // A reader that goes away (ztsa ... | head) ends the run quietly, even when the parent
    // left SIGPIPE ignored or blocked.
    signal(SIGPIPE, SIG_DFL);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigprocmask(SIG_UNBLOCK, &pipe, nullptr);

    static const option kOptions[] = {
        {"modules", required_argument, nullptr, 'm'},
        {"formats", required_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    const char *modules = nullptr;
    opterr = 1;
    int c;
    // '+': options end at the command's name; what follows is the command's.
    while ((c = getopt_long(argc, argv, "+h", kOptions, nullptr)) != -1) {
        switch (c) {
        case 'm': modules = optarg; break;
        case 'f': host.formatsFile = optarg; break;
        case 'h': Usage(stdout); return ztsa::FinishOutput(0);
        case 'V':
            std::printf("ztsa %s\n", ZTUTIL_VERSION_STRING);
            return ztsa::FinishOutput(0);
        default: Usage(stderr); return 2;
        }
    }
    if (optind >= argc) {
        Usage(stderr);
        return 2;
    }
    host.moduleDir = ModuleDir(modules);
    const char *name = argv[optind];
    for (const CommandRow &cmd : kCommands) {
        if (std::strcmp(name, cmd.name)) continue;
        // The command parses its own arguments from the start, with its name as argv[0] so that
        // getopt's messages say whose option was wrong.
        std::string self = std::string("ztsa ") + cmd.name;
        int n = argc - optind;
        char **args = argv + optind;
        args[0] = self.data();
        optind = 0; // a fresh scan for glibc's getopt
        return ztsa::FinishOutput(cmd.run(host, n, args));
    }
    std::fprintf(stderr, "ztsa: unknown command '%s' (try 'ztsa --help')\n", name);
    return 2;
}
