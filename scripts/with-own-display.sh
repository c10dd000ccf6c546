#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own (1920x1080, 24-bit, with RANDR), gone when the
# command ends. Suites that inject input into a display or capture it run this way side by side,
# none seeing another's windows or input.
#
#   scripts/with-own-display.sh COMMAND...
set -euo pipefail

log=$(mktemp /tmp/zuv-xvfb.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -f "$log"
}
trap cleanup EXIT

# A display number nobody uses; Xvfb writes the one it took to the descriptor we give it.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 +extension RANDR -nolisten tcp -noreset \
    >"$log" 2>&1 &
xvfb_pid=$!
display_number=""
for _ in $(seq 1 300); do
    if read -r -t 0.1 -u "$display_fd" display_number && [ -n "$display_number" ]; then break; fi
done
if [ -z "$display_number" ]; then
    echo "with-own-display: Xvfb did not start" >&2
    cat "$log" >&2
    exit 1
fi
exec {display_fd}>&-
export DISPLAY=":$display_number"

"$@"
