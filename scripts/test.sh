#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
# Tests must never touch the user's real settings or runtime directory.
export XDG_CONFIG_HOME="$(mktemp -d)"
(cd "${BUILD_DIR:-$here/build}" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
# Install layout, desktop files, Debian package.
"$here/scripts/test-install.sh"
# The frame server's tests once more, built with ThreadSanitizer.
"$here/scripts/test-server-tsan.sh"
