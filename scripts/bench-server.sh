#!/usr/bin/env bash
# Frame server benchmark (prints figures; not a test):
#   1. throughput of the frame parser and of the HID framer in the process
#      (MB/s of frame bytes, frames/s) for several payload sizes;
#   2. frames/s end to end through zephFrameServer and the emulated device,
#      beside the emulated device's own rate without the server;
#   3. CPU time of the server with 7 idle clients over IDLE_SECONDS (default 10),
#      split into the device reader's libusb wait and all other threads, and the
#      CPU time of that libusb wait alone in a process of its own.
# Builds the programs in build/ (or $BUILD_DIR) first. Run it on a quiet machine:
# the figures are wall-clock rates.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
idle="${IDLE_SECONDS:-10}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi
cmake --build "$build" -j"${JOBS:-2}" --target zeph_bench_frames zeph_bench_server zephFrameServer >/dev/null

echo "== Frame parser and HID framer (in process, no device) =="
"$build/bench/server/zeph_bench_frames" --seconds-per-case "${SECONDS_PER_CASE:-2}"
echo
echo "== zephFrameServer with the emulated device =="
umockdev-wrapper "$build/bench/server/zeph_bench_server" --idle-seconds "$idle"
