#!/usr/bin/env bash
# Installs everything the project needs on a Debian 12 machine and prepares the Wine prefix.
# Idempotent: a second run installs nothing new. Runs as root (or through sudo).
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  g++-mingw-w64-i686 mingw-w64-i686-dev
  gcc-mingw-w64-i686-win32-runtime gcc-mingw-w64-i686-posix-runtime
  gcc-12-source dpkg-dev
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

# The sources of the few runtime objects that the component compiles for the Pentium itself
# (component/runtime_i586): GCC's come in gcc-12-source; mingw-w64's start-up code comes from
# its source package, of the version installed, fetched once through apt's source lists (the
# archive's own entries, as deb-src).
runtime_sources=/usr/local/src/nelk-runtime
mingw_version=$(dpkg-query -W -f='${Version}' mingw-w64-i686-dev)
if [ ! -d "$runtime_sources/mingw-w64-${mingw_version%-*}/mingw-w64-crt" ]; then
  if ! grep -rqs -e '^Types: deb-src' -e '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        as_root tee /etc/apt/sources.list.d/nelk-deb-src.sources >/dev/null
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/nelk-deb-src.list >/dev/null
    fi
    as_root apt-get update -q
  fi
  as_root mkdir -p "$runtime_sources"
  (cd "$runtime_sources" && as_root apt-get source -q "mingw-w64=$mingw_version")
fi

# The first start of Wine builds its prefix, which takes several seconds; do it once here (the
# template of the displays' prefixes, or the prefix given in WINEPREFIX).
"$(dirname "$0")/wine-prefix.sh" --template
