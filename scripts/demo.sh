#!/usr/bin/env bash
# Sets up a fresh machine with what the build needs, builds the library and runs the
# command-line host on the bundled sample documents. The set-up and the build write to
# BUILD_DIR/demo.log, which is shown only when they fail.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
mkdir -p "$BUILD_DIR"
log=$BUILD_DIR/demo.log
: >"$log"
quiet() {
  "$@" >>"$log" 2>&1 || {
    echo "demo: '$*' failed; the end of $log:" >&2
    tail -n 80 "$log" >&2
    exit 1
  }
}
echo "demo: setting up and building (output in $log)"
quiet bash scripts/setup.sh
quiet env BUILD_DIR="$BUILD_DIR" bash scripts/build.sh -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF

ztsa() {
  echo
  echo "\$ ztsa $*"
  "$BUILD_DIR/ztsa" "$@"
}
# Every sample document (not the folders' READMEs), then the PDF, RTF and HTML documents that
# LibreOffice and ghostscript wrote (samples/writers/); the truncated and empty ones are there to
# be "not recognised", so the exit status of 1 is expected.
docs=()
for f in samples/* samples/writers/*; do
  if [ -f "$f" ] && [ "$(basename "$f")" != README.md ]; then docs+=("$f"); fi
done
ztsa detect "${docs[@]}" || true
ztsa props "${docs[@]}" || true
ztsa number --all 1998
ztsa date --code 93 --charset cp932 1998-12-16
ztsa font "Times New Roman" --size 12 Hello
ztsa pattern --sheet "$BUILD_DIR/patterns.png"
