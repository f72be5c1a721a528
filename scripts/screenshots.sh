#!/usr/bin/env bash
# Makes the pictures of docs/ from the real program: a screenshot of every
# window on the sample school and the first page of both reports. Re-run it
# whenever a window or a report changes, so that the README stays true.
#
#   bash scripts/screenshots.sh [BIN]     BIN defaults to build/bin
#
# It builds nothing: build first (scripts/build.sh). It needs Xvfb, ImageMagick,
# poppler-utils, xdotool and python3-pyatspi (scripts/install-deps.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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
"$bin/tarnwell-createdb" --sample "$work/app" >/dev/null

cat >"$work/shots.py" <<'PYTHON'
import os
import subprocess
import sys
import time

sys.path.insert(0, os.environ['TARNWELL_E2E'])
import pyatspi
from accessible import (Program, children, click, descendants, showing, find, key, pick, press, type_into, wait_for)

app, shots = sys.argv[1], sys.argv[2]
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


def save_pdf(preview_title, name):
    preview = program.window(preview_title)
    press(find(preview, 'push button', '另存为 PDF…'))
    dialog = program.window('另存为 PDF')
    path = os.path.join(shots, name + '.pdf')
    type_into(find(dialog, 'text', must_be_enabled=True), path)
    press([b for b in descendants(dialog, 'push button') if b.name.replace('&', '') in ('Save', '保存(S)', '保存')][0])
    program.gone('另存为 PDF')
    wait_for(name + '.pdf', lambda: os.path.exists(path) and os.path.getsize(path) > 0)
    return preview


def splash():
    for top in children(program.app):
        if showing(top) and any(l.name.startswith('数据初始化中') for l in descendants(top, 'label')):
            return top
    return None


# The splash is up for a second only.
shoot(wait_for('the splash', splash, 10), 'splash')
menu = program.window('Tarnwell')
shoot(menu, 'menu')

window = from_menu('教职员入库信息', '教员入库')
shoot(window, 'teachers')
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
        dbus-run-session -- /usr/bin/python3 -u "$work/shots.py" "$work/app" "$work/shots"; then
    echo "screenshots: the run failed; the program said:" >&2
    cat "$work/shots/program.log" >&2 || true
    exit 1
fi

mkdir -p "$docs"
for shot in "$work"/shots/*.png; do
    convert "$shot" -strip "$docs/$(basename "$shot")"
done
# The first page of each report, small enough to read in the README.
for report in class-report teacher-report; do
    pdftoppm -png -r 70 -f 1 -l 1 -singlefile "$work/shots/$report.pdf" "$work/shots/$report-page"
    convert "$work/shots/$report-page.png" -strip "$docs/$report-page.png"
done
ls -l "$docs"
