#!/usr/bin/env bash
# Runs a command (the run command's demo) against the stand-in HR service, started for it on
# 127.0.0.1 and stopped when the command ends:
#
#   scripts/with-demo-service.sh STAND_IN_PROGRAM STATE_FOLDER command...
#
# The command finds the service through ZUV_API_BASE_URL and trusts its certificate authority
# through ZUV_EXTRA_CA_CERTIFICATES. A sign-in keeps the company's address in the demo's data
# folder and its tokens in the keyring, and the stored address wins over ZUV_API_BASE_URL, as it
# must for a real installation. So the service keeps, in STATE_FOLDER, the port it took at the
# first run and what it issued (tokens, sessions, segments): every later run finds it at the same
# address, knowing the sign-in and the tracked day, signed in or not.
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: with-demo-service.sh STAND_IN_PROGRAM STATE_FOLDER command..." >&2
    exit 2
fi
standin=$1
state=$2
shift 2
if [ ! -x "$standin" ]; then
    echo "The stand-in HR service is not built yet ($standin is missing)." >&2
    exit 1
fi
mkdir -p "$state"
chmod 700 "$state"
port_file="$state/port"
log="$state/standin.log"

# One run at a time over a folder: a second stand-in would find the port taken, and a second run
# would empty the first one's log. The lock goes with the last process holding it (the stand-in
# and the command inherit it), so a run killed hard leaves none behind.
exec {lock_fd}>>"$state/run.lock"
if ! flock -n "$lock_fd"; then
    running=$(grep -o -m1 'https://127.0.0.1:[0-9]*/api/v1/' "$log" 2>/dev/null || true)
    echo "The demo is already running over $state (its stand-in HR service:" \
        "${running:-starting}). Quit that run first; this one stops." >&2
    exit 1
fi
port=0
if [ -f "$port_file" ] && grep -qx '[0-9]\{1,5\}' "$port_file"; then
    port=$(cat "$port_file")
fi

# Emptied first: the last run's line names the same address, and the new process may not have
# opened the log yet when it is first read.
: >"$log"
"$standin" --port "$port" --cert-dir "$state" --state "$state/state.json" >>"$log" 2>&1 &
standin_pid=$!
# It writes what it keeps when it stops: the next run must not start before that.
trap 'kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true' EXIT
base_url=""
for _ in $(seq 1 100); do
    base_url=$(grep -o -m1 'https://127.0.0.1:[0-9]*/api/v1/' "$log" || true)
    [ -n "$base_url" ] && break
    kill -0 "$standin_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$base_url" ]; then
    if [ "$port" != 0 ]; then
        echo "The demo's stand-in HR service cannot listen on port $port, where the demo's" \
            "sign-in and data point (another program may hold it). Free that port, or remove" \
            "$state and the demo's data to start the demo afresh. Its log:" >&2
    else
        echo "The stand-in HR service did not start; its log:" >&2
    fi
    cat "$log" >&2
    exit 1
fi
port=${base_url#https://127.0.0.1:}
echo "${port%%/*}" >"$port_file"

export ZUV_API_BASE_URL="$base_url"
export ZUV_EXTRA_CA_CERTIFICATES="$state/ca.pem"
echo "Stand-in HR service: $base_url (log: $log)"
set +e
"$@"
status=$?
set -e
exit "$status"
