#!/usr/bin/env bash
# Builds and runs the start-up benchmark: the program's window with live values and
# Device > Connect Device on simulated probes; prints its figures.
# Exit status 2 when the window with live values takes longer than its target.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target start_bench
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export XDG_CONFIG_HOME="$(mktemp -d)"
"$build/bench/gui/start_bench"
