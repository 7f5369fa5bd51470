#!/usr/bin/env bash
# Sets up a fresh machine (with the test-only packages), builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
bash scripts/build.sh -DZT_BUILD_TESTS=ON -DZT_BUILD_BENCH=ON "$@"
BUILD_DIR=${BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300
