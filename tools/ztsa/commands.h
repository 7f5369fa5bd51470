// The subcommands of ztsa, one source file each (cmd_NAME.cpp). Each takes the arguments after
// its name and returns the exit status: 0 all good, 1 something not recognised, 2 usage error or
// unreadable input (with a one-line message on stderr).
#ifndef ZTSA_COMMANDS_H
#define ZTSA_COMMANDS_H

#include <string>

namespace ztsa {

struct Options {
    std::string moduleDir;   // --modules DIR, else the installed module directory
    std::string formatsFile; // --formats FILE, else the module directory's formats.ini
};

int CmdDetect(const Options &o, int argc, char **argv);
int CmdProps(const Options &o, int argc, char **argv);
int CmdFont(const Options &o, int argc, char **argv);
int CmdPattern(const Options &o, int argc, char **argv);
int CmdConvert(const Options &o, int argc, char **argv);
int CmdHtml(const Options &o, int argc, char **argv);
int CmdNumber(const Options &o, int argc, char **argv);
int CmdDate(const Options &o, int argc, char **argv);

} // namespace ztsa

#endif
