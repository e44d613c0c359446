#!/usr/bin/env bash
# Installs every Debian package needed to build, test and run x3dpreview.
# Safe to run again: apt-get installs only what is missing. fonts-dejavu-core
# covers characters the caption face lacks (the tests draw one of them).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  libosmesa6-dev libglu1-mesa-dev
  libegl-dev libegl-mesa0 libgl1-mesa-dri
  bubblewrap
  libfreeimage-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libpugixml-dev zlib1g-dev
  libproj-dev
  parallel
  shared-mime-info
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
