#!/usr/bin/env bash
# Takes the README's pictures of every window at 96, 120 and 144 dpi under
# Wine, on a virtual display when there is none, and writes them as PNG files
# to docs/screenshots/ (main-96.png, options-96.png, options-page-96.png,
# options-menu-96.png, options-help-96.png, about-96.png, ...); at 96 dpi
# also under an English locale, ANSI code page 1252 (main-96-cp1252.png, ...),
# where the Cyrillic texts must read the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
out=$root/docs/screenshots
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target Kestrum shoot
source "$root/scripts/wine-env.sh" "$build"

raw=$build/screenshots-bmp
rm -rf "$raw"
mkdir -p "$raw" "$out"
for dpi in 96 120 144; do
    # A deadline of its own: a window that never comes up must not hang the run.
    timeout 120 wine "$build/bin/shoot.exe" "$dpi" "$(winepath -w "$raw")" </dev/null
done
# The prefix's one server gives each process the code page of its own locale;
# the launcher takes the picture taker's.
LC_ALL=en_US.UTF-8 timeout 120 wine "$build/bin/shoot.exe" 96 "$(winepath -w "$raw")" -cp1252 </dev/null
for bmp in "$raw"/*.bmp; do
    png=$out/$(basename "${bmp%.bmp}").png
    # Few colours and no metadata: the files are kept in the repository.
    convert "$bmp" -strip -define png:compression-level=9 -define png:exclude-chunks=date,time "$png"
    echo "$png"
done
