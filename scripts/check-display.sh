#!/usr/bin/env bash
# Exits 1 with one line, named after the caller ($1), when DISPLAY names an X display that
# cannot be opened: Wine would start there without a window or a word, and never end.
# A display of this machine that is not there fails at once (it has no socket); one that is
# there answers, however slowly a loaded machine lets it (xdpyinfo's round trips took over 8 s
# on one), so only a display at another address is given up after 8 s. Before the machine's
# setup has installed xdpyinfo (x11-utils) nothing is checked: scripts/with-wine-display.sh
# checks again, after the setup.
set -uo pipefail
command -v xdpyinfo >/dev/null || exit 0
case "$DISPLAY" in
  :* | unix:*) answer_seconds=600 ;;
  *) answer_seconds=8 ;;
esac
timeout "$answer_seconds" xdpyinfo >/dev/null 2>&1 && exit 0
echo "$1: cannot open the X display \"$DISPLAY\" (DISPLAY): start it, or unset DISPLAY for headless frames on a virtual display" >&2
exit 1
