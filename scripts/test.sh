#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless:
#  1. the whole suite, built with AddressSanitizer and UndefinedBehaviorSanitizer
#     (build-asan/, scripts/test-sanitizers.sh);
#  2. the optimized build: programs and benchmarks, the tests that cannot run under a
#     sanitizer, the install layout and the Debian package (build-release/,
#     scripts/test-release.sh);
#  3. the frame server's tests once more, built with ThreadSanitizer (build-tsan/,
#     scripts/test-server-tsan.sh).
# Each stage's time is printed at its end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
# Tests must never touch the user's real settings or runtime directory.
export XDG_CONFIG_HOME="$(mktemp -d)"

stage() {
    local start=$SECONDS
    "$here/scripts/$1"
    echo "test.sh: $1 passed in $((SECONDS - start)) s"
}
stage test-sanitizers.sh
stage test-release.sh
stage test-server-tsan.sh
echo "test.sh: all stages passed in $SECONDS s"
