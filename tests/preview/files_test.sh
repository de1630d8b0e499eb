#!/usr/bin/env bash
# Files as a user gives them to the preview and to scripts/run.sh: loud, cut, damaged and
# empty ones, a folder, names in any script, and a three-hour track, which plays in the same
# memory as a three-minute one. Wine's sound drivers are off for the whole run, as in
# preview_test.sh.
# Usage: files_test.sh <folder of nelk_preview.exe> <scratch folder>
source "$(dirname "$0")/silent_start.sh"
source "$here/../../scripts/utf8-locale.sh"
# Names relative to here, as a user types them.
cd "$work" || exit 1
lit_pixels() { python3 "$here/png_pixels.py" "$1" 2>/dev/null | cut -d" " -f3; }
settings_file red.bin 0 0x000000FF 0 0

# Sources: a 1 kHz tone of 4 s in each format, and the damaged and odd files made from them.
# Repeatable (-R): sox's dither is random otherwise, and the files' sizes and cuts with it.
sox -R -n -r 44100 -c 2 -b 16 tone.wav synth 4 sine 1000 vol 0.9
for kind in ogg flac; do sox tone.wav "tone.$kind"; done
# The tone made louder than full scale: clipped at encoding, and sox warns of clipping as it
# decodes it.
sox -R -n -r 44100 -c 2 loud.mp3 synth 4 sine 1000 gain 12 2>/dev/null
head -c 3000 tone.wav >cut.wav
python3 -c "
import struct, sys
open(sys.argv[1], 'wb').write(struct.pack('<4sI4s4sIHHIIHH4sI', b'RIFF', 36, b'WAVE', b'fmt ', 16, 1, 2, 44100, 44100 * 4, 4, 16, b'data', 0))" empty.wav
tail -c +5001 tone.ogg >front-cut.ogg
head -c "$(($(stat -c %s tone.ogg) * 3 / 4))" tone.ogg >end-cut.ogg
# Cut at 3/8, about 1.4 s: well before the last frame at 2 s, whose reading must meet the cut.
head -c "$(($(stat -c %s tone.flac) * 3 / 8))" tone.flac >short.flac
mkdir album album.wav
# WAV files of the formats sox decodes and the preview does not read itself, and one of 24 bits
# (extensible) that it reads; the file's format tag decides, not its name.
sox tone.wav -e a-law alaw.wav
sox tone.wav -e u-law mulaw.wav
sox tone.wav -e ima-adpcm ima.wav
sox tone.wav -e ms-adpcm ms.wav
sox tone.wav -r 8000 -c 1 -e gsm-full-rate gsm.wav
sox tone.wav -b 24 wide.wav
cp alaw.wav alaw.sound
cp tone.wav tone.sound

# Each row, split at "|": how the file is played, the file, the exit code, the one line it
# says on stderr (a regular expression; "-" for none), whether a tone shows at 0.5 s, and the
# first line on stdout, naming the file, its format, rate, channels and length ("-" for none).
rows=(
  "preview|tone.wav|0|-|bars|tone.wav: WAV, 16-bit PCM, 44100 Hz, 2 channels, 0:04"
  "run_sh|tone.ogg|0|-|bars|tone.ogg: OGG Vorbis, 44100 Hz, 2 channels, 0:04"
  "run_sh|loud.mp3|0|-|bars|loud.mp3: MP3, 44100 Hz, 2 channels, 0:04"
  "preview|cut.wav|0|^nelk_preview: cut\.wav ends early at 0:00$|bars|cut.wav: WAV, 16-bit PCM, 44100 Hz, 2 channels, 0:04"
  "run_sh|cut.wav|0|^nelk_preview: cut\.wav ends early at 0:00$|bars|cut.wav: WAV, 16-bit PCM, 44100 Hz, 2 channels, 0:04"
  "run_sh|short.flac|0|^nelk_preview: short\.flac ends early at 0:0[1-3]$|bars|short.flac: FLAC, 44100 Hz, 2 channels, 0:04"
  "run_sh|end-cut.ogg|0|^run\.sh: end-cut\.ogg ends early at 0:0[1-3]$|bars|-"
  "run_sh|alaw.wav|0|-|bars|alaw.wav: WAV, A-law, 44100 Hz, 2 channels, 0:04"
  "run_sh|mulaw.wav|0|-|bars|mulaw.wav: WAV, u-law, 44100 Hz, 2 channels, 0:04"
  "run_sh|ima.wav|0|-|bars|ima.wav: WAV, IMA ADPCM, 44100 Hz, 2 channels, 0:04"
  "run_sh|ms.wav|0|-|bars|ms.wav: WAV, MS ADPCM, 44100 Hz, 2 channels, 0:04"
  "run_sh|gsm.wav|0|-|bars|gsm.wav: WAV, GSM, 8000 Hz, 1 channel, 0:04"
  "run_sh|wide.wav|0|-|bars|wide.wav: WAV, 24-bit PCM, 44100 Hz, 2 channels, 0:04"
  "run_sh|alaw.sound|0|-|bars|alaw.sound: WAV, A-law, 44100 Hz, 2 channels, 0:04"
  "run_sh|tone.sound|0|-|bars|tone.sound: WAV, 16-bit PCM, 44100 Hz, 2 channels, 0:04"
  "preview|alaw.wav|1|^nelk_preview: cannot play alaw\.wav: unsupported sample format 6 \(PCM or IEEE float only\)$|-|-"
  "preview|empty.wav|1|^nelk_preview: cannot play empty\.wav: no audio could be decoded from it$|-|-"
  "run_sh|empty.wav|1|^nelk_preview: cannot play empty\.wav: no audio could be decoded from it$|-|-"
  "run_sh|front-cut.ogg|1|^run\.sh: cannot play front-cut\.ogg: no audio could be decoded from it \(.*\)$|-|-"
  "preview|album.wav|1|^nelk_preview: cannot play album\.wav: is a folder$|-|-"
  "run_sh|album|1|^run\.sh: cannot play album: is a folder$|-|-"
  "preview|none.wav|1|^nelk_preview: cannot play none\.wav: no such file$|-|-"
)
for row in "${rows[@]}"; do
  IFS="|" read -r how file code says bars first <<<"$row"
  out="out-$how-$file"
  "$how" "$file" --headless "$out" --times 0.5,2 --size 400x100 --settings red.bin >"$out.stdout" 2>"$out.stderr"
  status=$?
  check "$how $file: exit code $code ($status)" test "$status" -eq "$code"
  # Lines Wine itself writes to stderr are none of the preview's.
  said=$(grep -v -E "^(wine|[0-9a-f]{4}:)" "$out.stderr")
  if [ "$says" = - ]; then
    check "$how $file: says nothing on stderr" test -z "$said"
  else
    check "$how $file: says it once, naming the file once: ${said:-nothing}" \
      test "$(grep -c -E "$says" <<<"$said")" -eq 1 -a "$(wc -l <<<"$said")" -eq 1
  fi
  if [ "$first" != - ]; then
    check "$how $file: the console starts: $(head -1 "$out.stdout")" test "$(head -1 "$out.stdout" | tr -d '\r')" = "$first"
  fi
  if [ "$bars" = bars ]; then
    lit=$(lit_pixels "$out/frame_00_0.50s.png")
    check "$how $file: the tone shows (${lit:-no} bar pixels)" test "${lit:-0}" -gt 40
    check "$how $file: names the frames as the folder was given" grep -q -x "wrote $out/frame_01_2.00s.png" "$out.stdout"
  else
    check "$how $file: renders nothing" test ! -e "$out"
  fi
done

# A decoded file plays its loop through the pipe as the same file read directly does: a
# 4 s sweep, whose frame at 12 s is led in from 4 s, behind what the stream still holds after
# the frame at 10 s, so that the decoder starts again in the middle of a pass.
sox -n -r 44100 -c 2 sweep.ogg synth 4 sine 200:8000 vol 0.5
sox sweep.ogg -e floating-point -b 32 sweep.wav
for kind in ogg wav; do
  run_sh "sweep.$kind" --headless "loop-$kind" --times 10,12 --size 400x100 --settings red.bin >"loop-$kind.out" 2>&1
  check "run.sh plays sweep.$kind at 10 s and 12 s" test $? -eq 0
done
for frame in frame_00_10.00s frame_01_12.00s; do
  check "the decoded sweep's $frame is the WAV's ($(lit_pixels "loop-ogg/$frame.png") against $(lit_pixels "loop-wav/$frame.png") bar pixels)" \
    cmp -s "loop-ogg/$frame.png" "loop-wav/$frame.png"
done

# Names in other scripts: the file, its folder, the output folder and the settings file.
mkdir -p "音楽 ü"
cp tone.wav "音楽 ü/曲 Ä.wav"
cp tone.ogg "音楽 ü/曲 Ä.ogg"
settings_file "設定 ß.bin" 0 0x000000FF 0 0
for song in "音楽 ü/曲 Ä.wav" "音楽 ü/曲 Ä.ogg" "$work/音楽 ü/曲 Ä.ogg"; do
  rm -rf "出力 é"
  run_sh "$song" --headless "出力 é" --times 0.5 --size 400x100 --settings "設定 ß.bin" >names.out 2>&1
  check "run.sh plays $song into 出力 é" test $? -eq 0
  check "and says where, as given" grep -q -x "wrote 出力 é/frame_00_0.50s.png" names.out
  lit=$(lit_pixels "出力 é/frame_00_0.50s.png")
  check "the tone of $song shows (${lit:-no} bar pixels)" test "${lit:-0}" -gt 40
done
check "the settings in 設定 ß.bin are read and kept" cmp -s "設定 ß.bin" red.bin
cp "設定 ß.bin" kept.before
preview "音楽 ü/曲 Ä.wav" --run-for 0.5 --settings "設定 ß.bin" >names-run.out 2>&1
check "a timed run with the settings in 設定 ß.bin exits 0" test $? -eq 0
check "and keeps them there" cmp -s "設定 ß.bin" kept.before
# The title names a decoded file without its folders, with the length sox measures.
run_sh "音楽 ü/曲 Ä.ogg" --run-for 120 --settings red.bin >title-run.out 2>&1 &
player=$!
"$here/../../cmake/wine-run.sh" "$bin/key_sender.exe" lit 60000 quit 0 >title-keys.out 2>&1
wait $player
check "a timed run of 曲 Ä.ogg through run.sh, ended by Q: exit 0" test $? -eq 0
title=$(tr -d '\r' <title-keys.out | grep "^title: " | tail -2 | head -1)
check "the title names it and its length: $title" grep -q -x \
  "title: Nelk Spectrum analyser preview - 曲 Ä\.ogg - playing 0:0[0-4] / 0:04 - automatic gain +[0-9.]* dB - loudest -[0-9.]* dB" <<<"$title"
rm -f "新しい 設定.bin"
preview --run-for 0.5 --settings "新しい 設定.bin" >names-new.out 2>&1
check "a settings file of a new name is written" test "$(stat -c %s "新しい 設定.bin" 2>/dev/null)" = 20

# A three-hour 44.1 kHz stereo WAV (sparse: silence, with the tone in its last second) and a
# three-minute one: the end plays, and the peak working set of a few seconds' play differs
# by under 10 %.
long_wav() {
  python3 - "$@" <<'PY'
import math, struct, sys
path, seconds = sys.argv[1], int(sys.argv[2])
rate = 44100
data = seconds * rate * 4
tone = b"".join(struct.pack("<hh", *(2 * [int(30000 * math.sin(2 * math.pi * 1000 * i / rate))])) for i in range(rate))
with open(path, "wb") as f:
    f.write(struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + data, b"WAVE", b"fmt ", 16, 1, 2, rate, rate * 4, 4, 16, b"data", data))
    f.truncate(44 + data)
    f.seek(44 + data - len(tone))
    f.write(tone)
PY
}
long_wav three-hours.wav 10800
long_wav three-minutes.wav 180
run_sh three-hours.wav --headless long --times 10799.5 --size 400x100 --settings red.bin >long.out 2>&1
check "run.sh plays the last second of three hours" test $? -eq 0
lit=$(lit_pixels long/frame_00_10799.50s.png)
check "the tone there shows (${lit:-no} bar pixels)" test "${lit:-0}" -gt 40
peak() { sed -n 's/^preview_peak_working_set \([0-9.]*\) MiB.*/\1/p' "$1"; }
for length in three-minutes three-hours; do
  preview "$length.wav" --run-for 3 --settings red.bin >"$length.out" 2>&1
done
short=$(peak three-minutes.out)
long=$(peak three-hours.out)
echo "peak working set: three minutes ${short:-none} MiB, three hours ${long:-none} MiB"
check "three hours take the memory of three minutes (${long:-none} against ${short:-none} MiB)" \
  python3 -c "import sys; s, l = map(float, sys.argv[1:3]); sys.exit(not (s > 0 and abs(l - s) <= 0.1 * s))" "${short:-0}" "${long:-0}"

echo "file tests: $failures failed"
[ "$failures" -eq 0 ]
