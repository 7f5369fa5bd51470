#!/usr/bin/env bash
# Whole processes, each against its peer in the same run:
#   `ztsa props` of one document           vs a python3-olefile script (bench/olefile_props.py)
#   `ztsa --help` (start-up)               vs `file --version`
#   `ztsa convert` of 100 MiB, both ways   vs iconv(1), for cp932 and cp1252 text
# The document is the largest compound document of a corpus made by bench/make_corpus.sh; the
# texts are generated here (never committed). Results are checked to be identical before they
# are timed; the peak memory of each conversion is printed after the table.
#
#   bench/ztsa_whole_process.sh [CORPUSDIR]   (BUILD=build dir, default ./build; MIB=size)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/timing.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
corpus="${1:-}"
if [ -z "$corpus" ]; then
  corpus="$work/corpus"
  bash "$here/make_corpus.sh" "$corpus" > /dev/null
fi
doc="$(ls -S "$corpus"/compound/* | head -1)"
mib="${MIB:-100}"

# Texts of $mib MiB: Japanese (kana, kanji, ASCII words and punctuation) and Western European.
"$PY" - "$work" "$mib" <<'PY'
import random, sys
work, mib = sys.argv[1], int(sys.argv[2])
rng = random.Random(11)
kanji = "日本語文書変換試験漢字人大年中出時行見月分後前生五間上東四今金九入学高円子外八六下来気小七山話女北午百書先名川千水半男西電校語土木聞食車何南万毎白天母火右読友左休父雨"
def japanese():
    out = []
    for _ in range(60000):
        r = rng.random()
        if r < 0.4: out.append(chr(0x3041 + rng.randrange(83)))
        elif r < 0.55: out.append(chr(0x30A1 + rng.randrange(86)))
        elif r < 0.85: out.append(rng.choice(kanji))
        elif r < 0.9: out.append(rng.choice("、。"))
        elif r < 0.97: out.append(rng.choice("abcdefghijklmnopqrstuvwxyz "))
        else: out.append("\n")
    return "".join(out)
def western():
    out = []
    for _ in range(60000):
        r = rng.random()
        if r < 0.15: out.append(" ")
        elif r < 0.18: out.append(rng.choice("éèàüöäßç’“”–€"))
        elif r < 0.2: out.append(rng.choice(",.;\n"))
        else: out.append(chr(ord("a") + rng.randrange(26)))
    return "".join(out)
for name, make, codec in (("ja", japanese, "cp932"), ("we", western, "cp1252")):
    block = make().encode("utf-8")
    with open("%s/%s.utf8" % (work, name), "wb") as f:
        n = 0
        while n < mib << 20:
            f.write(block)
            n += len(block)
    with open("%s/%s.utf8" % (work, name), "rb") as f, open("%s/%s.%s" % (work, name, codec), "wb") as g:
        g.write(f.read().decode("utf-8").encode(codec))
PY

check() { # what, two commands whose outputs must be identical
  if ! cmp -s <(bash -c "$2") <(bash -c "$3"); then
    echo "$1: the outputs differ; not timed" >&2
    return 1
  fi
}

echo "Document: $(basename "$doc") ($(du -h "$doc" | cut -f1)); texts: $mib MiB each."
echo
table_head "peer"
compare "\`ztsa props\` one document vs python3-olefile script" 20 "$ZT props $doc" \
  "$PY $here/olefile_props.py $doc"
compare "\`ztsa --help\` vs \`file --version\`" 50 "$ZT --help" "file --version"
for pair in "ja cp932 CP932" "we cp1252 CP1252"; do
  set -- $pair
  if check "$2 to UTF-8" "$ZT convert -f $2 -t utf-8 $work/$1.$2" "iconv -f $3 -t UTF-8 $work/$1.$2"; then
    compare "\`ztsa convert\` $mib MiB $2 → UTF-8 vs iconv(1)" 5 \
      "$ZT convert -f $2 -t utf-8 $work/$1.$2" "iconv -f $3 -t UTF-8 $work/$1.$2"
  fi
  if check "UTF-8 to $2" "$ZT convert -f utf-8 -t $2 $work/$1.utf8" "iconv -f UTF-8 -t $3 $work/$1.utf8"; then
    compare "\`ztsa convert\` $mib MiB UTF-8 → $2 vs iconv(1)" 5 \
      "$ZT convert -f utf-8 -t $2 $work/$1.utf8" "iconv -f UTF-8 -t $3 $work/$1.utf8"
  fi
done
if [ -x /usr/bin/time ]; then
  echo
  for pair in "ja cp932 CP932" "we cp1252 CP1252"; do
    set -- $pair
    a=$(/usr/bin/time -f %M $ZT convert -f "$2" -t utf-8 "$work/$1.$2" 2>&1 > /dev/null | tail -1)
    b=$(/usr/bin/time -f %M iconv -f "$3" -t UTF-8 "$work/$1.$2" 2>&1 > /dev/null | tail -1)
    echo "Peak memory, $2 → UTF-8: ztsa convert $a KiB, iconv(1) $b KiB"
  done
fi
