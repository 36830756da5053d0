#!/usr/bin/env bash
# Builds the runner and starts it in a window. Arguments are passed to the runner.
# Without -game the runner runs data.win beside its executable; while there is none
# (until the game's own data file exists) it runs the demo data file the build writes
# (build/demo/demo.win).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
runner="$build/runner/runner"
# The start-up steps print only while a debug log is kept: one per run, in the build.
log="$build/runner-debug.log"
: >"$log"
game=()
if [ ! -f "$build/runner/data.win" ] && [[ " $* " != *" -game "* ]]; then
  echo "run.sh: no game data file ($build/runner/data.win): showing the demo" >&2
  game=(-game "$build/demo/demo.win")
fi
exec "$runner" -debugoutput "$log" "${game[@]}" "$@"
