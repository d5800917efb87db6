#!/usr/bin/env bash
# Sets up what is missing, builds everything and the release zip, and runs
# the whole test suite under Wine, on a virtual display when there is none;
# the launch tests also in a 64-bit prefix on a virtual display of their own. Extra arguments go to
# ctest (for example -L unit, -L e2e64, or -R Settings); the unit tests then
# run once more as one process, shuffled, three times over.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
# The release zip from the same sources (dist/): the release test unpacks it
# and checks that its launcher is the one built above.
bash "$root/scripts/release.sh"
source "$root/scripts/wine-env.sh" "$build"
kestrum_wine64
status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@" || status=$?
source "$root/scripts/unit-one-process.sh"
kestrum_unit_one_process "$build" "$build/unit-tests-one-process.log" || status=1
exit "$status"
