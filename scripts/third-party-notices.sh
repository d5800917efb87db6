#!/usr/bin/env bash
# third-party-notices.sh LINK_MAP: prints THIRD-PARTY-NOTICES.txt (LF line
# ends, ASCII) for the executable whose link map is LINK_MAP.
#
# Kestrum.exe is linked statically, so parts of the compiler's runtime are
# inside it. The link map says which files those are; the Debian package that
# owns each file says under which notice it stands, and the notice is taken
# from that package's own copyright file on this machine, so it is the one of
# the runtime that was really linked. A file of an unknown package or one of
# a library whose notice this script does not know stops the release rather
# than go out without its notice.
set -euo pipefail
# The same bytes on every machine: sort orders, character classes and the
# tools' messages are those of the C locale, whatever the caller's.
export LC_ALL=C
map=${1:?usage: third-party-notices.sh LINK_MAP}
[ -s "$map" ] || { echo "notices: no link map at $map" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)

fail() { echo "notices: $*" >&2; exit 1; }

# Kestrum's own holder, named as the licence names it.
holder=$(sed -n 's/^\(Copyright (c) .*\)$/\1/p' "$root/LICENSE" | head -n 1)
[ -n "$holder" ] || fail "no copyright line in $root/LICENSE"

# The toolchain's files that gave the executable code or data: archives with
# a member in the map, objects loaded whole. Our own libraries are named
# relative to the build folder; the link-time objects live in /tmp.
linked=$( { grep -oE '(^| )/[^ ()]+\.a\(' "$map" | sed 's/^ //; s/($//'
            sed -n 's/^LOAD \(\/[^ ]*\.o\)$/\1/p' "$map" | grep -v '\.ltrans\.o$' || true; } |
          while read -r path; do realpath -m "$path"; done | sort -u)
[ -n "$linked" ] || fail "the link map $map names no library of the toolchain"

# Each file under the notice of its package's group: the GCC runtime or the
# mingw-w64 runtime (start-up code and C runtime glue, or an import library).
declare -A files_of=() group_of=()
while read -r path; do
    owner=$(dpkg -S "$path" 2>/dev/null | head -n 1) || fail "no package owns $path"
    package=${owner%%:*}
    package=${package%%,*}
    name=$(basename "$path")
    case "$name" in
        libwinpthread*|libpthread*) fail "$name is linked: its notice (winpthreads) is not known here" ;;
    esac
    case "$package" in
        gcc-mingw-w64-*|g++-mingw-w64-*) group_of[$package]=gcc ;;
        mingw-w64-*-dev)
            case "$name" in
                crt*.o|libmingw32.a|libmingwex.a|libmsvcrt*.a|libmoldname.a) group_of[$package]=mingw ;;
                *) group_of["$package import"]=mingw; package="$package import" ;;
            esac ;;
        *) fail "$name comes from the package $package, whose notice is not known here" ;;
    esac
    files_of[$package]="${files_of[$package]:+${files_of[$package]}, }$name"
done <<<"$linked"

# packages GROUP: the packages of a group, one a line ("<package> import"
# for its import libraries).
packages() {
    local package
    for package in "${!group_of[@]}"; do
        [ "${group_of[$package]}" = "$1" ] && printf '%s\n' "$package"
    done | sort
}

# copyright GROUP: the one copyright file of the group's packages.
copyright() {
    local package file found=""
    while read -r package; do
        file=$(readlink -f "/usr/share/doc/${package% import}/copyright")
        [ -s "$file" ] || fail "no copyright file for the package ${package% import}"
        [ -z "$found" ] || [ "$found" = "$file" ] ||
            fail "the packages of one runtime have different copyright files ($found, $file)"
        found=$file
    done < <(packages "$1")
    [ -n "$found" ] || fail "no file of the $1 runtime in the link map: is $map the executable's?"
    printf '%s\n' "$found"
}

# described GROUP: a line per package with its version and its files.
described() {
    local package real
    while read -r package; do
        real=${package% import}
        if [ "$package" = "$real" ]; then
            printf '  %s %s: %s\n' "$real" "$(dpkg-query -W -f='${Version}' "$real")" "${files_of[$package]}"
        else
            printf '  %s, the import libraries: %s\n' "$real" "${files_of[$package]}"
        fi
    done < <(packages "$1")
}

gcc_copyright=$(copyright gcc)
mingw_copyright=$(copyright mingw)
gcc_packages=$(described gcc)
mingw_packages=$(described mingw)

# with_list FILE FIRST: the paragraph that begins with the line matching
# FIRST and the indented list (" - ...") that follows it after a blank line.
with_list() {
    local text
    text=$(awk -v first="$2" '
        !on && $0 ~ first { on = 1 }
        !on { next }
        $0 == "" { if (listed) exit; blank = 1; next }
        blank && !/^ / { exit }
        blank { print ""; blank = 0; listed = 1 }
        { print }' "$1")
    printf '%s\n' "$text" | grep -q '^ - ' || fail "no list after /$2/ in $1"
    printf '%s\n' "$text"
}

# between FILE FIRST LAST: the lines from the one matching FIRST up to the
# one before the first after it matching LAST; fails when there is none.
between() {
    local text
    text=$(awk -v first="$2" -v last="$3" '
        !on && $0 ~ first { on = 1 }
        on && seen && $0 ~ last { exit }
        on { print; seen = 1 }' "$1")
    [ -n "$text" ] || fail "no text from /$2/ to /$3/ in $1"
    printf '%s\n' "$text" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# paragraph FILE FIRST_LINE: the blank-line separated paragraph of a
# machine-readable copyright file that starts with FIRST_LINE.
paragraph() {
    local text
    text=$(awk -v first="$2" 'BEGIN { RS = "" } { split($0, lines, "\n"); if (lines[1] == first) { print; exit } }' "$1")
    [ -n "$text" ] || fail "no paragraph \"$2\" in $1"
    printf '%s\n' "$text"
}

list() { local IFS=,; printf '%s' "$*" | sed 's/,/, /g'; }

notices=$(
cat <<EOF
Third-party notices for Kestrum.exe
===================================

Kestrum.exe is linked statically: besides Kestrum's own code it holds parts
of the runtime of the compiler that built it. Kestrum's own code:
$holder, MIT licence (LICENSE.txt).
The build's link map names these files of the runtime:

- GCC runtime libraries (libstdc++ is the C++ library, libgcc and libgcc_eh
  the compiler's support and exception-unwinding code, crtbegin.o and
  crtend.o its start and end of the program's tables), from the Debian
  packages
$gcc_packages
- mingw-w64 runtime (start-up code and C runtime glue, and the import
  libraries of Windows' own DLLs), from the Debian packages
$mingw_packages

The texts below are taken from the copyright files of those packages on the
machine that built this release.


1. GCC runtime libraries: GPL version 3 with the GCC Runtime Library Exception
------------------------------------------------------------------------------

These libraries are under the GNU General Public License, version 3 or
later, with version 3.1 of the GCC Runtime Library Exception. Its effect
for Kestrum.exe: Kestrum.exe is Target Code that GCC alone made from
Kestrum's own sources (Independent Modules), an Eligible Compilation
Process, so section 1 of the Exception permits conveying it, runtime parts
included, under terms of Kestrum's choice: the MIT licence. The GPL's own
conditions do not extend to Kestrum.exe.

The GNU General Public License, version 3: https://www.gnu.org/licenses/gpl-3.0.txt
(on Debian in /usr/share/common-licenses/GPL-3). The Exception's text:
https://www.gnu.org/licenses/gcc-exception-3.1.txt, and below.

From $gcc_copyright:

$(between "$gcc_copyright" '^GCC is Copyright' '^$')

$(with_list "$gcc_copyright" '^The following runtime libraries are licensed')

$(between "$gcc_copyright" '^GCC RUNTIME LIBRARY EXCEPTION$' '^[^ ].*:$')


2. mingw-w64 runtime: public domain and the Zope Public License 2.1
-------------------------------------------------------------------

The mingw-w64 runtime's start-up code (its crt/ folder) is in the public
domain; the rest of it, the import libraries included, stands under the
Zope Public License (ZPL) 2.1, whose clause 2 asks a redistribution in
binary form to reproduce the notice below in its documentation.

From $mingw_copyright:

$(paragraph "$mingw_copyright" 'Files: *')

$(paragraph "$mingw_copyright" 'License: public-domain')
EOF
)
if grep -q '[^ -~]' <<<"$(tr -d '\t' <<<"$notices")"; then
    fail "the notices hold a character outside ASCII; Notepad would need a byte-order mark"
fi
printf '%s\n' "$notices"
