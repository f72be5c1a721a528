#!/usr/bin/env bash
# Applies the platform-neutral part of Debian's patch series to the unpacked
# sources: the security and upstream fixes. Debian's own build integration
# (multiarch paths, its cross setup, Hurd locking, linking the shell, packaged
# lemon template) does not belong to a Windows build and is left out.
# Usage: apply-patches.sh WORK
set -euo pipefail
work=$(cd "${1:?usage: apply-patches.sh WORK}" && pwd)
die() { echo "windows/apply-patches: $*" >&2; exit 1; }

qt_patches=(
    cve-2023-32762.diff
    cve-2023-32763.diff
    cve-2023-33285.diff
    cve-2023-24607.patch
    upstream_Add-HPPA-detection.patch
    upstream_Add-M68k-detection.patch
)
sqlite_patches=(
    31-increase_SQLITE_MAX_DEFAULT_PAGE_SIZE_to_32k.patch
    41-fix_a_bug_in_the_NOT_NULL-IS_NULL_optimization.patch
    42-CVE-2025-6965.patch
    0001-Fix-a-buffer-overread-in-the-sessions-extension-that.patch
    0002-Avoid-a-stack-overflow-that-could-be-caused-by-a-rec.patch
    0003-Fix-a-technically-undefined-signed-integer-overflow-.patch
)

apply() {
    local tree=$1; shift
    [ -f "$tree/.windows-patched" ] && return 0
    local series
    series=$(grep -vE '^\s*(#|$)' "$tree/debian/patches/series")
    for p in "$@"; do
        grep -qxF "$p" <<<"$series" || die "$p is not in $tree/debian/patches/series any more: check the list"
        patch -d "$tree" -p1 --forward --quiet <"$tree/debian/patches/$p" || die "$p does not apply to $tree"
    done
    touch "$tree/.windows-patched"
}
apply "$work/src/qt6-base/tree" "${qt_patches[@]}"
apply "$work/src/sqlite3/tree" "${sqlite_patches[@]}"
