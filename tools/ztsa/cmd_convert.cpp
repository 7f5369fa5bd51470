// ztsa convert
#include <cstdio>

#include "commands.h"

namespace ztsa {

int CmdConvert(const Options &o, int argc, char **argv) {
    std::fprintf(stderr, "ztsa: 'convert' is not available in this build\n");
    return 2;
}

} // namespace ztsa
