#!/usr/bin/env bash
# Cross-builds a minimal qtbase for 64-bit Windows from Debian's qt6-base
# source into DEST (cached.sh gives the cache entry): Core, Gui, Widgets, Sql (SQLite driver against the
# shared sqlite3.dll of build-sqlite.sh, in SQLITE), PrintSupport, Test, the windows
# platform plugin; no OpenGL, no network. Host tools (moc, rcc, uic) are
# Debian's own of the same version. patches/qtbase-*.patch are this build's
# own: QRegularExpression keeps no thread_local JIT stack, whose destructor
# crashed every thread that had matched a pattern when it ended (MinGW's
# emulated TLS frees the variable first).
# Usage: build-qtbase.sh WORK DEST JOBS SQLITE
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage="usage: build-qtbase.sh WORK DEST JOBS SQLITE"
work=$(cd "${1:?$usage}" && pwd)
prefix=${2:?$usage}
jobs=${3:?$usage}
sqlite=${4:?$usage}
src=$work/src/qt6-base/tree
build=$work/qtbase-build
die() { echo "windows/build-qtbase: $*" >&2; exit 1; }

[ -f "$src/.windows-patched" ] || die "sources not fetched and patched (run fetch-sources.sh and apply-patches.sh)"
[ -f "$sqlite/bin/sqlite3.dll" ] || die "no sqlite3.dll in $sqlite (run build-sqlite.sh)"

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true)
src_version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "${host_version%%-*}" = "${src_version%%-*}" ] \
    || die "host Qt tools ($host_version) and the fetched qt6-base ($src_version) differ: moc output would not match"

# This build's own fixes for Qt on MinGW (patches/qtbase-*.patch), once.
if [ ! -f "$src/.windows-own-patched" ]; then
    for p in "$here"/patches/qtbase-*.patch; do
        patch -d "$src" -p1 --forward --quiet <"$p" || die "$(basename "$p") does not apply to $src"
    done
    touch "$src/.windows-own-patched"
fi

rm -rf "$build"; mkdir -p "$build"
cd "$build"
"$src/configure" -prefix "$prefix" -release -shared -xplatform win32-g++ -qt-host-path /usr \
    -opengl no -no-dbus -no-icu -no-glib -no-zstd \
    -no-feature-network -no-feature-xml -no-feature-concurrent -no-feature-tabletevent \
    -no-feature-vulkan -no-feature-sql-odbc -no-feature-sql-psql \
    -no-feature-direct2d -no-feature-directwrite -no-feature-style-windowsvista -no-gif -no-ico \
    -no-feature-sql-mysql -no-feature-sql-ibase -no-feature-sql-oci -no-feature-sql-db2 \
    -qt-zlib -qt-pcre -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz \
    -system-sqlite -nomake examples -nomake tests \
    -- -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
    -DTARNWELL_WINDOWS_PREFIX="$prefix" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DSQLite3_INCLUDE_DIR="$sqlite/include" \
    -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.dll.a" \
    >configure.log 2>&1 || { tail -40 configure.log >&2; die "configure failed, see $build/configure.log"; }
for feature in sql_sqlite system_sqlite printsupport widgets testlib freetype; do
    grep -qE "^QT_FEATURE_${feature}:INTERNAL=ON" CMakeCache.txt \
        || die "configure left out $feature, see $build/configure.log"
done
cmake --build . --parallel "$jobs" >build.log 2>&1 || { tail -40 build.log >&2; die "build failed, see $build/build.log"; }
cmake --install . >install.log 2>&1 || die "install failed, see $build/install.log"
