#!/usr/bin/env bash
# DISPLAY naming an X display that is not there, for the preview (scripts/run.sh) and for every
# run on a display (scripts/with-wine-display.sh): one line naming the display and saying what
# to do, and exit code 1, at once rather than a run without a window that never ends.
# Usage: missing_display_test.sh <folder of nelk_preview.exe> <scratch folder>
set -uo pipefail
bin=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
cd "$work" || exit 1
source "$here/checks.sh"

# A display number no X server holds here; and a display over TCP on this machine, which refuses.
number=500
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
ended() { ! kill -0 "$1" 2>/dev/null; }
for display in ":$number" "127.0.0.1:$number.0"; do
  for who in run.sh with-wine-display.sh; do
    case $who in
      run.sh) command=(env NELK_PREVIEW_EXE="$bin/nelk_preview.exe" bash "$here/../../scripts/run.sh" --run-for 1) ;;
      *) command=(bash "$here/../../scripts/with-wine-display.sh" true) ;;
    esac
    started=$(now)
    env -u NELK_FORCE_XVFB -u NELK_PREVIEW_WINE_DISPLAY DISPLAY="$display" "${command[@]}" >"$who.out" 2>&1 &
    run=$!
    check "$who on $display ends" wait_for 60 ended $run
    kill $run 2>/dev/null
    wait $run
    status=$?
    echo "$who on $display: exit $status after $(python3 -c "print(f'{$(now) - $started:.2f}')") s"
    check "$who on $display: exit code 1" test $status -eq 1
    check "$who on $display: one line" test "$(wc -l <"$who.out")" -eq 1
    check "$who on $display: naming the display and what to do" \
      grep -q -F "$who: cannot open the X display \"$display\" (DISPLAY): start it, or unset DISPLAY for headless frames" "$who.out"
  done
done

echo "missing display tests: $failures failed"
[ "$failures" -eq 0 ]
