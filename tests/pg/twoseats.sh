#!/usr/bin/env bash
# A Windows seat (under Wine) and a Linux seat on one school on the test
# cluster, both with 3.2 open, both saving its week: whichever saves second
# is refused with the change named, and the school keeps the first save
# (nothing of the second, and nothing lost of the first). Both orders, so
# that each system's seat is once the one refused. The school's tables are
# made by the Windows tarnwell-pgadmin.
#
# Usage: twoseats.sh STATE LINUX_SEAT WINDOWS_SEAT WINDOWS_PGADMIN EMULATOR...
#   STATE            the cluster's state folder (pg-cluster.sh)
#   LINUX_SEAT       tarnwell-seatsave built for Linux
#   WINDOWS_SEAT     tarnwell-seatsave.exe; WINDOWS_PGADMIN tarnwell-pgadmin.exe
#   EMULATOR...      the command that runs a Windows program (wine-run.sh WORK)
set -euo pipefail
state=${1:?usage: twoseats.sh STATE LINUX_SEAT WINDOWS_SEAT WINDOWS_PGADMIN EMULATOR...}
linux_seat=$2 windows_seat=$3 windows_pgadmin=$4
shift 4
emulator=("$@")
fail() { echo "twoseats: FAIL: $*" >&2; exit 1; }

admin=$(cat "$state/conninfo")            # Linux: the socket, as the superuser
windows=$(cat "$state/win-conninfo")      # Windows: TCP, as the superuser
db=t_twoseats_$$
with_db() { printf '%s\n' "${1/dbname=postgres/dbname=$db}"; }
sql() { psql "$(with_db "$admin")" -X -q -A -t -v ON_ERROR_STOP=1 -c "$1"; }
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    psql "$admin" -X -q -c "drop database if exists $db with (force)" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

psql "$admin" -X -q -v ON_ERROR_STOP=1 -c "create database $db encoding 'UTF8' template template0" >/dev/null
"${emulator[@]}" "$windows_pgadmin" create "$(with_db "$windows")" >"$work/pgadmin.log" 2>&1 \
    || { cat "$work/pgadmin.log" >&2; fail "the Windows tarnwell-pgadmin could not make the school's tables"; }
sql "insert into classarray (cclasscode, itimew, itimen, csjname) values ('3.2', 1, 1, '美术')"

# Waits for FILE, as long as its seat (PID) still runs.
await() {
    local file=$1 pid=$2 i
    for i in $(seq 1 3000); do
        [ -f "$file" ] && return 0
        kill -0 "$pid" 2>/dev/null || { [ -f "$file" ] && return 0; fail "the seat making $(basename "$file") ended without it"; }
        sleep 0.05
    done
    fail "no $(basename "$file") after 150 s"
}

# round FIRST SECOND: both seats read 3.2, FIRST saves 语文, then SECOND 数学.
round() {
    local first=$1 second=$2 expect_kept=语文
    local dir=$work/$first-first
    mkdir -p "$dir"
    # Each seat writes in its own system's spelling of the folder.
    "${emulator[@]}" "$windows_seat" "$(with_db "$windows")" 3.2 \
        "$([ "$first" = windows ] && echo 语文 || echo 数学)" "Z:$dir" windows >"$dir/windows.log" 2>&1 &
    local wpid=$!
    pids+=("$wpid")
    "$linux_seat" "$(with_db "$admin")" 3.2 \
        "$([ "$first" = linux ] && echo 语文 || echo 数学)" "$dir" linux >"$dir/linux.log" 2>&1 &
    local lpid=$!
    pids+=("$lpid")
    local -A pid=([windows]=$wpid [linux]=$lpid)
    await "$dir/windows.read" "$wpid"
    await "$dir/linux.read" "$lpid"
    local before
    before=$(sql "select csjname from classarray where cclasscode = '3.2' and itimew = 1 and itimen = 1")
    for seat in windows linux; do
        [ "$(cat "$dir/$seat.read")" = "$before" ] || fail "the $seat seat read '$(cat "$dir/$seat.read")', the school holds '$before'"
    done

    touch "$dir/$first.go"
    await "$dir/$first.result" "${pid[$first]}"
    [ "$(cat "$dir/$first.result")" = saved ] || fail "the $first seat, saving first, got: $(cat "$dir/$first.result")"
    touch "$dir/$second.go"
    await "$dir/$second.result" "${pid[$second]}"
    local said
    said=$(cat "$dir/$second.result")
    [ "$said" = "refused 3.2班的课程表已被其他电脑修改，请先查看最新内容" ] \
        || { cat "$dir/$second.log" >&2; fail "the $second seat, saving second over a changed week, got: $said"; }
    wait "$wpid" || fail "the Windows seat failed: $(cat "$dir/windows.log")"
    wait "$lpid" || fail "the Linux seat failed: $(cat "$dir/linux.log")"

    local kept
    kept=$(sql "select string_agg(itimew || '.' || itimen || ' ' || csjname, ', ' order by itimew, itimen) from classarray where cclasscode = '3.2'")
    [ "$kept" = "1.1 $expect_kept" ] || fail "after the $first seat's save and the $second seat's refusal the week is '$kept'"
    echo "twoseats: $first seat saved, $second seat refused ($said), 3.2 holds $kept"
    # The next round starts from a week neither seat has read.
    sql "update classarray set csjname = '美术' where cclasscode = '3.2'"
}

round windows linux
round linux windows
echo "twoseats: passed"
