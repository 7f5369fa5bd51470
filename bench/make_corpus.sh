#!/usr/bin/env bash
# Makes a corpus of documents for the whole-process comparisons (never committed): the bundled
# samples, the sample generator's output, and, where LibreOffice is installed, the same
# documents saved again by it as Word, Excel and PowerPoint compound files, plus a larger
# workbook and a larger text document made from generated content.
#
#   bench/make_corpus.sh OUTDIR
set -euo pipefail
shopt -s nullglob
here="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: make_corpus.sh OUTDIR}"
mkdir -p "$out/compound" "$out/other"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The generator's documents, and the committed ones.
/usr/bin/python3 "$here/tools/samples/make_samples.py" "$work/gen" "$work/fixtures" > /dev/null
for f in "$here"/samples/*.* "$here"/samples/writers/*.* "$work"/gen/*.*; do
  base="$(basename "$f")"
  case "$base" in
    *truncated*) ;;
    *.doc|*.xls|*.ppt) cp "$f" "$out/compound/$(basename "$(dirname "$f")")-$base" ;;
    *.md) ;;
    *) cp "$f" "$out/other/$(basename "$(dirname "$f")")-$base" ;;
  esac
done

if command -v soffice > /dev/null; then
  # Larger content: a workbook of 20,000 rows (where Calc is installed) and texts of 20 to
  # 8,000 paragraphs.
  /usr/bin/python3 - "$work" <<'PY'
import random, sys
work = sys.argv[1]
rng = random.Random(3)
with open(work + "/big.csv", "w", encoding="utf-8") as f:
    f.write("id,name,city,amount,date\n")
    for i in range(20000):
        f.write("%d,%s,%s,%.2f,2024-%02d-%02d\n" % (i, "".join(rng.choice("abcdefghij") for _ in range(8)),
                rng.choice(["Zürich", "Genève", "Москва", "東京", "Paris"]), rng.random() * 1e4,
                rng.randint(1, 12), rng.randint(1, 28)))
for n in (20, 200, 2000, 8000):
    with open(work + "/text-%d.html" % n, "w", encoding="utf-8") as f:
        f.write("<html><head><meta charset='utf-8'><title>Report of %d paragraphs</title>"
                "<meta name='author' content='Bench Writer'><meta name='keywords' content='bench, "
                "corpus'></head><body>" % n)
        for i in range(n):
            f.write("<p>Paragraph %d: %s</p>" % (i, " ".join("word%d" % rng.randint(0, 999) for _ in range(40))))
        f.write("</body></html>")
PY
  conv() { # FILE FILTER EXT
    soffice --headless --norestore --convert-to "$3:$2" --outdir "$work/lo" "$1" > /dev/null 2>&1 || true
  }
  mkdir -p "$work/lo"
  for f in "$here"/samples/*.docx "$here"/samples/*.odt "$here"/samples/*.rtf "$here"/samples/writers/*.rtf "$here"/samples/writers/*.html "$work"/text-*.html; do
    conv "$f" "MS Word 97" doc
  done
  for f in "$here"/samples/*.xlsx "$here"/samples/*.ods "$work/big.csv"; do
    conv "$f" "MS Excel 97" xls
  done
  conv "$here/samples/letter.odt" "MS PowerPoint 97" ppt || true
  for f in "$work"/lo/*; do
    [ -f "$f" ] && cp "$f" "$out/compound/lo-$(basename "$f")"
  done
fi
ls "$out/compound" | wc -l | sed 's/^/compound documents: /'
