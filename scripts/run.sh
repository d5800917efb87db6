#!/usr/bin/env bash
# Sets up what is missing, builds the launcher and runs it under Wine. With no
# display it runs on a virtual one, saves a screenshot and closes it again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target Kestrum
headless=; [ -z "${DISPLAY:-}" ] && headless=1
source "$root/scripts/wine-env.sh" "$build"

if [ -z "$headless" ]; then
    wine "$build/bin/Kestrum.exe"
    exit 0
fi

wine "$build/bin/Kestrum.exe" &
launcher=$!
sleep 4
mkdir -p "$build/screenshots"
shot="$build/screenshots/run.png"
import -window root -crop 800x600+0+0 "$shot"
echo "No display: Kestrum ran on a virtual display; screenshot saved to $shot"
# A polite close, as the caption's close button would: the settings are saved.
wine taskkill /im Kestrum.exe >/dev/null 2>&1 || true
wait "$launcher" || true
