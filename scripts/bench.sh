#!/usr/bin/env bash
# Sets up, builds and prints every performance figure: the native frame benchmark, the DLL's
# i686 frame update with each drawing and the timer tick under Wine against their floors, and
# the preview's CPU time per second of playback on the demo and on a WAV file made here, with
# no sound device (as in CI).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
scripts/build-windows.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNELK_BENCHMARK=ON -DNELK_TESTS=OFF >/dev/null
cmake --build build/bench -j "$(nproc)"
build/bench/bench/frame_bench "$@"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sox -n -r 44100 -c 2 -b 16 "$scratch/pink.wav" synth 20 pinknoise vol 0.5
# The preview's cost per playback second is set against the timer loop's floor, which moves
# with the machine's load: three rounds of the floor, the demo and the file in turn, each run
# set against its round's floor, then the median of the rounds' ratios on a line of its own.
NELK_FORCE_XVFB=1 scripts/with-wine-display.sh bash -c '
  wine build/windows/bin/frame_bench_i686.exe
  wine build/windows/bin/tick_bench.exe
  wine build/windows/bin/arithmetic_bench.exe
  for round in 1 2 3; do
    wine build/windows/bin/tick_bench.exe --timer-loop-only
    # Frame client 1010 x 74: the panel window inside it has a client area of 1000 x 64.
    for file in "" "Z:$1/pink.wav"; do
      tests/preview/without_sound.sh wine build/windows/bin/nelk_preview.exe --size 1010x74 --run-for 10 \
        --settings "Z:$1/settings.bin" $file 2>/dev/null | grep "^preview_cpu_per_playback_second\|^preview_peak_working_set"
    done
  done' bench "$scratch" | tr -d '\r' | tee "$scratch/figures.txt"
python3 - "$scratch/figures.txt" <<'PY'
import statistics, sys
floor, preview = [], {"demo": [], "file": []}
for line in open(sys.argv[1]):
    words = line.split()
    if words and words[0] == "timer_loop_floor_cpu_per_second":
        floor.append(float(words[2]))
    elif words and words[0] == "preview_cpu_per_playback_second":
        preview[words[2]].append(float(words[3]))
rounds = floor[1:]  # the rounds' own, not the first run's
for kind, figures in preview.items():
    ratios = [figure / round_floor for figure, round_floor in zip(figures, rounds)]
    print(f"preview_vs_timer_loop_floor {kind} {statistics.median(ratios):.3f} (median of {len(ratios)} rounds' ratios; "
          f"medians {statistics.median(figures):.4f} s against {statistics.median(rounds):.4f} s per second)")
PY
