#!/usr/bin/env bash
# Builds one cross-built component (sqlite, qtbase, libs, gecode, libpq) into the
# machine's cache, or takes it from there, and links it into WORK/prefix.
#
# The cache lives outside the clone, so that a fresh clone on the same
# machine does not build Qt again: TARNWELL_WINDOWS_CACHE, else
# ${XDG_CACHE_HOME:-$HOME/.cache}/tarnwell-windows. Each entry is a folder
# COMPONENT-KEY, where KEY is a hash of everything the build depends on:
# the Debian source versions and patch files, the build scripts and the
# toolchain file, the cross compiler's and host tools' package versions, and
# the keys of the components it builds on. KEY-INPUT in the entry says what
# went into it. An entry counts only when its MANIFEST (sha256 of every
# file) is there and still matches; otherwise it is built again. Nothing is
# ever skipped: a missing or damaged entry only means building it.
# Usage: cached.sh WORK COMPONENT [JOBS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(cd "${1:?usage: cached.sh WORK COMPONENT [JOBS]}" && pwd)
component=${2:?usage: cached.sh WORK COMPONENT [JOBS]}
jobs=${3:-$(nproc)}
die() { echo "windows/cache: $*" >&2; exit 1; }
cache=${TARNWELL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarnwell-windows}
mkdir -p "$cache" || die "cannot make the cache folder $cache"
cache=$(cd "$cache" && pwd)

# COMPONENT: its build script, the Debian sources it compiles, the host
# packages whose programs it runs, and the components it links.
deps=() host=()
case $component in
    sqlite) script=build-sqlite.sh; sources=(sqlite3); host=(tcl) ;;
    qtbase) script=build-qtbase.sh; sources=(qt6-base); host=(qt6-base-dev qt6-base-dev-tools); deps=(sqlite) ;;
    libs)   script=build-libs.sh; sources=(zlib libcsv libxlsxwriter libical3) ;;
    gecode) script=build-gecode.sh; sources=(gecode) ;;
    libpq)  script=build-libpq.sh; sources=(postgresql-15) ;;
    *) die "unknown component $component" ;;
esac
toolchain=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 cmake ninja-build)

key_input() {
    echo "component $component"
    local f pkg d
    # What the build reads; not this script, which only decides whether to
    # build (an entry it cannot read is rebuilt all the same).
    for f in "$script" apply-patches.sh mingw-w64-x86_64.cmake; do
        echo "script $f $(sha256sum <"$here/$f" | cut -d' ' -f1)"
    done
    # The build's own patches of the component (patches/COMPONENT-*.patch).
    for f in "$here/patches/$component"-*.patch; do
        if [ -f "$f" ]; then echo "patch own $(basename "$f") $(sha256sum <"$f" | cut -d' ' -f1)"; fi
    done
    for pkg in "${toolchain[@]}" "${host[@]}"; do
        echo "host $pkg $(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null || echo none)"
    done
    for pkg in "${sources[@]}"; do
        d=$work/src/$pkg/tree
        [ -f "$work/src/$pkg.ok" ] || die "sources of $pkg not fetched (run fetch-sources.sh)"
        if [ -f "$d/debian/changelog" ]; then
            echo "source $pkg $(dpkg-parsechangelog -l "$d/debian/changelog" -S Version)"
        else
            echo "source $pkg $(sha256sum "$work/src/$pkg"/*.orig.tar.* | cut -d' ' -f1)"
        fi
        if [ -d "$d/debian/patches" ]; then
            (cd "$d/debian/patches" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum) | sed "s|^|patch $pkg |"
        fi
    done
    for d in "${deps[@]}"; do
        [ -f "$work/deps/$d/KEY" ] || die "$component needs $d, which this run has not built or taken from the cache"
        echo "component $d $(cat "$work/deps/$d/KEY")"
    done
}
input=$(key_input) || exit 1
key=$(sha256sum <<<"$input" | cut -c1-16)
entry=$cache/$component-$key

# Every file, by content; symlinks by where they point.
manifest() {
    (cd "$1" && find . -type f ! -name MANIFEST ! -name USED -print0 | sort -z | xargs -0 sha256sum
     cd "$1" && find . -type l -printf 'link %p -> %l\n' | sort)
}
intact() {
    [ -f "$entry/MANIFEST" ] && [ "$(cat "$entry/KEY" 2>/dev/null)" = "$key" ] \
        && [ "$(manifest "$entry")" = "$(cat "$entry/MANIFEST")" ]
}

# One build of an entry at a time, also across clones.
exec 9>"$cache/$component.lock"
flock 9
if intact; then
    echo "windows/cache: $component from the cache ($entry)"
else
    [ -e "$entry" ] && echo "windows/cache: $entry is incomplete or damaged: building it again"
    rm -rf "$entry"
    mkdir -p "$entry"
    # The build installs into the entry itself: Qt and the pkg-config files
    # record their prefix, which must stay valid for later runs.
    dep_dirs=()
    for d in "${deps[@]}"; do dep_dirs+=("$(readlink -f "$work/deps/$d")"); done
    bash "$here/$script" "$work" "$entry" "$jobs" "${dep_dirs[@]}" || { rm -rf "$entry"; exit 1; }
    printf '%s\n' "$input" >"$entry/KEY-INPUT"
    echo "$key" >"$entry/KEY"
    # Made outside the entry, which it lists, then moved in whole.
    manifest "$entry" >"$entry.manifest"
    mv "$entry.manifest" "$entry/MANIFEST"
    echo "windows/cache: $component built into $entry"
fi
touch "$entry/USED"
# Entries of this component no run has used for two weeks are old keys.
for old in "$cache/$component"-*; do
    [ "$old" = "$entry" ] || [ ! -d "$old" ] && continue
    [ -n "$(find "$old/USED" -mtime -14 2>/dev/null)" ] || rm -rf "$old"
done
flock -u 9

mkdir -p "$work/deps" "$work/prefix"
ln -sfn "$entry" "$work/deps/$component"
# WORK/prefix is the union of the run's components, as links into the cache.
cp -rs --remove-destination "$entry/." "$work/prefix/"
rm -f "$work/prefix/MANIFEST" "$work/prefix/KEY" "$work/prefix/KEY-INPUT" "$work/prefix/USED"
