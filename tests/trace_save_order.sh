#!/usr/bin/env bash
# The order in which a save makes its copy durable, from the system calls:
# the test saver saves once on each path under strace -f (the wineserver it
# starts included, which does the renames), and the calls on the file and
# its working names must come in this order:
#   replace:  last write of the copy, fsync of the copy, rename over the file;
#   in place: last write of the copy, its stamp, fsync of the copy, rename to
#             .kstsav, write of the file, fsync of the file, unlink of .kstsav.
# Runs in a Wine prefix of its own, whose wineserver it may end.
set -euo pipefail
build=${1:?usage: trace_save_order.sh BUILD_DIR}
saver=$build/bin/saver.exe
command -v strace >/dev/null || { echo "trace: strace is missing (package strace; scripts/setup.sh installs it)"; exit 1; }
export WINEPREFIX=$build/wineprefix-trace WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/.kestrum-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.kestrum-ready"
fi
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
calls=openat,rename,renameat,renameat2,fsync,fdatasync,unlink,unlinkat,utimensat,write,pwrite64,ftruncate

# The events of the first save in the trace, one word each, repeats folded.
events() {
    local log=$1 dir=$2
    awk -v d="$dir/Options.ini" '
        function ev(e) { if (e != last) { out = out (out == "" ? "" : " ") e; last = e } }
        index($0, d) == 0 { next }
        /openat\(/ && /O_EXCL/ && index($0, d ".kstnew") { ev("create"); next }
        /^[0-9]+ +[0-9:.]+ +(write|pwrite64|ftruncate)\(/ && index($0, d ".kstnew>") { ev("write-copy"); next }
        /utimensat\(/ && index($0, d ".kstnew>") { ev("stamp"); next }
        /f(data)?sync\(/ && index($0, d ".kstnew>") { ev("sync-copy"); next }
        /rename/ && index($0, d ".kstnew\"") && index($0, d ".kstsav\"") { ev("rename-checked"); next }
        # A call that another process interrupts is shown cut after its
        # arguments ("<unfinished ...>") and resumed on a line of its own.
        /rename/ && index($0, d ".kstnew\"") && (index($0, d "\")") || index($0, d "\" <unfinished")) {
            ev("rename-over"); print out; exit
        }
        /^[0-9]+ +[0-9:.]+ +(write|pwrite64|ftruncate)\(/ && index($0, d ">") { ev("write-file"); next }
        /f(data)?sync\(/ && index($0, d ">") { ev("sync-file"); next }
        /unlink/ && index($0, d ".kstsav\"") { ev("unlink-checked"); print out; exit }
    ' "$log"
}

status=0
check() {
    local lane=$1 expected=$2 dir=$work/$1 got
    mkdir -p "$dir"
    printf '[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=old\r\n' >"$dir/Options.ini"
    [ "$lane" = in-place ] && ln "$dir/Options.ini" "$dir/other-name.ini"
    wineserver -k 2>/dev/null || true
    wineserver -w
    timeout 120 strace -f --seccomp-bpf -qq -tt -y -e trace="$calls" -o "$work/$lane.log" \
        wine "$saver" "Z:${dir//\//\\}\\Options.ini" 1 >/dev/null 2>&1 || true
    got=$(events "$work/$lane.log" "$dir")
    case "$got" in
    *"$expected") echo "trace: $lane: ... $expected" ;;
    *) echo "trace: $lane: the calls came as \"$got\", not ending \"$expected\""
       status=1 ;;
    esac
}
check replace "write-copy sync-copy rename-over"
check in-place "write-copy stamp sync-copy rename-checked write-file sync-file unlink-checked"
exit "$status"
