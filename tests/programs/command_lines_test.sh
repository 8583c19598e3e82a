#!/usr/bin/env bash
# The programs' command lines: VelmoraGUI --help and --version answer without a
# display, zephclient --version, and zephFrameServer with a wrong number of arguments
# prints usage and version to standard error, ends with 0 and leaves nothing behind.
# Arguments: VelmoraGUI, zephFrameServer and zephclient programs, project version.
set -uo pipefail
gui="$1" server="$2" client="$3" version="$4"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# No display at all: the text options must not need one.
out="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$gui" --help 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "VelmoraGUI --help exit code $rc"
grep -q -- "--version" <<<"$out" || fail "VelmoraGUI --help does not list --version: $out"
grep -q "Usage:" <<<"$out" || fail "VelmoraGUI --help has no usage line"
out="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= "$gui" --version 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "VelmoraGUI --version exit code $rc"
[ "$out" = "VelmoraGUI $version" ] || fail "VelmoraGUI --version printed '$out'"
# Qt's own options beside ours are no error.
out="$(env -u DISPLAY "$gui" -platform offscreen --version 2>&1)"
[ "$out" = "VelmoraGUI $version" ] || fail "VelmoraGUI -platform offscreen --version printed '$out'"

out="$("$client" --version 2>&1)"; rc=$?
[ $rc -eq 0 ] || fail "zephclient --version exit code $rc"
[ "$out" = "zephclient $version" ] || fail "zephclient --version printed '$out'"

for args in "" "a" "a b c" "a b c d e"; do
    mkdir -p "$work/run" "$work/cwd"
    # shellcheck disable=SC2086
    (cd "$work/cwd" && XDG_RUNTIME_DIR="$work/run" "$server" $args >"$work/stdout" 2>"$work/stderr"); rc=$?
    [ $rc -eq 0 ] || fail "zephFrameServer with '$args': exit code $rc"
    [ -s "$work/stdout" ] && fail "zephFrameServer with '$args' wrote to standard output"
    grep -q "^Usage: zephFrameServer VID_PID_SERIAL SUFFIX FRAMELOG SERVERLOG" "$work/stderr" ||
        fail "zephFrameServer with '$args': no usage on standard error"
    grep -qx "zephFrameServer $version" "$work/stderr" || fail "zephFrameServer with '$args': no version"
    left="$(ls -A "$work/run" "$work/cwd")"
    [ -z "$(ls -A "$work/run")$(ls -A "$work/cwd")" ] || fail "zephFrameServer with '$args' left files: $left"
    rm -rf "$work/run" "$work/cwd"
done

[ $failures -eq 0 ] && echo "command lines: all checks passed"
exit $((failures > 0))
