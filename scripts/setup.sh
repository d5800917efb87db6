#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12, as root.
# Idempotent: checks first, installs only what is missing.
set -euo pipefail

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    apt_updated=
fi

for p in g++-mingw-w64-i686 binutils-mingw-w64-i686 cmake make googletest wine wine32:i386 \
         xvfb xauth x11-utils xdotool imagemagick locales fonts-dejavu-core fonts-wine; do
    have_pkg "$p" || need+=("$p")
done

if ((${#need[@]})); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null
fi

# Cyrillic texts show only under a Russian locale (ANSI code page 1251).
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
    localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
