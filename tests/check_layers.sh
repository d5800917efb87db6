#!/bin/sh
# The program's layers include only downward: base includes nothing of the
# others; profile (the settings file) and winui (the window layer) include
# base and never each other; app, the program's units, may include them all.
# Prints every include that crosses a line and fails when there is one.
set -eu
src=${1:?usage: check_layers.sh SRC_DIR}

allowed() {
    case "$1" in
    base) echo "base" ;;
    profile) echo "base profile" ;;
    winui) echo "base winui" ;;
    app) echo "base profile winui app" ;;
    esac
}

crossings=$(
for layer in base profile winui app; do
    [ -d "$src/$layer" ] || { echo "$src/$layer: no such layer"; continue; }
    for file in "$src/$layer"/*; do
        # Each quoted include, and the layer whose folder it names.
        grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | while IFS= read -r line; do
            target=$(printf '%s\n' "$line" | sed 's/.*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/')
            case "$target" in
            ../*/*) into=$(printf '%s\n' "$target" | cut -d/ -f2) ;;
            */*) into=unknown ;;
            *) into=$layer ;;
            esac
            case " $(allowed "$layer") " in
            *" $into "*) ;;
            *) echo "${file#"$src"/}:${line%%:*}: $layer may not include \"$target\"" ;;
            esac
        done
    done
done)
if [ -n "$crossings" ]; then
    printf '%s\n' "$crossings"
    exit 1
fi
echo "layers: every include of $src runs downward"
