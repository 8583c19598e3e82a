#!/usr/bin/env bash
# Builds and runs the graph and value-table benchmark; prints its figures and ratios.
# Exit status 2 when a target at 10^6 samples is missed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target graph_bench
export QT_QPA_PLATFORM=offscreen
export XDG_CONFIG_HOME="$(mktemp -d)"
"$build/bench/gui/graph_bench"
