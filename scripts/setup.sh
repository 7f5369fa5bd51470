#!/usr/bin/env bash
# Installs the Debian packages that are missing. Without options: what the build and the demo
# need. With --test: also what the tests, the benchmarks, the ILP32 layout check, the sanitizer
# and fuzz builds and the install check need.
#
#     bash scripts/setup.sh [--test]
set -euo pipefail

# The library, its modules, the translation-table generator (ICU, Python's codecs and glibc's
# charmaps from locales) and ztsa; the fonts and locales that the demo's font, date and number
# commands show.
BUILD_PACKAGES=(
  build-essential
  cmake
  pkg-config
  g++
  libmagic-dev
  libicu-dev
  libfontconfig-dev
  libfreetype-dev
  libpng-dev
  libzip-dev
  libxml2-dev
  libexpat1-dev
  libqpdf-dev
  python3
  fonts-liberation2
  fonts-dejavu-core
  fonts-ipafont-gothic
  locales
  locales-all
)

# Tests and what they compare with, benchmarks, the -m32 layout check, clang for the fuzz
# targets, the install check's packaging tools (dpkg-shlibdeps needs file), and hyperfine for
# the whole-process comparisons in bench/.
TEST_PACKAGES=(
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  g++-multilib
  clang
  libclang-rt-14-dev
  python3-olefile
  libgsf-bin
  libimage-exiftool-perl
  file
  dpkg-dev
  parallel
  groff-base
  libreoffice-writer-nogui
  hyperfine
)

want=("${BUILD_PACKAGES[@]}")
case "${1:-}" in
  --test) want+=("${TEST_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: setup.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
