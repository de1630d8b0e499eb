#!/usr/bin/env bash
# The preview's options as a user meets them: --size beyond the screen and down to its
# smallest, headless; the console's lines and paths; run.sh's usage and --help; --run-for's
# figure with and without a display. Wine's sound drivers are off, as in preview_test.sh.
# Usage: options_test.sh <folder of nelk_preview.exe> <scratch folder>
source "$(dirname "$0")/silent_start.sh"
source "$here/../../scripts/utf8-locale.sh"
cd "$work" || exit 1
settings_file red.bin 0 0x000000FF 0 0
no_cr() { ! grep -q $'\r' "$1"; }

# Headless frames have the size asked for, beyond the screen (1280 x 1024 here) and down to
# the smallest; the largest size is in the help, and one beyond it is refused.
screen=$(xdpyinfo 2>/dev/null | sed -n 's/ *dimensions: *\([0-9x]*\) pixels.*/\1/p')
echo "screen: ${screen:-unknown}"
for size in 4000x300 300x2000 16x16; do
  preview --headless "size $size" --times 2 --size "$size" --gain 8 --settings red.bin >"size-$size.out" 2>&1
  check "--size $size: exit 0" test $? -eq 0
  read -r w h lit < <(python3 "$here/png_pixels.py" "size $size/frame_00_2.00s.png" 2>/dev/null)
  check "--size $size: the frame is ${w:-?}x${h:-?}" test "${w:-0}x${h:-0}" = "$size"
  check "--size $size: lines end in LF" no_cr "size-$size.out"
  check "--size $size: the path as given, with /" grep -q -x "wrote size $size/frame_00_2.00s.png" "size-$size.out"
done
read -r _ _ wide_lit < <(python3 "$here/png_pixels.py" "size 4000x300/frame_00_2.00s.png" 2>/dev/null)
check "the 4000 px frame holds bars (${wide_lit:-0} bar pixels)" test "${wide_lit:-0}" -gt 100
preview --help >help.out 2>&1
check "--help exits 0" test $? -eq 0
check "--help states the largest size" grep -q "from 16 to 8192" help.out
check "--help's lines end in LF" no_cr help.out
preview --headless beyond --size 8193x100 >beyond.out 2>&1
check "a size beyond the largest is refused with exit code 2" test $? -eq 2
check "saying the sizes it takes" grep -q -x "nelk_preview: --size needs WxH, each from 16 to 8192" beyond.out
check "writing nothing" test ! -e beyond

# Each option at each bound, the ones inside taken and the ones beyond refused with the range
# the help gives. Each row, split at "|": the arguments (split at spaces), and "" for taken
# (the run goes on to the file, which is not there: exit 1), or the one line that refuses them
# (exit 2, followed by where the help is). The file comes first, so that a value left out at
# the end is missing.
panels="--panels needs a whole number from 1 to 8"
sizes="--size needs WxH, each from 16 to 8192"
gains="--gain needs a number from 0.0001 to 1000"
runs="--run-for needs seconds above 0, at most 3600"
times="--times needs seconds of 0 or more, as --times 1,2.5,10"
option_rows=(
  "--panels 0|$panels" "--panels 1|" "--panels 8|" "--panels 9|$panels" "--panels 2.0|$panels" "--panels|$panels"
  "--size 15x100|$sizes" "--size 16x100|" "--size 8192x100|" "--size 8193x100|$sizes"
  "--size 100x15|$sizes" "--size 100x16|" "--size 100x8192|" "--size 100x8193|$sizes"
  "--size 8192x8192|" "--size 100x|$sizes" "--size +100x100|$sizes" "--size=16x8192|"
  "--gain 0|$gains" "--gain 0.00009|$gains" "--gain 0.0001|" "--gain 1000|" "--gain 1000.1|$gains" "--gain nan|$gains"
  "--run-for 0|$runs" "--run-for 0.001|" "--run-for 3600|" "--run-for 3600.1|$runs" "--run-for inf|$runs"
  "--times 0|" "--times 0,14.5|" "--times -0.5|$times" "--times 1,,2|$times" "--times 1,|$times" "--times=|$times"
  "--headless|--headless needs a folder" "--headless --panels 2|--headless needs a folder"
  "--settings|--settings needs a file name"
  "--shown-length 0|" "--shown-length -1|--shown-length needs seconds of 0 or more"
  "--frames 2|unknown option --frames" "--configure=1|unknown option --configure=1"
)
for row in "${option_rows[@]}"; do
  IFS="|" read -r arguments refusal <<<"$row"
  read -r -a split <<<"$arguments"
  preview none.wav "${split[@]}" >option.out 2>&1
  status=$?
  said=$(tr -d '\r' <option.out)
  if [ -z "$refusal" ]; then
    check "$arguments is taken: exit 1 ($status), the missing file named: $said" \
      test "$status" -eq 1 -a "$said" = "nelk_preview: cannot play none.wav: no such file"
  else
    check "$arguments is refused: exit 2 ($status): $said" \
      test "$status" -eq 2 -a "$said" = "nelk_preview: $refusal"$'\n'"see run.sh --help"
  fi
done
# "--" ends the options: what follows is the file, whatever its name.
preview -- --panels >dashes.out 2>&1
check "after --, --panels is a file's name: exit 1 ($?)" test $? -eq 1
check "which is not there" grep -q -x "nelk_preview: cannot play --panels: no such file" <(tr -d '\r' <dashes.out)
# The sizes at the bounds are drawn whole.
for size in 8192x16 16x8192; do
  preview --headless "bound $size" --times 2 --size "$size" --gain 8 --settings red.bin >"bound-$size.out" 2>&1
  read -r w h _ < <(python3 "$here/png_pixels.py" "bound $size/frame_00_2.00s.png" 2>/dev/null)
  check "--size $size: the frame is ${w:-?}x${h:-?}" test "${w:-0}x${h:-0}" = "$size"
done

# run.sh reads the arguments as the preview does: its own settings file goes before the user's
# options, so that a value left out at the end is named as missing; "--" ends the options; an
# option it does not know goes to the preview, which names it, before any file is looked at.
sox -n -r 44100 -c 2 tone.ogg synth 1 sine 1000 vol 0.9 2>/dev/null
cp tone.ogg -- -tone.ogg
run_rows=(
  "tone.ogg --headless|2|nelk_preview: --headless needs a folder"
  "--headless|2|nelk_preview: --headless needs a folder"
  "tone.ogg --settings|2|nelk_preview: --settings needs a file name"
  "--panels 0 tone.ogg|2|nelk_preview: --panels needs a whole number from 1 to 8"
  "--frames 3 tone.ogg|2|nelk_preview: unknown option --frames"
  "--frames 3 missing.ogg|2|nelk_preview: unknown option --frames"
  "-- -tone.ogg --headless|2|nelk_preview: unexpected argument '--headless'; only one file can be played"
  "--times=0.5 --headless=dashes --size 100x16 -- -tone.ogg|0|"
)
for row in "${run_rows[@]}"; do
  IFS="|" read -r arguments code says <<<"$row"
  read -r -a split <<<"$arguments"
  run_sh "${split[@]}" >run-row.out 2>run-row.err
  status=$?
  said=$(tr -d '\r' <run-row.err | grep -v -E "^(wine|[0-9a-f]{4}:)" | head -1)
  check "run.sh $arguments: exit $code ($status), saying: ${said:-nothing}" test "$status" -eq "$code" -a "$said" = "$says"
done
check "run.sh plays -tone.ogg after --" grep -q -x "wrote dashes/frame_00_0.50s.png" run-row.out

# run.sh's usage names every format it takes; --help prints the help alone and renders
# nothing, with a display and without one.
for display in with without; do
  if [ "$display" = with ]; then
    run_sh --help >"help-$display.out" 2>&1
  else
    env -u DISPLAY NELK_PREVIEW_WINE_DISPLAY="$DISPLAY" NELK_PREVIEW_EXE="$bin/nelk_preview.exe" \
      bash "$here/../../scripts/run.sh" --help >"help-$display.out" 2>&1
  fi
  check "run.sh --help $display a display: exit 0" test $? -eq 0
  check "the usage line names every format" \
    test "$(head -1 "help-$display.out")" = "usage: bash scripts/run.sh [options] [file.wav | file.ogg | file.oga | file.flac | file.mp3]"
  check "then the preview's options, and nothing else" \
    test "$(tail -n +2 "help-$display.out")" = "$(tail -n +2 help.out)"
done

# --run-for prints its figure with a display and without one (run.sh then plays in a window
# on a display of its own).
for display in with without; do
  if [ "$display" = with ]; then
    run_sh --run-for 1 --settings red.bin >"timed-$display.out" 2>&1
  else
    env -u DISPLAY NELK_PREVIEW_WINE_DISPLAY="$DISPLAY" NELK_PREVIEW_EXE="$bin/nelk_preview.exe" \
      bash "$here/../../scripts/run.sh" --run-for 1 --settings red.bin >"timed-$display.out" 2>&1
  fi
  check "run.sh --run-for 1 $display a display: exit 0" test $? -eq 0
  check "prints its CPU figure" grep -q "^preview_cpu_per_playback_second [0-9]*x[0-9]* demo [0-9.]* s" "timed-$display.out"
  check "and its peak working set" grep -q "^preview_peak_working_set [0-9.]* MiB (demo)$" "timed-$display.out"
  check "renders no frames" test "$(grep -c -E "^wrote|no display" "timed-$display.out")" -eq 0
  check "lines end in LF" no_cr "timed-$display.out"
done

# A window larger than the screen's work area is made to fit it, saying so in one line; one
# that fits says nothing. Also after a headless run of a tall frame, whose desktop Wine takes
# for the screen in the programs its server starts later.
read -r screen_width screen_height < <(tr x ' ' <<<"${screen:-0x0}")
preview --headless tall --size 16x4000 --times 1 --settings red.bin >tall.out 2>&1
check "a tall headless frame first: exit 0" test $? -eq 0
for size in 4000x300 300x3000 800x160; do
  preview --size "$size" --run-for 0.5 --settings red.bin >"fit-$size.out" 2>"fit-$size.err"
  check "a window of $size: exit 0" test $? -eq 0
  said=$(tr -d '\r' <"fit-$size.err" | grep -v -E "^(wine|[0-9a-f]{4}:)|no sound output device")
  read -r panel_width panel_height < <(sed -n 's/^preview_cpu_per_playback_second \([0-9]*\)x\([0-9]*\) .*/\1 \2/p' "fit-$size.out")
  if [ "$size" = 800x160 ]; then
    check "the window of $size fits and says nothing: ${said:-nothing}" test -z "$said"
    check "its panel is ${panel_width:-?}x${panel_height:-?}" test "${panel_width:-0}x${panel_height:-0}" = 792x152
  else
    check "the window of $size is made to fit: ${said:-nothing}" grep -q -x \
      "nelk_preview: a window of $size does not fit the screen's work area ([0-9]*x[0-9]*): it is [0-9]*x[0-9]*" <<<"$said"
    check "its panel (${panel_width:-?}x${panel_height:-?}) within the screen (${screen:-?})" \
      test "${panel_width:-99999}" -lt "${screen_width:-0}" -a "${panel_height:-99999}" -lt "${screen_height:-0}"
  fi
done

# --configure with a window opens the first panel's settings dialog at the start.
preview --configure --run-for 120 --settings red.bin >configure.out 2>&1 &
player=$!
"$here/../../cmake/wine-run.sh" "$bin/key_sender.exe" dialog 60000 quit 0 >configure-keys.out 2>&1
wait $player
check "--configure with a window: exit 0" test $? -eq 0
check "the settings dialog is open: $(grep "^dialog:" configure-keys.out)" \
  grep -q -x "dialog: Nelk Spectrum Configuration" <(tr -d '\r' <configure-keys.out)

echo "option tests: $failures failed"
[ "$failures" -eq 0 ]
