#!/usr/bin/env bash
# Runs a command with Wine's sound drivers switched off in the prefix (HKCU\Software\Wine\Drivers
# "Audio" set to no driver), so that a machine with sound takes the path of one without, then
# puts the prefix's own setting back. Runs inside scripts/with-wine-display.sh.
set -uo pipefail
key='HKCU\Software\Wine\Drivers'
earlier=$(wine reg query "$key" /v Audio 2>/dev/null | tr -d '\r' | awk '$1 == "Audio" { sub(/^ *Audio +REG_SZ */, ""); print; found = 1 } END { exit !found }')
had_value=$?
wine reg add "$key" /v Audio /t REG_SZ /d "" /f >/dev/null 2>&1
status=0
"$@" || status=$?
if [ "$had_value" -eq 0 ]; then
  wine reg add "$key" /v Audio /t REG_SZ /d "$earlier" /f >/dev/null 2>&1
else
  wine reg delete "$key" /v Audio /f >/dev/null 2>&1
fi
exit $status
