// ztsa number
#include <cstdio>

#include "commands.h"

namespace ztsa {

int CmdNumber(const Options &o, int argc, char **argv) {
    std::fprintf(stderr, "ztsa: 'number' is not available in this build\n");
    return 2;
}

} // namespace ztsa
