#!/usr/bin/env bash
# The HR service's address given at configure time, as people write it, and the API address the
# program is built with; "refused" where the configuration must stop and show the expected form.
set -uo pipefail
source_dir=$1
failures=0
while IFS='|' read -r given expected; do
    output=$(cmake -DZUV_API_BASE_URL="$given" -P "$source_dir/cmake/ZuvApiAddress.cmake" 2>&1)
    status=$?
    if [ "$expected" = refused ]; then
        [ "$status" != 0 ] && grep -q 'https://hr.example.com/api/v1/' <<<"$output" && continue
    elif [ "$status" = 0 ] && [ "$output" = "$expected" ]; then
        continue
    fi
    echo "FAIL: '$given' gave: $output"
    failures=$((failures + 1))
done <<'ROWS'
https://hr.example.test|https://hr.example.test/api/v1/
 https://hr.example.test:8443/ |https://hr.example.test:8443/api/v1/
https://hr.example.test/api/v1|https://hr.example.test/api/v1/
https://hr.example.test/people|https://hr.example.test/people/api/v1/
http://hr.example.test|refused
https://admin:secret@hr.example.test/?tenant=1|refused
https://:443|refused
https://[::1]:8443|https://[::1]:8443/api/v1/
ROWS
# The project's own configuration stops at such an address, before anything is built.
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
if cmake -S "$source_dir" -B "$build" -DZUV_API_BASE_URL=hr.example.test >/dev/null 2>&1; then
    echo "FAIL: the project configured with ZUV_API_BASE_URL=hr.example.test"
    failures=$((failures + 1))
fi
[ "$failures" = 0 ]
