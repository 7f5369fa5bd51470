#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (FUZZ_SECONDS).
# FUZZ_LARGE=1 fuzzes large inputs instead (up to 4 MB from the first run, at most 2 s each):
# work that grows faster than the input then shows up as a timeout finding. Long runs and their
# figures: fuzz/RESULTS.md.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-30}
EXTRA=()
[ "${FUZZ_LARGE:-0}" = 1 ] && EXTRA=(-max_len=4000000 -len_control=0 -timeout=2)
# Undefined behaviour stops the run (and fails it) rather than scrolling past in the log.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
ls fuzz/fuzz_*.cpp >/dev/null 2>&1 || { echo "fuzz: no targets"; exit 0; }
CC=clang CXX=clang++ BUILD_DIR=$BUILD_DIR bash scripts/build.sh -DZT_BUILD_FUZZ=ON \
  -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF
# The sample documents seed the targets that read their kind, so they are not kept twice.
samples_for() {
  case "$1" in
    detect) ls samples/* samples/writers/* ;;
    html) ls samples/*.html samples/writers/*.html ;;
    pdf) ls samples/*.pdf samples/writers/*.pdf ;;
    rtf) ls samples/*.rtf samples/writers/*.rtf ;;
  esac 2>/dev/null | grep -v '/README.md$' || true
}
for src in fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  corpus="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  for f in $(samples_for "${name#fuzz_}"); do [ -f "$f" ] && cp "$f" "$work/sample-${f##*/}"; done
  echo "fuzz: $name for ${SECONDS_EACH}s ${EXTRA[*]}"
  "$BUILD_DIR/fuzz/$name" -max_total_time="$SECONDS_EACH" -print_final_stats=0 \
    ${EXTRA[@]+"${EXTRA[@]}"} "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
