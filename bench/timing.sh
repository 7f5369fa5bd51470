# Shared by the whole-process comparisons in bench/*.sh (sourced, not run): finds the build,
# times two commands in turn in the same run and prints one row of a Markdown table with the
# ratio. hyperfine (Debian package "hyperfine") is used when it is there; otherwise each command
# runs a fixed number of times under a shell loop and the mean is taken.
#
#   compare WHAT RUNS "LIBRARY COMMAND" "PEER COMMAND"
#
# prints "| WHAT | library mean | peer mean | peer / library |", where a ratio above 1 means
# the library's command is that many times faster. Commands are run by bash with their output
# thrown away; each gets a few warm-up runs first.

BUILD="${BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build}"
ZTSA="${ZTSA:-}"
if [ -z "$ZTSA" ]; then
  for c in "$BUILD/ztsa" "$BUILD/tools/ztsa/ztsa"; do
    if [ -x "$c" ]; then ZTSA="$c"; break; fi
  done
fi
MODULES="${MODULES:-$BUILD/modules}"
if [ -z "$ZTSA" ] || [ ! -d "$MODULES" ]; then
  echo "no ztsa or module directory under $BUILD (build first, or set BUILD)" >&2
  exit 2
fi
# The library's commands run with the module directory named, as a host would give it.
ZT="$ZTSA --modules $MODULES"
# Debian's interpreter, which has python3-olefile.
PY="${PY:-/usr/bin/python3}"

# Mean wall time in seconds of one command, to stdout.
mean_time() {
  local runs="$1" cmd="$2"
  if command -v hyperfine > /dev/null; then
    local json
    json="$(mktemp)"
    hyperfine --style none --warmup 3 --runs "$runs" --output null --ignore-failure \
      --export-json "$json" \
      "$cmd" > /dev/null 2>&1 || { rm -f "$json"; echo "nan"; return; }
    "$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$json"
    rm -f "$json"
  else
    local i start end
    for i in 1 2 3; do bash -c "$cmd" > /dev/null 2>&1; done
    start=$(date +%s%N)
    for ((i = 0; i < runs; i++)); do bash -c "$cmd" > /dev/null 2>&1; done
    end=$(date +%s%N)
    "$PY" -c "print(($end - $start) / 1e9 / $runs)"
  fi
}

compare() {
  local what="$1" runs="$2" lib="$3" peer="$4"
  local a b
  a="$(mean_time "$runs" "$lib")"
  b="$(mean_time "$runs" "$peer")"
  "$PY" - "$what" "$a" "$b" <<'EOF'
import sys
what, a, b = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
def fmt(s):
    return "%.1f ms" % (s * 1e3) if s >= 1e-3 else "%.0f µs" % (s * 1e6)
print("| %s | %s | %s | %.2f |" % (what, fmt(a), fmt(b), b / a if a else float("nan")))
EOF
}

table_head() {
  echo "| What | ztutil | $1 | $1 / ztutil |"
  echo "|---|---|---|---|"
}
