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

# Starts Xvfb on a display number nobody uses (it writes the one it took to the descriptor we
# give it) and sets DISPLAY once it accepts clients; fails when it has not within 20 seconds.
start_xvfb() {
    local display_fd display_number=""
    exec {display_fd}<> <(:)
    Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 +extension RANDR -nolisten tcp -noreset \
        >"$log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 200); do
        if read -r -t 0.1 -u "$display_fd" display_number && [ -n "$display_number" ]; then break; fi
        kill -0 "$xvfb_pid" 2>/dev/null || break
    done
    exec {display_fd}>&-
    [ -n "$display_number" ] || return 1
    export DISPLAY=":$display_number"
}

# Many servers starting at once on a loaded machine can leave one stuck on its way up: a fresh
# one then takes its place.
for attempt in 1 2 3; do
    start_xvfb && break
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    if [ "$attempt" = 3 ]; then
        echo "with-own-display: Xvfb did not start" >&2
        cat "$log" >&2
        exit 1
    fi
done

"$@"
