#!/usr/bin/env bash
# velmora-logger's cost per sample and its memory over a long run.
#
#   bench/logger/bench-logger.sh [VELMORA_LOGGER] [SAMPLES]
#
# Runs the program on the default simulated probe with its test clock and ticks as fast
# as the event loop goes (VELMORA_LOGGER_TEST_CLOCK, VELMORA_LOGGER_TICK_MS=0; see
# logger/main.cpp), --samples SAMPLES (default 1000000, the program's maximum: SAMPLES+1
# samples are logged), twice:
#   1. without a data file, the records to standard output (sent to /dev/null);
#   2. with --data-file, rotated at the program's sample maximum (100000 samples a part).
# For each it prints the CPU time (user + system) per sample and the resident memory
# (VmRSS) soon after the start and at the last look before the end, and the peak (VmHWM).
# Figures are of this machine; run it on an otherwise idle one.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
logger="${1:-$here/../../build/logger/velmora-logger}"
samples="${2:-1000000}"
[ -x "$logger" ] || { echo "no program at $logger (build the target velmora-logger)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" LC_ALL=C
export VELMORA_LOGGER_TEST_CLOCK=2026-01-01T00:00:00 VELMORA_LOGGER_TICK_MS=0
unset VELMORA_SIM_PROBES

kib() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }

# run NAME ARGUMENT...: one run, sampled every 0.2 s.
run() {
    local name="$1"
    shift
    local start_ns end_ns pid first="" last="" peak="" status cpu
    start_ns=$(date +%s%N)
    /usr/bin/time -f "%U %S" -o "$work/time" "$logger" -q --samples "$samples" "$@" >/dev/null &
    local timer=$!
    # The logger is the time program's child.
    for _ in $(seq 50); do
        pid="$(pgrep -P "$timer" || true)"
        [ -n "$pid" ] && break
        sleep 0.02
    done
    sleep 1
    while [ -n "$pid" ] && [ -r "/proc/$pid/status" ]; do
        local rss hwm
        rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$rss" ] || break
        [ -n "$first" ] || first=$rss
        last=$rss peak=$hwm
        sleep 0.2
    done
    status=0
    wait "$timer" || status=$?
    end_ns=$(date +%s%N)
    [ "$status" -eq 0 ] || { echo "$name: the logger ended with status $status" >&2; exit 1; }
    cpu=$(awk '{ print $1 + $2 }' "$work/time")
    awk -v n="$name" -v s="$samples" -v c="$cpu" -v w="$(( (end_ns - start_ns) / 1000000 ))" \
        'BEGIN { printf "%s: %d samples in %.1f s (wall), CPU %.2f s = %.2f us per sample\n", n, s + 1, w / 1000, c, c * 1e6 / (s + 1) }'
    echo "  resident memory: $(kib "${first:-0}") after 1 s, $(kib "${last:-0}") at the end, peak $(kib "${peak:-0}"), growth $(kib "$(( ${last:-0} - ${first:-0} ))")"
}

echo "velmora-logger: $("$logger" --version | tr -d '\n'), $samples samples, $(nproc) cores"
run "without a data file" 
run "with a data file" --data-file "$work/data.txt"
parts=$(find "$work" -name 'data-*.txt' | wc -l)
echo "  data file parts written: $parts numbered, plus data.txt ($(du -sh "$work" | cut -f1) in all)"
