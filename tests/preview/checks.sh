# Sourced by the preview's test scripts. `check <description> <command...>` runs the command,
# prints "ok: ..." or "FAILED: ...", and counts the failures in $failures.
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# A settings file for one panel at $1: frame style $2, full-level colour $3, background
# colour $4, tick flag $5 (numbers as C writes them, 0x... for colours).
settings_file() {
  python3 -c "
import struct, sys
block = struct.pack('<iIII', *(int(v, 0) for v in sys.argv[2:6]))
open(sys.argv[1], 'wb').write(struct.pack('<I', len(block)) + block)" "$@"
}

# Whether the decimal $2 lies strictly between $1 and $3.
between() { python3 -c "import sys; low, x, high = map(float, sys.argv[1:4]); sys.exit(not low < x < high)" "$@"; }

# The playback seconds that a timed run of the preview printed into the file $1.
played_seconds() { sed -n 's/.* over \([0-9.]*\) s.*/\1/p' "$1"; }
# The seconds, on the system's clock, that the timed run printing into the file $1 took.
run_seconds() { sed -n 's/.* playback in \([0-9.]*\) s.*/\1/p' "$1"; }
