#!/usr/bin/env bash
# The logger's system service as "cmake --install" lays it out (install component
# "logger"):
#  - installed into a temporary prefix, "systemd-analyze verify" accepts the unit without
#    a word, and "systemd-analyze security" rates its hardening no worse than before;
#    verify needs the program the unit starts: the installed velmora-logger when the
#    build has it, otherwise a stand-in executable at its place in the temporary prefix
#    (the test says which);
#  - the unit names the installed program and arguments file, for that prefix and for
#    /usr (the package's), and keeps the hardening the probes allow;
#  - the arguments file serves metrics on the loopback interface and writes below the
#    state directory, and a reinstall keeps an edited one;
#  - the sysusers.d entry, applied to a scratch root, makes a user in the group that
#    the udev rule gives the probes to.
# Arguments: cmake, the build folder, systemd-analyze, systemd-sysusers, the udev rule.
set -uo pipefail
cmake="$1" build="$2" analyze="$3" sysusers="$4" rules="$5"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" --component logger >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; echo "FAIL: cmake --install --component logger"; exit 1; }
unit="$prefix/lib/systemd/system/velmora-logger.service"
defaults="$prefix/etc/default/velmora-logger"
for f in "$unit" "$defaults" "$prefix/lib/sysusers.d/velmora-logger.conf" "$prefix/share/doc/velmora/logger.md"; do
    [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
[ -f "$unit" ] || { echo "service_unit_test: $failures check(s) failed"; exit 1; }

program="$prefix/bin/velmora-logger"
if [ -x "$program" ]; then
    echo "verifying with the installed velmora-logger"
else
    echo "velmora-logger is not built: a stand-in executable takes its place in the temporary prefix"
    mkdir -p "$prefix/bin"
    printf '#!/bin/sh\nexit 0\n' >"$program"
    chmod 755 "$program"
fi

# verify warns about unknown or misspelt settings and still ends with 0: any word fails.
"$analyze" verify "$unit" >"$work/verify.log" 2>&1; rc=$?
[ $rc -eq 0 ] || fail "systemd-analyze verify exit code $rc"
[ -s "$work/verify.log" ] && fail "systemd-analyze verify: $(cat "$work/verify.log")"
# The check itself notices a unit whose program is missing.
sed "s#^ExecStart=[^ ]*#ExecStart=$prefix/bin/no-such-program#" "$unit" >"$work/velmora-logger.service"
"$analyze" verify "$work/velmora-logger.service" >/dev/null 2>&1 && fail "verify accepts a missing program"

# Exposure 1.7 of 10 when written; 2.5 leaves room for a setting the probes need.
"$analyze" security --offline=yes --threshold=25 "$unit" >"$work/security.log" 2>&1 ||
    fail "systemd-analyze security: $(tail -n1 "$work/security.log")"

setting() { grep -E "^$1=" "$2" | tail -n1 | cut -d= -f2-; }
expect() { # KEY VALUE FILE
    local got
    grep -qE "^$1=" "$3" || { fail "$(basename "$3") has no $1="; return; }
    got="$(setting "$1" "$3")"
    [ "$got" = "$2" ] || fail "$(basename "$3"): $1=$got, not $2"
}
expect ExecStart "$program \$ARGS" "$unit"
expect EnvironmentFile "-$defaults" "$unit"
for kv in User=velmora-logger NoNewPrivileges=yes ProtectSystem=strict ProtectHome=yes PrivateTmp=yes \
    StateDirectory=velmora-logger Restart=on-failure RestartPreventExitStatus=1 CapabilityBoundingSet= \
    WantedBy=multi-user.target; do
    expect "${kv%%=*}" "${kv#*=}" "$unit"
done
# Settings that would hide the probes' device nodes from the service.
for key in PrivateDevices DevicePolicy DeviceAllow ProtectClock; do
    grep -qE "^$key=" "$unit" && fail "the unit sets $key, which cuts the service off the probes"
done

# The arguments file, read as systemd reads it (KEY="VALUE" lines).
args="$(set -a && . "$defaults" && printf '%s' "${ARGS:-}")"
read -r -a words <<<"$args"
option() { # the value after option $1 in ARGS
    local i
    for ((i = 0; i + 1 < ${#words[@]}; i++)); do
        [ "${words[i]}" = "$1" ] && { printf '%s' "${words[i + 1]}"; return; }
    done
}
[ "$(option --metrics)" = "127.0.0.1:9105" ] || fail "ARGS: --metrics '$(option --metrics)', not 127.0.0.1:9105"
for o in --log --data-file; do
    case "$(option $o)" in
    /var/lib/velmora-logger/?*) ;;
    *) fail "ARGS: $o '$(option $o)' is not in the state directory" ;;
    esac
done

# The package's prefix: the unit names /usr/bin and /etc/default; a reinstall keeps an
# edited arguments file.
root="$work/root"
DESTDIR="$root" "$cmake" --install "$build" --prefix /usr --component logger >"$work/install-usr.log" 2>&1 ||
    fail "cmake --install --prefix /usr --component logger"
usr_unit="$root/usr/lib/systemd/system/velmora-logger.service"
expect ExecStart "/usr/bin/velmora-logger \$ARGS" "$usr_unit"
expect EnvironmentFile "-/etc/default/velmora-logger" "$usr_unit"
[ -f "$root/etc/default/velmora-logger" ] || fail "no /etc/default/velmora-logger for the prefix /usr"
echo 'ARGS="--metrics 127.0.0.1:9999"' >"$root/etc/default/velmora-logger"
DESTDIR="$root" "$cmake" --install "$build" --prefix /usr --component logger >/dev/null 2>&1
grep -qx 'ARGS="--metrics 127.0.0.1:9999"' "$root/etc/default/velmora-logger" ||
    fail "a reinstall overwrote the administrator's arguments file"

# The service's user, made by systemd-sysusers in a scratch root that has Debian's
# plugdev group, is a member of every group the udev rule gives devices to.
sysroot="$work/sysroot"
mkdir -p "$sysroot/etc" "$sysroot/usr/lib/sysusers.d"
printf 'root:x:0:0:root:/root:/bin/sh\n' >"$sysroot/etc/passwd"
printf 'root:x:0:\nplugdev:x:46:\n' >"$sysroot/etc/group"
cp "$prefix/lib/sysusers.d/velmora-logger.conf" "$sysroot/usr/lib/sysusers.d/"
"$sysusers" --root="$sysroot" velmora-logger.conf >"$work/sysusers.log" 2>&1 || fail "systemd-sysusers: $(cat "$work/sysusers.log")"
IFS=: read -r _ _ uid _ _ home shell < <(grep '^velmora-logger:' "$sysroot/etc/passwd")
[ -n "${uid:-}" ] && [ "$uid" -gt 0 ] && [ "$uid" -lt 1000 ] || fail "velmora-logger is not a system user (uid '${uid:-}')"
[ "${shell:-}" = /usr/sbin/nologin ] || fail "velmora-logger has the shell '${shell:-}'"
[ "${home:-}" = /var/lib/velmora-logger ] || fail "velmora-logger has the home '${home:-}'"
groups="$(grep -oE 'GROUP="[^"]+"' "$rules" | sort -u | cut -d'"' -f2)"
[ -n "$groups" ] || fail "the udev rule gives no group"
for g in $groups; do
    grep -E "^$g:" "$sysroot/etc/group" | cut -d: -f4 | tr ',' '\n' | grep -qx velmora-logger ||
        fail "velmora-logger is not in the group $g of the udev rule"
done

if [ $failures -eq 0 ]; then
    echo "service_unit_test: all checks passed"
else
    echo "service_unit_test: $failures check(s) failed"
    exit 1
fi
