#!/usr/bin/env bash
# Measures the peak memory of Kestrum.exe against its exit floor under Wine,
# on large settings files, in the same environment as the tests, and prints
# the figures (a benchmark: no pass or fail).
#   bash scripts/memory.sh [ROUNDS]          (default 3 rounds)
#   KESTRUM_MEMORY_SIZES="1 16 60"           the files' sizes in MB (0: the 24 values alone)
#   FLOORS_DIR=/path/to/floors               the floors' sources (default: bench/floors
#                                            of the repository, else shared/floors beside it)
# Each program runs in a fresh folder with the file, started from the Linux
# side under /usr/bin/time, whose maximum resident set size is the Unix
# process's peak (VmHWM) when it ends; Wine answers GetProcessMemoryInfo for
# a running process only, and its PeakWorkingSetSize is that same VmHWM.
# The driver bench/kestrum_memory.cpp finds the program, takes the peak so
# far once it is idle, changes the file and posts WM_CLOSE.
# The cases:
#   exit   one path changed before the close (the file is written over with
#          another Edit1, dated half an hour back), so the save writes;
#          the figure is the peak of the whole run, which ends with the save.
#   start  the file left torn by a save's write in place that was cut, its
#          journal beside it (made by the driver with the program's own
#          journal code: the changed file's first half over the old one),
#          so the start recovers it; nothing changes before the close; the
#          figure is the peak once idle after the start. The floor starts
#          on the same torn file.
# The table goes to BUILD_DIR/memory/RESULTS.md too.
set -euo pipefail
shopt -s inherit_errexit
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
if [ -n "${FLOORS_DIR:-}" ]; then
    floors_src=$FLOORS_DIR
elif [ -d "$root/bench/floors" ]; then
    floors_src=$root/bench/floors
else
    floors_src=$root/../shared/floors
fi
rounds=${1:-3}
sizes=${KESTRUM_MEMORY_SIZES:-1 16 60}
cases=(exit start)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target kestrum_memory

# The exit floor, with the launcher's cross compiler, as scripts/bench.sh
# builds it (the launcher's icon from res/, its manifest from the build tree).
floors=$build/floors
mkdir -p "$floors"
(
    cd "$floors_src"
    i686-w64-mingw32-windres -I "$root/res" -I "$build/res" floor.rc -O coff -o "$floors/floor.res"
    i686-w64-mingw32-gcc-posix -std=c11 -Wall -static -O2 -s -mwindows -Wl,--file-alignment=4096 -DEXIT_SAVE \
        -o "$floors/exit_floor.exe" floor.c "$floors/floor.res" -lcomctl32
)

out=$build/memory
rm -rf "$out"
mkdir -p "$out/files" "$out/runs"

# The files: [tools] with the 24 values as the benchmark's (12 paths, the
# flags 1 and 0 by turns), then sections of two keys each until the file
# reaches its size; the changed one differs in Edit1 only.
tools() {
    local first=$1 n
    printf '[tools]\r\nEdit1=%s\r\n' "$first"
    for n in $(seq 2 12); do printf 'Edit%d=C:\\Program Files\\Bots\\bot%02d\\bot%02d.exe\r\n' "$n" "$n" "$n"; done
    for n in $(seq 1 12); do printf 'check%d=%d\r\n' "$n" $((n % 2)); done
}
for mb in $sizes; do
    tools 'C:\Program Files\Bots\bot01\bot01.exe' >"$out/files/$mb.ini"
    LC_ALL=C awk -v target=$((mb * 1048576)) -v have="$(stat -c %s "$out/files/$mb.ini")" 'BEGIN {
        for (s = 1; have < target; s++) {
            line = sprintf("[section%05d]\r\nname=value of section %d\r\ncount=%d\r\n", s, s, s)
            printf "%s", line
            have += length(line)
        }
    }' >>"$out/files/$mb.ini"
    {
        tools 'C:\Program Files\Bots\bot01\bot01 (new).exe'
        tail -n +26 "$out/files/$mb.ini"
    } >"$out/files/$mb-changed.ini"
done

source "$root/scripts/wine-env.sh" "$build"
driver=$build/bin/kestrum_memory.exe

# measure PROGRAM CASE MB: runs PROGRAM once in a fresh folder and prints
# "PEAK_KB START_PEAK_KB EXIT_MS" (the peak of the whole run, the peak once
# idle after the start, the time from WM_CLOSE to the end).
measure() {
    local program=$1 case=$2 mb=$3 folder name report peak
    name=${program##*/}
    folder=$(mktemp -d "$out/runs/$case-$mb-${name%.exe}.XXXXXX")
    cp "$program" "$folder/$name"
    cp "$out/files/$mb.ini" "$folder/Options.ini"
    local args=(close "$(winepath -w "$folder/$name")")
    case $case in
        exit) args+=("$(winepath -w "$out/files/$mb-changed.ini")") ;;
        start) wine "$driver" plant "$(winepath -w "$folder/Options.ini")" "$(winepath -w "$out/files/$mb-changed.ini")" </dev/null ;;
    esac
    touch -d '1 hour ago' "$folder/Options.ini"
    (cd "$folder" && exec /usr/bin/time -f %M -o "$folder/peak.txt" wine "$folder/$name" </dev/null >/dev/null 2>&1) &
    local runner=$!
    if ! report=$(wine "$driver" "${args[@]}" </dev/null 2>&1 | tr -d '\r'); then
        # A driver that gave up before it found the program leaves it running:
        # it is the one child of the time process started here.
        local child
        for child in $(pgrep -P "$runner" || true); do kill -KILL "$child" 2>/dev/null || true; done
        wait "$runner" || true
        echo "memory: $name, $case, $mb MB: $report" >&2
        return 1
    fi
    wait "$runner" || true
    peak=$(tail -n 1 "$folder/peak.txt")
    case $report in
        start_peak_kb*) ;;
        *) echo "memory: $name, $case, $mb MB: $report" >&2; return 1 ;;
    esac
    # The launcher's start made the torn file the changed one and removed the journal.
    if [ "$case" = start ] && [ "$name" = Kestrum.exe ] &&
        { ! cmp -s "$folder/Options.ini" "$out/files/$mb-changed.ini" || [ -e "$folder/Options.ini.kstjnl" ]; }; then
        echo "memory: $name, $case, $mb MB: the start did not recover the file (kept in $folder)" >&2
        return 1
    fi
    set -- $report
    echo "$peak $2 $4"
    rm -rf "$folder"
}

# Each round runs the launcher and the floor one right after the other, the
# order turning from round to round; each line of data.txt is one run:
# SIZE CASE ROUND PROGRAM PEAK_KB START_PEAK_KB EXIT_MS.
data=$out/data.txt
: >"$data"
for mb in $sizes; do
    for case in "${cases[@]}"; do
        for round in $(seq "$rounds"); do
            programs=("$build/bin/Kestrum.exe" "$floors/exit_floor.exe")
            ((round % 2)) || programs=("${programs[1]}" "${programs[0]}")
            for program in "${programs[@]}"; do
                figures=$(measure "$program" "$case" "$mb")
                who=kestrum
                [ "${program##*/}" = Kestrum.exe ] || who=floor
                echo "$mb $case $round $who $figures" >>"$data"
                echo "$mb MB, $case, round $round, $who: peak $(LC_ALL=C awk '{printf "%.1f", $1 / 1024}' <<<"$figures") MB" \
                     "(by idle $(LC_ALL=C awk '{printf "%.1f", $2 / 1024}' <<<"$figures")), exit $(LC_ALL=C awk '{print $3}' <<<"$figures") ms" >&2
            done
        done
    done
done

# The table: per file and case the case's figure, median over the rounds
# (the ratio is taken per round) with the least and the largest in brackets,
# and beside it the medians of both peaks and of the exit's time.
results=$out/RESULTS.md
{
    echo "Peak memory of Kestrum.exe and of the exit floor under Wine: the peak working set (VmHWM), MB of 1,048,576 bytes;"
    echo "median of $rounds rounds (least to largest). Load before the table: $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "| File, MB | Case | Kestrum peak, MB | Floor peak, MB | Ratio | By idle, MB (Kestrum; floor) | Whole run, MB (Kestrum; floor) | Exit, ms (Kestrum; floor) |"
    echo "|---|---|---|---|---|---|---|---|"
    LC_ALL=C awk '
        function median(list,   n, i, j, t, v) {
            n = split(list, v, " ")
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
            lo = v[1]; hi = v[n]
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        function cell(list, format,   m) { m = median(list); return sprintf(format " (" format " to " format ")", m, lo, hi) }
        function pair(a, b, format) { return sprintf(format "; " format, median(a), median(b)) }
        {
            key = $1 SUBSEP $2
            if (!(key in seen)) { seen[key] = 1; order[++keys] = key }
            # The case'"'"'s figure: the start'"'"'s peak for a start, the whole run'"'"'s for an exit.
            figure = $2 == "start" ? $6 : $5
            peak[key, $4] = peak[key, $4] " " figure / 1024
            whole[key, $4] = whole[key, $4] " " $5 / 1024
            idle[key, $4] = idle[key, $4] " " $6 / 1024
            exitms[key, $4] = exitms[key, $4] " " $7
            mine[key, $3, $4] = figure
            if ((key, $3, "kestrum") in mine && (key, $3, "floor") in mine)
                ratio[key] = ratio[key] " " mine[key, $3, "kestrum"] / mine[key, $3, "floor"]
        }
        END {
            names["exit"] = "exit, one path changed (the save writes): peak of the whole run"
            names["start"] = "start recovering a torn file from its journal: peak by idle"
            for (k = 1; k <= keys; k++) {
                key = order[k]
                split(key, part, SUBSEP)
                printf "| %s | %s | %s | %s | %s | %s | %s | %s |\n", part[1], names[part[2]],
                    cell(peak[key, "kestrum"], "%.1f"), cell(peak[key, "floor"], "%.1f"), cell(ratio[key], "%.3f"),
                    pair(idle[key, "kestrum"], idle[key, "floor"], "%.1f"),
                    pair(whole[key, "kestrum"], whole[key, "floor"], "%.1f"),
                    pair(exitms[key, "kestrum"], exitms[key, "floor"], "%.0f")
            }
        }' "$data"
    echo
    echo "Target: at 60 MB, Kestrum's peak at most 1.5 times the floor's."
} | tee "$results"
