#!/usr/bin/env bash
# The preview with a sound device: a PulseAudio server of its own with a null sink (no
# hardware), which Wine's PulseAudio driver plays into. The stream shows in the sink while the
# preview plays, and the playback time the preview reports is what the sink consumed of its
# stream, within one buffer and what Wine and the server hold on the way, and no more than the
# run's time by the wall clock. What the sink consumed is read from its monitor: the preview
# plays a WAV file whose frames carry their own numbers. A second's stall of the server in the
# middle tells the device's time from the system clock's. Everything waited for is polled with
# a deadline for a loaded machine.
# Skipped (exit code 77) where there is no pulseaudio program.
# Usage: sound_test.sh <folder of nelk_preview.exe> <scratch folder>
set -uo pipefail
bin=$1
work=$2
here=$(dirname "$0")
command -v pulseaudio >/dev/null || { echo "no pulseaudio: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
source "$here/checks.sh"
# The sink takes the file's format as it is.
rate=44100 channels=2
python3 "$here/numbered_frames.py" write "$work/numbered.wav" $rate 30
# The preview's buffers (preview/wave_out.cpp).
buffer_frames=4096

# Without rewinds, the null sink mixes each stream just in time: what it has played of a
# stream that stops is in its monitor. The server takes its clients' blocks over the socket, not
# in shared memory: on a loaded machine, a block handed over in a memfd it had not registered yet
# failed an assertion and aborted it (memblock_replace_import). Nor does it limit its own CPU
# time, which a loaded machine's scheduling should not decide.
export PULSE_SERVER="unix:$work/native"
HOME="$work" XDG_RUNTIME_DIR="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  --disable-shm=yes --no-cpu-limit=yes \
  -L "module-null-sink sink_name=nelk_null rate=$rate channels=$channels norewinds=1" \
  -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" >"$work/server.log" 2>&1 &
server=$!
recorder=
stop_all() { kill -CONT "$server" 2>/dev/null; kill "$server" $recorder 2>/dev/null; wait 2>/dev/null; }
trap stop_all EXIT
server_answers() { pactl info >/dev/null 2>&1; }
check "the null sound server runs" wait_for 60 server_answers
[ "$failures" -eq 0 ] || { echo "sound tests: $failures failed"; exit 1; }

# Everything the sink plays, recorded from before the preview starts, silence included.
parec -d nelk_null.monitor --raw --format=s16le --rate=$rate --channels=$channels >"$work/sink.raw" 2>"$work/parec.log" &
recorder=$!
recording() { pactl list short source-outputs 2>/dev/null | grep -q .; }
check "the sink's monitor is being recorded" wait_for 60 recording

# Another preview test stopped half-way (its whole process group killed while it ran without
# sound) leaves the prefix's sound as it was.
setsid bash "$here/without_sound.sh" bash -c 'kill -KILL 0'
started=$(now)
"$here/../../cmake/wine-run.sh" "$bin/nelk_preview.exe" "Z:$work/numbered.wav" --run-for 3 --settings "Z:$work/settings.bin" \
  >"$work/play.out" 2>&1 &
player=$!
# While the preview plays, its stream is listed in the sink, with the latencies the server holds.
# Once it is, the server stands still for a second (stopped): the sink consumes nothing then,
# so a playback time that followed the system clock instead of the device would run ahead.
: >"$work/inputs.out"
stalled=
while kill -0 "$player" 2>/dev/null; do
  pactl list sink-inputs >>"$work/inputs.out" 2>&1
  if [ -z "$stalled" ] && grep -q "^Sink Input #" "$work/inputs.out"; then
    kill -STOP "$server"
    sleep 1
    kill -CONT "$server"
    stalled=1
  fi
  sleep 0.2
done
wait "$player"
status=$?
ended=$(now)
check "the timed run exits 0" test $status -eq 0
check "it plays with sound" grep -q "1 panel, with sound)" "$work/play.out"
check "and does not report a missing device" test "$(grep -c "no sound output device" "$work/play.out")" -eq 0
check "its stream plays into the null sink" grep -q "^Sink Input #" "$work/inputs.out"
if ! grep -q "with sound)" "$work/play.out"; then
  # A prefix may choose its own sound drivers (winecfg), or no driver at all.
  wine reg query 'HKCU\Software\Wine\Drivers' /v Audio 2>/dev/null | tr -d '\r' | grep -q "Audio" &&
    echo "note: the prefix $WINEPREFIX chooses its sound drivers (HKCU\Software\Wine\Drivers, Audio)"
fi

# The recording goes on until it holds a second beyond the preview's end, so that all the
# preview's frames are in it.
size_at_end=$(stat -c %s "$work/sink.raw")
past_the_end() { test "$(stat -c %s "$work/sink.raw")" -ge $((size_at_end + rate * channels * 2)); }
check "the recording goes on after the preview" wait_for 120 past_the_end
kill "$recorder" 2>/dev/null
wait "$recorder" 2>/dev/null
recorder=

played=$(played_seconds "$work/play.out")
from=$(played_from "$work/play.out")
wall=$(python3 -c "print(f'{$ended - $started:.3f}')")
last=$(python3 "$here/numbered_frames.py" last "$work/sink.raw")
consumed=$(python3 -c "print(f'{(${last/none/-1} + 1) / $rate:.3f}')")
# The device counts from its own start, the preview reports the part of it from its run's
# start; the stream ends with the run (the preview pauses it when its time is up).
reported=$(python3 -c "print(f'{${from:-0} + ${played:-0}:.3f}')")
# The device's position counts what Wine has handed to the server, which the sink has not all
# played yet: besides one of the preview's buffers, the difference may hold Wine's mixing
# buffer (winmm's 0.1 s) and the server's queue for the stream (its buffer and sink latencies,
# the largest seen while it played).
held=$(awk '/Buffer Latency:/ { b = $3 } /Sink Latency:/ { if (b + $3 > most) most = b + $3 } END { print most / 1e6 }' "$work/inputs.out")
slack=$(python3 -c "print(f'{$buffer_frames / $rate + 0.1 + $held:.3f}')")
echo "played ${played:-none} s from ${from:-none} s; the sink consumed $consumed s of the stream" \
  "(up to frame $last); the server held up to $held s; the run took $wall s"
check "the playback time moves (${played:-none} s)" between 0 "${played:-0}" 1e9
check "what the device played ($reported s) is what the sink consumed ($consumed s), within a buffer and what Wine and the server hold ($slack s)" \
  python3 -c "import sys; sys.exit(not abs($reported - $consumed) <= $slack)"
check "and no more than the run's time ($wall s by the wall clock)" python3 -c "import sys; sys.exit(not $reported <= $wall)"

echo "sound tests: $failures failed"
[ "$failures" -eq 0 ]
