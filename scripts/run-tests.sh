#!/usr/bin/env bash
# Installs what the project needs, builds the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them all, runs them all again in a plain Release build,
# then runs the threaded tests again under ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=address,undefined
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan --output-on-failure -j"$jobs"

# The meter links and the windows once more as an ordinary user: an administrator is let
# through a serial port that another process holds for exclusive use, and through files only
# root may touch, so a run as root alone would hide such faults. (Run as an ordinary user,
# the run above already was one.)
if [ "$(id -u)" -eq 0 ]; then
  # A tree cloned into root's own home lies behind a folder closed to everyone else: for the
  # run, the folders above the tree that others cannot pass let them pass (search alone, no
  # listing), and are closed again afterwards, whatever the run's outcome.
  opened=()
  close_again() {
    local folder
    for folder in "${opened[@]}"; do chmod o-x "$folder"; done
    opened=()
  }
  trap close_again EXIT
  folder=$top
  while :; do
    if (( (8#$(stat -c %a "$folder") & 1) == 0 )); then
      chmod o+x "$folder"
      opened+=("$folder")
    fi
    [ "$folder" = / ] && break
    folder=$(dirname "$folder")
  done
  plain_home=$(mktemp -d)
  mkdir -p build/asan/Testing
  chown -R nobody:nogroup "$plain_home" build/asan/Testing
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
    -u DBUS_SESSION_BUS_ADDRESS HOME="$plain_home" \
    ctest --test-dir build/asan --output-on-failure -j"$jobs" -L '^(usb|meter|window)$'
  rm -rf "$plain_home"
  close_again
  trap - EXIT
fi

# The same tests built as users build the programs: optimised, no sanitizer, and linked
# with the compiler's own defaults (--as-needed), so that a linker or optimisation difference
# cannot hide behind the sanitizer build. The test hooks stay on, so that every program the
# tests start still takes the tests' own meter folder and release key; that is why the build
# has a folder of its own, apart from build/release, from which the programs are installed.
cmake -S . -B build/release-tests -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_BENCH=OFF \
  -DVELMORA_TEST_HOOKS=ON -DVELUPDATE_TEST_KEY_ENV=ON
cmake --build build/release-tests -j"$jobs" --target velmora_all_tests
ctest --test-dir build/release-tests --output-on-failure -j"$jobs"

cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=thread -DVELMORA_BUILD_BENCH=OFF
cmake --build build/tsan -j"$jobs" --target velmora_all_tests
if [ -n "$(ctest --test-dir build/tsan -N -L tsan | grep 'Test *#')" ]; then
  ctest --test-dir build/tsan --output-on-failure -j"$jobs" -L tsan
fi
