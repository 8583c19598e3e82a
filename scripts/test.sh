#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless:
#  1. the whole suite, built with AddressSanitizer and UndefinedBehaviorSanitizer
#     (build-asan/);
#  2. the optimized build: programs and benchmarks, the tests that cannot run under a
#     sanitizer, the install layout and the Debian package (build-release/);
#  3. the frame server's tests once more, built with ThreadSanitizer (build-tsan/).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
export QT_QPA_PLATFORM=offscreen
# Tests must never touch the user's real settings or runtime directory.
export XDG_CONFIG_HOME="$(mktemp -d)"
"$here/scripts/test-sanitizers.sh"
"$here/scripts/test-release.sh"
"$here/scripts/test-server-tsan.sh"
