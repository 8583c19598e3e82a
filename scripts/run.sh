#!/usr/bin/env bash
# Installs what is missing, builds, and starts VelmoraGUI on its default simulated probe
# (or on the probes described by $VELMORA_SIM_PROBES).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
exec "${BUILD_DIR:-$here/build}/gui/VelmoraGUI" "$@"
