#!/usr/bin/env bash
# Builds the launcher, its benchmark and the floors, then measures Kestrum.exe
# against the floors under Wine, in the same environment as the tests.
#   bash scripts/bench.sh [ROUNDS [RUNS]]    (default 25 rounds, 3 runs)
# Each run prints its rounds and its table; then the rounds of all runs are
# pooled into one table, kept in BUILD_DIR/bench/RESULTS.md with the runs'.
# The floors' sources are bench/floors; FLOORS_DIR names another folder of
# floor.c, floor.rc and exitdrv.c to measure against instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
floors_src=${FLOORS_DIR:-$root/bench/floors}
rounds=${1:-25}
runs=${2:-3}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target kestrum_bench

# The floors, with the launcher's cross compiler (plain C, no C++ runtime).
# Their resource script takes the launcher's icon from res/ and its manifest
# from the build tree (made from res/Kestrum.manifest).
floors=$build/floors
mkdir -p "$floors" "$build/bench"
cc=i686-w64-mingw32-gcc-posix
flags=(-std=c11 -Wall -static -O2 -s -mwindows -Wl,--file-alignment=4096)
(
    cd "$floors_src"
    i686-w64-mingw32-windres -I "$root/res" -I "$build/res" floor.rc -O coff -o "$floors/floor.res"
    "$cc" "${flags[@]}" -o "$floors/same_work.exe" floor.c "$floors/floor.res" -lcomctl32
    "$cc" "${flags[@]}" -DEXIT_SAVE -o "$floors/exit_floor.exe" floor.c "$floors/floor.res" -lcomctl32
    "$cc" -std=c11 -Wall -O2 -municode -static -o "$floors/exitdrv.exe" exitdrv.c
)

source "$root/scripts/wine-env.sh" "$build"
results=$build/bench/RESULTS.md
: >"$results"
data=()
for run in $(seq "$runs"); do
    echo "## Run $run of $runs (load before: $(cut -d' ' -f1-3 /proc/loadavg))" | tee -a "$results"
    file=$build/bench/run$run.txt
    data+=("$(winepath -w "$file")")
    wine "$build/bin/kestrum_bench.exe" "$(winepath -w "$floors")" "$rounds" "${data[-1]}" </dev/null |
        tee -a "$results"
    echo "(load after: $(cut -d' ' -f1-3 /proc/loadavg))" | tee -a "$results"
    echo | tee -a "$results"
done
echo "## Pooled" | tee -a "$results"
wine "$build/bin/kestrum_bench.exe" --pool "${data[@]}" </dev/null | tee -a "$results"
