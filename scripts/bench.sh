#!/usr/bin/env bash
# Builds the Release tree into build-release/ (or $BUILD_DIR) as the runner ships
# (no tests, no asserts) and runs the benchmarks on one core. Extra arguments go to
# the benchmark executable, for example --benchmark_filter=Bullet; BENCH=bench_stdlib
# runs the standard-library frame instead of runner_bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$root/build-release}
BUILD_TYPE=Release "$root/scripts/build.sh" -DRUNNER_BENCH=ON -DRUNNER_TESTS=OFF -DRUNNER_ASSERTS=OFF
core=${BENCH_CORE:-0}
exe="$BUILD_DIR/bench/${BENCH:-runner_bench}"
if command -v taskset >/dev/null; then
  exec taskset -c "$core" "$exe" "$@"
fi
exec "$exe" "$@"
