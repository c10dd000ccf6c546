#!/usr/bin/env bash
# On X11 docks and task bars tie a window to its desktop entry by the window's class: the real
# program's main window, on the test session's X server, carries the class the entry names.
#   TestWindowClassOnX11.sh <program> <desktop entry>
set -euo pipefail
program=$1
entry=$2
fail() {
    echo "FAIL: $*"
    exit 1
}
if [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: no X11 display (run under scripts/with-test-session.sh)"
    [ "${CI:-}" = "true" ] && exit 1
    exit 77
fi
title="Zudevav EvozUvarevu"

named=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$named" ] || fail "the desktop entry names no StartupWMClass"

data=$(mktemp -d /tmp/zuv-window-class.XXXXXX)
program_pid=""
finish() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null
    rm -rf "$data"
}
trap finish EXIT
ZUV_DATA_DIR="$data" ZUV_KEYRING_SERVICE="com.wendoka.zuvevivezid.window-class-$$" \
    QT_QPA_PLATFORM=xcb "$program" >"$data/program.log" 2>&1 &
program_pid=$!
window=""
for _ in $(seq 1 300); do
    # Once mapped, the window has all the properties it was created with.
    window=$(xdotool search --onlyvisible --pid "$program_pid" --name "^$title\$" 2>/dev/null |
        head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { cat "$data/program.log"; fail "the program showed no window"; }

# WM_CLASS(STRING) = "instance", "class"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\(.*\)"$/\1/p')
[ "$class" = "$named" ] ||
    fail "the window's class is \"$class\", the desktop entry's StartupWMClass \"$named\""
kill -TERM "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=""
echo "PASS: the main window's class is the desktop entry's StartupWMClass ($named)"
