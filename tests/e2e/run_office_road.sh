#!/usr/bin/env bash
# Runs the office road against the real executable: a private folder with the
# program, its pictures and a fresh empty database, a private virtual display,
# session bus and accessibility bus.
#
#   run_office_road.sh PATH/TO/tarnwell PATH/TO/tarnwell-createdb
#
# Exit 77 (skipped) only when the display or accessibility stack is not
# installed at all; anything else that goes wrong is a failure.
set -uo pipefail

program=$1
createdb=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=/usr/bin/python3   # Debian's, which has pyatspi

skip() {
    echo "SKIPPED: $* (install it with scripts/install-deps.sh)"
    exit 77
}
for tool in xvfb-run Xvfb dbus-run-session dbus-send; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || skip "at-spi2-core is not installed"
[ -x "$python" ] && "$python" -c 'import pyatspi' >/dev/null 2>&1 || skip "python3-pyatspi is not installed"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
for tool in xdotool pdftotext; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is needed and not installed"
done
[ -x "$program" ] || fail "no program at $program"
[ -x "$createdb" ] || fail "no database tool at $createdb"

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-e2e.XXXXXX") || fail "cannot make a temp folder"
app=$work/app
mkdir -p "$app" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
bin=$(dirname "$program")
cp "$program" "$bin/back.jpg" "$bin/tarnwell.png" "$app/" || fail "cannot copy the program into $app"
"$createdb" "$app" >/dev/null || fail "cannot make an empty database in $app"

# Nothing of the run reaches the real home: the file dialog's history, the
# bus sockets and any settings stay in the temp folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb
# Under AddressSanitizer the X keyboard library's strndup of names that end at
# their buffer's end trips the strict string check; that is the library's
# affair, not ours. Everything else stays as the caller asked.
if [ -n "${ASAN_OPTIONS:-}" ]; then
    export ASAN_OPTIONS=$ASAN_OPTIONS:strict_string_checks=0
fi
unset QT_LOGGING_RULES

timeout --kill-after=10 200 \
    xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1280x1024x24 -nolisten tcp" \
    dbus-run-session -- "$python" -u "$here/office_road.py" "$app"
status=$?

if [ "$status" -eq 0 ]; then
    rm -rf "$work"
    exit 0
fi
echo "--- the program's output:" >&2
cat "$app/program.log" >&2 2>/dev/null
echo "--- left for a look: $work" >&2
[ "$status" -eq 124 ] && echo "FAILED: the road took too long" >&2
exit 1
