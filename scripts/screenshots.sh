#!/usr/bin/env bash
# Makes the pictures of docs/ from the real program: a screenshot of every
# window on the sample school and the first page of both reports. Re-run it
# whenever a window or a report changes, so that the README stays true.
#
#   bash scripts/screenshots.sh [--only NAME] [BIN]     BIN defaults to build/bin
#
# --only NAME makes docs/NAME.png alone, where the step allows it
# (gradegrid-drag).
#
# It builds nothing: build first (scripts/build.sh). It needs Xvfb, ImageMagick,
# poppler-utils, xdotool and python3-pyatspi (scripts/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
only=
if [ "${1:-}" = --only ]; then
    case "${2:-}" in
    gradegrid-drag) only=$2 ;;
    *) echo "screenshots: --only takes gradegrid-drag" >&2; exit 2 ;;
    esac
    shift 2
fi
bin=$(cd "${1:-$root/build/bin}" && pwd)
docs=$root/docs

for file in tarnwell tarnwell-createdb back.jpg tarnwell.png; do
    [ -e "$bin/$file" ] || { echo "screenshots: $bin/$file is missing; build first" >&2; exit 1; }
done
for tool in xvfb-run dbus-run-session import convert pdftoppm xdotool; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null \
    || { echo "screenshots: python3-pyatspi is missing; run scripts/install-deps.sh" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwell-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/shots" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$bin/tarnwell" "$bin/back.jpg" "$bin/tarnwell.png" "$work/app/"
# The components it loads when used (the solver for 自动排课) lie beside it.
for module in "$bin"/libtarnwell-*.so; do
    if [ -e "$module" ]; then cp "$module" "$work/app/"; fi
done
"$bin/tarnwell-createdb" --sample "$work/app" >/dev/null
# A staff list as a spreadsheet program saves it, for the import's preview.
cat >"$work/app/教职员名单.csv" <<'CSV'
姓名,年龄,详细信息
方晓岚,31,"英语教师，兼任 2.3 班班主任"
周明远,45,数学
孔令辉,abc,体育
,29,新来的实习老师
方晓岚,31,重复的一行
唐一帆,38,"物理
实验室负责人"
许静,27,音乐,合唱团
韩松,52,历史教研组长
CSV

cat >"$work/shots.py" <<'PYTHON'
import os
import subprocess
import sys
import time

sys.path.insert(0, os.environ['TARNWELL_E2E'])
import pyatspi
from accessible import (Program, children, click, combo_items, descendants, do_action, showing, find, key, pick, press, text_of,
                        type_into, wait_for)

app, shots = sys.argv[1], sys.argv[2]
only = sys.argv[3] if len(sys.argv) > 3 else ''

# 课时设置 of 3.2, as the office would enter it: five periods of each subject.
import sqlite3
with sqlite3.connect(os.path.join(app, 'dataUse.mdb')) as plans:
    for (subject,) in plans.execute('select csjname from subject order by rowid').fetchall():
        plans.execute('insert into classplan values (?, ?, ?, ?)', ('3.2', subject, 5, 2))
    # 林书言, the first teacher 教员入库 shows, does not teach on Wednesday
    # afternoon and would rather not teach first periods; at most 4 a day.
    week = ['0'] * 50
    for period in range(1, 11):
        if period >= 5:
            week[(period - 1) * 5 + 2] = '2'
    for weekday in range(5):
        week[weekday] = '1'
    plans.execute('insert into teacherrule values (?, ?, ?, ?)', ('林书言', ''.join(week), 4, 2))
program = Program(app, log=open(os.path.join(shots, 'program.log'), 'w'))


def extents(window):
    box = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def shoot(window, name, width=None):
    """The window as it is on screen, once two grabs in a row agree."""
    x, y, w, h = extents(window)
    path = os.path.join(shots, name + '.png')
    previous = None
    for _ in range(20):
        time.sleep(0.15)
        subprocess.run(['import', '-silent', '-window', 'root', '-crop', f'{w}x{h}+{x}+{y}', '+repage',
                        path], check=True)
        with open(path, 'rb') as f:
            current = f.read()
        if current == previous:
            break
        previous = current
    if width:
        subprocess.run(['convert', path, '-resize', f'{width}x', path], check=True)
    print(f'{name}: {w}x{h} at {x},{y}', flush=True)


def close(title):
    program.close(title)
    program.gone(title)


def from_menu(entry, title):
    pick(find(menu, 'combo box'), entry)
    press(find(menu, 'push button', '确定'))
    return program.window(title)


def save_button(dialog):
    def found():
        names = [b for b in descendants(dialog, 'push button') if b.name.replace('&', '') in ('Save', '保存(S)', '保存')]
        return names[0] if names else None
    return wait_for('the Save button', found)


def save_pdf(preview_title, name):
    preview = program.window(preview_title)
    press(find(preview, 'push button', '另存为 PDF…'))
    dialog = program.window('另存为 PDF')
    path = os.path.join(shots, name + '.pdf')
    type_into(find(dialog, 'text', must_be_enabled=True), path)
    press(save_button(dialog))
    program.gone('另存为 PDF')
    wait_for(name + '.pdf', lambda: os.path.exists(path) and os.path.getsize(path) > 0)
    return preview


def splash():
    for top in children(program.app):
        if showing(top) and any(l.name.startswith('数据初始化中') for l in descendants(top, 'label')):
            return top
    return None


def gradegrid_drag():
    """年级课表 with 1.1's first 生物 picked up from the keyboard (a drag
    colours the same targets): green where it can go, red where a teacher
    is elsewhere then, the slot it is carried over said below the grid."""
    grid = from_menu('年级课表', '年级课表')
    table = find(grid, 'table', '年级课表')
    lesson = wait_for('the 生物 of 1.1班', lambda: next(
        (c for c in descendants(table, 'table cell') if c.name.startswith('1.1班 ') and ' 生物 ' in c.name), None))
    click(lesson)
    subprocess.run(['xdotool', 'mousemove', '0', '0'], check=True)
    subprocess.run(['xdotool', 'key', 'space'], check=True)
    for _ in range(3):
        subprocess.run(['xdotool', 'key', 'Right'], check=True)
    wait_for('the target said', lambda: any(l.name.startswith(('与 ', '可以移到')) or '此时在' in l.name
                                            for l in descendants(grid, 'label')))
    shoot(grid, 'gradegrid-drag')
    subprocess.run(['xdotool', 'key', 'Escape'], check=True)
    close('年级课表')


# The splash is up for a second only.
if not only:
    shoot(wait_for('the splash', splash, 10), 'splash')
menu = program.window('Tarnwell')
if only == 'gradegrid-drag':
    gradegrid_drag()
    program.close('Tarnwell')
    press(find(program.window('退出'), 'push button', '是(Y)'))
    program.wait_exit()
    program.stop()
    sys.exit(0)
shoot(menu, 'menu')

window = from_menu('教职员入库信息', '教员入库')
shoot(window, 'teachers')
press(find(window, 'push button', '排课规则'))
rules = program.window('排课规则')
shoot(rules, 'rules')
close('排课规则')
close('教员入库')

window = from_menu('本学期课程设置', '课程设置')
shoot(window, 'subjects')
close('课程设置')

window = from_menu('排课管理', '课程安排')
chooser = find(window, 'panel', '浏览表')
pick(find(chooser, 'combo box', index=0), '3')
pick(find(chooser, 'combo box', index=1), '2')
press(find(chooser, 'push button', '查看'))
fold = find(window, 'push button', '>>')
press(fold)
wait_for('the timetable to unfold', lambda: fold.name == '<<')
wait_for('the window at its full height', lambda: extents(window)[3] > 550)
shoot(window, 'arrangement')

press(find(window, 'push button', '课时设置'))
plan = program.window('课时设置')
wait_for('the total', lambda: any('合计每周 50' in l.name for l in descendants(plan, 'label')))
shoot(plan, 'plan-dialog')
press(find(plan, 'push button', '保存'))
close('课时设置')

# 自动排课 refills periods 5 to 8, left empty, around the other classes.
press(find(window, 'push button', '修改'))
slots = descendants(find(window, 'panel', '课程表'), 'combo box')
for slot in slots[20:40]:
    type_into(slot, '')
press(find(window, 'push button', '自动排课'))
# It says how many lessons it placed; the slots stay marked until saved.
said = program.window('自动排课')
press(find(said, 'push button', '确定'))
program.gone('自动排课')
wait_for('the proposal', lambda: all(text_of(find(slot, 'text')) for slot in slots[20:40]))
shoot(window, 'auto-arrange')
press(find(window, 'push button', '取消'))

# Class 1.2 has the sample school's double booking: Tuesday, period 1.
pick(find(chooser, 'combo box', index=0), '1')
press(find(chooser, 'push button', '查看'))
timetable = find(window, 'panel', '课程表')
row = [r for r in descendants(timetable, 'panel') if [l.name for l in descendants(r, 'label')][:1] == ['1']][0]
cell = [c for c in children(row) if c.getRoleName() == 'combo box'][1]
wait_for('the clash mark', lambda: cell.description != '')
x, y, w, h = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
subprocess.run(['xdotool', 'mousemove', str(x + w // 2), str(y + h // 2)], check=True)
time.sleep(1.5)  # the tool tip's delay
shoot(window, 'arrangement-clash')

press(find(chooser, 'push button', '修改'))
subprocess.run(['xdotool', 'mousemove', '0', '0'], check=True)
monday = [c for c in children(row) if c.getRoleName() == 'combo box'][0]
type_into(monday, '数学')
wait_for('撤销 to unlock', lambda: find(window, 'push button', '撤销').getState().contains(pyatspi.STATE_ENABLED))
shoot(window, 'arrangement-undo')
press(find(window, 'push button', '取消'))
close('课程安排')

window = from_menu('教职员带课查询', '课程查询')
pick(find(find(window, 'panel', '输入数据'), 'combo box'), '周明远')
press(find(window, 'push button', '查询'))
wait_for('his week', lambda: len(descendants(find(window, 'panel', '课程表'), 'combo box')) > 0)
shoot(window, 'query')
close('课程查询')

window = from_menu('全校重课一览', '全校重课一览')
shoot(window, 'clash-list')
press(find(window, 'push button', '打印…'))
preview = program.window('全校重课一览 - 打印预览')
shoot(preview, 'clash-list-preview', width=720)
close('全校重课一览 - 打印预览')
close('全校重课一览')

window = from_menu('空闲教师查询', '空闲教师查询')
# One step down in each list: 星期二, 第1节.
for index in (0, 1):
    find(window, 'combo box', index=index).queryComponent().grabFocus()
    key('Down')
press(find(window, 'push button', '查询'))
shoot(window, 'free-teachers')
close('空闲教师查询')



def button(window, caption):
    return [b for b in descendants(window, 'push button') if b.name.replace('&', '') == caption][0]


def open_file(title, path):
    dialog = program.window(title)
    type_into(find(dialog, 'text', must_be_enabled=True), path)
    press([b for b in descendants(dialog, 'push button') if b.name.replace('&', '') in ('Open', '打开(O)')][0])
    program.gone(title)


window = from_menu('导入教职员', '导入教职员')
press(button(window, '选择文件(F)...'))
open_file('选择教职员名单', os.path.join(app, '教职员名单.csv'))
press_ready = lambda: find(window, 'push button', '导入 3 位教职员')
wait_for('the preview', press_ready)
shoot(window, 'staff-import')
close('导入教职员')

window = from_menu('备份数据库', '备份数据库')
shoot(window, 'backup')
close('备份数据库')

window = from_menu('恢复数据库', '恢复数据库')
press(button(window, '选择备份(B)...'))
backups = os.path.join(app, 'backups')
open_file('选择备份', os.path.join(backups, sorted(os.listdir(backups))[-1]))
wait_for('the check', lambda: find(window, 'label', '备份文件完好，可以恢复。'))
shoot(window, 'restore')
close('恢复数据库')

window = from_menu('打印课程表', 'Form5')
pick(find(window, 'combo box', index=0), '3')
pick(find(window, 'combo box', index=1), '2')
shoot(window, 'class-report-chooser')
press(find(window, 'push button', '确定'))
preview = save_pdf('classRep', 'class-report')
shoot(preview, 'report-preview', width=720)
click(descendants(preview, 'filler')[-1])
wait_for('the preview to be active', lambda: preview.getState().contains(pyatspi.STATE_ACTIVE))
key('Escape')
program.gone('classRep')

window = from_menu('打印教师代课表', 'Form6')
pick(find(window, 'combo box'), '周明远')
shoot(window, 'teacher-report-chooser')
press(find(window, 'push button', '打印教师代课报表'))
preview = save_pdf('DataReport1', 'teacher-report')
close('DataReport1')

window = from_menu('批量打印与导出', '批量打印与导出')
do_action(find(window, 'check box', '教师代课表'), 'Toggle')
shoot(window, 'batch')


def save_from(button, name, title):
    press(button)
    dialog = program.window(title)
    path = os.path.join(shots, name)
    type_into(find(dialog, 'text', must_be_enabled=True), path)
    press(save_button(dialog))
    program.gone(title)
    wait_for(name, lambda: os.path.exists(path) and os.path.getsize(path) > 0)


# Every class, then every teacher, in one PDF; and the whole-school sheet.
save_from(find(find(window, 'panel', '课程表与代课表'), 'push button', '存为 PDF…'), 'batch.pdf', '存为 PDF')
do_action(find(window, 'check box', '显示教师'), 'Toggle')
save_from(find(find(window, 'panel', '全校总表'), 'push button', '存为 PDF…'), 'school-sheet.pdf', '存为 PDF')
# The web pages, into a folder of their own inside the shots folder.
press(find(window, 'push button', '存为网页…'))
dialog = program.window('存为网页：选择存放网页的文件夹')
type_into(find(dialog, 'text', must_be_enabled=True), shots)
press(wait_for('the Choose button', lambda: next(
    (b for b in descendants(dialog, 'push button') if b.name.replace('&', '') in ('Choose', '选择', '选择(C)')), None)))
program.gone('存为网页：选择存放网页的文件夹')
wait_for('the web pages', lambda: os.path.exists(os.path.join(shots, '课程表网页', 'index.html')))
close('批量打印与导出')

gradegrid_drag()

# A grade's proposal in 年级课表 before it is written: 3.2's periods 5 to 8,
# emptied by another seat, refilled by 课时设置's 开始排课 for grade 3.
with sqlite3.connect(os.path.join(app, 'dataUse.mdb')) as other:
    other.execute("delete from classarray where cclasscode = '3.2' and itimen between 5 and 8")
window = from_menu('排课管理', '课程安排')
chooser = find(window, 'panel', '浏览表')
pick(find(chooser, 'combo box', index=0), '3')
pick(find(chooser, 'combo box', index=1), '2')
press(find(chooser, 'push button', '查看'))
press(find(window, 'push button', '课时设置'))
plan = program.window('课时设置')
click(find(plan, 'page tab', '年级与全校排课'))
press(find(plan, 'push button', '开始排课'))
grid = program.window('年级课表 — 排课方案（未写入）')
wait_for('the proposal line', lambda: any('排课方案：' in l.name for l in descendants(grid, 'label')))
shoot(grid, 'gradegrid-proposal')
press(find(grid, 'push button', '放弃方案(D)'))
close('年级课表')
close('课时设置')
close('课程安排')
# 代课安排: 林书言 away in periods 1 and 3 of Monday 1 March 2027; the first
# lesson covered by the first suggestion, the next swapped with another
# lesson of the class that day (a study hall if there were none); the sheet
# saved as PDF from its preview.
window = from_menu('代课安排', '代课安排')
type_into(find(window, 'combo box', index=0), '林书言')
for index in (0, 1):
    type_into(find(window, 'spin button', index=index), '2027-03-01')
type_into(find(window, 'text', '节次'), '1,3')
press(find(window, 'push button', '登记请假'))
lessons = find(window, 'tree', '待安排的课')
wait_for('the open lessons', lambda: len(children(lessons)) >= 6 + 2 * 6)
press(find(window, 'push button', '安排代课'))
swaps = find(window, 'combo box', index=2)
press(find(window, 'push button', '调课' if combo_items(swaps) else '自习'))
shoot(window, 'cover')
press(find(window, 'push button', '打印代课单…'))
save_pdf('代课安排表', 'cover-sheet')
close('代课安排表')
close('代课安排')

press(find(menu, 'push button', '作者信息'))
shoot(program.window('关于本程序'), 'about')
close('关于本程序')

program.close('Tarnwell')
box = program.window('退出')
shoot(box, 'exit-question')
press(find(box, 'push button', '是(Y)'))
program.wait_exit()
program.stop()
PYTHON

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb TARNWELL_E2E=$root/tests/e2e
if ! xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        dbus-run-session -- /usr/bin/python3 -u "$work/shots.py" "$work/app" "$work/shots" $only; then
    echo "screenshots: the run failed; the program said:" >&2
    cat "$work/shots/program.log" >&2 || true
    exit 1
fi

mkdir -p "$docs"
if [ -n "$only" ]; then
    convert "$work/shots/$only.png" -strip "$docs/$only.png"
    ls -l "$docs/$only.png"
    exit 0
fi
for shot in "$work"/shots/*.png; do
    convert "$shot" -strip "$docs/$(basename "$shot")"
done
# The first page of each report, small enough to read in the README.
for report in class-report teacher-report cover-sheet; do
    pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$work/shots/$report.pdf" "$work/shots/$report-page"
    convert "$work/shots/$report-page.png" -strip "$docs/$report-page.png"
done
# A class page and 周明远's page (the sixth: four classes, then staff order)
# of the batch, and the first sheet of the whole school.
pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$work/shots/batch.pdf" "$work/shots/batch-class-page"
pdftoppm -png -r 70 -f 6 -l 6 -singlefile "$work/shots/batch.pdf" "$work/shots/batch-teacher-page"
pdftoppm -png -r 50 -f 1 -l 1 -singlefile "$work/shots/school-sheet.pdf" "$work/shots/school-sheet-page"
for page in batch-class-page batch-teacher-page school-sheet-page; do
    convert "$work/shots/$page.png" -strip "$docs/$page.png"
done
# A class's web page as a browser shows it: Debian's chromium, headless, when
# it is installed (apt-get install chromium); else the picture stays as it was.
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$browser" ]; then
    "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/browser" \
        --window-size=1000,780 --screenshot="$work/shots/web-class-page.png" \
        "file://$work/shots/课程表网页/class-001.html" 2>/dev/null
    convert "$work/shots/web-class-page.png" -strip "$docs/web-class-page.png"
else
    echo "screenshots: chromium is not installed; docs/web-class-page.png is left as it was" >&2
fi
ls -l "$docs"
