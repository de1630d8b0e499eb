#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix, quietly.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-env.sh"
# Run outside scripts/with-wine-display.sh, a program may find its prefix not made yet.
[ -f "$WINEPREFIX/system.reg" ] || "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-prefix.sh" >/dev/null
exec wine "$@"
