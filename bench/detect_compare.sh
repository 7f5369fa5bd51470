#!/usr/bin/env bash
# Detection in batch, class by class: `ztsa detect FILES...` against `file --mime-type FILES...`
# over the same files, as whole processes in the same run. Each class holds copies and variants
# made here (never committed) from the corpus of bench/make_corpus.sh and from generated data:
# compound documents, OOXML and ODF packages, PDF, RTF, HTML, plain text, PNG, gzip data,
# random binary data.
#
#   bench/detect_compare.sh [CORPUSDIR]   (BUILD=build dir, default ./build; COPIES per class)
set -euo pipefail
shopt -s nullglob
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
corpus="${1:-}"
if [ -z "$corpus" ]; then
  corpus="$work/corpus"
  bash "$here/make_corpus.sh" "$corpus" > /dev/null
fi
copies="${COPIES:-200}"

# class name, then the source files of the class
make_class() {
  local name="$1"
  shift
  mkdir -p "$work/$name"
  local i=0 f
  while [ "$i" -lt "$copies" ]; do
    for f in "$@"; do
      [ "$i" -ge "$copies" ] && break
      cp "$f" "$work/$name/$i-$(basename "$f")"
      i=$((i + 1))
    done
  done
}
"$PY" - "$work/gen" <<'PY'
import gzip, os, random, sys
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(5)
words = "the of and a to in is you that it he was for on are as with his they I at be this have from".split()
for i in range(8):
    text = " ".join(rng.choice(words) for _ in range(200 * (i + 1))) + "\n"
    open(os.path.join(out, "text%d.txt" % i), "w").write(text)
    open(os.path.join(out, "data%d.gz" % i), "wb").write(gzip.compress(text.encode() * 20))
    open(os.path.join(out, "random%d.bin" % i), "wb").write(bytes(rng.randrange(256) for _ in range(4096 * (i + 1))))
PY
c="$corpus/compound" o="$corpus/other"
make_class compound "$c"/*
make_class ooxml "$o"/*.docx "$o"/*.xlsx
make_class odf "$o"/*.odt "$o"/*.ods
make_class pdf "$o"/*.pdf
make_class rtf "$o"/*.rtf
make_class html "$o"/*.html
make_class text "$work"/gen/text*.txt "$o"/*notes.txt
make_class png "$o"/*.png
make_class gzip "$work"/gen/data*.gz
make_class binary "$work"/gen/random*.bin

echo "$copies files per class."
echo
table_head "file --mime-type"
for class in compound ooxml odf pdf rtf html text png gzip binary; do
  files=("$work/$class"/*)
  [ "${#files[@]}" -eq 0 ] && continue
  # ztsa detect exits with 1 when some file is not recognised: the status is ignored.
  compare "$class" 10 "$ZT detect ${files[*]} || true" "file --mime-type ${files[*]}"
done
