# Sourced: the Wine environment of the project's programs. The prefix, the debug channels and
# the DLL overrides keep a value the caller has already given (a test's own WINEDEBUG=+heap);
# the architecture is always 32-bit.
# Without a prefix given, each X display has a prefix of its own under nelk_wine_prefixes (a
# copy of its template, scripts/wine-prefix.sh), and programs without a display one more: a
# prefix's server then always serves the one display, and runs on two displays never meet.
nelk_wine_prefixes=${XDG_CACHE_HOME:-$HOME/.cache}/nelk-wine
if [ -z "${WINEPREFIX:-}" ]; then
  if [ -n "${DISPLAY:-}" ]; then
    WINEPREFIX=$nelk_wine_prefixes/display-${DISPLAY//[^0-9A-Za-z.]/_}
  else
    WINEPREFIX=$nelk_wine_prefixes/no-display
  fi
fi
export WINEPREFIX
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# Without a sound card, Wine's ALSA driver finds nothing to play on and only prints ALSA's
# errors: it is left out (PulseAudio, the driver Wine tries first, still plays where a server
# runs). A machine with ALSA devices, or an ALSA configuration of the user's own, keeps it.
if ! compgen -G "/dev/snd/pcmC*" >/dev/null && [ ! -e "$HOME/.asoundrc" ] && [ ! -e /etc/asound.conf ] &&
  [[ "$WINEDLLOVERRIDES" != *winealsa* ]]; then
  WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winealsa.drv="
fi
