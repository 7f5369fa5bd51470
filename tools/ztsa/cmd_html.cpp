// ztsa html
#include <cstdio>

#include "commands.h"

namespace ztsa {

int CmdHtml(const Options &o, int argc, char **argv) {
    std::fprintf(stderr, "ztsa: 'html' is not available in this build\n");
    return 2;
}

} // namespace ztsa
