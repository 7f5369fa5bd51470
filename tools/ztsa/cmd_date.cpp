// ztsa date
#include <cstdio>

#include "commands.h"

namespace ztsa {

int CmdDate(const Options &o, int argc, char **argv) {
    std::fprintf(stderr, "ztsa: 'date' is not available in this build\n");
    return 2;
}

} // namespace ztsa
