#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (with the
# float-to-integer conversion check, see CMakeLists.txt) in a build directory of its
# own and runs the whole test suite there. Any report fails the test that made it
# (UBSan halts on its first report; the frame server the end-to-end tests start is
# built the same way, and they check its exit status). The test command runs this as
# its first stage. BUILD_DIR_ASAN overrides the build directory, JOBS the parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR_ASAN:-$here/build-asan}"
jobs="${JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$(mktemp -d)"
# umockdev's preload library comes before the sanitizer runtime in the emulated-device
# tests; the order does not matter for what they check.
export ASAN_OPTIONS="verify_asan_link_order=0:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp"
# (The test programs are also run while building, to list their tests.)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELMORA_ASAN=ON -DCMAKE_UNITY_BUILD=ON -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"

cd "$build"
ctest --output-on-failure -j"$jobs" --timeout 900
