# Sourced first by the preview's test scripts that run without sound, with the script's own
# arguments (<folder of nelk_preview.exe> <scratch folder>): runs the script again with Wine's
# sound drivers off for the whole run, so that a machine with sound takes the same path as
# CI; then sets `here`, `bin` and `work` (emptied), the checks, and `preview` and `run_sh`,
# which run the program and scripts/run.sh on it as a user does.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${NELK_PREVIEW_TEST_SILENT:-}" ]; then
  NELK_PREVIEW_TEST_SILENT=1 exec "$here/without_sound.sh" bash "$0" "$@"
fi
bin=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
source "$here/checks.sh"
# A run that its watchdog ended (status 3: it made no progress) ends the script: every later
# run would hang the same way, and the failure is named at once instead of after all of them,
# on the script's own output (fd 9), whatever the run's output was sent to.
exec 9>&1
stop_at_no_progress() {
  local status=$1
  shift
  if [ "$status" -eq 3 ]; then
    echo "FAILED: the preview made no progress and was ended (status 3): $*" >&9
    exit 1
  fi
  return "$status"
}
preview() { "$here/../../cmake/wine-run.sh" "$bin/nelk_preview.exe" "$@" || stop_at_no_progress $? nelk_preview "$@"; }
run_sh() { NELK_PREVIEW_EXE="$bin/nelk_preview.exe" bash "$here/../../scripts/run.sh" "$@" || stop_at_no_progress $? run.sh "$@"; }
