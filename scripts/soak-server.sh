#!/usr/bin/env bash
# Soak run of the frame server against an emulated device, for as long as asked:
#
#   scripts/soak-server.sh [SECONDS] [SEED]      (default 300 s, a random seed)
#
# Seven clients send frames of random sizes and context bytes, some in two parts
# and some abandoned half way, and disconnect and reconnect at random, while the
# device sends frames to random context sets. Prints the server's memory and
# descriptors once a second, then the counts: frames delivered, misrouted, lost
# and duplicated in both directions. Exit code 0 when nothing was misrouted, lost
# or duplicated, no client was dropped, and the server's memory and descriptors
# stayed flat. A failing run prints its seed; pass it to repeat the run.
# Builds zeph_soak and zephFrameServer in build/ (or $BUILD_DIR) first.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
seconds="${1:-300}"
seed_args=()
if [ $# -ge 2 ]; then seed_args=(--seed "$2"); fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -j"${JOBS:-2}" --target zeph_soak zephFrameServer >/dev/null
exec umockdev-wrapper "$build/tests/server/zeph_soak" --seconds "$seconds" "${seed_args[@]}"
