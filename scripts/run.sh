#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the preview of the panel on the demo
# signal, or on the audio file given: a WAV file as it is; OGG Vorbis, FLAC and MP3 decoded by
# sox into a temporary WAV first. Other arguments go to the preview (--help lists them).
# With a display the preview opens a window; without one it renders frames under Xvfb into
# out/preview-frames and names the folder.
# With NELK_PREVIEW_EXE set, that program is run as it stands on the Wine display already
# there, with nothing set up or built (for the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cannot_play() {
  echo "run.sh: cannot play $1: $2" >&2
  exit 1
}

# Decodes $1 into the WAV file $2 (32-bit float, so nothing clips). A truncated or damaged
# stream shows in sox's failures and warnings even where sox itself goes on.
decode() {
  local report
  if ! report=$(sox -V2 "$1" -t wav -e floating-point -b 32 "$2" 2>&1) || grep -q -E "^sox (FAIL|WARN)" <<<"$report"; then
    cannot_play "$1" "$(grep -E "^sox (FAIL|WARN)" <<<"$report" | sed -E 's/^sox (FAIL|WARN) [^:]*: //' | head -3 | paste -sd ';' -)"
  fi
}

# Paths become absolute Windows paths (Wine's Z: drive). The first argument that is no option
# and no option's value is the audio file.
takes_value=" --panels --size --gain --times --run-for "
takes_path=" --settings --headless "
args=()
have_audio=0
headless_given=0
value_next=none
for arg in "$@"; do
  if [ "$value_next" = path ]; then
    value_next=none
    if [[ "$arg" == [A-Za-z]:* ]]; then args+=("$arg"); else args+=("Z:$(realpath -m "$arg")"); fi
  elif [ "$value_next" = value ]; then
    value_next=none
    args+=("$arg")
  elif [[ "$takes_path" == *" $arg "* ]]; then
    value_next=path
    [ "$arg" != --headless ] || headless_given=1
    args+=("$arg")
  elif [[ "$takes_value" == *" $arg "* ]]; then
    value_next=value
    args+=("$arg")
  elif [[ "$arg" == -* ]] || [ "$have_audio" -eq 1 ]; then
    args+=("$arg")  # the preview answers options and a second file itself
  else
    have_audio=1
    [ -f "$arg" ] || cannot_play "$arg" "no such file"
    case "${arg,,}" in
      *.wav) wav=$arg ;;
      *.ogg | *.oga | *.flac | *.mp3)
        wav="$scratch/decoded.wav"
        decode "$arg" "$wav"
        ;;
      *) cannot_play "$arg" "not a WAV, OGG Vorbis, FLAC or MP3 file (by its name)" ;;
    esac
    args+=("Z:$(realpath "$wav")")
  fi
done

cd "$root"
if [ -n "${NELK_PREVIEW_EXE:-}" ]; then
  status=0
  cmake/wine-run.sh "$NELK_PREVIEW_EXE" "${args[@]}" || status=$?
  exit $status
fi

scripts/setup.sh >/dev/null
scripts/build-windows.sh
if [ -n "${DISPLAY:-}" ]; then
  scripts/with-wine-display.sh wine build/windows/bin/nelk_preview.exe "${args[@]}"
elif [ "$headless_given" -eq 1 ]; then
  NELK_FORCE_XVFB=1 scripts/with-wine-display.sh wine build/windows/bin/nelk_preview.exe "${args[@]}"
else
  out="$PWD/out/preview-frames"
  mkdir -p "$out"
  NELK_FORCE_XVFB=1 scripts/with-wine-display.sh \
    wine build/windows/bin/nelk_preview.exe --headless "Z:$out" "${args[@]}"
  echo "no display: the preview's frames are in $out"
fi
