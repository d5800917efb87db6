#!/usr/bin/env bash
# Mutation run over src/profile: each mutant of the list (tests/mutants.txt
# by default; its head says how to write one) is one small change to one
# file of src/profile. It is applied to a copy of the source tree, the test
# programs are rebuilt and the unit and trace tests run; a mutant that no
# test fails "survived" and names a fault the tests would let through.
#
#   bash scripts/mutate.sh [--jobs N] [--only ID[,ID...]] [--list FILE] [--timeout S] [--check]
#
# --check only reads the list and checks it against src/profile (stale or not).
# --timeout is the time one mutant's tests may take (default: four times
# what the unchanged code's took in its slot, at least 120 s).
#
# J slots (--jobs, default max(1, nproc/4)) under BUILD_DIR/mutate/ each hold
# a copy of the tree and a build folder of their own, configured and built
# once and kept for the next run (the copy is brought up to date by content).
# Each slot takes the next mutant, applies it, builds only the unit test
# program and the test saver, runs the tests with nproc/J at a time, stops
# them at the first failure, and puts the file back. A slot first runs the
# tests on the unchanged code: a slot that is not green stops the run.
#
# The table goes to stdout and BUILD_DIR/mutate/RESULTS.md, each mutant's
# build and test output to BUILD_DIR/mutate/logs/ID.log.
# Exit: 0 when every mutant not marked equivalent was killed, 1 when one
# survived, 2 when the list is wrong or stale, or a slot is not green.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
work=$build/mutate
list=$root/tests/mutants.txt
jobs=$(($(nproc) / 4))
((jobs >= 1)) || jobs=1
only=
timeout_s=
check_only=

usage() { sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while (($#)); do
    case $1 in
        --jobs) jobs=${2:?--jobs N}; shift 2 ;;
        --jobs=*) jobs=${1#*=}; shift ;;
        --only) only=${2:?--only ID[,ID]}; shift 2 ;;
        --only=*) only=${1#*=}; shift ;;
        --list) list=${2:?--list FILE}; shift 2 ;;
        --list=*) list=${1#*=}; shift ;;
        --check) check_only=1; shift ;;
        --timeout) timeout_s=${2:?--timeout SECONDS}; shift 2 ;;
        --timeout=*) timeout_s=${1#*=}; shift ;;
        -h|--help) usage ;;
        *) echo "mutate: unknown argument $1" >&2; usage ;;
    esac
done
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "mutate: --jobs takes a positive number" >&2; exit 2; }
[ -z "$timeout_s" ] || [[ $timeout_s =~ ^[1-9][0-9]*$ ]] || { echo "mutate: --timeout takes seconds" >&2; exit 2; }
case $list in /*) ;; *) list=$PWD/$list ;; esac
[ -f "$list" ] || { echo "mutate: no mutant list $list" >&2; exit 2; }

# What each mutant is tested with: the unit and trace tests, less the checks
# that read only the executable, its link map or the build scripts (a
# mutant of src/profile changes none of them, and the slots do not build the
# executable).
test_labels='^(unit|trace)$'
test_exclude='^(executable_|build_version_|version_information_|third_party_notices_|layers_)'
targets=(kestrum_unit_tests saver)

# ---------------------------------------------------------------------------
# The list. A mutant starts at "id:"; "#" lines and blank lines are skipped.
declare -a M_ID=() M_FILE=() M_WHAT=() M_FROM=() M_TO=() M_EQUIV=() M_LINE=()
fail_list() { echo "mutate: $list:$1: $2" >&2; exit 2; }
line_no=0
while IFS= read -r line || [ -n "$line" ]; do
    line_no=$((line_no + 1))
    line=${line%$'\r'}
    [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
    [[ $line =~ ^([a-z]+):(.*)$ ]] || fail_list "$line_no" "expected \"key: value\""
    key=${BASH_REMATCH[1]}
    value=${BASH_REMATCH[2]}
    # The value starts after the blanks that follow the colon and ends
    # before trailing blanks; a leading "^" (in "from") keeps the blanks after it.
    value=${value#"${value%%[![:space:]]*}"}
    value=${value%"${value##*[![:space:]]}"}
    if [ "$key" = id ]; then
        [[ $value =~ ^[A-Za-z0-9_.-]+$ ]] || fail_list "$line_no" "an id is letters, digits, '.', '_' or '-'"
        for seen in "${M_ID[@]}"; do [ "$seen" != "$value" ] || fail_list "$line_no" "id $value twice"; done
        n=${#M_ID[@]}
        M_ID[n]=$value M_FILE[n]= M_WHAT[n]= M_FROM[n]= M_TO[n]= M_EQUIV[n]= M_LINE[n]=$line_no
        declare -A given=()
        continue
    fi
    ((${#M_ID[@]})) || fail_list "$line_no" "\"$key:\" before the first \"id:\""
    [ -z "${given[$key]:-}" ] || fail_list "$line_no" "\"$key:\" twice in mutant ${M_ID[n]}"
    given[$key]=1
    case $key in
        file) M_FILE[n]=$value ;;
        what) M_WHAT[n]=$value ;;
        from) M_FROM[n]=$value ;;
        to) M_TO[n]=$value ;;
        equivalent) [ -n "$value" ] || fail_list "$line_no" "\"equivalent:\" needs its reason"; M_EQUIV[n]=$value ;;
        *) fail_list "$line_no" "unknown key \"$key\" (id, file, what, from, to, equivalent)" ;;
    esac
done <"$list"
((${#M_ID[@]})) || { echo "mutate: $list holds no mutant" >&2; exit 2; }
for i in "${!M_ID[@]}"; do
    where="$list:${M_LINE[i]} (${M_ID[i]})"
    [ -n "${M_FILE[i]}" ] || { echo "mutate: $where: no \"file:\"" >&2; exit 2; }
    [ -n "${M_FROM[i]}" ] && [ "${M_FROM[i]}" != "^" ] || { echo "mutate: $where: no \"from:\"" >&2; exit 2; }
    [[ ${M_FILE[i]} != */* && ${M_FILE[i]} != .* ]] || { echo "mutate: $where: \"file:\" is a name in src/profile" >&2; exit 2; }
    [ "${M_FROM[i]#^}" != "${M_TO[i]}" ] || { echo "mutate: $where: \"to:\" is the same text" >&2; exit 2; }
done

# The mutants of this run, in the list's order.
selected=()
if [ -n "$only" ]; then
    IFS=, read -r -a wanted <<<"$only"
    for w in "${wanted[@]}"; do
        found=
        for i in "${!M_ID[@]}"; do [ "${M_ID[i]}" = "$w" ] && found=$i; done
        [ -n "$found" ] || { echo "mutate: no mutant $w in $list" >&2; exit 2; }
    done
    for i in "${!M_ID[@]}"; do
        for w in "${wanted[@]}"; do [ "${M_ID[i]}" = "$w" ] && selected+=("$i"); done
    done
else
    selected=("${!M_ID[@]}")
fi

# The whole of a file, trailing newlines included.
slurp() { local -n into=$1; into=; IFS= read -r -d '' into <"$2" || true; }

# How often the mutant's text is in `content` ("^" at its start: at the
# start of a line only).
occurrences() {
    local text=$1 content=$2 rest
    if [[ $text == ^* ]]; then
        text=$'\n'${text#^}
        content=$'\n'$content
    fi
    rest=${content//"$text"/}
    echo $(((${#content} - ${#rest}) / ${#text}))
}

# The mutant's text replaced once in the file.
apply_mutant() {
    local file=$1 from=$2 to=$3 content
    slurp content "$file"
    if [[ $from == ^* ]]; then
        content=$'\n'$content
        content=${content/$'\n'"${from#^}"/$'\n'"$to"}
        content=${content#$'\n'}
    else
        content=${content/"$from"/"$to"}
    fi
    printf '%s' "$content" >"$file"
}

# Stale: the text is not in today's file exactly once. The run stops before
# anything is built, naming every stale mutant.
stale=0
for i in "${selected[@]}"; do
    file=$root/src/profile/${M_FILE[i]}
    if [ ! -f "$file" ]; then
        echo "mutate: STALE ${M_ID[i]} ($list:${M_LINE[i]}): there is no src/profile/${M_FILE[i]}" >&2
        stale=$((stale + 1))
        continue
    fi
    slurp content "$file"
    count=$(occurrences "${M_FROM[i]}" "$content")
    if [ "$count" != 1 ]; then
        echo "mutate: STALE ${M_ID[i]} ($list:${M_LINE[i]}): its text is in src/profile/${M_FILE[i]} $count times, not once: ${M_FROM[i]}" >&2
        stale=$((stale + 1))
    fi
done
if ((stale)); then
    echo "mutate: $stale stale mutant(s): bring $list up to date with src/profile" >&2
    exit 2
fi
if [ -n "$check_only" ]; then
    echo "mutate: ${#selected[@]} mutant(s), none stale" >&2
    exit 0
fi

# ---------------------------------------------------------------------------
# Slots.
((jobs <= ${#selected[@]})) || jobs=${#selected[@]}
per_slot=$(($(nproc) / jobs))
((per_slot >= 1)) || per_slot=1
mkdir -p "$work"
rm -rf "$work/logs" "$work/results" "$work/queue"
mkdir -p "$work/logs" "$work/results" "$work/queue"
echo 0 >"$work/queue/next"

# Brings the slot's copy of the tree up to date by content: a file that
# changed gets a new time and is rebuilt, one that did not keeps its own.
sync_tree() {
    local to=$1 f
    mkdir -p "$to"
    (cd "$root" && find . \( -path ./build -o -path './build-*' -o -path ./dist -o -path ./.git \
        -o -name __pycache__ -o -path "./${work#"$root"/}" \) -prune -o -type f -print0) |
        while IFS= read -r -d '' f; do
            cmp -s "$root/$f" "$to/$f" 2>/dev/null && continue
            mkdir -p "$(dirname "$to/$f")"
            cp "$root/$f" "$to/$f"
        done
    (cd "$to" && find . -type f -print0) | while IFS= read -r -d '' f; do
        [ -e "$root/$f" ] || rm -f "$to/$f"
    done
}

# What a test run leaves in the temporary folders of the slot's prefixes
# goes before the next mutant, so that one mutant's leftovers never decide
# another's outcome.
clean_temp() {
    local slot=$1 folder
    for folder in "$slot"/build/wineprefix/drive_c/users/*/Temp "$slot"/build/wineprefix/drive_c/users/*/AppData/Local/Temp \
        "$slot"/build/wineprefix-trace/drive_c/users/*/Temp "$slot"/build/wineprefix-trace/drive_c/users/*/AppData/Local/Temp; do
        [ -d "$folder" ] && find "$folder" -mindepth 1 -delete 2>/dev/null || true
    done
}

build_slot() {
    local slot=$1
    timeout 900 cmake --build "$slot/build" --target "${targets[@]}" -j"$per_slot"
}

# Runs the tests, stops them at the first failure, and prints
# "passed", "failed NAME", "timeout" or "error" (ctest failed before any test did).
run_tests() {
    local slot=$1 log=$2 limit=$3 pid first status
    (exec timeout -k 10 "$limit" ctest --test-dir "$slot/build" -L "$test_labels" -E "$test_exclude" \
        -j"$per_slot" --stop-on-failure --output-on-failure) >>"$log" 2>&1 &
    pid=$!
    echo "$pid" >"$work/queue/running-${slot##*-}"
    first=
    while kill -0 "$pid" 2>/dev/null; do
        first=$(grep -m1 -E 'Test +#[0-9]+: .*\*\*\*' "$log" || true)
        [ -z "$first" ] || break
        sleep 0.5
    done
    if [ -n "$first" ]; then
        # timeout leads a process group of its own: the tests still running
        # and every Wine program they started go with it.
        kill -TERM -- "-$pid" 2>/dev/null || true
    fi
    status=0
    wait "$pid" || status=$?
    rm -f "$work/queue/running-${slot##*-}"
    [ -n "$first" ] || first=$(grep -m1 -E 'Test +#[0-9]+: .*\*\*\*' "$log" || true)
    # A stopped trace test may leave its own prefix's server behind.
    WINEPREFIX=$slot/build/wineprefix-trace wineserver -k 2>/dev/null || true
    if [ -n "$first" ]; then
        first=${first#*: }
        echo "failed ${first%% *}"
    elif ((status == 124 || status == 137)); then
        echo timeout
    elif ((status == 0)) && grep -q '100% tests passed' "$log"; then
        echo passed
    else
        echo error
    fi
}

# One slot: its tree, its build, its Wine prefix and display; then mutants
# off the shared queue until none is left.
slot_worker() {
    local s=$1 slot=$work/slot-$s i id file log start outcome verdict test limit baseline seconds
    exec </dev/null
    : >"$work/slot-$s.log"
    sync_tree "$slot/src"
    if [ ! -f "$slot/build/CMakeCache.txt" ]; then
        cmake -S "$slot/src" -B "$slot/build" -DCMAKE_TOOLCHAIN_FILE="$slot/src/cmake/mingw-i686.cmake" \
            >>"$work/slot-$s.log" 2>&1 || { echo "mutate: slot $s: cmake failed (see $work/slot-$s.log)" >&2; return 1; }
    fi
    build_slot "$slot" >>"$work/slot-$s.log" 2>&1 ||
        { echo "mutate: slot $s: the unchanged tree does not build (see $work/slot-$s.log)" >&2; return 1; }
    # A display of the slot's own, started by wine-env.sh.
    unset DISPLAY
    # shellcheck source=scripts/wine-env.sh
    source "$root/scripts/wine-env.sh" "$slot/build" >>"$work/slot-$s.log" 2>&1
    clean_temp "$slot"
    start=$SECONDS
    verdict=$(run_tests "$slot" "$work/slot-$s.log" 1800)
    baseline=$((SECONDS - start))
    if [ "$verdict" != passed ]; then
        echo "mutate: slot $s: the unchanged code does not pass its tests ($verdict; see $work/slot-$s.log)" >&2
        return 1
    fi
    limit=${timeout_s:-$((baseline * 4 > 120 ? baseline * 4 : 120))}
    echo "mutate: slot $s ready (tests ${baseline}s unchanged, ${limit}s allowed a mutant)" >&2
    while :; do
        exec {queue_lock}>"$work/queue/lock"
        flock "$queue_lock"
        read -r i <"$work/queue/next"
        echo $((i + 1)) >"$work/queue/next"
        exec {queue_lock}>&-
        ((i < ${#selected[@]})) || break
        i=${selected[i]}
        id=${M_ID[i]}
        file=$slot/src/src/profile/${M_FILE[i]}
        log=$work/logs/$id.log
        start=$SECONDS
        cp "$file" "$work/queue/original-$s"
        apply_mutant "$file" "${M_FROM[i]}" "${M_TO[i]}"
        { echo "== $id (slot $s): src/profile/${M_FILE[i]}"; diff "$work/queue/original-$s" "$file" || true; } >"$log"
        test=
        if ! build_slot "$slot" >>"$log" 2>&1; then
            outcome="build error"
        else
            verdict=$(run_tests "$slot" "$log" "$limit")
            case $verdict in
                passed) outcome=survived ;;
                failed\ *) outcome=killed test=${verdict#failed } ;;
                timeout) outcome=timeout ;;
                *) outcome=killed test="(ctest stopped before any test failed: see the log)" ;;
            esac
        fi
        # Back as it was; its new time makes the next build compile it again.
        cp "$work/queue/original-$s" "$file"
        clean_temp "$slot"
        seconds=$((SECONDS - start))
        printf '%s\x1f%s\x1f%s\n' "$outcome" "$test" "$seconds" >"$work/results/$id"
        echo "mutate: [slot $s] $id: $outcome${test:+ by $test} (${seconds}s)" >&2
    done
}

echo "mutate: ${#selected[@]} mutant(s), $jobs slot(s), $per_slot test(s) at a time in each" >&2
run_start=$SECONDS
pids=()
# Ctrl-C stops every slot (each one's Wine server and display with it).
stop_all() {
    local f
    for f in "$work"/queue/running-*; do
        [ -f "$f" ] && kill -TERM -- "-$(cat "$f")" 2>/dev/null || true
    done
    kill "${pids[@]}" 2>/dev/null || true
    wait || true
    exit 130
}
trap stop_all INT TERM
for s in $(seq 1 "$jobs"); do
    slot_worker "$s" &
    pids+=("$!")
done
failed_slots=0
for p in "${pids[@]}"; do wait "$p" || failed_slots=$((failed_slots + 1)); done
trap - INT TERM
wall=$((SECONDS - run_start))

# ---------------------------------------------------------------------------
# The table.
cell() { local t=$1; t=${t//|/\\|}; printf '%s' "$t"; }
total=0 killed=0 by_compiler=0 by_timeout=0 equivalent=0 survived=0 missing=0
equivalent_killed=()
survivors=()
rows=
for i in "${selected[@]}"; do
    id=${M_ID[i]}
    total=$((total + 1))
    what=${M_WHAT[i]:-"\`${M_FROM[i]#^}\` → \`${M_TO[i]}\`"}
    if [ -f "$work/results/$id" ]; then
        IFS=$'\x1f' read -r outcome test seconds <"$work/results/$id"
    else
        outcome="not run" test= seconds=
        missing=$((missing + 1))
    fi
    shown=$outcome
    if [ -n "${M_EQUIV[i]}" ]; then
        equivalent=$((equivalent + 1))
        if [ "$outcome" = survived ]; then
            shown="equivalent: ${M_EQUIV[i]}"
        elif [ "$outcome" != "not run" ]; then
            shown="$outcome, though marked equivalent"
            equivalent_killed+=("$id")
        fi
    else
        case $outcome in
            killed) killed=$((killed + 1)) ;;
            "build error") killed=$((killed + 1)) by_compiler=$((by_compiler + 1)) shown="killed (build error)" ;;
            timeout) killed=$((killed + 1)) by_timeout=$((by_timeout + 1)) shown="killed (timeout)" ;;
            survived) survived=$((survived + 1)) survivors+=("$id") shown="**survived**" ;;
        esac
    fi
    rows+="| $(cell "$id") | $(cell "${M_FILE[i]}") | $(cell "$what") | $(cell "$shown") | $(cell "$test") | ${seconds} |"$'\n'
done

{
    echo "# Mutation run over src/profile"
    echo
    echo "List: \`${list#"$root"/}\`; $jobs slot(s), $per_slot test(s) at a time in each; wall time ${wall}s."
    echo
    echo "| id | file | what changed | outcome | killing test | s |"
    echo "|---|---|---|---|---|---|"
    printf '%s' "$rows"
    echo
    echo "Mutants: $total; killed: $killed ($by_compiler by the compiler, $by_timeout by the time limit);" \
         "equivalent: $equivalent; survived: $survived."
    ((${#survivors[@]} == 0)) || echo "Survivors: ${survivors[*]}."
    ((${#equivalent_killed[@]} == 0)) || echo "Marked equivalent but killed (the mark is wrong): ${equivalent_killed[*]}."
    ((missing == 0)) || echo "Not run: $missing (a slot stopped; see $work/slot-N.log)."
} | tee "$work/RESULTS.md"

((failed_slots == 0 && missing == 0)) || exit 2
((survived == 0)) || exit 1
exit 0
