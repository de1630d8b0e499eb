#!/usr/bin/env bash
# Runs a command on an X display with one wineserver kept alive for its whole length, so that
# every Wine program of the run starts fast and shares the display: the caller's display, or a
# virtual one of its own (Xvfb) when there is none or NELK_FORCE_XVFB is set.
# Runs side by side: the prefix (without WINEPREFIX given, the display's own, scripts/wine-env.sh)
# is held by every run in it, and its server is ended only by the last run that leaves it, or
# at the start of a run that finds no other one there (a server left from a run without a
# display would hand its display-less desktop on).
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")

xvfb=
stop_xvfb() { [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; } || true; }
trap stop_xvfb EXIT
if [ -n "${DISPLAY:-}" ] && [ -z "${NELK_FORCE_XVFB:-}" ]; then
  "$here/check-display.sh" "$(basename "$0")"
else
  # Xvfb takes the first free display number itself and writes it on the pipe once it listens,
  # so that runs started at the same moment never pick the same one.
  numbers=$(mktemp -u)
  mkfifo "$numbers"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numbers" >/dev/null 2>&1 </dev/null &
  xvfb=$!
  number=
  read -r -t 60 number <"$numbers" || true
  rm -f "$numbers"
  [ -n "$number" ] || { echo "$(basename "$0"): the virtual display (Xvfb) did not start" >&2; exit 1; }
  export DISPLAY=:$number
fi
source "$here/wine-env.sh"
"$here/wine-prefix.sh" >/dev/null

exec {held}>>"$WINEPREFIX/.nelk-runs.lock"
if flock -xn "$held"; then wineserver -k 2>/dev/null || true; fi
flock -s "$held"
touch "$WINEPREFIX/.nelk-runs.lock"  # when a run last used it

# The persistent server and the services Wine starts with the first program must not hold the
# caller's output pipes, or whoever reads them (CTest) waits for ever, nor the lock. wineserver
# returns once its server is ready to take programs (or finds one running), and leaves it running.
wineserver -p >/dev/null 2>&1 </dev/null {held}>&- || true
wine cmd /c exit >/dev/null 2>&1 </dev/null {held}>&- || true
status=0
"$@" {held}>&- || status=$?
flock -u "$held"
if flock -xn "$held"; then wineserver -k 2>/dev/null || true; fi
exit $status
