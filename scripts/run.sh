#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the frame benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build/windows -j "$jobs"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNELK_BENCHMARK=ON -DNELK_TESTS=OFF
cmake --build build/bench -j "$jobs"
build/bench/bench/frame_bench "$@"
scripts/with-wine-display.sh wine build/windows/bin/tick_bench.exe
