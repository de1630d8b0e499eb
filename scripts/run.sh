#!/usr/bin/env bash
# Sets up the machine, builds the preview and starts it on the demo signal, or on the audio
# file given: a WAV file of PCM or float samples read as it is; other WAV files (A-law, mu-law,
# ADPCM, GSM: the format tag in the file decides), OGG Vorbis, FLAC and MP3 decoded by sox into
# a pipe that the preview reads as it plays (sox starts again for each pass of the loop), so
# that a track of any length takes the same memory. Other arguments go to the preview (--help).
# With a display the preview opens a window; without one it renders frames under Xvfb into
# out/preview-frames and names the folder (a timed run, --run-for, plays in a window there).
# With NELK_PREVIEW_EXE set, that program is run as it stands on the Wine display already
# there (NELK_PREVIEW_WINE_DISPLAY, else DISPLAY), with nothing set up or built (for the tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
formats="WAV, OGG Vorbis, FLAC or MP3"

source "$root/scripts/utf8-locale.sh"

scratch=$(mktemp -d)
decoder=
cleanup() {
  if [ -n "$decoder" ]; then
    kill "$decoder" 2>/dev/null || true
    wait "$decoder" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
cannot_play() {
  echo "run.sh: cannot play $1: $2" >&2
  exit 1
}

# What sox says of a file it cannot read, without the name it repeats.
sox_failure() {
  grep -E "^sox FAIL" "$1" | sed -E "s/^sox FAIL [^:]*: //; s/^can't open input file \`.*': //; s/^\`.*' //" | head -2 | paste -sd ';' - || true
}

# Starts sox decoding $1 into the pipe $2, again each time the pipe is opened anew: the
# preview starts the input again for each pass of its loop. A file of which nothing decodes
# is refused first. sox's warnings (clipping, a wrong length in its output header) are no
# errors; a file cut short plays up to its cut, and the preview says where that is.
start_decoder() {
  local probe=$scratch/probe.err
  local decoded
  decoded=$(sox -V2 "$1" -t f32 - trim 0 0.5 2>"$probe" | wc -c) || true
  if [ "$decoded" -eq 0 ]; then
    local why
    why=$(sox_failure "$probe")
    cannot_play "$file" "no audio could be decoded from it${why:+ ($why)}"
  fi
  mkfifo "$2"
  (
    child=
    # sox waiting for the pipe to open takes no TERM (it only notes it): it is killed.
    trap '[ -z "$child" ] || kill -KILL "$child" 2>/dev/null; exit 0' TERM
    first=1
    while :; do
      # Each pass after the first goes into a pipe of its own, put in place of the one before:
      # written into the same pipe while the preview still reads the pass before, its bytes
      # would follow that pass's with no end between them.
      if [ -z "$first" ]; then mkfifo "$2.next" && mv -f "$2.next" "$2"; fi
      first=
      # On standard output: sox opens an output file to read and write, so that it would
      # stay a reader of the pipe itself and never see the preview close it to start again.
      sox -q "$1" -t wav -e floating-point -b 32 - 2>/dev/null >"$2" &
      child=$!
      wait "$child" || sleep 0.2  # a failing sox does not spin
    done
  ) &
  decoder=$!
}

# Whether the Ogg file $1 stops short: no page that ends the stream closes the file (an Ogg
# page is at most 65,307 bytes). A cut Ogg file claims no length of its own to fall short of.
ogg_cut_short() {
  local size tail_bytes at header segments lacing
  size=$(stat -c %s -- "$1")
  tail_bytes=$((size < 65307 ? size : 65307))
  for at in $(tail -c "$tail_bytes" "$1" | LC_ALL=C grep -obUa OggS | cut -d: -f1 | sort -rn); do
    at=$((size - tail_bytes + at))
    read -r -a header <<<"$(od -An -tu1 -v -j "$at" -N 27 "$1" | tr '\n' ' ')"
    [ "${#header[@]}" -eq 27 ] || continue
    segments=${header[26]}
    lacing=$(od -An -tu1 -v -j $((at + 27)) -N "$segments" "$1" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s + 0 }')
    if (( (header[5] & 4) != 0 && at + 27 + segments + lacing == size )); then return 1; fi
  done
  return 0
}

# "m:ss" (or "h:mm:ss") of the seconds of audio that sox decodes from $1, rounded down.
decoded_length() {
  local whole
  whole=$(soxi -D "$1" 2>/dev/null) || whole=0
  whole=${whole%.*}
  if [ "${whole:-0}" -ge 3600 ]; then
    printf "%d:%02d:%02d" $((whole / 3600)) $((whole / 60 % 60)) $((whole % 60))
  else
    printf "%d:%02d" $((${whole:-0} / 60)) $((${whole:-0} % 60))
  fi
}

# $3 bytes of the file $1 from byte $2 on, in hexadecimal.
bytes_at() { od -An -tx1 -v -j "$2" -N "$3" "$1" | tr -d ' \n'; }
# The little-endian number of $3 bytes (2 or 4) of the file $1 at byte $2.
number_at() { od -An -tu"$3" -v -j "$2" -N "$3" "$1" | tr -d ' \n'; }

# The format tag of the WAV file $1 (an extensible file's sub-format), or nothing for a file
# that is no RIFF WAVE file or has no fmt chunk before its data.
wav_format_tag() {
  local size at id chunk tag
  [ "$(bytes_at "$1" 0 4)" = 52494646 ] && [ "$(bytes_at "$1" 8 4)" = 57415645 ] || return 0  # RIFF, WAVE
  size=$(stat -c %s -- "$1")
  at=12
  while [ $((at + 8)) -le "$size" ]; do
    id=$(bytes_at "$1" "$at" 4)
    chunk=$(number_at "$1" $((at + 4)) 4)
    if [ "$id" = 666d7420 ]; then  # "fmt "
      tag=$(number_at "$1" $((at + 8)) 2)
      [ "${tag:-0}" -ne 65534 ] || [ "$chunk" -lt 40 ] || tag=$(number_at "$1" $((at + 32)) 2)
      echo "${tag:-}"
      return 0
    fi
    [ "$id" != 64617461 ] || return 0  # "data"
    at=$((at + 8 + chunk + chunk % 2))
  done
}

# Hands the file $1 to sox, and the preview its name, format and length.
decode() {
  start_decoder "$1" "$scratch/decoded.wav"
  local length
  length=$(soxi -D "$1" 2>/dev/null) || length=
  file_args=(--shown-name="$file" --shown-format="$2" ${length:+--shown-length="$length"} -- "$scratch/decoded.wav")
}

# Arguments go on as given, so that the preview's messages name the paths as the user wrote
# them (Wine reads an absolute Unix path, and one relative to here, as the same file). The
# first argument that is no option and no option's value is the audio file; after "--" every
# argument is one. A value may follow its option or be joined to it by "="; an option that
# lacks its value is left for the preview to name. run.sh's default settings file goes first,
# so that the user's options come after it. At an option run.sh does not know (it cannot tell
# whether a value follows), the arguments go to the preview as they are, which names it.
takes_value=" --panels --size --gain --times --run-for --settings --headless --shown-name --shown-format --shown-length "
flags=" --configure --help -h "
options=()
file=
extra=()
have_audio=0
headless_given=0
settings_given=0
wants_help=0
timed=0
value_next=0
options_ended=0
unknown=0
for arg in "$@"; do
  if [ "$value_next" -eq 1 ] && [[ "$arg" != --* ]]; then
    value_next=0
    options+=("$arg")
    continue
  fi
  value_next=0
  if [ "$options_ended" -eq 0 ] && [ "$arg" = -- ]; then
    options_ended=1
  elif [ "$options_ended" -eq 0 ] && [[ "$arg" == -?* ]]; then
    name=${arg%%=*}
    if [[ "$takes_value" == *" $name "* ]]; then
      [ "$name" != "$arg" ] || value_next=1
      [ "$name" != --headless ] || headless_given=1
      [ "$name" != --settings ] || settings_given=1
      [ "$name" != --run-for ] || timed=1
    elif [[ "$flags" == *" $arg "* ]]; then
      [ "$arg" = --configure ] || wants_help=1
    else
      unknown=1
    fi
    options+=("$arg")
  elif [ "$have_audio" -eq 1 ]; then
    extra+=("$arg")  # the preview names a second file itself
  else
    have_audio=1
    file=$arg
  fi
done
args=()
[ "$settings_given" -eq 1 ] || args+=(--settings "$root/nelk-preview-settings.bin")
if [ "$unknown" -eq 1 ]; then
  args+=("$@")
elif [ "$have_audio" -eq 1 ] && [ "$wants_help" -eq 0 ]; then
  [ ! -d "$file" ] || cannot_play "$file" "is a folder"
  [ -e "$file" ] || cannot_play "$file" "no such file"
  file_args=(-- "$file")
  # The file as the tools take it: a name that begins with "-" is no option of theirs.
  path=$file
  [[ "$path" != -* ]] || path=./$path
  tag=$(wav_format_tag "$path")
  if [ -n "$tag" ]; then
    # A WAV file: PCM (1) and IEEE float (3) the preview reads itself, sox decodes the others.
    [ "$tag" -eq 1 ] || [ "$tag" -eq 3 ] || decode "$path" "WAV, $(soxi -e "$path" 2>/dev/null || echo "format $tag")"
  else
    case "${file,,}" in
      *.wav) ;;  # the preview says what it lacks
      *.ogg | *.oga)
        decode "$path" "OGG Vorbis"
        ! ogg_cut_short "$path" || echo "run.sh: $file ends early at $(decoded_length "$path")" >&2
        ;;
      *.flac) decode "$path" FLAC ;;
      *.mp3) decode "$path" MP3 ;;
      *) cannot_play "$file" "not a $formats file (by its name)" ;;
    esac
  fi
  args+=("${options[@]}" "${file_args[@]}" "${extra[@]}")
else
  args+=("${options[@]}" "${extra[@]}")
fi

# A display that is not there is named at once, before anything is set up or built.
wine_display=${DISPLAY:-}
[ -z "${NELK_PREVIEW_EXE:-}" ] || wine_display=${NELK_PREVIEW_WINE_DISPLAY:-$wine_display}
[ -z "$wine_display" ] || DISPLAY=$wine_display "$root/scripts/check-display.sh" run.sh || exit 1
if [ -n "${NELK_PREVIEW_EXE:-}" ]; then
  preview=$NELK_PREVIEW_EXE
  run_preview() { DISPLAY=${NELK_PREVIEW_WINE_DISPLAY:-${DISPLAY:-}} "$root/cmake/wine-run.sh" "$preview" "$@"; }
else
  "$root/scripts/setup.sh" >/dev/null
  "$root/scripts/build-windows.sh" nelk_preview >&2  # stdout is the preview's alone
  preview=$root/build/windows/bin/nelk_preview.exe
  run_preview() {
    if [ -n "${DISPLAY:-}" ]; then
      "$root/scripts/with-wine-display.sh" wine "$preview" "$@"
    else
      NELK_FORCE_XVFB=1 "$root/scripts/with-wine-display.sh" wine "$preview" "$@"
    fi
  }
fi

if [ "$wants_help" -eq 1 ] && [ "$unknown" -eq 0 ]; then
  # The preview's help, which is run.sh's: nothing is played or rendered.
  run_preview --help
  exit 0
fi
status=0
if [ -n "${DISPLAY:-}" ] || [ "$headless_given" -eq 1 ] || [ "$timed" -eq 1 ]; then
  run_preview "${args[@]}" || status=$?
else
  out=$root/out/preview-frames
  run_preview --headless "$out" "${args[@]}" || status=$?
  [ "$status" -ne 0 ] || echo "no display: the preview's frames are in $out"
fi
exit $status
