#!/usr/bin/env bash
# The HR service's address given at configure time, as people write it: each row is what is
# given and the API address the program is built with, or "refused" where the configuration
# must stop and show the expected form. The last row configures the project itself.
set -uo pipefail
source_dir=$1
module="$source_dir/cmake/ZuvApiAddress.cmake"
failures=0
checks=0

check() { # given expected
    local output status
    checks=$((checks + 1))
    output=$(cmake -DZUV_API_BASE_URL="$1" -P "$module" 2>&1)
    status=$?
    if [ "$2" = refused ]; then
        if [ "$status" = 0 ] || ! grep -q 'https://hr.example.com/api/v1/' <<<"$output"; then
            echo "FAIL: '$1' was not refused with the expected form: $output"
            failures=$((failures + 1))
        elif grep -q 'secret' <<<"$output"; then
            echo "FAIL: the refusal of '$1' repeats its password"
            failures=$((failures + 1))
        fi
    elif [ "$status" != 0 ] || [ "$output" != "$2" ]; then
        echo "FAIL: '$1' gave '$output' (status $status), expected '$2'"
        failures=$((failures + 1))
    fi
}

check "https://hr.example.test" "https://hr.example.test/api/v1/"
check "https://hr.example.test/" "https://hr.example.test/api/v1/"
check " https://hr.example.test:8443 " "https://hr.example.test:8443/api/v1/"
check "https://hr.example.test/api/v1" "https://hr.example.test/api/v1/"
check "https://hr.example.test/api/v1/" "https://hr.example.test/api/v1/"
check "https://hr.example.test/people/api/v1/" "https://hr.example.test/people/api/v1/"
check "https://hr.example.test/people" "https://hr.example.test/people/api/v1/"
check "http://hr.example.test" refused
check "hr.example.test" refused
check "https://" refused
check "https:///api/v1/" refused
check "https://admin:secret@hr.example.test" refused
check "https://hr.example.test/api/v1/?tenant=1" refused

# The project's own configuration stops at such an address, before anything is built.
checks=$((checks + 1))
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
if output=$(cmake -S "$source_dir" -B "$build" -DZUV_API_BASE_URL=hr.example.test 2>&1); then
    echo "FAIL: the project configured with ZUV_API_BASE_URL=hr.example.test"
    failures=$((failures + 1))
elif ! grep -q 'https://hr.example.com' <<<"$output"; then
    echo "FAIL: the configuration's refusal shows no expected form: $output"
    failures=$((failures + 1))
fi

echo "$((checks - failures)) passed, $failures failed"
[ "$failures" = 0 ]
