#!/bin/sh
# Reads the executable's link map and fails when any of the C++ library's
# string code or its exception classes got in: its copy-on-write and its
# out-of-line std::string (cow-string-inst.o, string-inst.o), std::random_device
# (random.o), std::logic_error and its kin (stdexcept.o, cow-stdexcept.o) and
# the library's own throw helpers (functexcept.o), which the program defines
# itself. Together they are about 86 KB. Prints the members that got in.
set -eu
map=${1:?usage: check_library_members.sh LINK_MAP}
[ -s "$map" ] || { echo "no link map at $map"; exit 1; }
members=$(grep -o 'libstdc++\.a([^)]*)' "$map" | sed 's/.*(\(.*\))/\1/' | sort -u)
found=
for member in $members; do
    case "$member" in
    cow-string-inst.o|string-inst.o|random.o|stdexcept.o|cow-stdexcept.o|cxx11-stdexcept.o|functexcept.o)
        found="$found $member" ;;
    esac
done
if [ -n "$found" ]; then
    echo "the executable links the C++ library's string and exception code:$found"
    grep -n -A1 -E "libstdc\+\+\.a\(($(echo $found | tr ' ' '|'))\)" "$map" | head -40
    exit 1
fi
echo "C++ library members linked: $(echo $members)"
