# Sourced by the other scripts: a private Wine prefix inside the build tree,
# the Russian locale, and a display (a virtual one when there is none).
# Usage: source scripts/wine-env.sh BUILD_DIR

kestrum_build=${1:?build folder}
export WINEPREFIX="$kestrum_build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win32
export LC_ALL=ru_RU.UTF-8

kestrum_xvfb_pid=
kestrum_stop() {
    wineserver -k 2>/dev/null || true
    if [ -n "$kestrum_xvfb_pid" ]; then
        kill "$kestrum_xvfb_pid" 2>/dev/null || true
        wait "$kestrum_xvfb_pid" 2>/dev/null || true
    fi
}

# Whatever happens next, what this script started is stopped on exit.
trap kestrum_stop EXIT

if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 190); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    kestrum_xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

if [ ! -f "$WINEPREFIX/.kestrum-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    # The prefix's font list names Wine's own bitmap fonts (its "MS Sans
    # Serif" among them) under windows\Fonts; without them there, Wine draws
    # a wider look-alike and captions of designed widths get cut.
    cp -n /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    # One virtual desktop: real frames and a stable foreground without a window manager.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.kestrum-ready"
fi

# Start the server, the desktop and Wine's services now, detached from any
# pipe: a test runner that reads a program's output would otherwise wait for
# the desktop process, which inherits the pipe and outlives the program.
wineserver -p
wine cmd /c exit >/dev/null 2>&1 </dev/null
