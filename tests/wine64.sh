#!/bin/sh
# Runs a test program in the 64-bit prefix on its own virtual display, both
# readied by scripts/wine-env.sh (kestrum_wine64), as on 64-bit Windows.
set -eu
if [ -z "${KESTRUM_WINEPREFIX64:-}" ] || [ -z "${KESTRUM_DISPLAY64:-}" ]; then
    echo "wine64.sh: no 64-bit prefix; run the tests through scripts/test.sh" >&2
    exit 1
fi
export WINEPREFIX="$KESTRUM_WINEPREFIX64" WINEARCH=win64 DISPLAY="$KESTRUM_DISPLAY64"
exec wine "$@"
