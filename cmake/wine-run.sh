#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's prefix, quietly.
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-nelk}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
