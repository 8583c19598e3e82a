#!/usr/bin/env bash
# Fuzzes for a while with libFuzzer, one target after the other:
#
#   scripts/fuzz.sh [MINUTES] [TARGET...]     (default 10 minutes per target, every target)
#
# Each target starts from its corpus kept in the repository. New inputs go to
# build/fuzz/<name>/new first; at the end the ones that add coverage are merged
# into the repository's corpus (commit them). A crash, leak, timeout or broken
# invariant stops that target and leaves the input in build/fuzz/<name>/ as
# crash-*, leak-*, timeout-* or oom-*: pin it as a unit test beside the target's
# other tests, fix the code, and add the input to the corpus. Exit code 1 when
# any target found something. JOBS (default 1) fuzzes with that many processes.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"

# name | CMake target that builds it | program in the build tree | corpus in the repository
TARGETS=(
    "parseZephFrame|zephframe_fuzzer|tests/server/fuzz_parseZephFrame|tests/server/fuzz_corpus/parseZephFrame"
    "dataFileReader|datafile_fuzzer|tests/gui/fuzz_dataFileReader|tests/gui/files/fuzz_corpus"
)

minutes="${1:-10}"
shift || true
wanted=("$@")

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
fi

found=0
for entry in "${TARGETS[@]}"; do
    IFS='|' read -r name target program corpus <<<"$entry"
    if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " == *" $name "* ]]; then
        continue
    fi
    echo "== $name: $minutes min =="
    cmake --build "$build" -j"${JOBS:-2}" --target "$target" >/dev/null
    work="$build/fuzz/$name"
    mkdir -p "$work/new" "$here/$corpus"
    parallel=()
    if [ "${JOBS:-1}" -gt 1 ]; then
        # Each job writes its log to $work/fuzz-N.log.
        parallel=(-jobs="$JOBS" -workers="$JOBS")
    fi
    status=0
    (cd "$work" && "$build/$program" -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=2048 \
        "${parallel[@]}" -print_final_stats=1 -artifact_prefix="$work/" "$work/new" "$here/$corpus") \
        || status=$?
    if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
        echo "$name: FINDINGS in $work:" && ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* 2>/dev/null
        found=1
        continue
    fi
    if [ "$status" -ne 0 ]; then
        echo "$name: the fuzzer ended with status $status"
        found=1
        continue
    fi
    before=$(find "$here/$corpus" -type f | wc -l)
    "$build/$program" -merge=1 "$here/$corpus" "$work/new" >/dev/null 2>&1
    after=$(find "$here/$corpus" -type f | wc -l)
    echo "$name: no findings; corpus $before -> $after inputs ($corpus)"
done
exit "$found"
