#!/usr/bin/env bash
# Builds the runner and starts it. Arguments are passed to the runner. Without -game the
# runner runs data.win beside its executable; while there is none it shows its start-up
# steps and ends on its no-game path (exit code 1), and this script says so.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
runner="$build/runner/runner"
# The start-up steps print only while a debug log is kept: one per run, in the build.
log="$build/runner-debug.log"
: >"$log"
status=0
"$runner" -debugoutput "$log" "$@" || status=$?
if [ "$status" -eq 1 ] && [ ! -f "$build/runner/data.win" ] && [[ " $* " != *" -game "* ]]; then
  echo "run.sh: no game data file ($build/runner/data.win) and no -game given: nothing to run" >&2
fi
exit "$status"
