#!/usr/bin/env bash
# Runs the whole test suite N times on one build, CTest and then the unit
# tests as one shuffled process as test.sh does, and tells which tests
# failed how often. With --load every core is kept busy beside the suite,
# as on a loaded CI machine. Exits non-zero when any run had a failure.
# Usage: scripts/soak.sh N [--load]   (the logs go to BUILD_DIR/soak/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:?usage: soak.sh N [--load]}
load=${2:-}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "N must be a whole number above 0" >&2; exit 2; }
[ -z "$load" ] || [ "$load" = --load ] || { echo "unknown option $load" >&2; exit 2; }

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
# The release zip of the same sources, as test.sh makes it: the release
# test checks that its launcher is the one built above.
bash "$root/scripts/release.sh"
source "$root/scripts/wine-env.sh" "$build"
source "$root/scripts/unit-one-process.sh"
kestrum_wine64

burners=()
soak_stop() {
    for pid in "${burners[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${burners[@]}"; do wait "$pid" 2>/dev/null || true; done
    kestrum_stop
}
trap soak_stop EXIT
if [ "$load" = --load ]; then
    for _ in $(seq "$(nproc)"); do
        sh -c 'while :; do :; done' &
        burners+=($!)
    done
fi

logs="$build/soak"
rm -rf "$logs"
mkdir -p "$logs"
failed_list="$build/Testing/Temporary/LastTestsFailed.log"
red=0
for run in $(seq "$runs"); do
    rm -f "$failed_list"
    start=$(date +%s)
    verdict=green
    if ! ctest --test-dir "$build" --output-on-failure -j"$(nproc)" >"$logs/run-$run.log" 2>&1; then
        verdict=red
        # Lines of the form "47:Suite.Test".
        [ -f "$failed_list" ] && cut -d: -f2- "$failed_list" >>"$logs/failures.txt"
    fi
    # What test.sh runs after CTest: the unit tests as one shuffled process.
    if ! kestrum_unit_one_process "$build" "$logs/run-$run-one-process.log" 2>/dev/null; then
        verdict=red
        sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\)$/one process: \1/p' "$logs/run-$run-one-process.log" |
            sort -u >>"$logs/failures.txt"
    fi
    [ "$verdict" = green ] || red=$((red + 1))
    echo "run $run of $runs: $verdict in $(( $(date +%s) - start )) s"
done

echo
echo "$runs runs${load:+ under load}, $red red; logs in $logs"
if [ -s "$logs/failures.txt" ]; then
    printf '%-8s %s\n' failures test
    sort "$logs/failures.txt" | uniq -c | sort -rn | awk '{ n = $1; $1 = ""; printf "%-8s%s\n", n, $0 }'
fi
[ "$red" -eq 0 ]
