#!/bin/sh
# Runs one test function of a test program on a virtual X screen under the
# openbox window manager, which frames the windows as a desktop would.
#   under_openbox.sh <test program> <test function>
set -u
program=$1
function=$2
result=$(mktemp)
echo 1 > "$result"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    openbox --startup "sh -c 'QT_QPA_PLATFORM=xcb \"$program\" \"$function\"; echo \$? > \"$result\"; openbox --exit'" \
    > /dev/null 2>&1
status=$(cat "$result")
rm -f "$result"
exit "$status"
