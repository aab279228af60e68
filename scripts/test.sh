#!/usr/bin/env bash
# Builds the four trees (main, sanitizer, ThreadSanitizer, benchmark) and runs the whole test
# suite with one ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

jobs=$(nproc)
build=build

# The tests' own game port, sound pack port and debug log, so that a client and simulator started
# by scripts/run.sh on the same machine neither answer nor disturb them.
test_settings=(-DKESTREL_GAME_PORT=13102 -DKESTREL_SOUND_PORT=13180
  -DKESTREL_DEBUG_LOG=/tmp/kestrel-test-debug.txt)

# Sanitizer tree: clang with AddressSanitizer and UndefinedBehaviorSanitizer; the wx-free cores,
# their unit tests and the fuzz targets.
CC=clang CXX=clang++ cmake -G Ninja -S . -B "$build/asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTREL_BUILD_GUI=OFF -DKESTREL_SANITIZE=ON -DKESTREL_BUILD_FUZZ=ON \
  -DKESTREL_EXPORT_PREFIX=sanitizer. "${test_settings[@]}" >/dev/null
cmake --build "$build/asan" -j "$jobs"

# ThreadSanitizer tree: clang; only the audio core and the test that runs its stream callback on
# a thread of its own while voices are handed over and reaped.
CC=clang CXX=clang++ cmake -G Ninja -S . -B "$build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTREL_BUILD_GUI=OFF -DKESTREL_TSAN_AUDIO=ON -DKESTREL_EXPORT_PREFIX=tsan. \
  "${test_settings[@]}" >/dev/null
cmake --build "$build/tsan" -j "$jobs"

# Benchmark tree: Release, benchmarks only; ctest runs a short smoke pass of each. The toolkit is
# on for the benchmarks that drive real windows; only the benchmarks and what they need are built
# (the program and the simulator for the hand-run flood measurement). Its own game and sound
# ports and log, so the flood measurement never meets a demo's simulator. It is built with
# Debian's flags as the package is, so it measures what is shipped, and the install check
# packages its program (scripts/package.sh --tree) instead of building one more tree.
cmake -G Ninja -S . -B "$build/bench" -DCMAKE_BUILD_TYPE=Release -DKESTREL_BUILD_GUI=ON \
  -DKESTREL_DPKG_BUILDFLAGS=ON \
  -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_BENCH=ON -DKESTREL_EXPORT_PREFIX=bench. \
  -DKESTREL_GAME_PORT=13202 -DKESTREL_SOUND_PORT=13280 \
  -DKESTREL_DEBUG_LOG=/tmp/kestrel-bench-debug.txt >/dev/null
cmake --build "$build/bench" -j "$jobs" --target benchmarks

# Main tree: the program, unit, display and end-to-end tests; registers the other trees' runs.
cmake -G Ninja -S . -B "$build/main" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${test_settings[@]}" \
  -DKESTREL_SANITIZER_TREE="$root/$build/asan" -DKESTREL_BENCH_TREE="$root/$build/bench" \
  -DKESTREL_TSAN_TREE="$root/$build/tsan" >/dev/null
cmake --build "$build/main" -j "$jobs"

ctest --test-dir "$build/main" -j "$jobs" --output-on-failure --timeout 600
