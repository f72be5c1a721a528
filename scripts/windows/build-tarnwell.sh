#!/usr/bin/env bash
# Cross-builds tarnwell.exe, tarnwell-createdb.exe, the server component and
# tools and the test suites for Windows against the Qt and libraries in
# WORK/prefix, into WORK/tarnwell. Programs the
# build or ctest runs go through wine-run.sh.
# Usage: build-tarnwell.sh WORK [JOBS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(cd "${1:?usage: build-tarnwell.sh WORK [JOBS]}" && pwd)
jobs=${2:-$(nproc)}
prefix=$work/prefix
build=$work/tarnwell
die() { echo "windows/build-tarnwell: $*" >&2; exit 1; }
for component in sqlite qtbase libs gecode libpq; do
    [ -f "$work/deps/$component/MANIFEST" ] || die "$component is not built (run cached.sh WORK $component)"
done
[ -f "$work/wine/.tarnwell-ok" ] || die "no Wine prefix (run wine-prefix.sh)"

# The Linux seat of the two-seat test (tests/pg/twoseats.sh): the same
# program's tarnwell-seatsave, built for Linux beside the Windows build.
linux=$work/linux-seat
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
(unset PKG_CONFIG_LIBDIR PKG_CONFIG_PATH
 cmake -S "$root" -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARNWELL_BUILD_BENCH=OFF "${launcher[@]}" \
     >"$work/linux-seat-configure.log" 2>&1 \
     && cmake --build "$linux" --parallel "$jobs" --target tarnwell-seatsave >"$work/linux-seat-build.log" 2>&1) \
    || { tail -30 "$work/linux-seat-build.log" "$work/linux-seat-configure.log" >&2 2>/dev/null; die "the Linux tarnwell-seatsave did not build, see $work/linux-seat-*.log"; }
linux_seat=$(find "$linux" -name tarnwell-seatsave -type f -perm -u+x | head -n1)
[ -n "$linux_seat" ] || die "the Linux build has no tarnwell-seatsave"

# pkg-config sees only the Windows libraries' files, never the Linux ones.
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH=

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
    -DTARNWELL_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$here/wine-run.sh;$work" \
    -DTARNWELL_BUILD_BENCH=OFF \
    -DTARNWELL_WITH_SERVER=ON \
    -DTARNWELL_WITH_SOLVER=ON \
    -DTARNWELL_LINUX_SEATSAVE="$linux_seat" \
    >"$work/tarnwell-configure.log" 2>&1 \
    || { tail -30 "$work/tarnwell-configure.log" >&2; die "configure failed, see $work/tarnwell-configure.log"; }
cmake --build "$build" --parallel "$jobs" >"$work/tarnwell-build.log" 2>&1 \
    || { grep -E 'error|Error' "$work/tarnwell-build.log" | head -30 >&2; die "build failed, see $work/tarnwell-build.log"; }
# Warning-clean, as on Linux.
if grep -E 'warning:' "$work/tarnwell-build.log" >&2; then
    die "the Windows build has compiler warnings (above)"
fi
