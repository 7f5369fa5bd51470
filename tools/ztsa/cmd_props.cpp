// ztsa props
#include <cstdio>

#include "commands.h"

namespace ztsa {

int CmdProps(const Options &o, int argc, char **argv) {
    std::fprintf(stderr, "ztsa: 'props' is not available in this build\n");
    return 2;
}

} // namespace ztsa
