#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, if any is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config g++ g++-multilib clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libmagic-dev libicu-dev libfontconfig-dev libfreetype-dev libpng-dev
  libzip-dev libxml2-dev libexpat1-dev
  libqpdf-dev libimage-exiftool-perl
  fonts-liberation2 fonts-dejavu-core fonts-ipafont-gothic
  locales locales-all python3 python3-olefile libgsf-bin file
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
