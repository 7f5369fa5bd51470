#!/usr/bin/env bash
# Checks what the library and the modules export: exactly the library's seventeen functions, and
# each module only its entry. Usage: check_exports.sh LIBRARY MODULE_DIR
set -euo pipefail
lib=$1
mods=$2
status=0

check() { # file, expected symbols (sorted, one per line)
  local file=$1 expected=$2 actual
  actual=$(nm -D --defined-only "$file" | awk '{print $3}' | sort)
  if [ "$actual" != "$expected" ]; then
    echo "exports of $(basename "$file") differ:"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/  /' || true
    status=1
  fi
}

check "$lib" "$(printf '%s\n' ErrorLog2 ZTSAAddColorToPalette ZTSAAutoDetect ZTSACreatePatternBrush \
  ZTSACreateZAPIServices ZTSADestroyZAPIServices ZTSAFilterMemToInternal ZTSAFreeLibrary \
  ZTSAGetFontName ZTSAGetPatternBrush ZTSAGetPatternDIB ZTSAGetProcAddress \
  ZTSAGetSupportFileIOObj ZTSAInputStreamToInternal ZTSALoadLibrary ZTSAOutputStreamToInternal \
  ZTSARegFont | sort)"
check "$mods/jxad.dll" "jxAutoDet"
check "$mods/ztolefio.dll" "GetOLEInterface"
check "$mods/ztdocsa.dll" "zt_ordinal_17"
check "$mods/ztsssa.dll" "zt_ordinal_17"
for m in ztpdfsa ztrtfsa zthtmsa; do check "$mods/$m.dll" "zt_ordinal_17"; done
[ $status -eq 0 ] && echo "exports: the library and every module export exactly their entries"
exit $status
