#!/usr/bin/env bash
# Wraps the ready folder into WORK/Tarnwell-setup.exe with NSIS.
# Usage: make-installer.sh WORK
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(cd "${1:?usage: make-installer.sh WORK}" && pwd)
ready=$work/ready
die() { echo "windows/make-installer: $*" >&2; exit 1; }
command -v makensis >/dev/null || die "makensis is not installed (package nsis)"
[ -f "$ready/tarnwell.exe" ] || die "no ready folder (run make-ready.sh)"
[ ! -e "$ready/dataUse.mdb" ] || die "the ready folder holds a dataUse.mdb; the setup program must never ship one"

lists=$work/nsis
rm -rf "$lists"; mkdir -p "$lists"
winrel() { printf '%s' "$1" | tr '/' '\\'; }
# Install: each folder, then its files. Uninstall: the same files, then the
# folders deepest first, each removed only when empty.
(
    cd "$ready"
    find . -type d | sort | while IFS= read -r d; do
        rel=${d#./}; [ "$d" = . ] && rel=
        echo "SetOutPath \"\$INSTDIR$( [ -n "$rel" ] && printf '\\%s' "$(winrel "$rel")")\""
        find "$d" -maxdepth 1 -type f | sort | while IFS= read -r f; do
            echo "File \"$ready/${f#./}\""
        done
    done
) >"$lists/files.nsh"
(
    cd "$ready"
    find . -type f | sort | while IFS= read -r f; do
        echo "Delete \"\$INSTDIR\\$(winrel "${f#./}")\""
    done
    find . -mindepth 1 -type d | sort -r | while IFS= read -r d; do
        echo "RMDir \"\$INSTDIR\\$(winrel "${d#./}")\""
    done
) >"$lists/uninstall.nsh"
grep -qi 'dataUse.mdb' "$lists/uninstall.nsh" && die "the uninstaller would delete dataUse.mdb"

makensis -V2 -DOUTFILE="$work/Tarnwell-setup.exe" -DREADY_FILES="$lists/files.nsh" \
    -DREADY_UNINSTALL="$lists/uninstall.nsh" "$here/tarnwell.nsi" >"$work/makensis.log" 2>&1 \
    || { tail -20 "$work/makensis.log" >&2; die "makensis failed, see $work/makensis.log"; }
echo "windows/make-installer: $work/Tarnwell-setup.exe ($(du -h "$work/Tarnwell-setup.exe" | cut -f1))"
