#!/usr/bin/env bash
# Fetches Debian's qt6-base and sqlite3 source packages into WORK/src with
# `apt-get source`, through a private apt setup whose deb-src entries are
# copied from this machine's own apt sources. Nothing under /etc is changed.
# Usage: fetch-sources.sh WORK
set -euo pipefail
work=${1:?usage: fetch-sources.sh WORK}
mkdir -p "$work"
work=$(cd "$work" && pwd)
apt_dir=$work/apt
src_dir=$work/src

die() { echo "windows/fetch-sources: $*" >&2; exit 1; }

# Already unpacked by an earlier step of the same run: nothing to fetch.
if [ -f "$src_dir/qt6-base.ok" ] && [ -f "$src_dir/sqlite3.ok" ]; then
    exit 0
fi

mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src_dir"

# deb822 files: every stanza that fetches binary packages becomes a deb-src one.
shopt -s nullglob
n=0
for f in /etc/apt/sources.list.d/*.sources; do
    out=$apt_dir/sources.list.d/$(basename "$f")
    sed -E 's/^Types:.*/Types: deb-src/I' "$f" >"$out"
    n=$((n + 1))
done
# One-line format: every "deb" line becomes a "deb-src" line.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    out=$apt_dir/sources.list.d/$(basename "$f" | tr '/' '_').list
    grep -E '^[[:space:]]*deb[[:space:]]' "$f" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >"$out" || true
    [ -s "$out" ] && n=$((n + 1)) || rm -f "$out"
done
[ "$n" -gt 0 ] || die "no apt sources found under /etc/apt to copy deb-src entries from"

apt_opts=(
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
    -o Dir::State::Lists="$apt_dir/lists"
    -o Dir::Cache="$apt_dir/cache"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    -o APT::Sandbox::User=root
)
apt-get "${apt_opts[@]}" update -qq || die "apt-get update on the private deb-src list failed (no network to the Debian mirror?)"

fetch() {
    local pkg=$1
    [ -f "$src_dir/$pkg.ok" ] && return 0
    rm -rf "$src_dir/$pkg"
    mkdir -p "$src_dir/$pkg"
    # --download-only, then unpack without Debian's patches: the patch step
    # picks the ones that apply to a Windows build.
    (cd "$src_dir/$pkg" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg") \
        || die "apt-get source $pkg failed"
    local dsc
    dsc=$(ls "$src_dir/$pkg"/*.dsc | head -n1)
    [ -n "$dsc" ] || die "no .dsc for $pkg"
    (cd "$src_dir/$pkg" && dpkg-source --skip-patches -x "$(basename "$dsc")" tree >/dev/null) \
        || die "dpkg-source could not unpack $dsc"
    touch "$src_dir/$pkg.ok"
}
fetch qt6-base
fetch sqlite3
