#!/usr/bin/env bash
# The preview with a sound device: a PulseAudio server of its own with a null sink (no
# hardware), which Wine's PulseAudio driver plays into. The playback time follows the
# device's position, and the stream shows in the sink while the preview plays.
# Skipped (exit code 77) where there is no pulseaudio program.
# Usage: sound_test.sh <folder of nelk_preview.exe> <scratch folder>
set -uo pipefail
bin=$1
work=$2
command -v pulseaudio >/dev/null || { echo "no pulseaudio: skipped"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
source "$(dirname "$0")/checks.sh"

export PULSE_SERVER="unix:$work/native"
HOME="$work" XDG_RUNTIME_DIR="$work" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink sink_name=nelk_null" -L "module-native-protocol-unix socket=$work/native auth-anonymous=1" \
  >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
check "the null sound server runs" pactl info

"$(dirname "$0")/../../cmake/wine-run.sh" "$bin/nelk_preview.exe" --run-for 3 --settings "Z:$work/settings.bin" >"$work/play.out" 2>&1 &
player=$!
sleep 2
pactl list short sink-inputs >"$work/inputs.out" 2>&1
wait $player
check "the timed run exits 0" test $? -eq 0
check "it plays with sound" grep -q "1 panel, with sound)" "$work/play.out"
check "and does not report a missing device" test "$(grep -c "no sound output device" "$work/play.out")" -eq 0
check "its stream plays into the null sink" test -s "$work/inputs.out"
played=$(played_seconds "$work/play.out")
took=$(run_seconds "$work/play.out")
# The system clock would give the whole run, as the preview measured it; the device's
# position starts only once the first buffers have gone through, so it stays behind.
check "the playback time follows the device (${played:-none} s in ${took:-none} s)" \
  between 2.0 "${played:-0}" "${took:-0}"

kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
echo "sound tests: $failures failed"
[ "$failures" -eq 0 ]
