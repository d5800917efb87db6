#!/bin/sh
# Checks that objdump lists the executable's imports whole: each DLL, and
# under it every function the link took from an import library.
#
# What to expect comes from the link itself, not from a list kept by hand:
# the link map names every member of an import library that went into the
# import address table (.idata$5, with the __imp_ symbol it defines) and the
# member of each library that holds the DLL's name (.idata$7). The function's
# name and the DLL's are read from those very members, as the import library
# wrote them; the executable's import directory must give the same pairs,
# read by objdump -p, and each DLL's entry must have its lookup table, which
# is what a dependency viewer reads.
set -eu
objdump=$1 objcopy=$2 ar=$3 map=$4 exe=$5
[ -s "$map" ] || { echo "no link map at $map"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The bytes of one section of one archive member.
section_of() {  # ARCHIVE MEMBER SECTION OUT
    "$ar" p "$1" "$2" >"$work/member.o"
    "$objcopy" --dump-section "$3=$4" "$work/member.o" "$work/scratch.o"
}

# "archive<TAB>member<TAB>kind" for each input section that matters, from the
# memory map (the sections at an address: the map's list of discarded ones
# gives them none, and its headings are in the link's locale): an address
# table entry that defines an __imp_ symbol is a function's member, a DLL
# name is the library's.
awk '
    function member(line) { sub(/^ *[^ ]+ +0x[0-9a-f]+ +0x[0-9a-f]+ +/, "", line); return line }
    pending != "" { if ($0 ~ /^ +0x[0-9a-f]+ +_*imp_/) print pending "\tfunction"; pending = "" }
    /^ \.idata\$5 +0x0*[1-9a-f][0-9a-f]* +0x[0-9a-f]+ +[^ ]+\.a\(/ { pending = member($0) }
    /^ \.idata\$7 +0x0*[1-9a-f][0-9a-f]* +0x[0-9a-f]+ +[^ ]+\.a\(/ { print member($0) "\tname" }
' "$map" | sed 's/^\(.*\.a\)(\(.*\))\t/\1\t\2\t/' >"$work/members"

tab=$(printf '\t')

# Each library's DLL: the one member whose .idata$7 holds text (a function's
# member may keep its own, a reference word of zeros).
cut -f1 "$work/members" | sort -u >"$work/archives"
while IFS= read -r archive; do
    names=
    for m in $(awk -F'\t' -v a="$archive" '$1 == a && $3 == "name" { print $2 }' "$work/members"); do
        section_of "$archive" "$m" '.idata$7' "$work/name"
        name=$(tr -d '\000' <"$work/name")
        [ -n "$name" ] && names="$names $name"
    done
    set -- $names
    [ $# -eq 1 ] || { echo "$archive: no single DLL name in the link map's members (found:$names)" >&2; exit 1; }
    printf '%s\t%s\n' "$archive" "$1"
done <"$work/archives" >"$work/dlls"

# "DLL<TAB>function" as the import libraries name them: a hint of two bytes,
# then the name (a member that imports by ordinal has none).
awk -F'\t' '$3 == "function" { print $1 "\t" $2 }' "$work/members" >"$work/functions"
while IFS=$tab read -r archive m; do
    section_of "$archive" "$m" '.idata$6' "$work/hint-name" 2>/dev/null || : >"$work/hint-name"
    name=$(tail -c +3 "$work/hint-name" | tr -d '\000')
    [ -n "$name" ] || { echo "$archive($m) has no name to import by, which this check cannot follow" >&2; exit 1; }
    dll=$(awk -F'\t' -v a="$archive" '$1 == a { print toupper($2) }' "$work/dlls")
    printf '%s\t%s\n' "$dll" "$name"
done <"$work/functions" >"$work/pairs"
sort "$work/pairs" >"$work/expected"
[ -s "$work/expected" ] || { echo "the link map names no imported function: is $map the executable's?"; exit 1; }

# What objdump reads from the executable: each directory entry (its lookup
# table, the DLL), then the functions listed under that DLL.
# In objdump's own words, whatever the locale the suite runs in.
LC_ALL=C "$objdump" -p "$exe" >"$work/headers"
awk '
    /^The Import Tables/ { inside = 1; next }
    inside && /^(The |There |PE File)/ { exit }
    !inside { next }
    $1 ~ /^[0-9a-f]+$/ && NF == 6 { lookup = $2; next }
    /DLL Name:/ { dll = toupper($3); print "dll\t" dll "\t" lookup; next }
    /vma: +Hint/ { next }
    dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 && $2 ~ /^[0-9]+$/ { print "function\t" dll "\t" $3 }
' "$work/headers" >"$work/listed"
awk -F'\t' '$1 == "function" { print $2 "\t" $3 }' "$work/listed" | sort >"$work/actual"

status=0
no_lookup=$(awk -F'\t' '$1 == "dll" && $3 ~ /^0+$/ { print $2 }' "$work/listed")
[ -z "$no_lookup" ] || { echo "no import lookup table for:" $no_lookup; status=1; }
expected_dlls=$(cut -f2 "$work/dlls" | tr 'a-z' 'A-Z' | sort -u)
listed_dlls=$(awk -F'\t' '$1 == "dll" { print $2 }' "$work/listed" | sort -u)
[ "$expected_dlls" = "$listed_dlls" ] ||
    { echo "DLLs linked:" $expected_dlls; echo "DLLs objdump lists:" $listed_dlls; status=1; }
missing=$(comm -23 "$work/expected" "$work/actual" | tr '\t' ' ')
extra=$(comm -13 "$work/expected" "$work/actual" | tr '\t' ' ')
[ -z "$missing" ] || { echo "linked from import libraries but not listed by objdump:"; echo "$missing"; status=1; }
[ -z "$extra" ] || { echo "listed by objdump but not linked from an import library:"; echo "$extra"; status=1; }
[ $status -eq 0 ] || exit 1
for dll in $expected_dlls; do
    echo "$dll: $(grep -c "^$dll	" "$work/expected") functions"
done
