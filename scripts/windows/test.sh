#!/usr/bin/env bash
# Runs the Windows build's suites with ctest; each .exe runs under wine64
# through the cross-compiling emulator (wine-run.sh).
# Usage: test.sh WORK
set -euo pipefail
work=$(cd "${1:?usage: test.sh WORK}" && pwd)
build=$work/tarnwell
die() { echo "windows/test: $*" >&2; exit 1; }
[ -f "$build/CTestTestfile.cmake" ] || die "no Windows build (run build-tarnwell.sh)"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh" "$work"
# One wineserver for the whole run, so that each test does not start its own.
"$WINESERVER" -p60 || true
status=0
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600) || status=$?
"$WINESERVER" -k 2>/dev/null || true
[ "$status" -eq 0 ] || die "a suite failed under Wine (output above)"
