#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster for the tests.
#
#   pg-cluster.sh start STATE   initdb into a fresh temporary folder, start it on
#                               127.0.0.1 and a free port (and a Unix socket in
#                               that folder); STATE/ then holds how to reach it
#   pg-cluster.sh stop STATE    stop it and remove the temporary folder
#   pg-cluster.sh pause STATE   stop the server, keep its data (a server going away)
#   pg-cluster.sh resume STATE  start it again on the same port
#   pg-cluster.sh crash STATE   kill -9 the server and its processes (a power
#                               cut, as far as the server can tell); resume
#                               starts it again through its crash recovery
#
# The server runs as an unprivileged user: postgres refuses root, so as root
# it runs as "nobody" (setpriv). STATE/conninfo reaches it as its superuser
# "tarnwell" over the socket without a password; STATE/tcp-conninfo over
# 127.0.0.1, where a password is asked (STATE/password, for a pgpass file).
# A Windows test program has no Unix socket to the server: STATE/win-conninfo
# reaches it as STATE/conninfo does, over IPv6's loopback ::1, trusted there
# as the socket is (pg_hba tells clients apart by their address alone);
# 127.0.0.1 asks for the password on both.
# A start that fails stops whatever it had started.
set -euo pipefail

bin=${TARNWELL_PG_BIN:-/usr/lib/postgresql/15/bin}
command=${1:-}
state=${2:-}
if [ -z "$command" ] || [ -z "$state" ]; then
    echo "usage: pg-cluster.sh start|stop|pause|resume|crash STATE" >&2
    exit 2
fi

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        HOME=/tmp setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
    else
        "$@"
    fi
}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

stop_cluster() {
    local root
    root=$(cat "$state/root" 2>/dev/null || true)
    if [ -n "$root" ] && [ -d "$root/data" ]; then
        as_server "$bin/pg_ctl" -D "$root/data" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
    fi
    if [ -n "$root" ] && [ -d "$root" ]; then
        rm -rf -- "$root"
    fi
    rm -f "$state/root" "$state/conninfo" "$state/tcp-conninfo" "$state/win-conninfo" "$state/password" "$state/port" "$state/socket"
}

case $command in
start)
    mkdir -p "$state"
    # A cluster a crashed run left behind goes first.
    stop_cluster
    # As root the server's user must reach the folder: /tmp, whatever TMPDIR says.
    if [ "$(id -u)" -eq 0 ]; then tmp=/tmp; else tmp=${TMPDIR:-/tmp}; fi
    root=$(mktemp -d "$tmp/tarnwell-pg.XXXXXX")
    echo "$root" > "$state/root"
    trap 'echo "pg-cluster: start failed; see $root/log" >&2; cat "$root/log" >&2 2>/dev/null || true; stop_cluster' ERR
    chmod 755 "$root"
    password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    printf '%s\n' "$password" > "$root/pwfile"
    mkdir "$root/socket"
    if [ "$(id -u)" -eq 0 ]; then
        chown -R 65534:65534 "$root"
    fi
    as_server "$bin/initdb" -D "$root/data" -U tarnwell --pwfile="$root/pwfile" -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=scram-sha-256 >"$root/initdb.log" 2>&1 \
        || { cat "$root/initdb.log" >&2; false; }
    rm -f "$root/pwfile"
    port=$(free_port)
    # synchronous_commit = off stays: the program's own sessions must ask for
    # durable commits themselves, and tst_pgsession sees that they do.
    cat >> "$root/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1,::1'
port = $port
unix_socket_directories = '$root/socket'
max_connections = 60
shared_buffers = 16MB
fsync = off
synchronous_commit = off
full_page_writes = off
CONF
    sed -i -E 's|^(host[[:space:]]+all[[:space:]]+all[[:space:]]+::1/128[[:space:]]+).*|\1trust|' "$root/data/pg_hba.conf"
    grep -qE '^host[[:space:]]+all[[:space:]]+all[[:space:]]+::1/128[[:space:]]+trust' "$root/data/pg_hba.conf" \
        || { echo "pg-cluster: initdb's pg_hba.conf has no line for ::1" >&2; false; }
    as_server "$bin/pg_ctl" -D "$root/data" -l "$root/log" -w -t 60 start >/dev/null
    printf '%s\n' "$port" > "$state/port"
    printf '%s\n' "$root/socket" > "$state/socket"
    printf '%s\n' "$password" > "$state/password"
    chmod 600 "$state/password"
    printf 'host=%s port=%s user=tarnwell dbname=postgres\n' "$root/socket" "$port" > "$state/conninfo"
    printf 'host=127.0.0.1 port=%s user=tarnwell dbname=postgres\n' "$port" > "$state/tcp-conninfo"
    printf 'host=::1 port=%s user=tarnwell dbname=postgres\n' "$port" > "$state/win-conninfo"
    trap - ERR
    echo "pg-cluster: running on 127.0.0.1:$port ($root)"
    ;;
stop)
    stop_cluster
    ;;
pause)
    root=$(cat "$state/root")
    as_server "$bin/pg_ctl" -D "$root/data" -m fast -w -t 60 stop >/dev/null
    ;;
crash)
    root=$(cat "$state/root")
    postmaster=$(head -n 1 "$root/data/postmaster.pid")
    children=$(pgrep -P "$postmaster" || true)
    kill -9 "$postmaster" $children
    while kill -0 "$postmaster" 2>/dev/null; do sleep 0.05; done
    ;;
resume)
    root=$(cat "$state/root")
    as_server "$bin/pg_ctl" -D "$root/data" -l "$root/log" -w -t 60 start >/dev/null
    ;;
*)
    echo "pg-cluster: unknown command $command" >&2
    exit 2
    ;;
esac
