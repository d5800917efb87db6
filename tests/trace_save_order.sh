#!/usr/bin/env bash
# The order in which a save makes its work durable, from the system calls:
# the test saver saves once on each path under strace -f (the wineserver it
# starts included, which does the renames), and every call on the file, its
# working names and their folders must come in the order given at the end,
# the whole sequence.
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
trap 'wineserver -k 2>/dev/null || true; [ -n "${KESTRUM_TRACE_KEEP:-}" ] || rm -rf "$work"' EXIT
calls=openat,rename,renameat,renameat2,fsync,fdatasync,unlink,unlinkat,utimensat,write,pwrite64,ftruncate

# The events of the save in the trace, one word each, repeats folded. The
# copy and the journal are named by their ends, beside the file or in the
# temporary folder; a folder flush is an fsync of the file's folder or of the
# temporary folder.
events() {
    local log=$1 dir=$2
    awk -v d="$dir" '
        function ev(e) { if (e != last) { out = out (out == "" ? "" : " ") e; last = e } }
        /^[0-9]+ +[0-9:.]+ +f(data)?sync\(/ && (index($0, "<" d ">") || $0 ~ /\/[Tt]emp>/) { ev("sync-folder"); next }
        /openat\(/ && /O_EXCL/ && index($0, "Options.ini.kstnew\"") { ev("create-copy"); next }
        /openat\(/ && /O_EXCL/ && index($0, "Options.ini.kstjnl\"") { ev("create-journal"); next }
        /^[0-9]+ +[0-9:.]+ +(write|pwrite64|ftruncate)\(/ && index($0, "Options.ini.kstnew>") { ev("write-copy"); next }
        /^[0-9]+ +[0-9:.]+ +(write|pwrite64|ftruncate)\(/ && index($0, "Options.ini.kstjnl>") { ev("write-journal"); next }
        /f(data)?sync\(/ && index($0, "Options.ini.kstnew>") { ev("sync-copy"); next }
        /f(data)?sync\(/ && index($0, "Options.ini.kstjnl>") { ev("sync-journal"); next }
        # A call that another process interrupts is shown cut after its
        # arguments ("<unfinished ...>") and resumed on a line of its own.
        /rename/ && index($0, "Options.ini.kstnew\"") && (index($0, d "/Options.ini\")") || index($0, d "/Options.ini\" <unfinished")) { ev("rename-over"); next }
        /^[0-9]+ +[0-9:.]+ +(write|pwrite64|ftruncate)\(/ && index($0, d "/Options.ini>") { ev("write-file"); next }
        /f(data)?sync\(/ && index($0, d "/Options.ini>") { ev("sync-file"); next }
        /unlink/ && index($0, "Options.ini.kstjnl\"") { ev("unlink-journal"); next }
        /unlink/ && index($0, "Options.ini.kstnew\"") { ev("unlink-copy"); next }
        END { print out }
    ' "$log"
}

status=0
check() {
    local lane=$1 expected=$2 dir=$work/$1 got
    mkdir -p "$dir"
    if [ "$lane" = replace-utf16 ]; then
        # A UTF-16 file: the profile functions write its values into the copy.
        printf '\xff\xfe[\0t\0o\0o\0l\0s\0]\0\r\0\n\0' >"$dir/Options.ini"
    else
        printf '[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=old\r\n' >"$dir/Options.ini"
    fi
    [ "$lane" = in-place ] && ln "$dir/Options.ini" "$dir/other-name.ini"
    [ "$lane" = temporary-folder ] && mkdir "$dir/Options.ini.kstnew"
    wineserver -k 2>/dev/null || true
    wineserver -w
    timeout 120 strace -f --seccomp-bpf -qq -tt -y -e trace="$calls" -o "$work/$lane.log" \
        wine "$saver" "Z:${dir//\//\\}\\Options.ini" 1 >/dev/null 2>&1 || true
    got=$(events "$work/$lane.log" "$dir")
    if [ "$got" = "$expected" ]; then
        echo "trace: $lane: $expected"
    else
        echo "trace: $lane: the calls came as \"$got\", not \"$expected\""
        status=1
    fi
}
# The copy is made whole with the new bytes and flushed (create, write,
# sync), and the profile functions read it back; replaced: flushed again
# once its attributes are set (folded into the one sync), renamed over the
# file, the folder flushed. In place: the journal made whole and flushed,
# its folder flushed, and only then the file written and flushed; then the
# journal and the copy go.
check replace "create-copy write-copy sync-copy rename-over sync-folder"
# Where the profile functions write the values, their writes into the copy
# come after its first flush, and the copy is flushed again before the rename.
check replace-utf16 "create-copy write-copy sync-copy write-copy sync-copy rename-over sync-folder"
in_place="create-copy write-copy sync-copy create-journal write-journal sync-journal sync-folder write-file sync-file unlink-journal unlink-copy"
check in-place "$in_place"
check temporary-folder "$in_place"
exit "$status"
