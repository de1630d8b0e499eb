#!/usr/bin/env bash
# Sets up the machine, builds both trees and runs every test: the native platform-free tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, then the Windows tests under Wine on
# a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
# A test that hangs (a dialog waiting for input, a host waiting for an exception that never
# comes) fails after 20 minutes. The deadline is for a loaded machine: with four busy processes
# per core the longest test without a deadline of its own (the native tests) takes under a
# minute; the longer ones set theirs (the heap-checked soaks, the release builds).
cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNELK_SANITIZE=ON -DNELK_TESTS=ON
cmake --build build/native -j "$jobs"
(cd build/native && ctest --output-on-failure --no-tests=error --timeout 1200)

# The tree scripts/build-windows.sh builds too (for a preview run beside the tests): built under its lock.
(
  exec {building}>>build/.windows-build.lock
  flock -x "$building"
  cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DNELK_TESTS=ON
  cmake --build build/windows -j "$jobs"
)
scripts/with-wine-display.sh bash -c 'cd build/windows && ctest --output-on-failure --no-tests=error --timeout 1200'

# The fuzzers over the platform-free code, about a minute each.
scripts/fuzz.sh "${NELK_FUZZ_SECONDS:-60}"
