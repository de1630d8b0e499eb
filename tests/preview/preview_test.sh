#!/usr/bin/env bash
# The preview program as a user runs it: bad input files, headless frames of the demo and of a
# WAV file, how alive the automatic gain looks on the demo and on music, the first look of the
# demo, other audio files through scripts/run.sh, the keys, and the settings file kept between
# runs (also when it is damaged). Wine's sound drivers are switched off for the whole run, so
# that a machine with sound takes the same path as CI.
# Usage: preview_test.sh <folder of nelk_preview.exe> <scratch folder>
source "$(dirname "$0")/silent_start.sh"
win() { echo "Z:$1"; }

# A file that is not a WAV, and one that is not there: a message and exit code 1.
printf 'RIFF\x10\x00\x00\x00WAVEjunkjunk' >"$work/broken.wav"
preview "$(win "$work/broken.wav")" --headless "$(win "$work/none")" >"$work/broken.out" 2>&1
check "a broken WAV file ends with exit code 1" test $? -eq 1
check "and says why" grep -q "cannot play" "$work/broken.out"
preview "$(win "$work/missing.wav")" --headless "$(win "$work/none")" >"$work/missing.out" 2>&1
check "a missing WAV file ends with exit code 1" test $? -eq 1
preview --panels 9 >"$work/usage.out" 2>&1
check "a wrong option ends with exit code 2" test $? -eq 2
check "saying what the option takes, then where the help is, and nothing more" \
  test "$(tr -d '\r' <"$work/usage.out")" = "nelk_preview: --panels needs a whole number from 1 to 8
see run.sh --help"
preview "$(win "$work/missing.wav")" --times 3 8 >"$work/stray.out" 2>&1
check "a stray argument ends with exit code 2" test $? -eq 2
check "and is named, with the form of --times" grep -q -- "unexpected argument '8'; times go as --times 3,8,12" "$work/stray.out"

# Panels with red bars on black and no edge, so that bars can be told from the window's greys.
settings_file "$work/red.bin" 0 0x000000FF 0 0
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

# The first look: the demo at the automatic gain in the default frames, drawn plainly (no edge, no ticks,
# white on black): a bar at least one bitmap row high in 8 or more of the twelve zones, the
# tallest above 35 % of the height. Files of an earlier run go; other files stay.
settings_file "$work/plain.bin" 0 0x00FFFFFF 0 0
mkdir -p "$work/first"
for f in frame_07_9.00s.png dialog.png notes.txt frame_notes.txt frame_9.jpg; do echo old >"$work/first/$f"; done
preview --headless "$(win "$work/first")" --settings "$(win "$work/plain.bin")" >"$work/first.out" 2>&1
check "the default headless run exits 0" test $? -eq 0
check "it writes the four default frames and nothing of the earlier run is left" \
  test "$(cd "$work/first" && ls frame_*.png dialog.png 2>/dev/null | tr '\n' ' ')" = \
       "frame_00_2.00s.png frame_01_6.00s.png frame_02_10.00s.png frame_03_14.00s.png "
check "the folder's other files stay" test -f "$work/first/notes.txt" -a -f "$work/first/frame_notes.txt" -a -f "$work/first/frame_9.jpg"
for frame in "$work"/first/frame_*.png; do
  read -r zones tallest < <(python3 "$here/zone_bars.py" "$frame")
  check "$(basename "$frame"): bars in ${zones:-0} of 12 zones (8 or more)" test "${zones:-0}" -ge 8
  check "$(basename "$frame"): the tallest at ${tallest:-0} % of the height (above 35)" \
    python3 -c "import sys; sys.exit(not float(sys.argv[1]) > 35)" "${tallest:-0}"
done

# A lively default: the automatic gain on the demo and on a music-like signal (pink noise with
# a tremolo, through a low-pass filter that sweeps every 2 s), five frames 2 s apart at
# 1000 x 64, judged by liveliness.py (its comment gives the measure).
i=0
for cutoff in 2000 5000 9000 14000 7000 3000 11000 16000 6000 2500; do
  sox -n -r 44100 -c 2 -b 16 "$work/sweep$i.wav" synth 2 pinknoise lowpass $cutoff vol 0.5
  i=$((i + 1))
done
sox "$work"/sweep?.wav "$work/music.wav" tremolo 1.5 60
for kind in demo music; do
  file=()
  [ $kind = music ] && file=("$(win "$work/music.wav")")
  preview "${file[@]}" --headless "$(win "$work/lively-$kind")" --times 2,4,6,8,10 --size 1000x64 \
    --settings "$(win "$work/plain.bin")" >"$work/lively-$kind.out" 2>&1
  check "the $kind at the automatic gain: exit 0" test $? -eq 0
  check "the console names the automatic gain of each frame" \
    test "$(tr -d '\r' <"$work/lively-$kind.out" | grep -c "^automatic gain +[0-9.]* dB at [0-9.]* s$")" -eq 5
  check "the $kind at the automatic gain looks alive" python3 "$here/liveliness.py" 44100 "$work/lively-$kind"/frame_*.png
done

# A headless frame's automatic gain is the one the 8 s before it leave, played at the panels'
# ticks: after a full-scale burst from 1 s to 1.5 s, over a tone at -40 dB, the held level
# falls 3 dB a second from 0 dB, and the gain brings it to +8 dB (2.5). A frame at 9.4 s still
# remembers the burst's end, 7.9 s before: held about -23.8 dB, gain about +31.8 dB; one at
# 9.6 s no longer hears it: the tone alone, gain +48 dB. The tones lie on a bin of the
# analyser (46 x 44100 / 2048 Hz), so that each reads its full amplitude.
sox -R -n -r 44100 -c 1 -b 16 "$work/quiet.wav" synth 12 sine 990.52734375 vol 0.01
sox -R -n -r 44100 -c 1 -b 16 "$work/burst.wav" synth 0.5 sine 990.52734375 vol 0.99 pad 1 10.5
sox -m -v 1 "$work/burst.wav" -v 1 "$work/quiet.wav" "$work/remembered.wav" 2>/dev/null
preview "$(win "$work/remembered.wav")" --headless "$(win "$work/remembered")" --times 9.6,9.4,1.25 --size 400x100 \
  --settings "$(win "$work/red.bin")" >"$work/remembered.out" 2>&1
check "the burst's frames: exit 0" test $? -eq 0
gain_at() { tr -d '\r' <"$work/remembered.out" | sed -n "s/^automatic gain \([-+0-9.]*\) dB at $1 s$/\1/p"; }
check "in the burst the gain is +8 dB ($(gain_at 1.25))" between 7.5 "$(gain_at 1.25)" 8.5
check "7.9 s after the burst it is about +31.8 dB ($(gain_at 9.40))" between 30.8 "$(gain_at 9.40)" 32.8
check "8.1 s after it, the tone's +48 dB ($(gain_at 9.60))" between 47.5 "$(gain_at 9.60)" 48.5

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
settings_file "$work/kept.bin" 1 0x0000FF00 0x00112233 0
cp "$work/kept.bin" "$work/kept.before"
preview --run-for 0.5 --settings "$(win "$work/kept.bin")" >"$work/kept.out" 2>&1
check "a timed run exits 0" test $? -eq 0
check "a timed run prints its CPU figure" grep -q "preview_cpu_per_playback_second [0-9]*x[0-9]* demo [0-9.]* s" "$work/kept.out"
check "with no sound device it says so once and runs silently" \
  test "$(grep -c "no sound output device" "$work/kept.out")" -eq 1 -a "$(grep -c "silent)" "$work/kept.out")" -eq 1
check "the stored settings come back unchanged" cmp -s "$work/kept.bin" "$work/kept.before"
# Keys while playing: + raises a fixed gain by 3 dB each time, shown in the title with the
# loudest level of the last spectrum; Space pauses and resumes, and the paused time is not
# played. By default the title shows the automatic gain, and the console its last value.
preview --run-for 8 --gain 1 --settings "$(win "$work/plain.bin")" >"$work/keys.out" 2>&1 &
player=$!
"$here/../../cmake/wine-run.sh" "$bin/key_sender.exe" plus 0 plus 0 space 1500 space 0 >"$work/titles.out" 2>&1
wait $player
titles=$(tr -d '\r' <"$work/titles.out" | grep "^title: ")
# The title: the program, the file, playing, paused or stopped at the position within the pass
# and the pass's length (the demo's 20 s), the gain and the loudest level of the last spectrum
# in dB (the demo's loudest bin is a tone at -6 dB, below full scale).
title_of() { sed -n "$1p" <<<"$titles"; }
level='loudest -[0-9]*\.[0-9] dB'
check "the title starts at fixed gain 0 dB with a loudest level: $(title_of 1)" grep -q -x \
  "title: Nelk Spectrum analyser preview - demo signal - playing 0:0[0-9] / 0:20 - fixed gain +0\.0 dB - $level" <<<"$(title_of 1)"
check "+ raises the gain 3 dB: $(title_of 2)" grep -q -x "title: .* - playing 0:[0-9][0-9] / 0:20 - fixed gain +3\.0 dB - $level" <<<"$(title_of 2)"
check "+ again: $(title_of 3)" grep -q -x "title: .* - playing 0:[0-9][0-9] / 0:20 - fixed gain +6\.0 dB - $level" <<<"$(title_of 3)"
check "Space pauses: $(title_of 4)" grep -q -x "title: .* - paused 0:[0-9][0-9] / 0:20 - fixed gain +6\.0 dB - $level" <<<"$(title_of 4)"
check "Space plays on: $(title_of 5)" grep -q -x "title: .* - playing 0:[0-9][0-9] / 0:20 - fixed gain +6\.0 dB - $level" <<<"$(title_of 5)"
check "the console starts with the audio: its name, format, rate, channels and length" \
  test "$(head -1 "$work/keys.out" | tr -d '\r')" = "demo signal: built in, 44100 Hz, 2 channels, 0:20"
check "the console ends with the fixed gain" grep -q "^fixed gain +6\.0 dB at [0-9.]* s" <(tr -d '\r' <"$work/keys.out")
preview --run-for 120 --settings "$(win "$work/plain.bin")" >"$work/auto.out" 2>&1 &
player=$!
"$here/../../cmake/wine-run.sh" "$bin/key_sender.exe" lit 60000 plus 300 auto 300 stop 0 stop 0 lit 60000 quit 0 \
  >"$work/auto-titles.out" 2>&1
wait $player
titles=$(tr -d '\r' <"$work/auto-titles.out")
check "S stops, and no level of before stays: $(title_of 5)" \
  grep -q -x "title: .* - demo signal - stopped 0:00 / 0:20 - automatic gain +[0-9.]* dB" <<<"$(title_of 5)"
check "S plays from the start, and a level comes back: $(title_of 6), $(title_of 7)" \
  test -n "$(grep -x "title: .* - demo signal - playing 0:00 / 0:20 - automatic gain +[0-9.]* dB" <<<"$(title_of 6)")" \
    -a -n "$(grep -x "title: .* - playing 0:0[0-9] / 0:20 - automatic gain +[0-9.]* dB - $level" <<<"$(title_of 7)")"
gain_in() { sed -n "$1s/^title: .* - \(automatic\|fixed\) gain \([-+0-9.]*\) dB - loudest [-0-9.]* dB$/\1 \2/p" <<<"$titles"; }
read -r mode_before before < <(gain_in 2)
read -r mode_plus plus < <(gain_in 3)
read -r mode_auto _ < <(gain_in 4)
check "by default the title shows the automatic gain (${mode_before:-none} ${before:-})" test "${mode_before:-}" = automatic
check "+ fixes the gain 3 dB above the automatic one (${before:-} to ${plus:-})" \
  test "${mode_plus:-}" = fixed -a -n "${before:-}" -a -n "${plus:-}"
check "within a few percent of 1.41 times the automatic gain" \
  python3 -c "import sys; sys.exit(not 1.25 < 10 ** ((float(sys.argv[2]) - float(sys.argv[1])) / 20) < 1.6)" "${before:-0}" "${plus:--99}"
check "A makes it automatic again" test "${mode_auto:-}" = automatic
check "Q ends the run; the console has the automatic gain" grep -q "^automatic gain +[0-9.]* dB at [0-9.]* s" <(tr -d '\r' <"$work/auto.out")
played=$(played_seconds "$work/keys.out")
ran=$(run_seconds "$work/keys.out")
paused=$(tr -d '\r' <"$work/titles.out" | sed -n 's/^paused: \([0-9.]*\) s$/\1/p')
# The pause is timed by the key sender, from one handled Space to the other; both clocks are
# the machine's. The margin is for the time each key takes to come back to the sender.
check "the ${paused:-?} s paused are not played: ${played:-none} s played of ${ran:-none} s" \
  python3 -c "import sys; played, ran, paused = map(float, sys.argv[1:4]); sys.exit(not (paused >= 1.5 and abs(ran - paused - played) <= 0.5))" \
  "${played:-0}" "${ran:-0}" "${paused:-0}"

printf '\x07\x00' >"$work/damaged.bin"
preview --run-for 0.5 --settings "$(win "$work/damaged.bin")" >"$work/damaged.out" 2>&1
check "a damaged settings file is no error" test $? -eq 0
check "a damaged settings file gives the reading defaults" \
  test "$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read().hex())' "$work/damaged.bin")" = \
       "1000000002000000ffb1b1004800000001000000"

# What is no settings file (a length beyond a block's 4096 bytes anywhere in it, or a folder)
# is said in one line, and the panels start with their defaults; it is never written over.
# Each row, split at "|": the file (made by the Python expression, bytes), what the line calls it.
block=$(python3 -c "import struct; print(struct.pack('<I4I', 16, 1, 0xFF00, 0x112233, 0).hex())")
not_settings=(
  "song.wav|open('$work/tone.wav', 'rb').read()|another file"
  "notes.txt|b'settings: red on black\\n'|another file"
  "noise.bin|bytes(range(255, 0, -1)) * 4|another file"
  "second-too-long.bin|bytes.fromhex('$block') + bytes.fromhex('89130000') + bytes(5001)|another file"
  "last-too-long.bin|bytes.fromhex('$block') * 2 + bytes.fromhex('01100000')|another file"
  "folder|-|a folder"
)
for row in "${not_settings[@]}"; do
  IFS="|" read -r name bytes kind <<<"$row"
  file="$work/kept/$name"
  mkdir -p "$work/kept"
  if [ "$bytes" = - ]; then
    mkdir -p "$file"
  else
    python3 -c "open('$file', 'wb').write($bytes)"
  fi
  listing() { (cd "$work/kept" && find . -printf '%p %s %T@\n' | sort && cat -- * 2>/dev/null | md5sum); }
  before=$(listing)
  preview --run-for 0.3 --settings "$(win "$file")" >"$work/kept-$name.out" 2>&1
  check "--settings $name: exit 0" test $? -eq 0
  said=$(tr -d '\r' <"$work/kept-$name.out" | grep "^nelk_preview: " | grep -v "no sound output device")
  check "--settings $name: one line: ${said:-nothing}" test "$said" = \
    "nelk_preview: $(win "$file") is $kind, not a settings file: the panels start with their defaults, and it is left as it is"
  check "--settings $name: it and its folder are as they were" test "$(listing)" = "$before"
  rm -rf "$work/kept"
done
# The panels start as with no file at all.
preview --headless "$(win "$work/with-song")" --times 2 --size 400x100 --settings "$(win "$work/tone.wav")" >/dev/null 2>&1
preview --headless "$(win "$work/with-none")" --times 2 --size 400x100 --settings "$(win "$work/none.bin")" >/dev/null 2>&1
check "a song as settings draws as no settings file" cmp -s "$work/with-song/frame_00_2.00s.png" "$work/with-none/frame_00_2.00s.png"
check "and not as red ones" test "$(lit_pixels "$work/with-song/frame_00_2.00s.png")" -eq 0

# A settings file of more or fewer panels than --panels, or cut short in a block, is read (a
# block of 4096 bytes is one):
# each panel its own block, where there is one (the rest of a cut block, and no block, read
# as the reading defaults), and written back for the panels there are.
defaults=1000000002000000ffb1b1004800000001000000
red=$(python3 -c "import struct; print(struct.pack('<I4I', 16, 0, 0xFF, 0, 0).hex())")
read_rows=(
  "1|$block$red|$block"
  "3|$block|$block$defaults$defaults"
  "2|${block:0:20}|1000000001000000ffb1b1004800000001000000$defaults"
  "1|$block${red:0:6}|$block"
  "1|00100000${block:8}$(printf '0%.0s' {1..8160})|$block"
)
for row in "${read_rows[@]}"; do
  IFS="|" read -r panels held written <<<"$row"
  python3 -c "open('$work/read.bin', 'wb').write(bytes.fromhex('$held'))"
  preview --run-for 0.3 --panels "$panels" --settings "$(win "$work/read.bin")" >"$work/read.out" 2>&1
  check "--panels $panels with $held: exit 0, nothing said of the file" \
    test $? -eq 0 -a "$(grep -c "settings" "$work/read.out")" -eq 0
  check "written back as $written" test "$(python3 -c "print(open('$work/read.bin', 'rb').read().hex())")" = "$written"
done

# A settings file that cannot be written is said at the start, while the run goes on.
preview --run-for 60 --settings "$(win "$work/no/such/folder/settings.bin")" >"$work/unwritable.out" 2>&1 &
player=$!
says_unwritable() { grep -q "settings.bin cannot be written: the settings of this run will not be kept" "$work/unwritable.out"; }
said_or_ended() { says_unwritable || ! kill -0 $player 2>/dev/null; }
wait_for 120 said_or_ended
check "an unwritable settings file is said at the start" says_unwritable
check "and the run goes on" kill -0 $player
! kill -0 $player 2>/dev/null || "$here/../../cmake/wine-run.sh" "$bin/key_sender.exe" quit 0 >/dev/null 2>&1
wait $player
check "to its end, exit 0" test $? -eq 0
check "said once" test "$(grep -c "settings" "$work/unwritable.out")" -eq 1

# Other audio files go through scripts/run.sh, which has sox decode them into a pipe the
# preview reads. What no audio decodes from is refused (files cut and damaged otherwise are
# in files_test.sh).
for kind in ogg flac mp3; do
  sox -n -r 44100 -c 2 "$work/tone.$kind" synth 1 sine 1000 vol 0.9 2>/dev/null
  run_sh "$work/tone.$kind" --headless "$(win "$work/$kind")" --times 0.5 --size 400x100 --settings "$work/red.bin" >"$work/$kind.out" 2>&1
  check "run.sh plays $kind: exit 0" test $? -eq 0
  lit=$(lit_pixels "$work/$kind/frame_00_0.50s.png" 2>/dev/null)
  check "the $kind tone shows as a bar (${lit:-0} bar pixels)" test "${lit:-0}" -gt 40
done
head -c 300 /dev/urandom >"$work/noise.mp3"
head -c "$(($(stat -c %s "$work/tone.ogg") / 2))" "$work/tone.ogg" >"$work/cut.ogg"
printf 'not audio' >"$work/notes.txt"
for bad in noise.mp3 cut.ogg notes.txt absent.ogg; do
  run_sh "$work/$bad" --headless "$(win "$work/bad-$bad")" >"$work/bad-$bad.out" 2>&1
  check "run.sh refuses $bad with exit code 1" test $? -eq 1
  check "naming the file and the problem" grep -q "cannot play $work/$bad: ." "$work/bad-$bad.out"
  check "writing nothing" test ! -e "$work/bad-$bad"
done

echo "preview tests: $failures failed"
[ "$failures" -eq 0 ]
