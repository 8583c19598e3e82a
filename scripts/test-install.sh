#!/usr/bin/env bash
# Checks the installation and the Debian package of a build (build/ or $BUILD_DIR):
#  - cmake --install into a DESTDIR with prefix /usr, and the layout found there;
#  - desktop-file-validate on the desktop entry, appstreamcli validate on the metainfo;
#  - the installed programs start (--version) and find the installed manual's pictures;
#  - cpack -G DEB, and the package's contents and dependencies as dpkg-deb shows them;
#  - the logger service: unit, arguments file (a conffile), user, package scripts.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
version="$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
app_id=example.korvane.VelmoraGUI

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() { [ -e "$1" ] || fail "missing ${1#"$work"/root}"; }

cmake --build "$build" -j2 --target VelmoraGUI zephFrameServer zephclient >/dev/null
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"
root="$work/root/usr"

# Layout.
for program in VelmoraGUI zephFrameServer zephclient; do
    [ -x "$root/bin/$program" ] || fail "program $program not installed"
done
need "$root/share/velmora/manual/index.html"
need "$root/share/velmora/License Agreement.htm"
need "$root/share/doc/velmora/copyright"
need "$root/share/applications/$app_id.desktop"
need "$root/share/metainfo/$app_id.metainfo.xml"
need "$root/share/icons/hicolor/scalable/apps/$app_id.svg"
for size in 16 22 24 32 48 64 128 256 512; do
    png="$root/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    need "$png"
    [ -e "$png" ] && ! file "$png" | grep -q "PNG image data, $size x $size" && fail "$png is not ${size}x${size}"
done
rules="$root/lib/udev/rules.d/70-velmora.rules"
need "$rules"
for ids in 'idVendor}=="7f3c"' 'idVendor}=="1209"'; do
    grep -F "$ids" "$rules" | grep -q 'TAG+="uaccess"' || fail "udev rule gives no uaccess for $ids"
done
# The logger's service, disabled (nothing under /etc/systemd), with its arguments file
# and user (its own checks: tests/logger/service_unit_test.sh).
need "$root/lib/systemd/system/velmora-logger.service"
need "$root/lib/sysusers.d/velmora-logger.conf"
need "$root/share/doc/velmora/logger.md"
need "$work/root/etc/default/velmora-logger"
grep -qx 'ExecStart=/usr/bin/velmora-logger $ARGS' "$root/lib/systemd/system/velmora-logger.service" 2>/dev/null ||
    fail "the service does not start /usr/bin/velmora-logger"
[ -e "$work/root/etc/systemd" ] && fail "the installation enables a service"
# Every picture and local link of the manual is installed with it.
grep -o 'src="[^"]*"' "$root/share/velmora/manual/index.html" | sed 's/src="\(.*\)"/\1/' | while read -r img; do
    [ -f "$root/share/velmora/manual/$img" ] || echo "$img"
done >"$work/missing-images"
[ -s "$work/missing-images" ] && fail "manual pictures not installed: $(tr '\n' ' ' <"$work/missing-images")"
# Nothing of the tests or the build tree is installed.
find "$work/root" -name '*.so*' -o -name '*test*' | grep . && fail "test files installed"

# Freedesktop validators.
desktop-file-validate "$root/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$root/share/metainfo/$app_id.metainfo.xml" || fail "appstreamcli validate"
grep -q "<screenshot" "$root/share/metainfo/$app_id.metainfo.xml" || fail "metainfo without screenshots"

# The installed programs run and find their documents beside themselves.
[ "$(env -u DISPLAY "$root/bin/VelmoraGUI" --version)" = "VelmoraGUI $version" ] || fail "installed VelmoraGUI --version"
[ "$("$root/bin/zephclient" --version)" = "zephclient $version" ] || fail "installed zephclient --version"
"$root/bin/zephFrameServer" 2>"$work/usage" || fail "installed zephFrameServer without arguments"
grep -q "zephFrameServer $version" "$work/usage" || fail "installed zephFrameServer prints no version"

# Debian package.
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb="$(ls "$work"/package/*.deb 2>/dev/null | head -n1)"
if [ -z "$deb" ]; then
    fail "no .deb built"
else
    echo "package: $(basename "$deb")"
    dpkg-deb --info "$deb" >"$work/info"
    dpkg-deb --contents "$deb" >"$work/contents"
    for path in ./usr/bin/VelmoraGUI ./usr/bin/zephFrameServer ./usr/bin/zephclient \
        ./usr/share/velmora/manual/index.html "./usr/share/velmora/License Agreement.htm" \
        ./usr/share/doc/velmora/copyright ./usr/share/applications/$app_id.desktop \
        ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/$app_id.svg \
        ./usr/share/icons/hicolor/48x48/apps/$app_id.png ./usr/lib/udev/rules.d/70-velmora.rules \
        ./usr/lib/systemd/system/velmora-logger.service ./usr/lib/sysusers.d/velmora-logger.conf \
        ./etc/default/velmora-logger; do
        grep -qF " $path" "$work/contents" || fail "package lacks $path"
    done
    [ "$(dpkg-deb --field "$deb" Package)" = velmora ] || fail "package name"
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
    depends="$(dpkg-deb --field "$deb" Depends)"
    echo "Depends: $depends"
    # One package name per line, alternatives and versions left out.
    sed 's/, /\n/g' <<<"$depends" | sed 's/ *|.*//; s/ *(.*//' >"$work/depends"
    for lib in libc6 libqt5core5a libqt5gui5 libqt5widgets5 libqwt-qt5-6 libusb-1.0-0 libudev1 'libstdc++6'; do
        grep -qxF "$lib" "$work/depends" || fail "Depends lacks $lib"
    done
    dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control-files"
    for script in postinst prerm postrm conffiles; do
        grep -qx "./$script" "$work/control-files" || fail "package without $script"
    done
    # dpkg keeps an edited arguments file of the service.
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/default/velmora-logger ||
        fail "/etc/default/velmora-logger is not a conffile"
    # The postinst makes the service's user and does not enable the service.
    dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./postinst >"$work/postinst"
    grep -q 'systemd-sysusers velmora-logger.conf' "$work/postinst" || fail "postinst does not create the service's user"
    grep -qE 'systemctl (--[a-z]+ )*enable|deb-systemd-helper enable' "$work/postinst" && fail "postinst enables the service"
    # apt accepts it and can resolve its dependencies (simulated: nothing is installed).
    if command -v apt-get >/dev/null; then
        apt-get install -s --no-install-recommends "$deb" >"$work/apt.log" 2>&1 && grep -q '^Inst velmora ' "$work/apt.log" ||
            { cat "$work/apt.log"; fail "apt-get install -s $deb"; }
    fi
    # The package's files are owned by root.
    awk '{print $2}' "$work/contents" | grep -v '^root/root$' | grep . && fail "files not owned by root"
fi

if [ $failures -eq 0 ]; then
    echo "test-install: all checks passed"
else
    echo "test-install: $failures check(s) failed"
    exit 1
fi
