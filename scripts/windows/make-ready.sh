#!/usr/bin/env bash
# Lays out the ready folder WORK/ready: the two programs, their pictures, and
# exactly the DLLs and Qt plugins they load, then checks with objdump that
# every DLL any of them imports is there or is part of Windows itself.
# Usage: make-ready.sh WORK
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(cd "${1:?usage: make-ready.sh WORK}" && pwd)
prefix=$work/prefix
ready=$work/ready
die() { echo "windows/make-ready: $*" >&2; exit 1; }
objdump=x86_64-w64-mingw32-objdump
[ -f "$work/tarnwell/bin/tarnwell.exe" ] || die "tarnwell.exe not built (run build-tarnwell.sh)"
# What Windows itself provides, as Wine lays it out.
system_dir=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
[ -d "$system_dir" ] || die "no Wine system folder at $system_dir to tell system DLLs from ours"

rm -rf "$ready"
cmake --install "$work/tarnwell" --prefix "$ready" >/dev/null || die "cmake --install failed"
[ -f "$ready/tarnwell.exe" ] && [ -f "$ready/tarnwell-createdb.exe" ] || die "the install left out a program"

# Plugins Qt loads at run time: the window system, the SQLite driver, JPEG
# for the splash and menu picture.
for plugin in platforms/qwindows.dll sqldrivers/qsqlite.dll imageformats/qjpeg.dll; do
    [ -f "$prefix/plugins/$plugin" ] || die "Qt has no plugin $plugin"
    mkdir -p "$ready/plugins/$(dirname "$plugin")"
    cp "$prefix/plugins/$plugin" "$ready/plugins/$plugin"
done
# Qt's own dialogs in Chinese; Qt looks for them beside the program.
mkdir -p "$ready/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$ready/translations/" \
    || die "no qtbase_zh_CN.qm (package qt6-translations-l10n)"
printf '[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n' >"$ready/qt.conf"

search=("$prefix/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
imports() { "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
# API set names (api-ms-win-*, ext-ms-win-*) are contracts the Windows loader
# resolves itself; there is no file of that name.
is_system() {
    case "${1,,}" in api-ms-win-*|ext-ms-win-*) return 0 ;; esac
    [ -n "$(find "$system_dir" -maxdepth 1 -iname "$1" -print -quit)" ]
}
# Windows matches DLL names in any case (libpq's programs import LIBPQ.dll).
find_dll() {
    local d f
    for d in "${search[@]}"; do
        f=$(find "$d" -maxdepth 1 -iname "$1" -print -quit 2>/dev/null)
        [ -n "$f" ] && { echo "$f"; return 0; }
    done
    return 1
}
present() { [ -n "$(find "$ready" -maxdepth 1 -iname "$1" -print -quit)" ]; }

# Copy what is imported, transitively, until nothing new is needed.
changed=1
while [ "$changed" -eq 1 ]; do
    changed=0
    while IFS= read -r pe; do
        while IFS= read -r dll; do
            present "$dll" && continue
            if src=$(find_dll "$dll"); then
                cp "$src" "$ready/"
                changed=1
            elif ! is_system "$dll"; then
                die "$(basename "$pe") imports $dll, which is neither built here nor part of Windows"
            fi
        done < <(imports "$pe")
    done < <(find "$ready" -iname '*.exe' -o -iname '*.dll')
done

# The check, on the finished folder: every import is present, and every DLL
# beside the programs is imported by something.
status=0
needed=$(mktemp)
while IFS= read -r pe; do
    while IFS= read -r dll; do
        echo "$dll" >>"$needed"
        if ! present "$dll" && ! is_system "$dll"; then
            echo "windows/make-ready: $pe imports $dll, which is missing" >&2
            status=1
        fi
    done < <(imports "$pe")
done < <(find "$ready" -iname '*.exe' -o -iname '*.dll')
# The program's own components (the solver, the server engine) are loaded when first used,
# not imported.
for dll in "$ready"/*.dll; do
    case $(basename "$dll") in libtarnwell-*.dll) continue ;; esac
    grep -qixF "$(basename "$dll")" "$needed" || { echo "windows/make-ready: $(basename "$dll") is not needed" >&2; status=1; }
done
[ -f "$ready/libtarnwell-solver.dll" ] || die "the install left out the solver, libtarnwell-solver.dll"
[ -f "$ready/libtarnwell-server.dll" ] || die "the install left out the server engine, libtarnwell-server.dll"
for tool in tarnwell-pgadmin.exe tarnwell-pgcopy.exe; do
    [ -f "$ready/$tool" ] || die "the install left out the server tool $tool"
done
[ -f "$ready/libpq.dll" ] || die "the server engine does not import libpq.dll"
rm -f "$needed"
[ "$status" -eq 0 ] || die "the ready folder is not complete"
find "$ready" \( -iname "*.exe" -o -iname "*.dll" \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
echo "windows/make-ready: $ready: $(find "$ready" -type f | wc -l) files, $(du -sh "$ready" | cut -f1)"
