#!/usr/bin/env bash
# Installs what the project needs, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them all, then runs the threaded tests again
# under ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan --output-on-failure -j"$jobs"

cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCH=OFF
cmake --build build/tsan -j"$jobs" --target velmora_all_tests
if [ -n "$(ctest --test-dir build/tsan -N -L tsan | grep 'Test *#')" ]; then
  ctest --test-dir build/tsan --output-on-failure -j"$jobs" -L tsan
fi
