#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $BUILD_DIR) with Ninja.
# Extra arguments go to cmake's configure step, e.g. -DRUNNER_ASAN=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
build=${BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
