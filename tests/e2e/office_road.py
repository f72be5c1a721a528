"""A term's first piece of work in the teaching office, done in the real
program through the accessibility interface: staff in, subjects in, one
class arranged (and a second class that double-books a teacher, marked in
both classes and listed in the whole-school clash list), the teacher looked
up, both reports saved as PDF from their previews, the program closed. Then the database and the PDFs are read back.

    office_road.py FOLDER

FOLDER holds tarnwell, its pictures and a fresh empty dataUse.mdb.
"""

import html
import os
import re
import sqlite3
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from accessible import (DriveError, Program, children, click, combo_items, combo_text, descendants, enabled, find,
                        key, outline, pick, press, settle, showing, text_of, type_into, wait_for)

TEACHERS = [
    ('林晓燕', '34', '语文教研组长'),
    ('周建国', '47', '数学\n兼任三年级年级组长'),
    ('陈思远', '29', '英语'),
]
SUBJECTS = ['语文', '数学', '英语', '体育']
CLASS = ('3', '2')
# Teacher of each subject in class 3.2.
CLASS_TEACHERS = {'语文': '林晓燕', '数学': '周建国', '英语': '陈思远', '体育': '周建国'}
# (weekday, period) -> subject in class 3.2.
CLASS_SLOTS = {
    (1, 1): '语文', (2, 1): '数学', (3, 1): '英语', (4, 1): '语文', (5, 1): '数学',
    (1, 2): '数学', (3, 2): '语文',
    (2, 5): '体育', (5, 6): '英语',
}
# Class 3.3 has 林晓燕 for 语文 on Monday's first period too: a double booking.
CLASH_CLASS = ('3', '3')
CLASH_SLOT = (1, 1)
# How the arrangement window describes the double booking in each class.
CLASH_MARKS = {'3.3': '林晓燕 此时在 3.2班 上 语文', '3.2': '林晓燕 此时在 3.3班 上 语文'}
WEEKDAYS = ['星期一', '星期二', '星期三', '星期四', '星期五']

failures = []


def check(condition, message):
    if condition:
        print(f'ok: {message}', flush=True)
    else:
        print(f'FAILED: {message}', flush=True)
        failures.append(message)


def step(message):
    print(f'-- {message}', flush=True)


class Road:
    def __init__(self, folder):
        self.folder = folder
        self.pdf_dir = os.path.join(folder, 'pdf')
        os.makedirs(self.pdf_dir, exist_ok=True)
        self.log = open(os.path.join(folder, 'program.log'), 'w')
        self.program = Program(folder, log=self.log)
        self.menu = self.program.window('Tarnwell', timeout=20)

    def open_from_menu(self, entry, title, by_enter=False):
        if by_enter:
            # From the keyboard, while the menu is the active window: the
            # entry picked, then Enter in the list.
            wait_for('the menu to be active', lambda: self.menu.getState().contains(pyatspi.STATE_ACTIVE), 5)
            pick(find(self.menu, 'combo box'), entry)
            key('Return')
        else:
            pick(find(self.menu, 'combo box'), entry)
            press(find(self.menu, 'push button', '确定'))
        return self.program.window(title)

    # --- 教职员入库信息 ---------------------------------------------------------

    def add_teachers(self):
        step('teachers')
        window = self.open_from_menu('教职员入库信息', '教员入库', by_enter=True)
        frame = find(window, 'panel', '浏览')
        save = find(window, 'push button', '保存')
        add = find(window, 'push button', '添加')
        # An empty staff table opens the window on a new, blank record.
        check(enabled(save) and not enabled(add), 'an empty staff list opens ready for the first teacher')
        for number, teacher in enumerate(TEACHERS):
            if number > 0:
                press(add)
            boxes = wait_for('the three record boxes, editable and empty',
                             lambda: [b for b in descendants(frame, 'text') if enabled(b)][:3], 5)
            wait_for('the record boxes to be empty', lambda: all(text_of(b) == '' for b in boxes), 5)
            for box, text in zip(boxes, teacher):
                type_into(box, text)
            press(save)
            wait_for(f'{teacher[0]} to be saved (browse mode again)', lambda: enabled(add), 5)
        names = [text_of(b) for b in descendants(frame, 'text')[:3]]
        check(names == list(TEACHERS[-1]), 'the last teacher saved stays on show')

        # Browsing back to the first record shows what was typed.
        press(find(window, 'push button', '<<'))
        wait_for('the first teacher on show', lambda: text_of(descendants(frame, 'text')[0]) == TEACHERS[0][0], 5)
        check([text_of(b) for b in descendants(frame, 'text')[:3]] == list(TEACHERS[0]),
              '<< shows the first teacher as entered')

    # --- 本学期课程设置 ---------------------------------------------------------

    def enter_subjects(self):
        step('subjects')
        window = self.open_from_menu('本学期课程设置', '课程设置')
        frame = find(window, 'panel', '请在下面填写相关课程  (最多10门)')
        boxes = wait_for('ten subject boxes', lambda: (lambda b: b if len(b) == 10 else None)(
            descendants(frame, 'text')), 5)
        check(not any(enabled(b) for b in boxes), 'the subject boxes are locked until 修改')
        press(find(window, 'push button', '修改'))
        wait_for('the subject boxes to unlock', lambda: all(enabled(b) for b in boxes), 5)
        for box, subject in zip(boxes, SUBJECTS):
            type_into(box, subject)
        press(find(window, 'push button', '保存'))
        modify = find(window, 'push button', '修改')
        wait_for('browse mode after saving the subjects', lambda: enabled(modify), 5)
        check(not any(enabled(b) for b in boxes), 'saving the subjects locks the boxes again')

    # --- 排课管理 ---------------------------------------------------------------

    def subject_teacher_combo(self, frame, subject):
        """The teacher list beside a subject's label in the 任课表 frame."""
        parts = [c for c in descendants(frame, None) if c.getRoleName() in ('label', 'combo box')]
        for i, part in enumerate(parts):
            if part.getRoleName() == 'label' and part.name == subject:
                if i + 1 < len(parts) and parts[i + 1].getRoleName() == 'combo box':
                    return parts[i + 1]
        raise DriveError(f'no teacher list beside the label {subject!r}')

    @staticmethod
    def slot_combo(timetable, weekday, period):
        """The cell of one weekday in the row labelled with its period."""
        for row in descendants(timetable, 'panel', only_showing=False):
            labels = [c for c in descendants(row, 'label', only_showing=False)]
            if labels and labels[0].name == str(period):
                cells = [c for c in children(row) if c.getRoleName() == 'combo box']
                return cells[weekday - 1]
        raise DriveError(f'no timetable row labelled {period}')

    def arrange_class(self, window, grade_class, teachers, slots, pick_grade):
        grade, form = grade_class
        chooser = find(window, 'panel', '浏览表')
        grade_box = find(chooser, 'combo box', index=0)
        class_box = find(chooser, 'combo box', index=1)
        if pick_grade:
            pick(grade_box, grade)
        else:
            type_into(grade_box, grade)
        type_into(class_box, form)
        view = find(chooser, 'push button', '查看')
        modify = find(chooser, 'push button', '修改')
        save = find(chooser, 'push button', '保存')
        press(view)
        wait_for('修改 to unlock after 查看', lambda: enabled(modify), 5)
        press(modify)
        wait_for('editing mode', lambda: enabled(save), 5)

        staff = find(window, 'panel', '任课表')
        for subject, teacher in teachers.items():
            combo = self.subject_teacher_combo(staff, subject)
            check(combo_items(combo) == [t[0] for t in TEACHERS],
                  f'the teacher list for {subject} offers the staff')
            pick(combo, teacher)

        timetable = find(window, 'panel', '课程表')
        for (weekday, period), subject in slots.items():
            cell = self.slot_combo(timetable, weekday, period)
            if weekday == 5:
                type_into(cell, subject)  # typed rather than picked, as the lists allow
            else:
                pick(cell, subject)
        press(save)
        wait_for('viewing mode after saving the class', lambda: enabled(modify) and not enabled(save), 5)

    def arrange(self):
        step('arrangement')
        window = self.open_from_menu('排课管理', '课程安排')
        staff = find(window, 'panel', '任课表')
        labels = [l.name for l in descendants(staff, 'label')]
        check(labels == SUBJECTS, f'the subject labels are this term\'s subjects ({labels})')

        # The timetable panel unfolds with its button.
        fold = find(window, 'push button', '>>')
        press(fold)
        wait_for('the timetable panel to unfold', lambda: fold.name == '<<', 10)

        self.arrange_class(window, CLASS, CLASS_TEACHERS, CLASS_SLOTS, pick_grade=True)
        self.arrange_class(window, CLASH_CLASS, {'语文': '林晓燕'}, {CLASH_SLOT: '语文'}, pick_grade=False)
        self.check_clash_marked(window, '3.3', note=True)

        # Viewing 3.2 again shows what was saved.
        chooser = find(window, 'panel', '浏览表')
        type_into(find(chooser, 'combo box', index=0), CLASS[0])
        type_into(find(chooser, 'combo box', index=1), CLASS[1])
        press(find(chooser, 'push button', '查看'))
        timetable = find(window, 'panel', '课程表')

        def filled_slots():
            shown = {(w, p): combo_text(self.slot_combo(timetable, w, p)) for w in range(1, 6) for p in range(1, 11)}
            return {k: v for k, v in shown.items() if v}
        shown = settle(filled_slots, lambda slots: slots == CLASS_SLOTS)
        check(shown == CLASS_SLOTS, f'查看 shows class 3.2 as saved ({shown})')
        self.check_clash_marked(window, '3.2', note=False)

    def check_clash_marked(self, window, class_code, note):
        """The double-booked slot is marked, and only it; after a Save a note counts it."""
        timetable = find(window, 'panel', '课程表')

        def descriptions():
            return {(w, p): self.slot_combo(timetable, w, p).description for w in range(1, 6) for p in range(1, 11)
                    if self.slot_combo(timetable, w, p).description}
        expected = {CLASH_SLOT: CLASH_MARKS[class_code]}
        marked = settle(descriptions, lambda d: d == expected)
        check(marked == expected, f'{class_code}: the double booking is marked in its slot ({marked})')
        cell = self.slot_combo(timetable, *CLASH_SLOT)
        check(combo_text(cell) == '语文', f'{class_code}: the marked slot still shows its subject alone')
        staff = find(window, 'panel', '任课表')
        notes = [l.name for l in descendants(staff, 'label') if '重课' in l.name]
        if note:
            check(len(notes) == 1 and '1 节' in notes[0], f'{class_code}: the note after 保存 counts one slot ({notes})')
        else:
            check(not notes, f'{class_code}: 查看 shows no note ({notes})')

    # --- 教职员带课查询 ---------------------------------------------------------

    def query(self):
        step('teacher query')
        window = self.open_from_menu('教职员带课查询', '课程查询')
        entry = find(find(window, 'panel', '输入数据'), 'combo box')
        pick(entry, '林晓燕')
        press(find(window, 'push button', '查询'))
        timetable = find(window, 'panel', '课程表')

        def cell_texts():
            cells = {}
            for row in descendants(timetable, None, only_showing=False):
                labels = [c for c in children(row) if c.getRoleName() == 'label']
                combos = [c for c in children(row) if c.getRoleName() == 'combo box']
                if len(combos) == 5 and labels:
                    for weekday, cell in enumerate(combos, start=1):
                        if showing(cell):
                            cells[(weekday, int(labels[0].name))] = (combo_text(cell), combo_items(cell))
            return cells

        mine = {k for k, v in CLASS_SLOTS.items() if CLASS_TEACHERS[v] == '林晓燕'} | {CLASH_SLOT}
        cells = settle(cell_texts, lambda c: set(c) == mine)
        check(set(cells) == mine, f'the query shows 林晓燕 in exactly her slots {sorted(mine)}')
        check(all(text == '3.2班' for key, (text, _) in cells.items() if key != CLASH_SLOT),
              'her cells show class 3.2')
        clash_items = cells.get(CLASH_SLOT, ('', []))[1]
        check(clash_items[-1:] == ['注意有重课'] and '3.2班' in clash_items and '3.3班' in clash_items,
              f'the double booking is flagged ({clash_items})')

        # The option reacts to a click; its accessible Toggle only checks it.
        click(find(window, 'radio button', '任课科目'))
        cells = settle(cell_texts, lambda c: set(c) == mine and all(text == '语文' for text, _ in c.values()))
        check(set(cells) == mine and all(text == '语文' for text, _ in cells.values()),
              f'任课科目 shows her subject in every cell ({cells})')

    # --- 全校重课一览 -------------------------------------------------------------

    def clash_list(self):
        step('clash list')
        window = self.open_from_menu('全校重课一览', '全校重课一览')

        def shown():
            return [d.name for d in descendants(window, None, only_showing=False) if d.name]
        names = settle(shown, lambda n: '林晓燕' in n)
        check('林晓燕' in names and '星期一' in names and '3.2班 语文、3.3班 语文' in names,
              f'the clash list holds 林晓燕 on Monday in 3.2 and 3.3 ({names})')
        check(any(n.startswith('共 1 处重课') for n in names), 'the clash list counts one double booking')
        self.program.close('全校重课一览')
        self.program.gone('全校重课一览')

    # --- reports ----------------------------------------------------------------

    def save_preview_as_pdf(self, preview_title, file_name):
        preview = self.program.window(preview_title, timeout=15)
        press(find(preview, 'push button', '另存为 PDF…'))
        dialog = self.program.window('另存为 PDF', timeout=15)
        path = os.path.join(self.pdf_dir, file_name)
        name_box = find(dialog, 'text', must_be_enabled=True)
        type_into(name_box, path)
        save = [b for b in descendants(dialog, 'push button') if b.name.replace('&', '') in ('Save', '保存(S)', '保存')]
        if not save:
            raise DriveError(f'no Save button in the file dialog: {[b.name for b in descendants(dialog, "push button")]}')
        press(save[0])
        self.program.gone('另存为 PDF')
        wait_for(f'{file_name} to be written', lambda: os.path.exists(path) and os.path.getsize(path) > 0, 10)
        # Back in the preview (a click on its page makes it the active window
        # again, there being no window manager), Escape closes it.
        click(descendants(preview, 'filler')[-1])
        wait_for('the preview to be active', lambda: preview.getState().contains(pyatspi.STATE_ACTIVE), 5)
        key('Escape')
        self.program.gone(preview_title)
        return path

    def class_report(self):
        step('class report')
        window = self.open_from_menu('打印课程表', 'Form5')
        pick(find(window, 'combo box', index=0), CLASS[0])
        type_into(find(window, 'combo box', index=1), CLASS[1])
        press(find(window, 'push button', '确定'))
        return self.save_preview_as_pdf('classRep', 'class-3.2.pdf')

    def teacher_report(self):
        step('teacher report')
        window = self.open_from_menu('打印教师代课表', 'Form6')
        combo = find(window, 'combo box')
        check(combo_items(combo) == [t[0] for t in TEACHERS], 'the report offers every teacher')
        pick(combo, '周建国')
        press(find(window, 'push button', '打印教师代课报表'))
        return self.save_preview_as_pdf('DataReport1', 'teacher-zhou.pdf')

    # --- the end ----------------------------------------------------------------

    def leave(self):
        step('exit')
        self.program.close('Tarnwell')
        box = self.program.window('退出')
        labels = [l.name for l in descendants(box, 'label')]
        check('你确定要退出本系统' in labels, 'closing the menu asks for confirmation')
        press(find(box, 'push button', '否(N)'))
        self.program.gone('退出')
        check(self.program.process.poll() is None and showing(self.menu), '否 keeps the program running')
        self.program.close('Tarnwell')
        press(find(self.program.window('退出'), 'push button', '是(Y)'))
        code = self.program.wait_exit()
        check(code == 0, f'Yes ends the program (exit code {code})')


def pdf_words(path):
    """Every word of a PDF with the centre of its box, in points."""
    xhtml = subprocess.run(['pdftotext', '-bbox', path, '-'], capture_output=True, text=True, check=True).stdout
    words = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                         xhtml):
        x0, y0, x1, y1 = map(float, m.groups()[:4])
        words.append(((x0 + x1) / 2, (y0 + y1) / 2, html.unescape(m.group(5))))
    return words


def pdf_rows(path):
    """The report's heading words and its rows as {period: {weekday: [texts]}}.

    A text belongs to the weekday whose column heading is nearest across,
    and to the period whose number stands on its line.
    """
    words = pdf_words(path)
    heads = {}
    for x, y, text in words:
        if text in WEEKDAYS:
            heads[WEEKDAYS.index(text) + 1] = (x, y)
    if len(heads) != 5:
        raise DriveError(f'the report has no row of weekday headings: {words}')
    head_y = max(y for _, y in heads.values())
    first_column = min(x for x, _ in heads.values()) - (heads[2][0] - heads[1][0]) / 2
    body = [(x, y, t) for x, y, t in words if y > head_y + 1]
    periods = {round(y): int(t) for x, y, t in body if x < first_column and t.isdigit()}
    rows = {p: {} for p in periods.values()}
    for x, y, text in body:
        if x < first_column:
            continue
        line = min(periods, key=lambda py: abs(py - y))
        if abs(line - y) > 3:
            raise DriveError(f'{text!r} stands on no period\'s line')
        weekday = min(heads, key=lambda d: abs(heads[d][0] - x))
        rows[periods[line]].setdefault(weekday, []).append(text)
    return [t for _, _, t in words], rows


def check_database(folder):
    step('database')
    with sqlite3.connect(f'file:{os.path.join(folder, "dataUse.mdb")}?mode=ro', uri=True) as db:
        teachers = db.execute('select cTrName, cTrAge, cTrInfo from teacher order by rowid').fetchall()
        check([tuple('' if v is None else str(v) for v in row) for row in teachers] == TEACHERS,
              f'the staff table holds the teachers as typed ({teachers})')
        subjects = [r[0] for r in db.execute('select csjname from subject order by rowid')]
        check(subjects == SUBJECTS, f'the subject table holds the list in box order ({subjects})')
        trclass = db.execute('select csubject, cteacher from trclass where cclasscode = ? order by rowid',
                             ('3.2',)).fetchall()
        check(dict(trclass) == CLASS_TEACHERS and len(trclass) == len(CLASS_TEACHERS),
              f'3.2 has one teacher per subject ({trclass})')
        slots = db.execute('select itimew, itimen, csjname from classarray where cclasscode = ?',
                           ('3.2',)).fetchall()
        check({(w, n): s for w, n, s in slots} == CLASS_SLOTS and len(slots) == len(CLASS_SLOTS),
              f'3.2\'s week is stored slot by slot ({len(slots)} rows)')
        clash = db.execute('select itimew, itimen, csjname from classarray where cclasscode = ?',
                           ('3.3',)).fetchall()
        check(clash == [(CLASH_SLOT[0], CLASH_SLOT[1], '语文')], f'3.3 holds its one lesson ({clash})')


def check_class_pdf(path):
    step('class report PDF')
    text, rows = pdf_rows(path)
    check('班级课程报表' in text, 'the class report has its heading')
    check(sorted(rows) == list(range(1, 11)), f'the class report has ten periods ({sorted(rows)})')
    expected = {p: {w: [s] for (w, pp), s in CLASS_SLOTS.items() if pp == p} for p in range(1, 11)}
    check(rows == expected, f'every subject of 3.2 stands under its weekday and period ({rows})')


def check_teacher_pdf(path):
    step('teacher report PDF')
    text, rows = pdf_rows(path)
    check('教员代课信息报表' in text, 'the teacher report has its heading')
    check(sorted(rows) == list(range(1, 11)), f'the teacher report has ten periods ({sorted(rows)})')
    expected = {p: {} for p in range(1, 11)}
    for (weekday, period), subject in CLASS_SLOTS.items():
        if CLASS_TEACHERS[subject] == '周建国':
            expected[period][weekday] = ['3.2', subject]
    check(rows == expected, f'周建国\'s classes and subjects stand in his slots ({rows})')


def main():
    folder = sys.argv[1]
    road = Road(folder)
    try:
        road.add_teachers()
        road.enter_subjects()
        road.arrange()
        road.query()
        road.clash_list()
        class_pdf = road.class_report()
        teacher_pdf = road.teacher_report()
        road.leave()
    except Exception:
        print('windows on show:', road.program.top_levels(), flush=True)
        for top in children(road.program.app):
            if showing(top) and top.name not in ('Tarnwell', '教员入库', '课程设置', '课程安排', '课程查询'):
                print('\n'.join(outline(top)), flush=True)
        raise
    finally:
        road.program.stop()
    check_database(folder)
    check_class_pdf(class_pdf)
    check_teacher_pdf(teacher_pdf)
    if failures:
        print(f'{len(failures)} check(s) failed', flush=True)
        return 1
    print('the office road passes', flush=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
