#!/usr/bin/env bash
# Builds the runner and starts it. Arguments are passed to the runner.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
build=${BUILD_DIR:-$root/build}
exec "$build/runner/runner" "$@"
