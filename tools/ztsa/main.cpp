// ztsa: the command-line host. It creates a services table over the module directory and runs
// one subcommand with it.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"

namespace {

// Parses the global options, finds the named subcommand in a fixed table and hands it the
// remaining arguments, returning its result as the exit status. The same table feeds the help
// text, so a new entry becomes both callable and documented. Options are only collected here, and
// each subcommand receives them by reference. Global options must come before the command name,
// because everything after it belongs to the subcommand.
struct Command {
    const char *name;
    int (*run)(const ztsa::Options &, int, char **);
    const char *usage;
};

const Command kCommands[] = {
    {"detect", ztsa::CmdDetect, "detect FILE...            name each document's format and its reader"},
    {"props", ztsa::CmdProps, "props [--json] [-r] FILE|DIR...  print each document's summary properties"},
    {"font", ztsa::CmdFont, "font FACE [--size N] [--bold] [--italic] [--charset ID] [TEXT]\n"
                            "                            realise a font and print its metrics"},
    {"pattern", ztsa::CmdPattern, "pattern TYPE [--percent P] [--colors RRGGBB,RRGGBB] [--out FILE.png]\n"
                                  "  | pattern --sheet FILE.png  draw fill patterns as PNG"},
    {"convert", ztsa::CmdConvert, "convert -f FROM -t TO [--drop] [FILE]  convert text between character sets"},
    {"html", ztsa::CmdHtml, "html [--charset NAME] [FILE]  write text with HTML entities"},
    {"number", ztsa::CmdNumber, "number --style N VALUE... | number --all VALUE  format numbers"},
    {"date", ztsa::CmdDate, "date [--code N] [--lang L] [DATE] | date --all  format dates"},
};

void Usage(std::FILE *f) {
    std::fprintf(f,
                 "usage: ztsa [--modules DIR] [--formats FILE] COMMAND [ARGS...]\n\n"
                 "Options:\n"
                 "  --modules DIR   module directory (modules, translation tables, formats.ini);\n"
                 "                  default: %s\n"
                 "  --formats FILE  formats file to use instead of the module directory's\n"
                 "  --help          this text\n\n"
                 "Commands:\n",
                 ZT_MODULE_DIR);
    // Each entry gets only a leading indent and a newline, so usage strings spanning two lines
    // carry their own break and padding.
    for (const Command &c : kCommands) std::fprintf(f, "  %s\n", c.usage);
    std::fprintf(f, "\nExit status: 0 all recognised, 1 some input not recognised, 2 usage error or "
                    "unreadable input.\n");
}

} // namespace

int main(int argc, char **argv) {
    ztsa::Options o;
    o.moduleDir = ZT_MODULE_DIR;
    int i = 1;
    for (; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            Usage(stdout);
            return 0;
        } else if (!std::strcmp(argv[i], "--modules") && i + 1 < argc) {
            o.moduleDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--formats") && i + 1 < argc) {
            o.formatsFile = argv[++i];
        } else {
            // The first argument that is not a complete global option ends the scan and is taken
            // as the command, so in "props --help" the subcommand answers.
            break;
        }
    }
    if (i >= argc) {
        Usage(stderr);
        return 2;
    }
    // With "ztsa --modules m props -r dir", i is 3 of 6 arguments, so CmdProps gets a count of 2
    // and an argv starting at "-r"; its index 0 is an argument, not a program name.
    for (const Command &c : kCommands)
        if (!std::strcmp(argv[i], c.name)) return c.run(o, argc - i - 1, argv + i + 1);
    std::fprintf(stderr, "ztsa: unknown command '%s' (try --help)\n", argv[i]);
    return 2;
}
