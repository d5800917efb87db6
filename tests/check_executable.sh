#!/bin/sh
# Checks that an executable is 32-bit PE, GUI subsystem, and imports only
# DLLs that every Windows has: no compiler runtime DLL may be needed.
set -eu
objdump=$1 exe=$2
# objdump's own words, whatever the locale the suite runs in: under ru_RU
# it says "Имя DLL:" and nothing here would match.
headers=$(LC_ALL=C "$objdump" -p "$exe")
echo "$headers" | grep -q 'Magic.*010b' || { echo "not PE32"; exit 1; }
echo "$headers" | grep -q 'Subsystem.*Windows GUI' || { echo "not a GUI program"; exit 1; }
dlls=$(echo "$headers" | sed -n 's/.*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)
echo "imports: $(echo $dlls)"
[ -n "$dlls" ] || { echo "objdump names no imported DLL"; exit 1; }
for dll in $dlls; do
    case "$dll" in
        KERNEL32.DLL|USER32.DLL|GDI32.DLL|COMCTL32.DLL|MSVCRT.DLL|ADVAPI32.DLL|SHELL32.DLL) ;;
        *) echo "imports $dll, which a clean Windows does not have"; exit 1 ;;
    esac
done
