#!/bin/sh
# check_notices_locale.sh NOTICES_SCRIPT LINK_MAP: the third-party notices
# made under the C locale and under locales whose sort orders differ from it
# are the same bytes. A locale the machine does not have would sort like C
# and prove nothing, so each must be seen to sort otherwise first.
set -eu
script=$1
map=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-notices.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Package names as the notices list them: C puts "g++-..." before "gcc-...",
# a UTF-8 locale, which weighs letters before punctuation, the other way round.
sample='g++-mingw-w64-i686-win32\ngcc-mingw-w64-i686-win32\n'
in_c=$(printf '%b' "$sample" | LC_ALL=C sort)

LC_ALL=C bash "$script" "$map" >"$work/C.txt"
[ -s "$work/C.txt" ] || { echo "FAIL: no notices under the C locale"; exit 1; }

failures=0
for locale in ru_RU.UTF-8 en_US.UTF-8; do
    if [ "$(printf '%b' "$sample" | LC_ALL=$locale sort 2>/dev/null)" = "$in_c" ]; then
        echo "FAIL: $locale sorts like C here: is it installed? (scripts/setup.sh makes it)"
        failures=$((failures + 1))
        continue
    fi
    LC_ALL=$locale bash "$script" "$map" >"$work/$locale.txt"
    if cmp -s "$work/C.txt" "$work/$locale.txt"; then
        echo "ok: the notices under $locale are those under C"
    else
        echo "FAIL: the notices under $locale differ from those under C:"
        diff "$work/C.txt" "$work/$locale.txt" || true
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
