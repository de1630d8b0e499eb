#!/usr/bin/env bash
# Installs everything the project needs on a Debian 12 machine and prepares the Wine prefix.
# Idempotent: a second run installs nothing new. Runs as root (or through sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  g++-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386
  fonts-wine
  xvfb xauth x11-utils
  googletest libgtest-dev libbenchmark-dev libstb-dev
  clang lld llvm libclang-rt-14-dev
  zip unzip python3
  sox libsox-fmt-all pulseaudio
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  as_root dpkg --add-architecture i386
fi

todo=$(missing)
if [ -n "$todo" ]; then
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -q
  # shellcheck disable=SC2086
  as_root apt-get install -y -q --no-install-recommends $todo
fi

# The first start of Wine builds its prefix, which takes several seconds; do it once here (the
# template of the displays' prefixes, or the prefix given in WINEPREFIX).
"$(dirname "$0")/wine-prefix.sh" --template
