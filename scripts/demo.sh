#!/usr/bin/env bash
# Sets up a fresh machine, builds the library and runs the command-line host on the bundled
# sample documents.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/build.sh -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF
set -x
"$BUILD_DIR/ztsa" detect samples/* || true
"$BUILD_DIR/ztsa" props samples/* || true
