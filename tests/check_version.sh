#!/bin/sh
# check_version.sh BUILD_VERSION_SCRIPT [CMAKE]: the version a build carries, worked
# out for the commits of a small repository made here: the bare number only
# on the release's commit of a clean checkout, and a development version on
# every other commit, in a changed checkout, in a shallow clone that cannot
# tell, and where there is no commit at all.
set -eu
script=$1
cmake=${2:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrum-version.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The user's and the system's git settings do not count here.
export HOME="$work" GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_DATE=@1700000000 GIT_COMMITTER_DATE=@1700000000
git() { command git -c user.name=Kestrum -c user.email=dev@kestrum.invalid -c init.defaultBranch=main \
        -c protocol.file.allow=always "$@"; }

failures=0
# expect CHECKOUT VERSION WANTED WHAT: the version of CHECKOUT is WANTED.
expect() {
    got=$("$cmake" -DSOURCE_DIR="$1" -DVERSION="$2" -P "$script" | head -n 1)
    if [ "$got" != "$3" ]; then
        echo "FAIL: $4: got '$got', wanted '$3'"
        failures=$((failures + 1))
    else
        echo "ok: $4: $got"
    fi
}

repo=$work/repo
mkdir "$repo"
git -C "$repo" init -q
# state VERSION CHANGELOG: the checkout's CMakeLists.txt and CHANGELOG.md.
state() {
    printf 'cmake_minimum_required(VERSION 3.20)\nproject(Kestrum VERSION %s LANGUAGES CXX)\n' "$1" >"$repo/CMakeLists.txt"
    printf '# Changelog\n\nWhat changed.\n\n%b' "$2" >"$repo/CHANGELOG.md"
}
commit() { git -C "$repo" add -A && git -C "$repo" commit -q -m "$1" && git -C "$repo" rev-parse HEAD | cut -c1-10; }

state 0.2 '## 0.2\n\n- The first.\n'
commit "0.2" >/dev/null
expect "$repo" 0.2 0.2 "a first commit that names its release"

state 0.2 '## Unreleased\n\n- A change.\n\n## 0.2\n\n- The first.\n'
dev=$(commit "a change")
expect "$repo" 0.2 "0.2+dev.g$dev" "entries under Unreleased"

state 0.3 '## 0.3\n\n- A change.\n\n## 0.2\n\n- The first.\n'
release=$(commit "0.3")
expect "$repo" 0.3 0.3 "the release's commit"

printf 'more\n' >>"$repo/CHANGELOG.md"
expect "$repo" 0.3 "0.3+dev.g$release.dirty" "the release's commit with an uncommitted change"
git -C "$repo" checkout -q -- CHANGELOG.md
printf 'new\n' >"$repo/untracked.txt"
expect "$repo" 0.3 0.3 "the release's commit beside a file git does not track"
rm "$repo/untracked.txt"

# Clones of the release's commit: a full one is the release; a shallow one
# has not the commit before it and cannot tell, so it is not.
git clone -q "$repo" "$work/full"
expect "$work/full" 0.3 0.3 "a full clone of the release's commit"
git clone -q --depth 1 "file://$repo" "$work/shallow"
expect "$work/shallow" 0.3 "0.3+dev.g$release" "a shallow clone of the release's commit"

printf 'readme\n' >"$repo/README.md"
later=$(commit "a later commit that leaves the changelog alone")
expect "$repo" 0.3 "0.3+dev.g$later" "a commit after the release's commit"

state 0.3 '## Unreleased\n\n## 0.3\n\n- A change.\n\n## 0.2\n\n- The first.\n'
reopened=$(commit "Unreleased opened, nothing in it yet")
expect "$repo" 0.3 "0.3+dev.g$reopened" "an empty Unreleased after the release's commit"

state 0.3 '## Unreleased\n\n- Another.\n\n## 0.3\n\n- A change.\n'
commit "another change" >/dev/null
state 0.4 '## 0.4\n\n- Another.\n\n## 0.3\n\n- A change.\n'
mismatch=$(commit "the changelog and the project disagree")
expect "$repo" 0.5 "0.5+dev.g$mismatch" "a first version heading that is not the project's"
expect "$repo" 0.4 0.4 "the same commit where they agree"

state 0.5 '## Unreleased\n\n## 0.5\n\n- More.\n\n## 0.4\n'
commit "an empty Unreleased above the release" >/dev/null
expect "$repo" 0.5 0.5 "an empty Unreleased above the release's heading"

# A tree unpacked from an archive, and one inside another project's checkout:
# neither has a commit of its own.
mkdir "$work/tree"
cp "$repo/CHANGELOG.md" "$repo/CMakeLists.txt" "$work/tree/"
expect "$work/tree" 0.5 "0.5+dev.unknown" "a tree that is no checkout"
mkdir "$repo/unpacked"
cp "$repo/CHANGELOG.md" "$repo/CMakeLists.txt" "$repo/unpacked/"
expect "$repo/unpacked" 0.5 "0.5+dev.unknown" "a tree inside another checkout"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
