#!/usr/bin/env bash
# Compiles the public header on ILP32, where every record must have its historical byte layout
# (the header's static assertions check it), as C99 and as C++.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '#include "ztutil.h"\nint main(void) { return (int)sizeof(ZAPIServices) == 508 ? 0 : 1; }\n' > "$tmp/l.c"
gcc -m32 -std=c99 -Wall -Wextra -Werror -Iinclude "$tmp/l.c" -o "$tmp/l32c"
g++ -m32 -std=c++20 -Wall -Wextra -Werror -Iinclude -x c++ "$tmp/l.c" -o "$tmp/l32cpp"
"$tmp/l32c" && "$tmp/l32cpp"
echo "layout32: ILP32 layout of include/ztutil.h holds"
