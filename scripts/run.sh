#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the preview of the panel on the demo
# signal, or on the WAV file given (other arguments go to the preview; --help lists them).
# With a display the preview opens a window; without one it renders frames under Xvfb into
# out/preview-frames and names the folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >/dev/null
scripts/build-windows.sh

args=()
for arg in "$@"; do
  # A WAV file is handed over as an absolute path, which Wine maps to its Z: drive.
  if [ -f "$arg" ]; then args+=("Z:$(realpath "$arg")"); else args+=("$arg"); fi
done

if [ -n "${DISPLAY:-}" ]; then
  scripts/with-wine-display.sh wine build/windows/bin/nelk_preview.exe "${args[@]}"
else
  out="$PWD/out/preview-frames"
  mkdir -p "$out"
  NELK_FORCE_XVFB=1 scripts/with-wine-display.sh \
    wine build/windows/bin/nelk_preview.exe --headless "Z:$out" "${args[@]}"
  echo "no display: the preview's frames are in $out"
fi
