#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test the project.
# Only packages that are missing are installed; needs root (or sudo). prometheus, curl
# and jq serve the real scrape test; systemd (systemd-analyze, systemd-sysusers) the
# logger service's test, as a container image may come without it.
set -euo pipefail

PACKAGES=(
    build-essential cmake pkg-config git ccache
    qtbase5-dev qttools5-dev-tools libqt5svg5-dev
    libqwt-qt5-dev
    libusb-1.0-0-dev libudev-dev
    libgtest-dev libgmock-dev
    clang libclang-rt-14-dev
    xvfb xauth
    umockdev libumockdev-dev
    prometheus libmicrohttpd-dev curl jq
    systemd
    fonts-dejavu-core
    desktop-file-utils appstream librsvg2-bin dpkg-dev fakeroot file imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
