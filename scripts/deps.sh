#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, only those missing, so a
# fresh Debian 12 machine (even a minimal one with no compiler) can build from here.
set -euo pipefail
PACKAGES=(
  build-essential g++ cmake ninja-build ccache lld pkg-config python3
  libgtest-dev libsdl2-dev
  libbenchmark-dev liblua5.4-dev libluajit-5.1-dev
  zlib1g-dev libjson-c-dev
  libgl-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
  libcurl4-openssl-dev
  libjpeg62-turbo-dev libgif-dev libbz2-dev
  libvorbisidec-dev libogg-dev libvorbis-dev
  libzip-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
