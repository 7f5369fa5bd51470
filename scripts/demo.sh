#!/usr/bin/env bash
# Sets up a fresh machine, builds the library and runs the command-line host on the bundled
# sample documents.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/build.sh -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF
# Every sample document (not the folder's README); the truncated and empty ones are there to be
# "not recognised", so the exit status of 1 is expected.
mapfile -t docs < <(ls -d samples/* | grep -v '/README.md$')
set -x
"$BUILD_DIR/ztsa" detect "${docs[@]}" || true
"$BUILD_DIR/ztsa" props "${docs[@]}" || true
"$BUILD_DIR/ztsa" number --all 1998
"$BUILD_DIR/ztsa" date --code 93 --charset cp932 1998-12-16
"$BUILD_DIR/ztsa" font "Times New Roman" --size 12 Hello
"$BUILD_DIR/ztsa" pattern --sheet "$BUILD_DIR/patterns.png"
