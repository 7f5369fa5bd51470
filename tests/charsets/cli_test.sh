#!/usr/bin/env bash
# ztsa convert and ztsa html on real text. Usage: cli_test.sh ZTSA MODULE_DIR
set -euo pipefail
ZTSA=$1
MODS=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
z() { "$ZTSA" --modules "$MODS" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

# Exact bytes both ways.
[ "$(printf 'caf\xc3\xa9 \xe2\x82\xac' | z convert -f utf-8 -t cp1252 | od -An -tx1 | tr -d ' \n')" = "636166e92080" ] \
  || fail "utf-8 to cp1252"
[ "$(printf 'caf\xe9' | z convert -f CP1252 -t utf-8)" = "café" ] || fail "cp1252 to utf-8"
# Unmapped characters: '?' by default, nothing with --drop; either way status 1 and a count.
set +e
out=$(printf 'a\xe2\x98\x83b\xe2\x98\x83' | z convert -f utf-8 -t cp1252 2>"$work/err"); rc=$?
set -e
[ "$out" = "a?b?" ] && [ $rc -eq 1 ] && grep -q "2 characters without a mapping" "$work/err" \
  || fail "default character: $rc $out $(cat "$work/err")"
set +e
out=$(printf 'a\xe2\x98\x83b' | z convert -f utf-8 -t cp1252 --drop 2>/dev/null); rc=$?
set -e
[ "$out" = "ab" ] && [ $rc -eq 1 ] || fail "--drop"
set +e
out=$(printf 'x\xa5y' | z convert -f 8859-3 -t utf-8 2>/dev/null); rc=$?
set -e
[ "$out" = "x?y" ] && [ $rc -eq 1 ] || fail "unmapped source byte: $rc $out"

# Japanese text larger than a block, with two-byte characters across every block boundary.
python3 - "$work" <<'PY'
import sys
text = ''.join('a日本語のテキスト\n' if i % 3 else 'ｱｲ漢字' for i in range(30000))
open(sys.argv[1] + '/ja.txt', 'w', encoding='utf-8').write(text)
open(sys.argv[1] + '/ja.932', 'wb').write(text.encode('cp932'))
PY
z convert -f utf-8 -t cp932 "$work/ja.txt" | cmp - "$work/ja.932" || fail "utf-8 to cp932"
z convert -f cp932 -t utf-8 < "$work/ja.932" | cmp - "$work/ja.txt" || fail "cp932 to utf-8"
z convert -f cp932 -t utf-16le "$work/ja.932" | z convert -f utf-16le -t cp932 | cmp - "$work/ja.932" \
  || fail "cp932 through utf-16le"
z html --charset cp932 "$work/ja.932" | cmp - "$work/ja.932" || fail "html keeps cp932 text"

[ "$(printf 'a<b&c\xe9"' | z html --charset cp1252)" = 'a&lt;b&amp;c&eacute;&quot;' ] || fail "html cp1252"

# Unknown names and missing files give a clear message and status 2.
set +e
msg=$(z convert -f nope -t utf-8 </dev/null 2>&1); rc=$?
set -e
[ $rc -eq 2 ] && [[ "$msg" == *"unknown character set 'nope'"* ]] || fail "unknown set: $rc $msg"
set +e
msg=$(z html --charset nope </dev/null 2>&1); rc=$?
set -e
[ $rc -eq 2 ] && [[ "$msg" == *"unknown character set 'nope'"* ]] || fail "html unknown set"
set +e
msg=$(z convert -f cp1252 -t utf-8 "$work/missing" 2>&1); rc=$?
set -e
[ $rc -eq 2 ] && [[ "$msg" == *"cannot read"* ]] || fail "missing file"
echo "ok"
