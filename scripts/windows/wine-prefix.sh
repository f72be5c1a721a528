#!/usr/bin/env bash
# Makes the build's private Wine prefix (WORK/wine): Chinese font stand-ins
# and the settings Qt reads from the environment. Wine does not pass on
# variables whose names start with QT_, so they live in HKCU\Environment,
# which Wine turns into every process's environment.
# Usage: wine-prefix.sh WORK
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh" "$1"
die() { echo "windows/wine-prefix: $*" >&2; exit 1; }
[ -f "$WINEPREFIX/.tarnwell-ok" ] && exit 0
rm -rf "$WINEPREFIX"
"$WINE" wineboot --init >/dev/null 2>&1 || die "wineboot could not make $WINEPREFIX"
"$WINESERVER" -w
"$WINE" regedit /S "$(tarnwell_winpath "$here/wine-fonts.reg")" >/dev/null 2>&1 || die "could not import wine-fonts.reg"
reg_env() { "$WINE" reg add 'HKCU\Environment' /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1 || die "could not set $1"; }
# Tests run on the offscreen platform, like on Linux; the program's own runs
# pass -platform windows on the command line, which wins over this.
reg_env QT_QPA_PLATFORM offscreen
reg_env QT_LOGGING_RULES 'qt.qpa.*=false'
reg_env QT_FORCE_STDERR_LOGGING 1
"$WINESERVER" -w
touch "$WINEPREFIX/.tarnwell-ok"
