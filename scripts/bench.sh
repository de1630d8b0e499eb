#!/usr/bin/env bash
# Sets up, builds and prints every performance figure: the native frame benchmark, the
# timer tick under Wine, and the preview's CPU time per second of playback.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
scripts/build-windows.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNELK_BENCHMARK=ON -DNELK_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)"
build/bench/bench/frame_bench "$@"
NELK_FORCE_XVFB=1 scripts/with-wine-display.sh bash -c '
  wine build/windows/bin/tick_bench.exe
  # Frame client 1010 x 74: the panel window inside it has a client area of 1000 x 64.
  wine build/windows/bin/nelk_preview.exe --size 1010x74 --run-for 10 --settings "Z:/tmp/nelk-bench-settings.bin"'
