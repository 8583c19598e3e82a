#!/usr/bin/env bash
# Builds and runs the data file benchmark: save and load time of 10^6 samples in four
# channels and their ratio (targets: each at most 2 s, load at most 3 times save).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_datafile
"$build/bench/files/bench_datafile"
