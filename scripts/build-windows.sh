#!/usr/bin/env bash
# Cross-builds the component, the preview, the tests and the package (build/windows), or only
# the targets named (run.sh builds the preview and what it loads).
# Usage: build-windows.sh [target...]
set -euo pipefail
cd "$(dirname "$0")/.."
# One build of the tree at a time: a preview started beside scripts/test.sh, or beside another
# preview, waits for the build under way instead of running a second one in the same tree.
mkdir -p build
exec {building}>>build/.windows-build.lock
flock -x "$building"
# The toolchain file is read when the tree is first configured; given again, CMake warns
# that it went unused.
if [ -f build/windows/CMakeCache.txt ]; then
  cmake -S . -B build/windows >/dev/null
else
  cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DNELK_TESTS=ON >/dev/null
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build/windows -j "$(nproc)" "${targets[@]}"
