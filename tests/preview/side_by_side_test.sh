#!/usr/bin/env bash
# Runs side by side through scripts/with-wine-display.sh, as a user starts them: a preview
# window plays; a second window opens on the same display and ends; a headless run renders on
# a display of its own; the first window is still there and playing, and ends when told to.
# Once in the prefix the tests run in (a preview beside scripts/test.sh), once in the displays'
# own prefixes (no WINEPREFIX, under a cache folder here), in which a server left by a program
# without a display is not handed on to the window, and each display's prefix is made once.
# Usage: side_by_side_test.sh <folder of nelk_preview.exe> <scratch folder>
source "$(dirname "$0")/silent_start.sh"
cd "$work" || exit 1
scripts=$here/../../scripts
settings_file red.bin 0 0x000000FF 0 0

preview_windows() { xwininfo -root -tree 2>/dev/null | grep -c '"Nelk Spectrum analyser preview' || true; }
windows_at_least() { test "$(preview_windows)" -ge "$1"; }
alive() { kill -0 "$1" 2>/dev/null; }
ended() { ! alive "$1"; }

# $1 names the case; the rest is the environment of every run in it (env's arguments).
side_by_side() {
  local case=$1
  shift
  local run=(env "$@" "$scripts/with-wine-display.sh")
  "${run[@]}" wine "$bin/nelk_preview.exe" --run-for 3600 --settings red.bin >"$case-first.out" 2>&1 &
  local first=$!
  check "$case: the first window opens" wait_for 300 windows_at_least 1
  local started
  started=$(now)

  "${run[@]}" wine "$bin/nelk_preview.exe" --run-for 2 --settings red.bin >"$case-second.out" 2>&1 &
  local second=$! both=
  while alive "$second"; do
    windows_at_least 2 && both=1
    sleep 0.1
  done
  wait "$second"
  check "$case: a second window on the same display runs to its end (exit $?)" grep -q "^preview_cpu_per_playback_second .* 2\.[0-9]* s played" "$case-second.out"
  check "$case: the two windows were open together" test -n "$both"

  env -u DISPLAY "$@" "$scripts/with-wine-display.sh" wine "$bin/nelk_preview.exe" --headless "$case-frames" --times 1 --size 200x60 \
    --settings red.bin >"$case-headless.out" 2>&1
  check "$case: a headless run beside it exits 0" test $? -eq 0
  check "$case: and writes its frame" test -f "$case-frames/frame_00_1.00s.png"

  check "$case: the first window still runs" alive "$first"
  check "$case: and is still open" windows_at_least 1
  local told
  told=$(now)
  # A window already gone is not waited for (the key sender's five minutes).
  ! alive "$first" || "${run[@]}" wine "$bin/key_sender.exe" quit 0 >"$case-keys.out" 2>&1
  check "$case: the first window ends when told" wait_for 300 ended "$first"
  wait "$first"
  check "$case: with exit code 0 (exit $?)" grep -q "^preview_cpu_per_playback_second" "$case-first.out"
  local played
  played=$(played_seconds "$case-first.out")
  check "$case: having played all along (${played:-no} s, at least the $(python3 -c "print(f'{$told - $started:.1f}')") s from its window to the key)" \
    python3 -c "import sys; sys.exit(not ${played:-0} >= $told - $started - 0.5)"
}

side_by_side shared

# The displays' own prefixes, made here from a template of their own. A server started in the
# display's prefix by a program without a display, and left running, would give the window
# a desktop without a display: the first run on the display ends it.
cache=$work/cache
own=(-u WINEPREFIX XDG_CACHE_HOME="$cache" "WINEDLLOVERRIDES=mscoree,mshtml,winepulse.drv,winealsa.drv,wineoss.drv=")
env "${own[@]}" "$scripts/wine-prefix.sh" >prefix.out 2>&1
check "the display's prefix is made" grep -q "^wine prefix: $cache/nelk-wine/display-" prefix.out
display_prefix=$(sed -n 's/^wine prefix: //p' prefix.out)
WINEPREFIX=$display_prefix env -u DISPLAY sh -c 'wineserver -p; wine cmd /c exit' >/dev/null 2>&1
side_by_side own "${own[@]}"
listed() { (cd "$cache/nelk-wine" && ls -d */ | tr -d / | sort | tr '\n' ' '); }
before=$(listed)
check "a template and one prefix per display were made ($before)" \
  test "$(wc -w <<<"$before")" -eq 3 -a -n "$(grep -w template <<<"$before")"
copied=$(stat -c %.9Y "$display_prefix/.nelk-copied" 2>/dev/null)
env "${own[@]}" "$scripts/with-wine-display.sh" true
check "a display's prefix is made once ($(listed))" \
  test "$(listed)" = "$before" -a "$(stat -c %.9Y "$display_prefix/.nelk-copied" 2>/dev/null)" = "$copied"
no_server() { ! WINEPREFIX=$1 wineserver -k 2>/dev/null; }
for prefix in "$cache"/nelk-wine/display-*; do
  check "no server is left in $(basename "$prefix") by the last run" no_server "$prefix"
done

rm -rf "$cache"  # three prefixes
echo "side by side tests: $failures failed"
[ "$failures" -eq 0 ]
