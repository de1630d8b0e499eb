#!/usr/bin/env bash
# Exits 1 with one line, named after the caller ($1), when DISPLAY names an X display that
# cannot be opened: Wine would start there without a window or a word, and never end.
# A display at an address that does not answer is given up after 8 s. Before the machine's
# setup has installed xdpyinfo (x11-utils) nothing is checked: scripts/with-wine-display.sh
# checks again, after the setup.
set -uo pipefail
command -v xdpyinfo >/dev/null || exit 0
timeout 8 xdpyinfo >/dev/null 2>&1 && exit 0
echo "$1: cannot open the X display \"$DISPLAY\" (DISPLAY): start it, or unset DISPLAY for headless frames on a virtual display" >&2
exit 1
