#!/usr/bin/env bash
# Builds the launcher and its benchmark, then measures Kestrum.exe against
# its floor under Wine, in the same environment as the tests. Prints a
# Markdown table and keeps a copy in BUILD_DIR/bench/RESULTS.md. An optional
# argument sets the number of rounds (default 15).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target kestrum_bench
source "$root/scripts/wine-env.sh" "$build"
mkdir -p "$build/bench"
wine "$build/bin/kestrum_bench.exe" "$@" </dev/null | tee "$build/bench/RESULTS.md"
