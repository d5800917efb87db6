#!/usr/bin/env bash
# Builds the release of this checkout: dist/Kestrum-<version>-win32.zip and
# dist/SHA256SUMS. Sets up what is missing first.
#
# The version is the build's (cmake/BuildVersion.cmake, docs/release.md): the
# project's bare number only on the release's commit of a clean checkout,
# "<number>+dev.g<commit>" on any other commit and ".dirty" after it when the
# checkout has uncommitted changes. The zip, its folder and the executable
# carry the same one; the script says which it is and why.
#
# The launcher is built twice, in two fresh build folders of different names,
# the second time under another locale, time zone and umask than the first,
# and the two executables must be the same byte for byte; so must the two
# zips made from them. The text tools run in the C locale whatever the
# caller's, and the files get fixed modes, so neither the machine's language
# nor its umask nor its time zone reaches the zip. The zip holds one folder, Kestrum-<version>/, with
# Kestrum.exe, the user guide (README-ru.txt), the licence (LICENSE.txt) and
# the notices of the runtime linked into the executable
# (THIRD-PARTY-NOTICES.txt, made from the link map and this machine's
# copyright files by scripts/third-party-notices.sh), nothing else: the
# first exit makes Options.ini. Every entry carries the time of the last
# commit (SOURCE_DATE_EPOCH, when not already set), so two checkouts of one
# commit give the same zip wherever and whenever they are built.
#
# The texts are UTF-8 with a byte-order mark and CRLF line ends: Notepad on
# Windows 7 to 11 reads the mark as UTF-8 whatever the system's ANSI code
# page is (without it, Notepad of Windows 7, 8 and early Windows 10 reads
# the guide as ANSI, which shows Cyrillic only on a Russian system), and
# before Windows 10 1809 it shows a text with bare line feeds as one line.
# The licence and the notices are ASCII and need no mark. Names in the zip
# are ASCII: Explorer on Windows 7 reads names in the OEM code page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
export LC_ALL=C

# A clone that belongs to another user (as CI's may) is still read.
git() { command git -c safe.directory="$root" -C "$root" "$@"; }
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if ! SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || [ -z "$SOURCE_DATE_EPOCH" ]; then
        echo "release: no commit to take the time from; set SOURCE_DATE_EPOCH" >&2
        exit 1
    fi
fi
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-release.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The project's default build type (MinSizeRel) is the release form; the
# test build uses it too, so the tests run the same executable.
build_launcher() {
    cmake -S "$root" -B "$1" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$1" -j"$(nproc)" --target Kestrum >/dev/null
}

# LF or CRLF in, CRLF out.
crlf() { LC_ALL=C sed 's/\r$//; s/$/\r/' "$1"; }
# The text without a byte-order mark it may begin with, so that the zip's
# guide has one mark, not two.
without_mark() { LC_ALL=C sed '1s/^\xEF\xBB\xBF//'; }

# package BUILD STAGE ZIP: the release folder of the build in BUILD staged
# under STAGE, zipped to ZIP.
package() {
    local build=$1 stage=$2 zip=$3
    local folder=$stage/$name
    mkdir -p "$folder"
    cp "$build/bin/Kestrum.exe" "$folder/Kestrum.exe"
    { printf '\357\273\277'; crlf "$root/docs/guide/README-ru.txt" | without_mark; } >"$folder/README-ru.txt"
    crlf "$root/LICENSE" >"$folder/LICENSE.txt"
    bash "$root/scripts/third-party-notices.sh" "$build/Kestrum.map" >"$stage/notices.txt"
    crlf "$stage/notices.txt" >"$folder/THIRD-PARTY-NOTICES.txt"
    rm "$stage/notices.txt"
    chmod 0644 "$folder"/*
    chmod 0755 "$folder"
    TZ=UTC touch -d "@$SOURCE_DATE_EPOCH" "$folder"/* "$folder"
    # -X: no owner and no extra time fields, only the DOS time, which is
    # local time: hence UTC. The entries are named one by one, in order.
    (cd "$stage" && LC_ALL=C TZ=UTC zip -X -9 -q "$zip" \
        "$name/" "$name/Kestrum.exe" "$name/LICENSE.txt" "$name/README-ru.txt" "$name/THIRD-PARTY-NOTICES.txt")
}

# The two settings the two builds run in: the first the C locale, UTC and
# the usual umask; the second a Russian locale, a time zone 14 hours ahead
# and a umask that leaves every new file to its owner alone.
other_locale=ru_RU.UTF-8
if ! locale -a 2>/dev/null | grep -qix 'ru_RU\.utf-\?8'; then
    echo "release: the locale $other_locale is missing (scripts/setup.sh makes it)" >&2
    exit 1
fi
in_first_setting() { (umask 022; export LC_ALL=C TZ=UTC0; "$@"); }
in_second_setting() { (umask 077; export LC_ALL=$other_locale TZ='<+14>-14'; "$@"); }

first=$work/build
second=$work/another/build-of-the-same-commit
in_first_setting build_launcher "$first"
{ read -r version; read -r why; } <"$first/res/version.txt" || true
[ -n "$version" ] || { echo "release: no version in $first/res/version.txt" >&2; exit 1; }
case "$version" in
    *+dev*) echo "release: $version is a development build: $why" >&2 ;;
    *) echo "release: $version: $why" ;;
esac
name=Kestrum-$version
zipname=$name-win32.zip
in_second_setting build_launcher "$second"
if ! cmp -s "$first/res/version.txt" "$second/res/version.txt"; then
    echo "release: the two builds worked out different versions: $version and $(head -n 1 "$second/res/version.txt")" >&2
    exit 1
fi

exe=$first/bin/Kestrum.exe
if ! cmp -s "$exe" "$second/bin/Kestrum.exe"; then
    echo "release: two builds of the same sources differ (offset, byte in one, in the other):" >&2
    cmp -l "$exe" "$second/bin/Kestrum.exe" | head -n 20 >&2 || true
    exit 1
fi
for path in "$root" "$first" "$second"; do
    if grep -q -a -F -e "$path" "$exe"; then
        echo "release: the executable holds the path $path" >&2
        exit 1
    fi
done

in_first_setting package "$first" "$work/stage" "$work/$zipname"
in_second_setting package "$second" "$work/another/stage" "$work/another/$zipname"
if ! cmp -s "$work/$zipname" "$work/another/$zipname"; then
    echo "release: two zips of the same executable differ (the second made under $other_locale, another time zone and umask 077)" >&2
    unzip -lv "$work/$zipname" >&2 || true
    unzip -lv "$work/another/$zipname" >&2 || true
    exit 1
fi

rm -rf "$root/dist"
mkdir -p "$root/dist"
cp "$work/$zipname" "$root/dist/$zipname"
(cd "$root/dist" && sha256sum "$zipname" >SHA256SUMS)
echo "release: dist/$zipname, built twice, the same bytes:"
unzip -l "$root/dist/$zipname"
echo "release: $(sha256sum "$exe" | cut -d' ' -f1)  $name/Kestrum.exe"
echo "release: $(cat "$root/dist/SHA256SUMS")"
