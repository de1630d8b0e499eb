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

echo "option tests: $failures failed"
[ "$failures" -eq 0 ]
