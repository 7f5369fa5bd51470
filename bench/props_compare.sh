#!/usr/bin/env bash
# Summary properties of a corpus of compound documents (made by bench/make_corpus.sh, never
# committed): `ztsa props` against python3-olefile's get_metadata (bench/olefile_props.py), as
# whole processes, over the whole corpus in one process each, and document by document.
#
#   bench/props_compare.sh [CORPUSDIR]     (BUILD=build dir, default ./build)
#
# Prints Markdown rows; a ratio above 1 means ztsa is that many times faster.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
corpus="${1:-}"
if [ -z "$corpus" ]; then
  corpus="$(mktemp -d)"
  trap 'rm -rf "$corpus"' EXIT
  bash "$here/make_corpus.sh" "$corpus" > /dev/null
fi
docs=("$corpus"/compound/*)
echo "Corpus: ${#docs[@]} compound documents, $(du -ch "${docs[@]}" | tail -1 | cut -f1) in all."
echo
table_head "python3-olefile"
compare "whole corpus, one process each" 10 "$ZT props ${docs[*]}" "$PY $here/olefile_props.py ${docs[*]}"
worst=""
for d in "${docs[@]}"; do
  row="$(compare "$(basename "$d") ($(du -h "$d" | cut -f1))" 10 "$ZT props $d" "$PY $here/olefile_props.py $d")"
  echo "$row"
  ratio="${row##*| }"; ratio="${ratio% |}"
  if [ -z "$worst" ] || "$PY" -c "import sys; sys.exit(0 if float('$ratio') < float('${worst##* }') else 1)"; then
    worst="$(basename "$d") $ratio"
  fi
done
echo
echo "Lowest ratio, one document: $worst"
