// ztsa pattern
#include <cstdio>

#include "commands.h"

namespace ztsa {

int CmdPattern(const Options &o, int argc, char **argv) {
    std::fprintf(stderr, "ztsa: 'pattern' is not available in this build\n");
    return 2;
}

} // namespace ztsa
