#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 60 s),
# all at once; fails if any target finds a crash, a hang or a broken invariant, or shows that
# it hardly ran. Prints each target's inputs per second.
# Usage: scripts/fuzz.sh [seconds]. Build folder: $NELK_FUZZ_BUILD (default build/fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${NELK_FUZZ_BUILD:-build/fuzz}
targets=(settings_block config_records layout_draw wav_reader)
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: the time must be a whole number of seconds, at least 1 (got '$seconds')" >&2
  exit 2
fi
# A target proves that it ran by running its seeds and then at least one new input for each
# second of its time: far below what the slowest target reaches on a loaded machine (layout_draw
# runs some 40 inputs a second on half a core), so that only a target that stalls or exits
# early fails, never one on a busy machine.
least_new_per_second=1

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DNELK_FUZZ=ON -DNELK_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" $(printf -- '--target fuzz_%s ' "${targets[@]}")

pids=()
for t in "${targets[@]}"; do
  # New inputs go to a working corpus in the build folder; the seeds in the tree stay as they are.
  work="$build/corpus/$t"
  mkdir -p "$work" "$build/artifacts"
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$work" "fuzz/corpus/$t" >"$build/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -1 || true)
  edges=$(grep -a -o 'cov: [0-9]*' "$build/$t.log" | tail -1 | cut -d" " -f2 || true)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$build/$t.log" | tail -1 || true)
  seeds=$(find "fuzz/corpus/$t" -type f | wc -l)
  least=$(( seeds + least_new_per_second * seconds ))
  if [ "$status" = ok ] && [ "${runs:-0}" -lt "$least" ]; then status="FAILED (fewer than $least inputs)"; fi
  [ "$status" = ok ] || failed=$((failed + 1))
  rate=$(( ${runs:-0} / (${took:-$seconds} > 0 ? ${took:-$seconds} : 1) ))
  echo "fuzz $t: ${runs:-?} inputs in ${took:-?} s, $rate per second (at least $least inputs), ${edges:-?} edges covered, $status"
  if [ "$status" != ok ]; then
    grep -a -E 'ERROR|check failed|runtime error|SUMMARY|Test unit written' "$build/$t.log" | head -20 || true
  fi
done
passed=$(( ${#targets[@]} - failed ))
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
