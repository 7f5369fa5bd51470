#!/usr/bin/env bash
# Builds the library as a packager does (prefix /usr, no tests), installs it into a temporary
# prefix, makes the Debian packages and removes the build tree. Then, on that installed tree
# alone:
#  - builds examples/ with find_package(ztutil) and examples/host.c with pkg-config
#    (-std=c99 -pedantic -Werror) and runs both on a sample;
#  - checks the versioned SONAME, the development symlink, the man pages and the version;
#  - moves the prefix elsewhere and runs the installed ztsa (detect, props, --version), the
#    moved pkg-config file and the moved CMake package;
#  - lists the .debs, extracts them into a scratch root and runs the example host and ztsa
#    against the extracted tree.
# Build output goes to a log that is shown only when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
JOBS=${JOBS:-$(nproc)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log

say() { echo "install_check: $*"; }
fail() { echo "install_check: FAIL: $*" >&2; exit 1; }
quiet() { "$@" >>"$log" 2>&1 || { tail -n 60 "$log" >&2; fail "$*"; }; }

version=$(sed -n 's/^#define ZTUTIL_VERSION_STRING "\(.*\)"$/\1/p' include/ztutil.h)
major=${version%%.*}
[ -n "$version" ] || fail "no ZTUTIL_VERSION_STRING in include/ztutil.h"

# ---- Build, install, package; then the build tree goes.
say "building $version for /usr"
quiet cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF -DZT_BUILD_FUZZ=OFF
quiet cmake --build "$work/build" -j "$JOBS"
quiet cmake --install "$work/build" --prefix "$work/prefix"
(cd "$work/build" && quiet cpack -B "$work/debs")
# Every module the build made, and every table, must be installed and packaged.
(cd "$work/build/modules" && ls) >"$work/built-modules"
rm -rf "$work/build"
# What the checks use from the source tree, copied: nothing below reads the checkout.
mkdir -p "$work/src"
cp -r examples samples "$work/src/"
[ -d docs ] && cp -r docs "$work/src/"
S=$work/src/samples
say "installed into a temporary prefix; build tree removed"

# The library directory as GNUInstallDirs chose it for /usr (lib/<multiarch> on Debian).
libdir=$(cd "$work/prefix" && dirname "$(find . -name "libztutil.so.$major" | head -n 1)")
libdir=${libdir#./}
[ -n "$libdir" ] && [ "$libdir" != . ] || fail "no libztutil.so.$major in the installed tree"

# ---- The installed tree's files.
P=$work/prefix
readelf -d "$P/$libdir/libztutil.so.$version" | grep -q "Library soname: \[libztutil.so.$major\]" \
  || fail "SONAME of libztutil.so.$version is not libztutil.so.$major"
[ "$(readlink "$P/$libdir/libztutil.so.$major")" = "libztutil.so.$version" ] \
  || fail "libztutil.so.$major does not point to libztutil.so.$version"
[ "$(readlink "$P/$libdir/libztutil.so")" = "libztutil.so.$major" ] \
  || fail "no development symlink libztutil.so"
for f in include/ztutil.h "$libdir/ztutil/jxad.dll" "$libdir/ztutil/ztolefio.dll" \
  "$libdir/ztutil/formats.ini" "$libdir/ztutil/cp1252.xtu" "$libdir/ztutil/cp1252.utx" \
  "$libdir/cmake/ztutil/ztutilConfig.cmake" "$libdir/pkgconfig/ztutil.pc" bin/ztsa \
  share/doc/ztutil/README.md share/doc/ztutil/CHANGELOG.md; do
  [ -e "$P/$f" ] || fail "$f is not installed"
done
while read -r f; do
  [ -e "$P/$libdir/ztutil/$f" ] || fail "module directory lacks $f"
done <"$work/built-modules"
[ "$(find "$P/$libdir/ztutil" -mindepth 1 | wc -l)" -eq "$(wc -l <"$work/built-modules")" ] \
  || fail "the installed module directory differs from the build's"
# Every man page of docs/ (ztsa.1) is installed, and is a page of section 1 by its title line.
for page in "$work"/src/docs/*.1; do
  [ -e "$page" ] || continue
  name=$(basename "$page" .1)
  grep -qiE "^\.(TH|Dt)[[:space:]]+\"?$name\"?[[:space:]]+\"?1" "$P/share/man/man1/$name.1" 2>/dev/null \
    || fail "man page $name.1 is not installed as a page of section 1"
  # ... and formats without a warning.
  if command -v groff >/dev/null; then
    warnings=$(groff -man -Tutf8 -ww -z "$P/share/man/man1/$name.1" 2>&1) \
      && [ -z "$warnings" ] || fail "man page $name.1 does not format cleanly: $warnings"
  fi
done
# Nothing installed names the checkout, the build tree or the temporary prefix it was installed
# into: no text file, and no program or module apart from its debugging information.
: >"$work/abs"
while IFS= read -r -d '' f; do
  if [ "$(head -c 4 "$f")" = $'\x7fELF' ]; then
    objcopy --strip-debug "$f" "$work/stripped"
    g=$work/stripped
  else
    g=$f
  fi
  if grep -q -e "$checkout/" -e "$work/build" -e "$work/prefix" "$g"; then echo "${f#"$P"/}" >>"$work/abs"; fi
done < <(find "$P" -type f -print0)
[ ! -s "$work/abs" ] || fail "checkout, build or install paths in: $(tr '\n' ' ' <"$work/abs")"
say "SONAME libztutil.so.$major, symlinks, header, module directory, package files, man pages"

# ---- The example host, expected output on letter.doc.
check_host() { # what, command...
  local what=$1 out rc=0
  shift
  out=$("$@" "$S/letter.doc" 2>&1) || rc=$?
  [ $rc -eq 0 ] || fail "$what: status $rc: $out"
  for want in "letter.doc: format 100, reader kind 1" "Title: Quarterly Letter" \
    "Author: Alice Example" "PageCount: 2" "Department: Finance"; do
    grep -qF "$want" <<<"$out" || fail "$what: no \"$want\" in: $out"
  done
}

# find_package(ztutil CONFIG) and ztutil::ztutil.
quiet cmake -S "$work/src/examples" -B "$work/host-cmake" -DCMAKE_PREFIX_PATH="$P"
quiet cmake --build "$work/host-cmake"
check_host "find_package host" "$work/host-cmake/host"

# pkg-config: flags, version and the module directory.
export PKG_CONFIG_PATH=$P/$libdir/pkgconfig
[ "$(pkg-config --modversion ztutil)" = "$version" ] || fail "pkg-config --modversion"
moduledir=$(pkg-config --variable=moduledir ztutil)
[ "$(realpath "$moduledir")" = "$(realpath "$P/$libdir/ztutil")" ] || fail "moduledir $moduledir"
# shellcheck disable=SC2046 # the flags are words
cc -std=c99 -Wall -Wextra -pedantic -Werror -DZTUTIL_MODULE_DIR="\"$moduledir\"" \
  "$work/src/examples/host.c" $(pkg-config --cflags --libs ztutil) -o "$work/host-pc" \
  || fail "pkg-config host does not build warning-free"
readelf -d "$work/host-pc" | grep -q "Shared library: \[libztutil.so.$major\]" \
  || fail "the host does not need libztutil.so.$major"
check_host "pkg-config host" env LD_LIBRARY_PATH="$(pkg-config --variable=libdir ztutil)" "$work/host-pc"
# Texts come through whole: a code page 932 title, read as UTF-16 and printed as UTF-8.
out=$(LD_LIBRARY_PATH="$(pkg-config --variable=libdir ztutil)" "$work/host-pc" "$S/japanese.doc" 2>&1) \
  || fail "pkg-config host on japanese.doc: $out"
grep -qF "Title: 報告書" <<<"$out" || fail "pkg-config host on japanese.doc: $out"
say "hosts built with find_package and with pkg-config run"

# ---- Move the whole prefix: ztsa, the .pc and the CMake package follow it.
mv "$P" "$work/moved"
P=$work/moved
ztsa() { env -u ZTUTIL_MODULES -u LD_LIBRARY_PATH "$P/bin/ztsa" "$@"; }
out=$(ztsa detect "$S/letter.doc" "$S/budget.xlsx" "$S/japanese.doc" 2>&1) \
  || fail "moved ztsa detect: $out"
grep -qF "letter.doc: Word document (format 100" <<<"$out" || fail "moved ztsa detect: $out"
grep -qF "budget.xlsx: Excel OOXML workbook (format 111" <<<"$out" || fail "moved ztsa detect: $out"
out=$(ztsa props "$S/letter.doc" "$S/russian.doc" 2>&1) || fail "moved ztsa props: $out"
grep -qF "Quarterly Letter" <<<"$out" || fail "moved ztsa props: $out"
grep -qF "Квартальный отчёт" <<<"$out" || fail "moved ztsa props: $out"
out=$(ztsa --version 2>&1) || fail "moved ztsa --version: $out"
grep -qF "$version" <<<"$out" || fail "ztsa --version does not give $version: $out"
export PKG_CONFIG_PATH=$P/$libdir/pkgconfig
[ "$(realpath "$(pkg-config --variable=moduledir ztutil)")" = "$(realpath "$P/$libdir/ztutil")" ] \
  || fail "moved pkg-config moduledir: $(pkg-config --variable=moduledir ztutil)"
rm -rf "$work/host-cmake"
quiet cmake -S "$work/src/examples" -B "$work/host-cmake" -DCMAKE_PREFIX_PATH="$P"
quiet cmake --build "$work/host-cmake"
check_host "find_package host on the moved prefix" "$work/host-cmake/host"
# The CMake package refuses what would not work: another major version, a tree without its
# module directory.
mkdir -p "$work/refuse"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(refuse NONE)\nfind_package(ztutil %s CONFIG REQUIRED)\n' \
  "$((major + 1))" >"$work/refuse/CMakeLists.txt"
! cmake -S "$work/refuse" -B "$work/refuse/b" -DCMAKE_PREFIX_PATH="$P" >>"$log" 2>&1 \
  || fail "find_package(ztutil $((major + 1))) accepted version $version"
rm -rf "$work/refuse/b"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(refuse NONE)\nfind_package(ztutil CONFIG REQUIRED)\n' \
  >"$work/refuse/CMakeLists.txt"
mv "$P/$libdir/ztutil" "$P/$libdir/ztutil.away"
! cmake -S "$work/refuse" -B "$work/refuse/b" -DCMAKE_PREFIX_PATH="$P" >>"$log" 2>&1 \
  || fail "find_package(ztutil) accepted a tree without its module directory"
mv "$P/$libdir/ztutil.away" "$P/$libdir/ztutil"
say "moved prefix: ztsa detect, props and --version, pkg-config and find_package follow it"

# ---- The Debian packages.
deb() { find "$work/debs" -maxdepth 1 -name "${1}_${version}_*.deb" | head -n 1; }
runtime=$(deb "libztutil$major"); dev=$(deb libztutil-dev); tool=$(deb ztsa)
[ -n "$runtime" ] && [ -n "$dev" ] && [ -n "$tool" ] \
  || fail "packages: $(ls "$work/debs")"
contains() { # deb, path...
  local d=$1 listing
  shift
  listing=$(dpkg-deb -c "$d")
  for p in "$@"; do
    grep -qE " \./$p( |$)" <<<"$listing" || fail "$(basename "$d") lacks $p"
  done
}
# shellcheck disable=SC2046 # file names without blanks, one word each
contains "$runtime" "usr/$libdir/libztutil.so.$version" "usr/$libdir/libztutil.so.$major" \
  $(sed "s|^|usr/$libdir/ztutil/|" "$work/built-modules")
contains "$dev" usr/include/ztutil.h "usr/$libdir/libztutil.so" \
  "usr/$libdir/cmake/ztutil/ztutilConfig.cmake" "usr/$libdir/pkgconfig/ztutil.pc"
contains "$tool" usr/bin/ztsa
for page in "$work"/src/docs/*.1; do
  [ -e "$page" ] && contains "$tool" "usr/share/man/man1/$(basename "$page")"
done
for d in "$dev" "$tool"; do
  dpkg-deb -f "$d" Depends | grep -qF "libztutil$major (= $version)" \
    || fail "$(basename "$d") does not depend on libztutil$major (= $version)"
done
! dpkg-deb -c "$runtime" | grep -qE '/include/|\.pc$|/bin/' || fail "runtime package holds dev files"
root=$work/root
for d in "$runtime" "$dev" "$tool"; do dpkg-deb -x "$d" "$root"; done
export PKG_CONFIG_PATH=$root/usr/$libdir/pkgconfig
moduledir=$(pkg-config --variable=moduledir ztutil)
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror -DZTUTIL_MODULE_DIR="\"$moduledir\"" \
  "$work/src/examples/host.c" $(pkg-config --cflags --libs ztutil) -o "$work/host-deb" \
  || fail "host does not build against the extracted packages"
check_host "host on the extracted packages" env LD_LIBRARY_PATH="$root/usr/$libdir" "$work/host-deb"
# ztsa as it lies in the extracted tree: the library and the modules found from where it is.
out=$(env -u ZTUTIL_MODULES -u LD_LIBRARY_PATH "$root/usr/bin/ztsa" detect "$S/letter.doc" 2>&1) \
  || fail "extracted ztsa detect: $out"
grep -qF "letter.doc: Word document (format 100" <<<"$out" || fail "extracted ztsa detect: $out"
out=$(env -u ZTUTIL_MODULES LD_LIBRARY_PATH="$root/usr/$libdir" "$root/usr/bin/ztsa" \
  --modules "$moduledir" props "$S/japanese.doc" 2>&1) || fail "extracted ztsa props: $out"
grep -qF "報告書" <<<"$out" || fail "extracted ztsa props: $out"
say "packages $(basename "$runtime") $(basename "$dev") $(basename "$tool") listed, extracted and run"
say "ok"
