# Sourced after wine-env.sh by test.sh and soak.sh. CTest runs each test in
# a process of its own, which hides what one test leaves for the next; the
# unit tests must also hold as one process, in any order: three rounds,
# shuffled. These rounds are about what one test leaves for the next, so
# the kill test makes 60 kills in each rather than its 240.
# Usage: kestrum_unit_one_process BUILD_DIR LOG   (non-zero when it failed;
# the failed tests and the seeds go to standard error)
kestrum_unit_one_process() {
    local build=$1 log=$2
    if ! KESTRUM_KILL_COUNT=60 wine "$build/bin/kestrum_unit_tests.exe" --gtest_shuffle --gtest_repeat=3 >"$log" 2>&1; then
        grep -E '^\[  FAILED  \]|Note: Randomizing' "$log" | sort -u >&2 || true
        echo "the unit tests failed as one shuffled process; see $log" >&2
        return 1
    fi
}
