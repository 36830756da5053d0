#!/usr/bin/env bash
# Builds everything (asserts on) and runs every test: each test in its own process
# through ctest, then the whole runner test binary in one process in a shuffled order,
# so a test that leans on another's state or order fails here. The seed is printed;
# TEST_SEED=N repeats an order. Non-zero exit on any failure. The layer check runs
# first on the includes (cheap: it needs no build), then on the built objects.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
python3 "$root/scripts/check_layers.py"
"$root/scripts/build.sh" "$@"
build=${BUILD_DIR:-$root/build}
# The built objects too: no call or variable may reach up the layers either.
python3 "$root/scripts/check_layers.py" --objects "$build"
cd "$build"
# Sanitizer builds also catch a pointer to a stack frame used after its call returned.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1}
ctest --output-on-failure -j "$(nproc)" --timeout 600
seed=${TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
echo "test.sh: runner_tests in one process, shuffled with seed $seed (TEST_SEED=$seed repeats it)"
"$build/tests/runner_tests" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1
