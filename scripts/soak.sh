#!/usr/bin/env bash
# Soaks the preview: its panels play for N minutes while a seeded random schedule resizes,
# shows and hides them, changes every setting, opens and closes the settings dialogs, creates
# and destroys panels, pauses and seeks, and makes the stand-in player fail its calls. Every
# minute it prints the process's GDI objects, USER objects, handles and heap bytes; it ends
# with exit code 1 and one line naming the figure when one grows past its bound after the
# warm-up. It runs alone on a virtual display: the GDI count also sees other programs' objects.
# Usage: bash scripts/soak.sh --minutes N [--seed S] [preview options, as --panels 4 or a
# WAV file]; by default 3 panels at 640x360 on the demo signal.
# With NELK_PREVIEW_EXE set, that program is run as it stands on the Wine display already
# there, with nothing set up or built (for the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: bash scripts/soak.sh --minutes N [--seed S] [preview options] [file.wav]"

minutes=
soak_args=()
preview_args=(--panels 3 --size 640x360)
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes=${2:-}; shift 2 || { echo "$usage" >&2; exit 2; } ;;
    --seed) soak_args+=(--seed "${2:-}"); shift 2 || { echo "$usage" >&2; exit 2; } ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) preview_args+=("$1"); shift ;;
  esac
done
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || [ "$minutes" -lt 1 ]; then
  echo "soak.sh: --minutes needs whole minutes, 1 or more" >&2
  echo "$usage" >&2
  exit 2
fi

status=0
if [ -n "${NELK_PREVIEW_EXE:-}" ]; then
  "$root/cmake/wine-run.sh" "$NELK_PREVIEW_EXE" --soak "$minutes" "${soak_args[@]}" "${preview_args[@]}" || status=$?
else
  "$root/scripts/setup.sh" >/dev/null
  "$root/scripts/build-windows.sh" nelk_preview >&2
  NELK_FORCE_XVFB=1 "$root/scripts/with-wine-display.sh" wine "$root/build/windows/bin/nelk_preview.exe" \
    --soak "$minutes" "${soak_args[@]}" "${preview_args[@]}" || status=$?
fi
# 1 and 2 come with the preview's own line; anything else is a crash (its seed is printed above).
if [ "$status" -gt 2 ]; then echo "soak.sh: FAILED: the preview ended with exit code $status" >&2; fi
exit "$status"
