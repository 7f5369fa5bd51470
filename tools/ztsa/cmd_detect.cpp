// ztsa detect
#include <cstdio>

#include "commands.h"

namespace ztsa {

int CmdDetect(const Options &o, int argc, char **argv) {
    std::fprintf(stderr, "ztsa: 'detect' is not available in this build\n");
    return 2;
}

} // namespace ztsa
