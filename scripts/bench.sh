#!/usr/bin/env bash
# Sets up, builds and prints every performance figure: the native frame benchmark, the DLL's
# i686 frame update with each drawing and the timer tick under Wine against their floors, and
# the preview's CPU time per second of playback on the demo and on a WAV file made here, with
# no sound device (as in CI). The build's output and Google Benchmark's own table go to
# build/bench.log; the figures, one a line, to the terminal, then a table of what they mean.
set -euo pipefail
cd "$(dirname "$0")/.."
log=build/bench.log
mkdir -p build
echo "building; the build's output is in $log"
if ! { scripts/setup.sh && scripts/build-windows.sh &&
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DNELK_BENCHMARK=ON -DNELK_TESTS=OFF &&
  cmake --build build/bench -j "$(nproc)"; } >"$log" 2>&1; then
  tail -n 20 "$log" >&2
  echo "bench.sh: the build failed; its output is in $log" >&2
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The native benchmark's figures are the lines that begin with a figure's name.
build/bench/bench/frame_bench "$@" 2>&1 | tee -a "$log" | { grep -E '^[a-z][a-z0-9_]* ' || true; } | tee "$scratch/native.txt"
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
python3 - "$scratch/figures.txt" <<'PY' | tee "$scratch/ratios.txt"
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

# What the figures mean: each beside the floor it is measured against (a ratio of 1.00 is the
# floor's cost) or its goal, at 1000 x 64 and 44.1 kHz where a figure has several cases.
python3 - "$scratch/native.txt" "$scratch/figures.txt" "$scratch/ratios.txt" <<'PY'
import re, statistics, sys
lines = [line.split() for name in sys.argv[1:] for line in open(name)]

def cases(figure):
    return {w[1]: float(w[2]) for w in lines if len(w) > 2 and w[0] == figure}

def ratio(figure):
    found = cases(figure)
    if not found:
        return "-"
    main = next((v for c, v in found.items() if c.startswith("1000x64")), None)
    return f"{main:.2f}" if main is not None else "-"

def drawings(prefix, names=("", "_plain", "_mmx")):
    return "/".join(ratio(prefix + n) for n in names)

allocs = [int(w[4]) for w in lines if len(w) > 4 and w[3] == "allocs_per_frame"]
idle = next((w[1] for w in lines if w and w[0] == "idle_tick_beyond_floor"), "-")
preview = {w[1]: w[2] for w in lines if len(w) > 2 and w[0] == "preview_vs_timer_loop_floor"}
memory = {}
for w in lines:
    if len(w) > 3 and w[0] == "preview_peak_working_set":
        memory.setdefault(w[3].strip("()"), []).append(float(w[1]))
text = " ".join(" ".join(w) for w in lines)
layout = re.findall(r"layout at (\d+) columns, 44100 Hz: ([\d.]+) us", text)
conversions = re.findall(r"(hsb_to_rgb|rgb_to_hsb): ([\d.]+) ns", text)

rows = [
    ("frame_vs_floor sse2/plain/mmx", drawings("frame_vs_floor"), "floor 1.00",
     "the native frame update per drawing, against one scan of the spectrum and one write a pixel"),
    ("frame_vs_floor_i686 sse2/plain/mmx", drawings("frame_vs_floor_i686", ("_sse2", "_plain", "_mmx")), "floor 1.00",
     "the DLL's own i686 frame update under Wine, against the same floor in i686 code"),
    ("frame_vs_vector_floor_i686 sse2/plain/mmx", drawings("frame_vs_vector_floor_i686", ("_sse2", "_plain", "_mmx")),
     "floor 1.00", "the same against a stricter floor that scans in 16-byte vectors"),
    ("allocs_per_frame", str(max(allocs)) if allocs else "-", "goal 0",
     "heap allocations in a frame update, the most over every drawing and case"),
    ("tick_vs_floor chosen/plain/mmx/sse2", drawings("tick_vs_floor", ("", "_plain", "_mmx", "_sse2")), "floor 1.00",
     "a 10 ms timer tick through the window procedure: fetch, draw, GetDC, StretchBlt, ReleaseDC"),
    ("idle_tick_beyond_floor", f"{idle} ns", "floor 0 ns",
     "the panel's own work on a tick whose playback time did not move, beyond any message's"),
    ("preview_vs_timer_loop_floor demo/file", f"{preview.get('demo', '-')}/{preview.get('file', '-')}", "floor 1.00",
     "the preview's CPU time per second played against a 10 ms timer doing the floor's work"),
    ("preview_peak_working_set demo/file",
     "/".join(f"{statistics.median(v):.1f} MiB" for v in memory.values()) or "-", "-",
     "the preview's peak memory; a file plays in the same memory whatever its length"),
    ("layout at 1000/2000 columns", "/".join(f"{t} us" for _, t in layout) or "-", "-",
     "laying the columns out in the component's x87 build, whose doubles step in integers"),
    ("hsb_to_rgb/rgb_to_hsb", "/".join(f"{t} ns" for _, t in conversions) or "-", "-",
     "one colour conversion of the settings dialog, in the same build"),
]
width = [max(len(row[i]) for row in rows) for i in range(3)]
print()
print(f"{'figure (at 1000x64@44100)':<{width[0]}}  {'value':<{width[1]}}  floor or goal")
for figure, value, floor, meaning in rows:
    print(f"{figure:<{width[0]}}  {value:<{width[1]}}  {floor}")
    print(f"    {meaning}")
PY
