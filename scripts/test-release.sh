#!/usr/bin/env bash
# The optimized build of what is installed and benchmarked, without sanitizers
# (build-release/, or $BUILD_DIR_RELEASE):
#  - builds the four programs, the benchmark programs and the tests that cannot run
#    under a sanitizer, and runs those tests;
#  - checks the installation and the Debian package of that build (test-install.sh).
# The whole suite runs in the sanitizer build (test-sanitizers.sh). JOBS sets the
# parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR_RELEASE:-$here/build-release}"
jobs="${JOBS:-$(nproc)}"

# Installing and packaging take the programs as built here; they do not build
# every test program first.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j"$jobs" --target \
    VelmoraGUI zephFrameServer zephclient velmora-logger \
    graph_bench graph_screenshots start_bench bench_datafile zeph_bench_frames zeph_bench_server \
    test_gui_files_memory

(cd "$build" && ctest --output-on-failure --no-tests=error -R '^DataFileMemory\.')
BUILD_DIR="$build" "$here/scripts/test-install.sh"
