#!/usr/bin/env bash
# Pictures of the release's guide in Wine's own Notepad, once with the ANSI
# code page 1251 (a Russian system) and once with 1252 (a Western one):
# docs/screenshots/guide-notepad-1251.png and guide-notepad-1252.png. The
# guide is taken from the zip that scripts/release.sh makes, as a user gets
# it. Each code page gets a prefix of its own under the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/release.sh" >/dev/null

# Wine takes the ANSI code page from the locale: en_US.UTF-8 gives 1252.
if ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
    if [ "$(id -u)" = 0 ]; then localedef -i en_US -f UTF-8 en_US.UTF-8; else sudo localedef -i en_US -f UTF-8 en_US.UTF-8; fi
fi

zip=$(ls "$root"/dist/Kestrum-*-win32.zip)
folder=$(basename "$zip" -win32.zip)
work=$build/guide-screenshots
rm -rf "$work/guide"
mkdir -p "$work/guide"
unzip -q -o "$zip" "$folder/README-ru.txt" -d "$work/guide"
guide=$work/guide/$folder/README-ru.txt

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
xvfb_pid=
stop() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    xvfb_pid=
}
trap stop EXIT

shoot() {
    local locale=$1 codepage=$2 report shot=$work/shot.png last=$work/last.png
    export LC_ALL=$locale WINEPREFIX=$work/prefix-$codepage
    report=$(mktemp)
    Xvfb -displayfd 3 -screen 0 760x1024x24 -nolisten tcp 3>"$report" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$report" ] && [ "$(tail -c 1 "$report")" = "" ] && break; sleep 0.1; done
    export DISPLAY=:$(head -n 1 "$report")
    rm -f "$report"
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i >/dev/null 2>&1
    cp -n /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
    local key='HKCU\Software\Microsoft\Notepad' name value
    for name in iWindowPosX:0 iWindowPosY:0 iWindowPosDX:720 iWindowPosDY:1010; do
        value=${name#*:}
        wine reg add "$key" /v "${name%%:*}" /t REG_DWORD /d "$value" /f >/dev/null 2>&1
    done
    wine explorer /desktop=guide,760x1024 notepad "$(winepath -w "$guide")" >/dev/null 2>&1 &
    # Done when two pictures half a second apart are the same and show text.
    rm -f "$last"
    for _ in $(seq 60); do
        sleep 0.5
        import -window root -strip "$shot"
        if [ -f "$last" ] && [ "$(identify -format %k "$shot")" -gt 8 ] &&
            [ "$(compare -metric AE "$shot" "$last" null: 2>&1)" = 0 ]; then
            break
        fi
        mv "$shot" "$last"
    done
    [ -f "$shot" ] || { echo "guide-screenshots: Notepad did not settle at code page $codepage" >&2; exit 1; }
    mv "$shot" "$root/docs/screenshots/guide-notepad-$codepage.png"
    rm -f "$last"
    echo "guide-screenshots: docs/screenshots/guide-notepad-$codepage.png"
    stop
}

shoot ru_RU.UTF-8 1251
shoot en_US.UTF-8 1252
