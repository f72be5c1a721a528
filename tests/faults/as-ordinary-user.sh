#!/bin/sh
# Runs a test program as the unprivileged user "nobody" when started as
# root (and the system allows it), otherwise as is. Exit 77: cannot run
# unprivileged here, so the case would prove nothing.
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi
as_nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
if command -v setpriv >/dev/null 2>&1 && $as_nobody test -x "$program" 2>/dev/null; then
    export HOME=/tmp TMPDIR=/tmp XDG_RUNTIME_DIR=
    exec $as_nobody "$program" "$@"
fi
echo "as-ordinary-user: cannot run $program as an unprivileged user here" >&2
exit 77
