#!/usr/bin/env bash
# Passes when the program given loads libQt5Core and no other Qt library with a display
# (Gui, Widgets, and what they bring: XcbQpa, DBus for the platform theme, OpenGL).
set -euo pipefail
program="$1"
libraries="$(ldd "$program")"
if ! grep -q 'libQt5Core\.so' <<<"$libraries"; then
    echo "FAIL: $program does not load Qt Core:" >&2
    echo "$libraries" >&2
    exit 1
fi
qt_other="$(grep -o 'libQt5[A-Za-z]*\.so' <<<"$libraries" | grep -v -e '^libQt5Core\.so$' -e '^libQt5Test\.so$' || true)"
if [[ -n "$qt_other" ]]; then
    echo "FAIL: $program loads Qt libraries beyond Core:" >&2
    echo "$qt_other" >&2
    exit 1
fi
echo "ok: $(basename "$program") loads Qt Core$(grep -q libQt5Test <<<"$libraries" && echo ' (and Qt Test)') only"
