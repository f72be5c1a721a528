#!/usr/bin/env bash
# The whole Windows road in one run, from a clean clone: Debian's sources,
# sqlite3.dll, qtbase and the libraries (built once per machine and kept in
# its cache, see cached.sh), Tarnwell, its suites under Wine, the ready
# folder, the setup program, and the installed program under Wine in a
# virtual display. Everything else lives in one build folder (default
# build-windows/, ignored by git). Any step that cannot run fails the run
# with its reason; nothing is skipped.
# Usage: ci.sh [WORK]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${1:-$root/build-windows}
mkdir -p "$work"
work=$(cd "$work" && pwd)
jobs=$(nproc)
start=$(date +%s)

step() {
    local name=$1; shift
    local t0; t0=$(date +%s)
    echo "== windows: $name"
    if ! "$@"; then
        echo "windows: FAILED at step '$name'" >&2
        exit 1
    fi
    echo "== windows: $name took $(( $(date +%s) - t0 )) s"
}

need() {
    local missing=()
    for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "windows: missing tools: ${missing[*]} (run scripts/install-deps.sh --windows as root)" >&2
        return 1
    fi
}
step "tools" bash "$here/../install-deps.sh" --windows
step "tools present" need apt-get dpkg-source dpkg-parsechangelog patch cmake ninja tclsh make gcc \
    x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-objdump makensis \
    localedef iconv xvfb-run xdotool openbox import convert sqlite3
step "Debian sources" bash "$here/fetch-sources.sh" "$work"
step "platform-neutral patches" bash "$here/apply-patches.sh" "$work"
step "wine prefix" bash "$here/wine-prefix.sh" "$work"
# WORK/prefix is remade from this run's cache entries alone.
rm -rf "$work/prefix" "$work/deps"
step "sqlite3.dll" bash "$here/cached.sh" "$work" sqlite "$jobs"
step "qtbase" bash "$here/cached.sh" "$work" qtbase "$jobs"
step "zlib, libcsv, libxlsxwriter, libical" bash "$here/cached.sh" "$work" libs "$jobs"
step "gecode" bash "$here/cached.sh" "$work" gecode "$jobs"
step "libpq" bash "$here/cached.sh" "$work" libpq "$jobs"
step "tarnwell.exe" bash "$here/build-tarnwell.sh" "$work" "$jobs"
step "suites under wine" bash "$here/test.sh" "$work"
step "ready folder" bash "$here/make-ready.sh" "$work"
step "setup program" bash "$here/make-installer.sh" "$work"
step "installed program under wine" bash "$here/e2e.sh" "$work"
echo "windows: all steps passed in $(( $(date +%s) - start )) s"
