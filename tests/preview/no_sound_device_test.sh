#!/usr/bin/env bash
# A timed window run through scripts/run.sh on a machine without a sound device (as CI), with
# the prefix's sound drivers as they are: it says once that it plays silently and prints nothing
# else on its error output (none of the sound libraries' complaints), and plays to its end.
# Skipped (exit code 77) where there is a sound card or a PulseAudio server.
# Usage: no_sound_device_test.sh <folder of nelk_preview.exe> <scratch folder>
set -uo pipefail
bin=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
if compgen -G "/dev/snd/pcmC*" >/dev/null || [ -n "${PULSE_SERVER:-}" ] ||
  [ -e "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/pulse/native" ] || [ -e /var/run/pulse/native ]; then
  echo "a sound device is here: skipped"
  exit 77
fi
rm -rf "$work" && mkdir -p "$work"
cd "$work" || exit 1
source "$here/checks.sh"

NELK_PREVIEW_EXE="$bin/nelk_preview.exe" bash "$here/../../scripts/run.sh" --run-for 1 --settings settings.bin \
  >timed.out 2>timed.err
check "the timed run exits 0" test $? -eq 0
check "and plays to its end" grep -q "^preview_cpu_per_playback_second .* silent)$" timed.out
echo "its error output:"
cat timed.err
check "its error output is one line" test "$(wc -l <timed.err)" -eq 1
check "saying that it plays silently" grep -q -x "nelk_preview: no sound output device; playing silently" timed.err

echo "no sound device tests: $failures failed"
[ "$failures" -eq 0 ]
