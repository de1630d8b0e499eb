#!/usr/bin/env bash
# Creates the project's Wine prefix (32-bit) if it is not there yet.
set -euo pipefail
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-nelk}"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
echo "wine prefix: $WINEPREFIX"
