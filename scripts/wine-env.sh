# Sourced by the other scripts: a private Wine prefix inside the build tree,
# the Russian locale, and a display (a virtual one when there is none).
# Usage: source scripts/wine-env.sh BUILD_DIR
# Then `kestrum_wine64` also readies the 64-bit prefix, on a display of its
# own, for the tests that run there (see tests/wine64.sh).

kestrum_build=${1:?build folder}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=ru_RU.UTF-8

kestrum_xvfb_pids=()
kestrum_prefixes=()
kestrum_stop() {
    local prefix pid
    for prefix in "${kestrum_prefixes[@]}"; do
        WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
    done
    for pid in "${kestrum_xvfb_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}

# Whatever happens next, what this script started is stopped on exit.
trap kestrum_stop EXIT

# Starts a virtual display and leaves its name (":N") in kestrum_display.
# Xvfb takes the first free number itself and reports it once it accepts
# connections (-displayfd), so two suites starting together never share one.
kestrum_xvfb() {
    local report pid number=
    report=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$report" >/dev/null 2>&1 &
    pid=$!
    kestrum_xvfb_pids+=("$pid")
    for _ in $(seq 300); do
        # The number is written with a newline when the display is ready.
        if [ "$(tail -c 1 "$report")" = "" ] && [ -s "$report" ]; then
            number=$(head -n 1 "$report")
            break
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$report"
    if [ -z "$number" ]; then
        echo "wine-env: Xvfb did not start a display" >&2
        return 1
    fi
    kestrum_display=":$number"
}

# Makes a prefix once per build tree (the marker says it is complete) and
# gives it what it lacks on every call, so that older prefixes catch up too.
kestrum_prefix() {
    local prefix=$1 font
    export WINEPREFIX="$prefix" WINEARCH=$2
    kestrum_prefixes+=("$prefix")
    if [ ! -f "$prefix/.kestrum-ready" ]; then
        rm -rf "$prefix"
        wineboot -i >/dev/null 2>&1
        # One virtual desktop: real frames and a stable foreground without a window manager.
        wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.kestrum-ready"
    fi
    # The prefix's font list names Wine's own bitmap fonts (its "MS Sans
    # Serif" among them) under windows\Fonts; without them there, Wine draws
    # a wider look-alike and captions of designed widths get cut. Caption
    # buttons and the tab arrows are symbols of Marlett: without that font
    # they show as letters (the close button as "r").
    for font in /usr/share/wine/fonts/*.fon /usr/share/wine/fonts/marlett.ttf; do
        [ -e "$font" ] || continue
        [ -e "$prefix/drive_c/windows/Fonts/${font##*/}" ] || cp "$font" "$prefix/drive_c/windows/Fonts/"
    done
}

# Starts the prefix's server, the desktop and Wine's services now, detached
# from any pipe: a test runner that reads a program's output would otherwise
# wait for the desktop process, which inherits the pipe and outlives the program.
# Wine closes a desktop about a second after the last program on it exits,
# and the next program then starts it again, holding that runner's pipe: so a
# program that waits on a pipe nobody writes to keeps the desktop open until
# the end (the server's -k ends it).
kestrum_wake() {
    local fifo
    wineserver -p
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    wine cmd /c "set /p keep=" <"$fifo" >/dev/null 2>&1 &
    exec {kestrum_keeper}>"$fifo"
    rm -f "$fifo"
    wine cmd /c exit >/dev/null 2>&1 </dev/null
}

if [ -z "${DISPLAY:-}" ]; then
    kestrum_xvfb
    export DISPLAY=$kestrum_display
fi
kestrum_prefix "$kestrum_build/wineprefix" win32
kestrum_wake

# The 64-bit prefix, as on 64-bit Windows, where the 32-bit launcher runs
# under WOW64. It gets a virtual display of its own, so that its desktop and
# the 32-bit one never compete for the keyboard focus when both run tests.
kestrum_wine64() {
    local prefix=$WINEPREFIX arch=$WINEARCH display=$DISPLAY
    export KESTRUM_WINEPREFIX64="$kestrum_build/wineprefix64"
    kestrum_xvfb
    export KESTRUM_DISPLAY64=$kestrum_display
    export DISPLAY=$KESTRUM_DISPLAY64
    kestrum_prefix "$KESTRUM_WINEPREFIX64" win64
    kestrum_wake
    export WINEPREFIX=$prefix WINEARCH=$arch DISPLAY=$display
}
