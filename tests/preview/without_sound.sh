#!/usr/bin/env bash
# Runs a command with Wine's sound drivers left out of its programs (DLL overrides in the
# environment), so that a machine with sound takes the path of one without. Nothing in the
# prefix changes: a run stopped half-way leaves the prefix's sound as it was. Runs inside
# scripts/with-wine-display.sh.
set -uo pipefail
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winepulse.drv,winealsa.drv,wineoss.drv="
exec "$@"
