// ztsa font
#include <cstdio>

#include "commands.h"

namespace ztsa {

int CmdFont(const Options &o, int argc, char **argv) {
    std::fprintf(stderr, "ztsa: 'font' is not available in this build\n");
    return 2;
}

} // namespace ztsa
