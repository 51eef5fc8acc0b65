#!/usr/bin/env bash
# Installs every Debian package Lumitra needs and builds the program.
#   ./setup.sh            install packages (apt-get, as root or through sudo), then build
#   ./setup.sh --deps     install packages only
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev
  libgraphicsmagick++1-dev libpolyclipping-dev
  libfreetype-dev libfontconfig-dev fonts-liberation
  qt6-base-dev xdg-utils zip unzip tar gzip
  gerbv potrace xvfb xauth python3-ezdxf python3-pil
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" = "--deps" ] && exit 0

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset release >/dev/null
cmake --build --preset release
