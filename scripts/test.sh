#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs the whole test suite
# under Wine, on a virtual display when there is none. Extra arguments go to
# ctest (for example -L unit, or -R Settings).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
source "$root/scripts/wine-env.sh" "$build"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
