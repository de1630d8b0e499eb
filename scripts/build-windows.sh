#!/usr/bin/env bash
# Cross-builds the component, the preview, the tests and the package (build/windows).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DNELK_TESTS=ON >/dev/null
cmake --build build/windows -j "$(nproc)"
