#!/usr/bin/env bash
# Builds the frame server and its tests with ThreadSanitizer in a separate
# build directory and runs the server's tests there (names "server.*").
# BUILD_DIR_TSAN overrides the build directory, JOBS the parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR_TSAN:-$here/build-tsan}"
jobs="${JOBS:-2}"

cmake -S "$here" -B "$build" -DVELMORA_TSAN=ON -DCMAKE_UNITY_BUILD=ON -DVELMORA_BUILD_GUI=OFF
cmake --build "$build" -j"$jobs" --target \
    zephFrameServer zephclient server_rules_tests server_hid_tests server_e2e_tests zeph_soak

# A race report makes the reporting process (test or server) exit with
# ThreadSanitizer's exit code, which fails the test.
cd "$build"
ctest --output-on-failure -R '^server\.' -j"$jobs" --timeout 300
