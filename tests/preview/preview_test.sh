#!/usr/bin/env bash
# The preview program as a user runs it: bad input files, headless frames of the demo and of a
# WAV file, and the settings file kept between runs (also when it is damaged).
# Usage: preview_test.sh <folder of nelk_preview.exe> <scratch folder>
set -uo pipefail
bin=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
failures=0
check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
preview() { "$here/../../cmake/wine-run.sh" "$bin/nelk_preview.exe" "$@"; }
win() { echo "Z:$1"; }

# A file that is not a WAV, and one that is not there: a message and exit code 1.
printf 'RIFF\x10\x00\x00\x00WAVEjunkjunk' >"$work/broken.wav"
preview "$(win "$work/broken.wav")" --headless "$(win "$work/none")" >"$work/broken.out" 2>&1
check "a broken WAV file ends with exit code 1" test $? -eq 1
check "and says why" grep -q "cannot play" "$work/broken.out"
preview "$(win "$work/missing.wav")" --headless "$(win "$work/none")" >"$work/missing.out" 2>&1
check "a missing WAV file ends with exit code 1" test $? -eq 1
preview --panels 9 >"$work/usage.out" 2>&1
check "a wrong option ends with exit code 2 and the usage" test $? -eq 2
check "the usage names the option" grep -q -- "--panels" "$work/usage.out"

# Panels with red bars on black and no edge, so that bars can be told from the window's greys.
python3 -c "
import struct, sys
block = struct.pack('<iIII', 0, 0x000000FF, 0, 0)
open(sys.argv[1], 'wb').write(struct.pack('<I', len(block)) + block)" "$work/red.bin"
lit_pixels() { python3 "$here/png_pixels.py" "$1" | cut -d" " -f3; }

# Headless frames of the demo: one PNG per time, with bars in them.
preview --headless "$(win "$work/demo")" --times 1,2.6 --size 400x100 --gain 8 --settings "$(win "$work/red.bin")" >"$work/demo.out" 2>&1
check "headless demo exits 0" test $? -eq 0
check "headless demo writes a frame per time" test "$(ls "$work/demo" | wc -l)" -eq 2
read -r w h lit < <(python3 "$here/png_pixels.py" "$work/demo/frame_01_2.60s.png")
check "the frame has the window's size" test "$w" -eq 400 -a "$h" -eq 100
check "the frame shows bars ($lit bar pixels)" test "${lit:-0}" -gt 100
preview --headless "$(win "$work/quiet")" --times 2.6 --size 400x100 --gain 0.0001 --settings "$(win "$work/red.bin")" >/dev/null 2>&1
quiet=$(lit_pixels "$work/quiet/frame_00_2.60s.png")
check "a spectrum too quiet to show leaves no bars ($quiet bar pixels)" test "${quiet:-1}" -eq 0

# A 16-bit stereo WAV of a loud 1 kHz tone, looped: bars in the first zone only.
python3 - "$work/tone.wav" <<'PY'
import math, struct, sys
rate, frames = 48000, 48000
samples = b"".join(struct.pack("<hh", int(30000 * math.sin(2 * math.pi * 1000 * i / rate)), 0) for i in range(frames))
header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(samples), b"WAVE", b"fmt ", 16, 1, 2, rate, rate * 4, 4, 16, b"data", len(samples))
open(sys.argv[1], "wb").write(header + samples)
PY
preview "$(win "$work/tone.wav")" --headless "$(win "$work/tone")" --times 0.5 --size 400x100 --settings "$(win "$work/red.bin")" >"$work/tone.out" 2>&1
check "headless WAV exits 0" test $? -eq 0
tone=$(lit_pixels "$work/tone/frame_00_0.50s.png")
check "the tone shows as a bar ($tone bar pixels)" test "${tone:-0}" -gt 40

# Settings kept between runs: a stored block comes back as it was; a damaged file gives the
# reading defaults.
python3 -c "
import struct, sys
block = struct.pack('<iIII', 1, 0x0000FF00, 0x00112233, 0)
open(sys.argv[1], 'wb').write(struct.pack('<I', len(block)) + block)" "$work/kept.bin"
cp "$work/kept.bin" "$work/kept.before"
preview --run-for 0.5 --settings "$(win "$work/kept.bin")" >"$work/kept.out" 2>&1
check "a timed run exits 0" test $? -eq 0
check "a timed run prints its CPU figure" grep -q "preview_cpu_per_playback_second" "$work/kept.out"
check "the stored settings come back unchanged" cmp -s "$work/kept.bin" "$work/kept.before"
printf '\x07\x00' >"$work/damaged.bin"
preview --run-for 0.5 --settings "$(win "$work/damaged.bin")" >"$work/damaged.out" 2>&1
check "a damaged settings file is no error" test $? -eq 0
check "a damaged settings file gives the reading defaults" \
  test "$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().hex())' "$work/damaged.bin")" = \
       "1000000002000000ffb1b1004800000001000000"

echo "preview tests: $failures failed"
[ "$failures" -eq 0 ]
