#!/usr/bin/env bash
# Installs everything the build and the tests need on Debian 12 or 13, from
# a minimal root (debootstrap --variant=minbase) on. Idempotent: it checks
# first and installs only what is missing, as root, or through sudo when run
# as another user.
set -euo pipefail

as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "setup: root is needed to run: $*" >&2
        exit 1
    fi
}

have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Wine runs the 32-bit program with its 32-bit part, from the i386 archive.
dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386

need=()
# The launch tests also run in a 64-bit prefix (wine64) with a 64-bit build
# of the stand-in program (mingw-w64 for x86-64, its win32 thread model: it
# links statically and needs no thread library).
# The release takes its files' time from the last commit (git) and packs
# them with zip; its test unpacks them again.
for p in g++-mingw-w64-i686 binutils-mingw-w64-i686 cmake make googletest wine wine32:i386 \
         wine64 g++-mingw-w64-x86-64-win32 \
         fonts-wine fonts-dejavu-core xvfb imagemagick locales zip unzip git; do
    have_pkg "$p" || need+=("$p")
done
# Programs the tests and scripts call by their path, with the package of
# each: the fault tests make files immutable (chattr) and mount a small disk
# (mount, umount), the save's order is traced (strace), the scripts start a
# virtual display and convert pictures.
# A minimal root lacks some of them; a test that finds one missing fails
# naming it.
tools=(/usr/bin/chattr:e2fsprogs /bin/mount:mount /bin/umount:mount /usr/bin/Xvfb:xvfb
       /usr/bin/import:imagemagick /usr/bin/convert:imagemagick /usr/bin/strace:strace /usr/bin/time:time)
for t in "${tools[@]}"; do
    [ -x "${t%%:*}" ] || need+=("${t#*:}")
done
if ((${#need[@]})); then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" </dev/null
fi

# The suite runs under a Russian locale (ANSI code page 1251); some tests
# and pictures also under an English one (1252) and a Japanese one (932).
for l in ru_RU en_US ja_JP; do
    locale -a 2>/dev/null | grep -qix "$l.utf8" || as_root localedef -i "$l" -f UTF-8 "$l.UTF-8"
done

for t in "${tools[@]}"; do
    [ -x "${t%%:*}" ] || { echo "setup: ${t%%:*} is still missing (package ${t#*:})" >&2; exit 1; }
done
