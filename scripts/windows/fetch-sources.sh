#!/usr/bin/env bash
# Fetches Debian's source packages the Windows build compiles (qt6-base,
# sqlite3 and the small C libraries the program links) into WORK/src with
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

packages=(qt6-base sqlite3 zlib libcsv libxlsxwriter libical3 gecode postgresql-15)

# Already unpacked by an earlier step of the same run: nothing to fetch.
all_there=1
for pkg in "${packages[@]}"; do [ -f "$src_dir/$pkg.ok" ] || all_there=0; done
[ "$all_there" = 1 ] && exit 0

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
    # A mirror may list a security update it does not carry yet: then the
    # newest version it does carry, and the log says which.
    if ! (cd "$src_dir/$pkg" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg" 2>/dev/null); then
        local got=0 v
        for v in $(apt-cache "${apt_opts[@]}" showsrc "$pkg" | sed -n 's/^Version: //p' | sort -u -r -V); do
            rm -f "$src_dir/$pkg"/*
            if (cd "$src_dir/$pkg" && apt-get "${apt_opts[@]}" source --download-only -qq "$pkg=$v" 2>/dev/null); then
                echo "windows/fetch-sources: $pkg: the newest version is not on the mirror, using $v"
                got=1; break
            fi
        done
        # The upstream tarball alone (apt checked its hash against the
        # mirror's index) when only Debian's packaging part is missing: the
        # Windows build uses none of Debian's patches for these libraries.
        if [ "$got" = 0 ] && ls "$src_dir/$pkg"/*.orig.tar.* >/dev/null 2>&1; then
            local orig; orig=$(ls "$src_dir/$pkg"/*.orig.tar.* | head -n1)
            echo "windows/fetch-sources: $pkg: Debian's packaging part is not on the mirror, using $(basename "$orig") alone"
            mkdir -p "$src_dir/$pkg/tree"
            tar -xf "$orig" -C "$src_dir/$pkg/tree" --strip-components=1 || die "could not unpack $orig"
            touch "$src_dir/$pkg.ok"
            return 0
        fi
        [ "$got" = 1 ] || die "apt-get source $pkg failed"
    fi
    local dsc
    dsc=$(ls "$src_dir/$pkg"/*.dsc | head -n1)
    [ -n "$dsc" ] || die "no .dsc for $pkg"
    (cd "$src_dir/$pkg" && dpkg-source --skip-patches -x "$(basename "$dsc")" tree >/dev/null) \
        || die "dpkg-source could not unpack $dsc"
    touch "$src_dir/$pkg.ok"
}
for pkg in "${packages[@]}"; do fetch "$pkg"; done
