#!/usr/bin/env bash
# Runs a command on a virtual X display with one wineserver kept alive for its whole length,
# so that every Wine program of the run starts fast and shares the display.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

# A wineserver left from a run without a display would hand its display-less desktop on.
wineserver -k 2>/dev/null || true

inner='
  # The persistent server and the services Wine starts with the first program must not hold
  # the caller'"'"'s output pipes, or whoever reads them (CTest) waits for ever. wineserver
  # returns once its server is ready to take programs, and leaves it running.
  wineserver -p >/dev/null 2>&1 </dev/null
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  status=0
  "$@" || status=$?
  wineserver -k 2>/dev/null || true
  exit $status
'
if [ -n "${DISPLAY:-}" ] && [ -z "${NELK_FORCE_XVFB:-}" ]; then
  bash -c "$inner" inner "$@"
else
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$inner" inner "$@"
fi
