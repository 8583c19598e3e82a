#!/usr/bin/env bash
# Takes the manual's pictures of the program (docs/manual/images) under Xvfb, on the
# default simulated probe and with a private settings folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
cmake --build "$build" -j2 --target velmora_screenshots
settings="$(mktemp -d)"
trap 'rm -rf "$settings"' EXIT
XDG_CONFIG_HOME="$settings" HOME="$settings" xvfb-run -a -s "-screen 0 1280x900x24" \
    "$build/tools/screenshots/velmora_screenshots" "$here/docs/manual/images"
