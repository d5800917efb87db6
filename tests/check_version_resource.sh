#!/bin/sh
# check_version_resource.sh BUILD_VERSION_SCRIPT RES_DIR WINDRES [CMAKE]: the
# launcher's version information as the resource compiler makes it from the
# files the build writes, for a release and for development builds of a
# small repository made here. The release carries no pre-release or private
# flag and no PrivateBuild string; a development build carries both flags
# and a PrivateBuild that names its commit, ".dirty" after it where the
# checkout has uncommitted changes. The compiled resource is read back by
# the resource compiler itself.
set -eu
script=$1
res=$2
windres=$3
cmake=${4:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-version-resource.XXXXXX")
trap 'rm -rf "$work"' EXIT

export HOME="$work" GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_DATE=@1700000000 GIT_COMMITTER_DATE=@1700000000
git() { command git -c user.name=Kestrum -c user.email=dev@kestrum.invalid -c init.defaultBranch=main "$@"; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# version_info CHECKOUT: the VERSIONINFO of Kestrum.rc compiled with the
# version files BuildVersion.cmake writes for CHECKOUT, as resource text.
version_info() {
    out=$work/out
    rm -rf "$out"
    mkdir "$out"
    "$cmake" -DSOURCE_DIR="$1" -DVERSION=0.3 -DNUMBERS=0,3,0,0 -DQUAD=0.3.0.0 \
             -DTEMPLATES="$res" -DOUT_DIR="$out" -P "$script" >/dev/null
    "$windres" -I "$out" -I "$res" -i "$res/Kestrum.rc" -O coff -o "$out/Kestrum.res.o"
    "$windres" -i "$out/Kestrum.res.o" -O rc | sed -n '/VERSIONINFO/,/^END/p'
}

# expect CHECKOUT WHAT FLAGS PRIVATE_BUILD: the version information of
# CHECKOUT has FLAGS and the PrivateBuild string PRIVATE_BUILD (none when
# empty); its FileVersion is the build's version.
expect() {
    info=$(version_info "$1")
    version=$("$cmake" -DSOURCE_DIR="$1" -DVERSION=0.3 -P "$script" | head -n 1)
    # The resource compiler leaves out FILEFLAGS when they are 0.
    flags=$(echo "$info" | sed -n 's/^ *FILEFLAGS \(0x[0-9a-f]*\)$/\1/p')
    flags=${flags:-0x0}
    private=$(echo "$info" | sed -n 's/^ *VALUE "PrivateBuild", "\(.*\)"$/\1/p')
    if ! echo "$info" | grep -qF "VALUE \"FileVersion\", \"$version\""; then
        fail "$2: no FileVersion $version in: $info"
    elif [ "$flags" != "$3" ] || [ "$private" != "$4" ]; then
        fail "$2: wanted FILEFLAGS $3 and PrivateBuild '$4', got $flags and '$private'"
    else
        echo "ok: $2: $version, FILEFLAGS $flags, PrivateBuild '$private'"
    fi
}

repo=$work/repo
mkdir "$repo"
git -C "$repo" init -q
printf 'cmake_minimum_required(VERSION 3.20)\nproject(Kestrum VERSION 0.3 LANGUAGES CXX)\n' >"$repo/CMakeLists.txt"
printf '# Changelog\n\n## 0.3\n\n- The first.\n' >"$repo/CHANGELOG.md"
git -C "$repo" add -A
git -C "$repo" commit -q -m "0.3"
expect "$repo" "the release's commit" 0x0 ""

printf 'readme\n' >"$repo/README.md"
git -C "$repo" add -A
git -C "$repo" commit -q -m "a later commit"
commit=$(git -C "$repo" rev-parse HEAD | cut -c1-10)
# VS_FF_PRERELEASE (0x2) and VS_FF_PRIVATEBUILD (0x8).
expect "$repo" "a commit after the release" 0xa "dev.g$commit"

printf 'more\n' >>"$repo/README.md"
expect "$repo" "uncommitted changes" 0xa "dev.g$commit.dirty"

mkdir "$work/tree"
cp "$repo/CHANGELOG.md" "$repo/CMakeLists.txt" "$work/tree/"
expect "$work/tree" "a tree that is no checkout" 0xa "dev.unknown"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
