#!/usr/bin/env bash
# Makes the Wine prefix of the environment (scripts/wine-env.sh) ready, if no run is using it:
# a prefix given in WINEPREFIX is made (32-bit) and set up in place; the project's own prefixes,
# one per display, are copies of one template, made and set up once (a copy takes about a second
# where making a prefix takes Wine ten or more), and those no run has used for a week are removed.
# With --template and no WINEPREFIX given, only the template is made (for the machine's setup).
set -euo pipefail
given=${WINEPREFIX:-}
# Made quietly and with Mono and Gecko left out, whatever the caller's debug channels and
# overrides: wineboot would otherwise offer to install them.
unset WINEDEBUG WINEDLLOVERRIDES
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

# Makes the prefix $1 and gives it the project's settings, where it lacks them.
set_up() {
  local WINEPREFIX=$1
  export WINEPREFIX
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  # Unmanaged windows: with no window manager on the virtual display, hiding or destroying a
  # managed top-level window waits about 2 s for the window manager that never answers. On a
  # desktop the window manager then neither frames nor moves the preview's window.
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
  # Wine's own fonts (fonts-wine: Marlett draws the caption buttons, its Tahoma the dialogs),
  # which Wine reads from the prefix's Fonts folder only: copied there, the missing ones.
  if [ -d "$wine_fonts" ]; then
    cp -n -p "$wine_fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
}
wine_fonts=/usr/share/wine/fonts

runs_lock=.nelk-runs.lock  # held by every run in a prefix (scripts/with-wine-display.sh)
template=$nelk_wine_prefixes/template
if [ "${1:-}" = --template ] && [ -z "$given" ]; then
  mkdir -p "$nelk_wine_prefixes"
  exec {making}>>"$nelk_wine_prefixes/.template.lock"
  flock -x "$making"
  set_up "$template"
  echo "wine prefix template: $template"
  exit 0
fi
mkdir -p "$WINEPREFIX"
exec {held}>>"$WINEPREFIX/$runs_lock"
if flock -xn "$held"; then
  if [[ "$WINEPREFIX" == "$nelk_wine_prefixes"/* ]] && [ "$WINEPREFIX" != "$template" ] &&
    [ ! -e "$WINEPREFIX/.nelk-copied" ]; then
    exec {making}>>"$nelk_wine_prefixes/.template.lock"
    flock -x "$making"
    set_up "$template"
    find "$WINEPREFIX" -mindepth 1 -maxdepth 1 ! -name "$runs_lock" -exec rm -rf {} +
    cp -a "$template/." "$WINEPREFIX/"
    touch "$WINEPREFIX/.nelk-copied"
    flock -u "$making"
    for old in "$nelk_wine_prefixes"/display-*; do
      [ -n "$(find "$old/$runs_lock" -mtime +7 2>/dev/null)" ] || continue
      (flock -xn 9 && rm -rf "$old") 9>>"$old/$runs_lock" || true
    done
  fi
  set_up "$WINEPREFIX"
else
  flock -s "$held"  # in use, or being made: then once it is made
fi
echo "wine prefix: $WINEPREFIX"
