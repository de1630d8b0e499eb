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

# The playback seconds that a timed run of the preview printed into the file $1, and the
# device's position when that run's time began.
played_seconds() { sed -n 's/.* over \([0-9.]*\) s.*/\1/p' "$1"; }
played_from() { sed -n 's/.* played from \([0-9.]*\) s.*/\1/p' "$1"; }
# The seconds that run took by the wall clock.
run_seconds() { sed -n 's/.* played from [0-9.]* s in \([0-9.]*\) s.*/\1/p' "$1"; }

# `wait_for <seconds> <command...>`: runs the command every 0.1 s until it succeeds (status 0)
# or the seconds have passed (status 1). The deadlines are for a loaded machine: they only
# bound how long a failure takes to show.
wait_for() {
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}

# Seconds since the epoch, to the nanosecond.
now() { date +%s.%N; }
