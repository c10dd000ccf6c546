#!/usr/bin/env bash
# Under root the headless desktop and its command run as an unprivileged user: a checkout in a
# folder only root can enter (a clone under /root) must still hand that command the files named
# on its command line, and what it writes into the build folder must land there.
#   TestWaylandDesktopReach.sh <with-wayland-desktop.sh>
set -euo pipefail
desktop_script=$1
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: only under root does the desktop run as another user"
    exit 77
fi

private=$(mktemp -d /tmp/zuv-private-checkout.XXXXXX)
trap 'rm -rf "$private"' EXIT
chmod 700 "$private"
mkdir -p "$private/source" "$private/build/rendered"
printf 'within reach\n' >"$private/source/words.txt"
cat >"$private/source/command.sh" <<'COMMAND'
#!/usr/bin/env bash
set -euo pipefail
[ "$(cat "$1")" = "within reach" ] || { echo "FAIL: the file named on the command line is out of reach"; exit 1; }
mkdir -p "$ZUV_TEST_BINARY_DIR/rendered/tray"
id -un >"$ZUV_TEST_BINARY_DIR/rendered/tray/written-by.txt"
COMMAND
chmod 755 "$private/source/command.sh"

status=0
ZUV_TEST_BINARY_DIR="$private/build" "$desktop_script" sway "$private/source/command.sh" \
    "$private/source/words.txt" || status=$?
[ "$status" -eq 77 ] && exit 77
[ "$status" -eq 0 ] || { echo "FAIL: the command inside the desktop failed (exit $status)"; exit 1; }
written="$private/build/rendered/tray/written-by.txt"
[ -f "$written" ] || { echo "FAIL: what the command wrote into the build folder is not there"; exit 1; }
[ "$(cat "$written")" != root ] || { echo "FAIL: the command ran as root"; exit 1; }
echo "PASS: a checkout only root can enter reached the desktop's command, and its output came back"
