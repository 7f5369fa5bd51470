#!/usr/bin/env bash
# Runs every benchmark program of the build and the whole-process comparisons, the way
# BENCHMARKS.md quotes them, into OUTDIR: NAME.json and NAME.txt per program (medians of three
# repetitions), NAME.ratios.md where the program times a peer under the same name, and the
# tables of bench/props_compare.sh, bench/ztsa_whole_process.sh and bench/detect_compare.sh.
#
#   bench/run_all.sh OUTDIR [CPU]     (BUILD=build dir, default ./build; CPU to pin to, default 3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: run_all.sh OUTDIR [CPU]}"
cpu="${2:-3}"
BUILD="${BUILD:-$here/../build}"
export BUILD
mkdir -p "$out"
pin=()
command -v taskset > /dev/null && pin=(taskset -c "$cpu")
for prog in "$BUILD"/bench/bench_*; do
  [ -x "$prog" ] || continue
  name="$(basename "$prog")"
  echo "running $name" >&2
  "${pin[@]}" "$prog" --benchmark_min_time=0.1 --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_out="$out/$name.json" \
    --benchmark_out_format=json > "$out/$name.txt" 2>&1 || echo "$name failed" >&2
  if grep -q '/ztutil"' "$out/$name.json" 2>/dev/null; then
    /usr/bin/python3 "$here/ratios.py" "$out/$name.json" > "$out/$name.ratios.md"
  fi
done
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
bash "$here/make_corpus.sh" "$corpus" > /dev/null
for s in props_compare ztsa_whole_process detect_compare; do
  echo "running $s" >&2
  # Not pinned: a command may use several threads, as a user would run it.
  bash "$here/$s.sh" "$corpus" > "$out/$s.md" 2>&1 || echo "$s failed" >&2
done
