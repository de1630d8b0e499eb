#!/usr/bin/env bash
# Creates the project's Wine prefix (32-bit) if it is not there yet.
set -euo pipefail
# Made quietly and with Mono and Gecko left out, whatever the caller's debug channels and
# overrides: wineboot would otherwise offer to install them.
unset WINEDEBUG WINEDLLOVERRIDES
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
# Unmanaged windows: with no window manager on the virtual display, hiding or destroying a
# managed top-level window waits about 2 s for the window manager that never answers.
if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  wineserver -w || true
fi
# No crash dialog: on the virtual display nobody closes it, and a program that crashes would
# hang its test instead of failing it. The debugger prints its backtrace and the program ends.
if ! grep -q '"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
  wineserver -w || true
fi
echo "wine prefix: $WINEPREFIX"
