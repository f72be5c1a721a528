#!/usr/bin/env bash
# Runs a Windows program under wine64 in the build's private Wine prefix, with
# the cross-built Qt and the MinGW runtime on the DLL search path. CMake uses
# it as the cross-compiling emulator, so ctest and build steps run the .exe
# files through it. The prefix must have been made by wine-prefix.sh.
# Usage: wine-run.sh WORK PROGRAM.exe [ARGS...]
set -euo pipefail
work=${1:?usage: wine-run.sh WORK PROGRAM [ARGS...]}
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh" "$work"
[ -f "$WINEPREFIX/system.reg" ] || { echo "wine-run: no Wine prefix at $WINEPREFIX (run wine-prefix.sh)" >&2; exit 1; }
exec env LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$WINE" "$@"
