# Sourced: the Wine environment of the project's programs. The prefix, the debug channels and
# the DLL overrides keep a value the caller has already given (a test's own WINEDEBUG=+heap);
# the architecture is always 32-bit.
export WINEPREFIX="${WINEPREFIX:-$HOME/.wine-nelk}"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
