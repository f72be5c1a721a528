#!/usr/bin/env bash
# The setup program and the installed program under Wine, as an office would
# meet them: a Windows of the office's own (no settings for the suites), a
# silent install into the user's own folder, the program started from its
# Start-menu shortcut in a virtual display, the menu, each window opened and closed,
# the exit question answered; then the database read back on Linux with
# sqlite3, an uninstall that keeps it, and a reinstall that leaves it alone;
# then 自动排课 in 课程安排 on a small school, saved and read back.
# Usage: e2e.sh WORK [SCREENSHOT.png]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
inside=0
if [ "${1:-}" = --in-display ]; then inside=1; shift; fi
if [ "${1:-}" = --in-display-arrange ]; then inside=2; shift; fi
work=$(cd "${1:?usage: e2e.sh WORK [SCREENSHOT.png]}" && pwd)
shot=${2:-}
TARNWELL_WINEPREFIX=$work/wine-office
export TARNWELL_WINEPREFIX
source "$here/wine-env.sh" "$work" || exit 1
fail() { echo "windows/e2e: FAILED: $*" >&2; exit 1; }
ok() { echo "windows/e2e: ok: $*"; }
if [ "$inside" -eq 0 ]; then
    bash "$here/wine-prefix.sh" "$work" --office >/dev/null || fail "could not make the office's Wine prefix"
fi
TEACHER='Lin Xiaoyan'
AGE=34
wine() { env LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 "$WINE" "$@"; }
local_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Local 2>/dev/null | grep -v /Public/ | head -n1)
[ -n "$local_dir" ] || fail "the Wine prefix has no user profile"
profile=$(dirname "$(dirname "$local_dir")")
app=$local_dir/Programs/Tarnwell
menu_dir="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tarnwell"

# --- inside the virtual display: the program itself
find_window() { # TITLE [SECONDS]
    local i id
    for ((i = 0; i < ${2:-30} * 4; i++)); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.25
    done
    return 1
}
gone() { # TITLE
    local i
    for ((i = 0; i < 40; i++)); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.25
    done
    return 1
}
focus() { xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1" >/dev/null 2>&1; sleep 0.5; }
snap() { import -window root "$work/e2e-$1.png"; }
# The window on screen with its title bar: the desktop around it is bare
# (black), and the program shows one window at a time here.
window_picture() { # NAME
    convert "$work/e2e-$1.png" -trim +repage "$work/e2e-window-$1.png"
}

run_program() {
    openbox --sm-disable >/dev/null 2>&1 &
    # As a double click on the Start-menu entry starts it: the shortcut,
    # through the Windows shell, with no arguments of ours.
    wine start /wait /unix "$menu_dir/Tarnwell.lnk" >"$work/e2e-program.log" 2>&1 &
    local program=$! menu i k title id question
    menu=$(find_window Tarnwell 60) || { snap fail; echo "the menu did not appear"; return 1; }
    sleep 2
    snap menu
    window_picture menu || return 1
    echo "the menu is up"
    i=0
    for title in 教员入库 课程安排 课程查询 课程设置 Form5 Form6 \
        全校重课一览 空闲教师查询 批量打印与导出 导入教职员 备份数据库 恢复数据库 关于本程序; do
        i=$((i + 1))
        # Wine may give the menu a new X window as others come and go.
        menu=$(find_window Tarnwell 10) || { snap fail; echo "the menu is gone"; return 1; }
        focus "$menu"
        if [ "$title" = 关于本程序 ]; then
            # 作者信息: its place in the menu's client area, in pixels at 96 dpi.
            xdotool mousemove --window "$menu" 232 136 click 1
        else
            # The choice list keeps the last choice: one step down is the
            # next operation; Enter presses the default button 确定.
            xdotool key Down Return
        fi
        id=$(find_window "$title" 20) || { snap fail; echo "choice $i did not open $title"; return 1; }
        sleep 1
        if [ "$title" = 教员入库 ]; then
            # An empty staff list opens ready for the first record: type it
            # and press 保存 (its place in the client area at 96 dpi).
            focus "$id"
            xdotool type --delay 50 "$TEACHER"
            xdotool key Tab
            xdotool type --delay 50 "$AGE"
            xdotool mousemove --window "$id" 331 324 click 1
            sleep 1
            if xdotool search --onlyvisible --name '^工程1$' >/dev/null 2>&1; then
                snap fail; echo "saving the teacher brought up a message"; return 1
            fi
        fi
        snap "$i"
        window_picture "$i" || return 1
        focus "$id"
        xdotool key alt+F4
        gone "$title" || { snap fail; echo "$title did not close"; return 1; }
        echo "opened and closed $title"
    done
    menu=$(find_window Tarnwell 10) || { snap fail; echo "the menu is gone"; return 1; }
    focus "$menu"
    xdotool key alt+F4
    question=$(find_window 退出 20) || { snap fail; echo "no exit question"; return 1; }
    snap exit
    focus "$question"
    xdotool key Return
    for ((k = 0; k < 80; k++)); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.25
    done
    kill -0 "$program" 2>/dev/null && { echo "the program did not end after Yes"; return 1; }
    wait "$program" || { echo "the program ended with status $?"; return 1; }
    echo "ended on the exit question"
    # The picture for the README: the menu beside the staff window just saved.
    if [ -n "$shot" ]; then
        convert "$work/e2e-window-menu.png" \( "$work/e2e-window-1.png" -background '#3a6ea5' -gravity west \
            -splice 16x0 \) -background '#3a6ea5' -gravity center +append -bordercolor '#3a6ea5' -border 16 \
            +repage "$shot" \
            || { echo "cannot write $shot"; return 1; }
    fi
}
# 课程安排 on 1.1: 查看, 修改, 自动排课, its message, 保存; then the exit question.
# Places in the window's client area, in pixels at 96 dpi (twips / 15).
arrange_class() {
    openbox --sm-disable >/dev/null 2>&1 &
    wine start /wait /unix "$menu_dir/Tarnwell.lnk" >"$work/e2e-arrange-program.log" 2>&1 &
    local program=$! menu id box k
    menu=$(find_window Tarnwell 60) || { snap arrange-fail; echo "the menu did not appear"; return 1; }
    sleep 2
    focus "$menu"
    # A new start's choice list has nothing chosen: two steps down is 课程安排.
    xdotool key Down Down Return
    id=$(find_window 课程安排 20) || { snap arrange-fail; echo "课程安排 did not open"; return 1; }
    sleep 1
    focus "$id"
    # Grade and class: the two selectors, each text chosen whole and typed over.
    xdotool mousemove --window "$id" 96 34 click 1 key ctrl+a type 1
    xdotool mousemove --window "$id" 184 34 click 1 key ctrl+a type 1
    xdotool mousemove --window "$id" 276 36 click 1   # 查看
    sleep 1
    xdotool mousemove --window "$id" 324 36 click 1   # 修改
    sleep 1
    snap arrange-editing
    xdotool mousemove --window "$id" 232 218 click 1  # 自动排课
    box=$(find_window 自动排课 30) || { snap arrange-fail; echo "自动排课 said nothing"; return 1; }
    snap arrange-proposed
    focus "$box"
    xdotool key Return
    gone 自动排课 || { snap arrange-fail; echo "the 自动排课 message did not close"; return 1; }
    focus "$id"
    xdotool mousemove --window "$id" 372 36 click 1   # 保存
    sleep 2
    snap arrange-saved
    if xdotool search --onlyvisible --name '^工程1$' >/dev/null 2>&1; then
        echo "saving the proposal brought up a message"; return 1
    fi
    xdotool key alt+F4
    gone 课程安排 || { snap arrange-fail; echo "课程安排 did not close"; return 1; }
    menu=$(find_window Tarnwell 10) || { snap arrange-fail; echo "the menu is gone"; return 1; }
    focus "$menu"
    xdotool key alt+F4
    box=$(find_window 退出 20) || { snap arrange-fail; echo "no exit question"; return 1; }
    focus "$box"
    xdotool key Return
    for ((k = 0; k < 80; k++)); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.25
    done
    kill -0 "$program" 2>/dev/null && { echo "the program did not end after Yes"; return 1; }
    wait "$program" || { echo "the program ended with status $?"; return 1; }
    echo "自动排课 filled 1.1 and 保存 stored it"
}
if [ "$inside" -eq 1 ]; then
    run_program
    exit
fi
if [ "$inside" -eq 2 ]; then
    arrange_class
    exit
fi

# --- outside: install, run in a display, read back, uninstall, reinstall
for tool in xvfb-run xdotool import sqlite3 openbox; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (scripts/install-deps.sh)"
done
setup=$work/Tarnwell-setup.exe
[ -f "$setup" ] || fail "no $setup (run make-installer.sh)"
rm -rf "$app" "$menu_dir"
"$WINESERVER" -w

wine "$setup" /S || fail "the setup program failed"
"$WINESERVER" -w
for f in tarnwell.exe tarnwell-createdb.exe libtarnwell-solver.dll libtarnwell-server.dll libpq.dll \
    tarnwell-pgadmin.exe tarnwell-pgcopy.exe Uninstall.exe dataUse.mdb Qt6Core.dll plugins/platforms/qwindows.dll; do
    [ -f "$app/$f" ] || fail "the install left out $f"
done
[ -f "$menu_dir/Tarnwell.lnk" ] || fail "no Start-menu entry in $menu_dir"
ok "installed into the user's Programs/Tarnwell with a Start-menu entry and an empty dataUse.mdb"
tables=$(sqlite3 "$app/dataUse.mdb" "select group_concat(name, ' ') from (select name from sqlite_master where type = 'table' order by name)")
[ "$tables" = "blockrule calbell calday calterm classarray classplan classrule coverabsence coverassign lessonlock subject subjectrule teacher teacherrule tempCT tempTT trclass" ] || fail "the new database holds: $tables"

xvfb-run -a -s "-screen 0 1280x1024x24" bash "$here/e2e.sh" --in-display "$work" "$shot" \
    || fail "the program under Wine (see $work/e2e-*.png, $work/e2e-program.log)"
ok "the program started, showed its menu, opened and closed each window and ended on the exit question"

# --- the database, read back on Linux
integrity=$(sqlite3 "$app/dataUse.mdb" "pragma integrity_check") || fail "sqlite3 cannot read $app/dataUse.mdb"
[ "$integrity" = ok ] || fail "integrity check: $integrity"
stored=$(sqlite3 "$app/dataUse.mdb" "select cTrName || '|' || cTrAge from teacher order by rowid")
[ "$stored" = "$TEACHER|$AGE" ] || fail "the teacher typed in is not in the database: '$stored'"
ok "sqlite3 on Linux reads the teacher saved under Wine: $stored"

# --- uninstall keeps the data; a reinstall leaves it alone
wine "$(tarnwell_winpath "$app/Uninstall.exe")" /S || fail "the uninstaller failed"
"$WINESERVER" -w
for ((k = 0; k < 40; k++)); do [ -f "$app/tarnwell.exe" ] || break; sleep 0.25; done
[ ! -e "$app/tarnwell.exe" ] && [ ! -e "$app/Qt6Core.dll" ] && [ ! -e "$app/plugins" ] \
    || fail "the uninstaller left program files: $(ls "$app")"
[ ! -e "$menu_dir" ] || fail "the uninstaller left the Start-menu entry"
# The daily copies made at start-up are the office's data as well.
[ "$(ls "$app" | tr '\n' ' ')" = "backups dataUse.mdb " ] || fail "after uninstalling the folder holds: $(ls "$app")"
ls "$app"/backups/* >/dev/null 2>&1 || fail "no daily copy in $app/backups after the program ran"
ok "the uninstaller removed the program and kept dataUse.mdb and the daily copies in backups"
before=$(sha256sum "$app/dataUse.mdb")
wine "$setup" /S || fail "the setup program failed over a kept database"
"$WINESERVER" -w
[ "$(sha256sum "$app/dataUse.mdb")" = "$before" ] || fail "reinstalling changed the kept dataUse.mdb"
[ -f "$app/tarnwell.exe" ] || fail "the reinstall left out tarnwell.exe"
ok "a reinstall over the kept database leaves it as it was"

# --- 自动排课 on a small school: 1.1 has its 课时设置 (语文 5, 数学 4, at most
# one a day) and nothing placed; its 数学 teacher 李老师 teaches 1.2 in the
# first period every day, so none of 1.1's 数学 may go there.
sqlite3 "$app/dataUse.mdb" <<'SQL' || fail "could not lay out the small school"
insert into subject values ('语文');
insert into subject values ('数学');
insert into teacher (cTrName) values ('王老师');
insert into teacher (cTrName) values ('李老师');
insert into trclass (cclasscode, csubject, cteacher) values ('1.1', '语文', '王老师');
insert into trclass (cclasscode, csubject, cteacher) values ('1.1', '数学', '李老师');
insert into trclass (cclasscode, csubject, cteacher) values ('1.2', '数学', '李老师');
insert into classarray (cclasscode, itimew, itimen, csjname) values ('1.2', 1, 1, '数学');
insert into classarray (cclasscode, itimew, itimen, csjname) values ('1.2', 2, 1, '数学');
insert into classarray (cclasscode, itimew, itimen, csjname) values ('1.2', 3, 1, '数学');
insert into classarray (cclasscode, itimew, itimen, csjname) values ('1.2', 4, 1, '数学');
insert into classarray (cclasscode, itimew, itimen, csjname) values ('1.2', 5, 1, '数学');
insert into classplan (cclasscode, csjname, nweekly, nperday) values ('1.1', '语文', 5, 1);
insert into classplan (cclasscode, csjname, nweekly, nperday) values ('1.1', '数学', 4, 1);
SQL
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$here/e2e.sh" --in-display-arrange "$work" \
    || fail "自动排课 under Wine (see $work/e2e-arrange-*.png, $work/e2e-arrange-program.log)"
week=$(sqlite3 "$app/dataUse.mdb" "select csjname || ' ' || count(*) || ' ' || count(distinct itimew) from classarray where cclasscode = '1.1' group by csjname order by csjname")
[ "$week" = "$(printf '数学 4 4\n语文 5 5')" ] || fail "after 自动排课 and 保存 1.1 holds: $week"
clash=$(sqlite3 "$app/dataUse.mdb" "select count(*) from classarray where cclasscode = '1.1' and csjname = '数学' and itimen = 1")
[ "$clash" = 0 ] || fail "自动排课 put 李老师 in two classes at once ($clash times)"
[ "$(sqlite3 "$app/dataUse.mdb" "select count(*) from classarray where cclasscode = '1.2'")" = 5 ] \
    || fail "自动排课 of 1.1 changed 1.2"
ok "自动排课 in 课程安排 filled 1.1 by its 课时设置 without a double booking, and 保存 stored it"
