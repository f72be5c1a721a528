/*
 * Opens the arrangement and query windows on a small temporary timetable and works their week-grid
 * boxes by mouse and keyboard. A fresh database is filled before each data row; the window is then
 * brought to the state in which its cells hold entries, and windows and database are dropped
 * afterwards. The tests look at when a box creates its drop-down view, whether the view is wide
 * enough for its entries, and whether typed text stays untouched. Since QComboBox::view() creates
 * the view when there is none, the checks for a missing list search the child widgets instead.
 */
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "TestMain.h"
#include "UserTyping.h"

#include "arrangement/ArrangementWindow.h"
#include "arrangement/ArrangementWindows.h"
#include "data/Week.h"
#include "query/QueryWindows.h"
#include "query/TeacherQueryWindow.h"
#include "shell/Controls.h"
#include "shell/Forms.h"
#include "shell/NameCompleter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <memory>

using arrangement::ArrangementWindow;
using query::TeacherQueryWindow;

// The week grids' boxes of 课程安排 (Form2) and 课程查询 (Form3), used as the
// user uses them: opened by mouse or keyboard, typed into.

namespace {

// Wider than a week-grid box.
const QString kLongSubject = QStringLiteral("信息技术与通用技术");
// Inserted by init in this order, which is also the order the arrangement boxes have to list them
// in.
const QStringList kSubjects = {QStringLiteral("语文"), kLongSubject, QStringLiteral("PE")};
const QString kTeacher = QStringLiteral("张伟");
// The last entry of a cell in which two lessons meet.
const QString kWarning = QStringLiteral("注意有重课");

enum class Opening { Mouse, F4, AltDown };

} // namespace

// Lets the enum be a column of test data. The macro specialises a Qt template and has to stand at
// global scope, so the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Opening)

namespace {

// Reads what the drop-down itself shows. It needs a view, so it is of use only once the box has
// been opened.
QStringList listed(const QAbstractItemView *view)
{
    QStringList entries;
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        entries << model->index(row, 0, view->rootIndex()).data().toString();
    return entries;
}

// Reads the entries through the box, which works while there is no view and does not bring one
// about.
QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int k = 0; k < combo->count(); ++k)
        items << combo->itemText(k);
    return items;
}

// Searches the children at any depth, as the view sits inside the popup's container. Asking
// combo->view() would create the very list being asked about.
bool hasList(const QComboBox *combo)
{
    return !combo->findChildren<QAbstractItemView *>().isEmpty();
}

// Slots come in ascending order, and the result is empty while no box has been opened. The cells
// must not be null: a caller has to turn away the empty array of a failed cellsOf first.
QList<int> boxesWithList(const std::array<QComboBox *, week::kSlots> &cells)
{
    QList<int> made;
    for (int i = 0; i < week::kSlots; ++i)
        if (hasList(cells[i]))
            made << i;
    return made;
}

// Sends the input and returns; callers wait for the view to become visible.
void open(QComboBox *combo, Opening how)
{
    switch (how) {
    case Opening::Mouse: {
        // In an editable box a click on the text just places the cursor, so the click has to hit
        // the arrow, whose place is asked of the style in use.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        // initFrom fills in what widgets have in common, such as rectangle, state and font. That
        // the box is editable must be added by hand, as a style may place the arrow differently
        // for it.
        option.editable = true;
        const QRect arrow =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
        QTest::mouseClick(combo, Qt::LeftButton, Qt::NoModifier, arrow.center());
        break;
    }
    case Opening::F4:
        QTest::keyClick(combo, Qt::Key_F4);
        break;
    case Opening::AltDown:
        QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
        break;
    }
}

} // namespace

class TestWeekCells : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    // QVERIFY returns from this function alone, so init carries on after a failed insert. The
    // failure is recorded, though, and Qt Test then skips the test function.
    void exec(const QString &sql, const QVariantList &values)
    {
        QVERIFY(m_db->exec(sql, values));
    }

    // Returns the window with class 3.2 open for editing, or null if the form is not the expected
    // window or editing did not start. The forms keep the window; cleanup discards it.
    ArrangementWindow *openArrangement()
    {
        auto *w = qobject_cast<ArrangementWindow *>(shell::forms().show(QStringLiteral("Form2")));
        if (!w)
            return nullptr;
        retype(w->Combo1[0], QStringLiteral("3"));
        retype(w->Combo1[1], QStringLiteral("2"));
        // View comes before Modify: the class is brought up first and then opened for changes.
        QTest::mouseClick(w->cb[0], Qt::LeftButton); // 查看
        QTest::mouseClick(w->cb[1], Qt::LeftButton); // 修改
        // What was recorded while opening is dropped, so a test starts with a blank record.
        m_ui.reset();
        return w->isEditing() ? w : nullptr;
    }

    // The teacher's week: slot 0 one lesson, slot 7 two (a double booking).
    TeacherQueryWindow *openQuery()
    {
        auto *w = qobject_cast<TeacherQueryWindow *>(shell::forms().show(QStringLiteral("Form3")));
        if (!w)
            return nullptr;
        // Typing the name can bring up suggestions, and these have to be closed before the button
        // is clicked.
        retype(w->Combo1, kTeacher);
        // The name's suggestions close, as a click elsewhere closes them.
        if (QWidget *suggestions = QApplication::activePopupWidget())
            QTest::keyClick(suggestions, Qt::Key_Escape);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        m_ui.reset();
        // A popup still open gives null, so a test never starts with one in the way of its own
        // list.
        return QApplication::activePopupWidget() ? nullptr : w;
    }

    // Copies the pointers; the window goes on owning the boxes. If it could not be opened, the
    // pointers are all null, which callers test on the box they use. A name other than Form2 opens
    // the query window.
    std::array<QComboBox *, week::kSlots> cellsOf(const QString &form)
    {
        if (form == QLatin1String("Form2")) {
            ArrangementWindow *w = openArrangement();
            return w ? w->Combo3 : std::array<QComboBox *, week::kSlots>{};
        }
        TeacherQueryWindow *w = openQuery();
        return w ? w->Combo3 : std::array<QComboBox *, week::kSlots>{};
    }

private slots:
    void initTestCase()
    {
        arrangement::registerArrangementWindows(shell::forms());
        query::registerQueryWindows(shell::forms());
    }

    // Runs before each data row, so what one row does to the data cannot reach the next.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_ui.reset();
        for (const QString &name : kSubjects)
            exec(QStringLiteral("insert into subject values (?)"), {name});
        exec(QStringLiteral("insert into teacher values (?, '', '')"), {kTeacher});
        exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {QStringLiteral("3.2"), kLongSubject, kTeacher});
        exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {QStringLiteral("4.4"), QStringLiteral("PE"), kTeacher});
        // The two numbers are weekday and period, both from 1: 1, 1 is slot 0.
        exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {QStringLiteral("3.2"), 1, 1, kLongSubject});
        // Weekday 3, period 2 is slot 5 * (2 - 1) + (3 - 1) = 7. Both classes of the one teacher
        // have a lesson there, which makes the double booking.
        exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {QStringLiteral("3.2"), 3, 2, kLongSubject});
        exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {QStringLiteral("4.4"), 3, 2, QStringLiteral("PE")});
    }

    void cleanup()
    {
        discardAllWindows();
        m_db.reset();
    }

    // No box has made its drop-down list until it is opened; opened by
    // mouse or keyboard it lists the box's entries, and the keyboard picks one.
    void aBoxMakesItsListWhenFirstOpened_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<Opening>("how");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QStringList>("entries");
        // Each lesson gives two entries, class and subject, and the warning follows at the end: 2
        // * 2 + 1 = 5. A slot with one lesson has two entries and no warning.
        const QStringList doubleBooked = {QStringLiteral("3.2班"), kLongSubject, QStringLiteral("4.4班"),
                                          QStringLiteral("PE"), kWarning};
        QTest::newRow("课程查询, mouse") << QStringLiteral("Form3") << Opening::Mouse << 7 << doubleBooked;
        QTest::newRow("课程查询, F4") << QStringLiteral("Form3") << Opening::F4 << 7 << doubleBooked;
        QTest::newRow("课程查询, Alt+Down, one lesson")
            << QStringLiteral("Form3") << Opening::AltDown << 0 << QStringList{QStringLiteral("3.2班"), kLongSubject};
        QTest::newRow("课程安排, mouse") << QStringLiteral("Form2") << Opening::Mouse << 0 << kSubjects;
        // Slot 23 = 5 * 4 + 3 is period 5 on the fourth day, where no lesson is stored; the box
        // offers the subjects all the same.
        QTest::newRow("课程安排, F4") << QStringLiteral("Form2") << Opening::F4 << 23 << kSubjects;
    }

    void aBoxMakesItsListWhenFirstOpened()
    {
        QFETCH(QString, form);
        QFETCH(Opening, how);
        QFETCH(int, slot);
        QFETCH(QStringList, entries);
        const auto cells = cellsOf(form);
        QComboBox *box = cells[slot];
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // The entries are there before the drop-down is, so only the view is put off, not the
        // filling.
        QCOMPARE(itemsOf(box), entries);
        QCOMPARE(boxesWithList(cells), QList<int>{});

        open(box, how);
        // view() is first called after the box was opened, as the call itself would create the
        // list.
        QTRY_VERIFY(box->view()->isVisible());
        QCOMPARE(listed(box->view()), entries);
        // Opening one box must not make the lists of the others.
        QCOMPARE(boxesWithList(cells), QList<int>{slot});

        QTest::keyClick(box->view(), Qt::Key_Down);
        QTest::keyClick(box->view(), Qt::Key_Return);
        QTRY_VERIFY(!box->view()->isVisible());
        // Which entry Down reaches depends on the one current at opening. So the test asks that
        // the text is an entry and agrees with the index, not that it is a particular one.
        QVERIFY(entries.contains(box->currentText()));
        QCOMPARE(box->currentText(), entries.at(box->currentIndex()));
    }

    // The drop-down shows every entry whole and is as wide as the widest,
    // however it is opened.
    void theListShowsEveryEntryWhole_data()
    {
        QTest::addColumn<Opening>("how");
        QTest::addColumn<int>("slot");
        QTest::newRow("mouse") << Opening::Mouse << 0;
        QTest::newRow("F4") << Opening::F4 << 23;
        // The rows take the first cell, one inside the grid and the last: 49 = 5 * 9 + 4, period
        // 10 on the fifth day.
        QTest::newRow("Alt+Down") << Opening::AltDown << 49;
    }

    void theListShowsEveryEntryWhole()
    {
        QFETCH(Opening, how);
        QFETCH(int, slot);
        ArrangementWindow *w = openArrangement();
        QVERIFY(w);
        QComboBox *box = w->Combo3[slot];
        QCOMPARE(itemsOf(box), kSubjects);

        open(box, how);
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(listed(list), kSubjects);
        // With eliding on, a list that is too narrow would shorten its entries with dots.
        QCOMPARE(list->textElideMode(), Qt::ElideNone);
        int widest = 0;
        for (int row = 0; row < kSubjects.size(); ++row) {
            const QModelIndex entry = list->model()->index(row, 0);
            // The larger of the delegate's hint and the bare text width counts, so a hint that is
            // too small cannot make a cut entry pass.
            const int needs = std::max(list->sizeHintForIndex(entry).width(),
                                       list->fontMetrics().horizontalAdvance(kSubjects.at(row)));
            QVERIFY2(list->visualRect(entry).width() >= needs, qPrintable(kSubjects.at(row)));
            widest = std::max(widest, needs);
        }
        // Makes sure the case proves something: a drop-down just as wide as its box would not do
        // for this entry.
        QVERIFY(widest > box->width());
        // The popup window is checked first and then the viewport, which has lost frame and scroll
        // bar.
        QVERIFY(list->window()->width() >= widest);
        QVERIFY(list->viewport()->width() >= widest);
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
    }

    // A box asked for whole entries before it first opens makes no list
    // until then, and opens showing them whole, from its own entries or from
    // a list of names shared by several boxes.
    void wholeEntriesAreFittedWhenTheListFirstOpens_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("own entries") << false;
        QTest::newRow("shared names") << true;
    }

    void wholeEntriesAreFittedWhenTheListFirstOpens()
    {
        QFETCH(bool, shared);
        const QStringList names = {QStringLiteral("王芳"), QStringLiteral("司马相如文君当垆卖酒"),
                                   QStringLiteral("Li")};
        QWidget window;
        window.resize(400, 300);
        QList<QComboBox *> boxes;
        for (int k = 0; k < 2; ++k) {
            QComboBox *box = shell::makeCombo(&window, QStringLiteral("Combo2(%1)").arg(k));
            box->setGeometry(10, 10 + 30 * k, 80, 20);
            // Asked for while the box is still empty, so the width has to come from the entries it
            // holds on opening.
            shell::showWholeEntriesOnOpen(box);
            boxes << box;
        }
        // Sharing gives the boxes one common list of names; otherwise each box holds its own
        // copies.
        if (shared) {
            shell::shareNameList(&window, boxes, names);
        } else {
            for (QComboBox *box : boxes)
                box->addItems(names);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Checked for a box with its own entries; the row with shared names leaves this open.
        if (!shared)
            QCOMPARE(hasList(boxes[0]), false);

        open(boxes[0], Opening::F4);
        QAbstractItemView *list = boxes[0]->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->textElideMode(), Qt::ElideNone);
        const int longest = list->fontMetrics().horizontalAdvance(names.at(1));
        // The name must be wider than the box of 80 pixels, or the next check would hold for an
        // unfitted list too.
        QVERIFY(longest > boxes[0]->width());
        QVERIFY(list->viewport()->width() >= longest);
        // Row 1 is the long name, as the list keeps the order of names.
        const QModelIndex longEntry = list->model()->index(1, 0);
        QVERIFY(list->visualRect(longEntry).width() >= list->sizeHintForIndex(longEntry).width());
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        // The second box was set up in the same way but never opened, so it still has no list.
        if (!shared)
            QCOMPARE(hasList(boxes[1]), false);
    }

    // What is typed stays as typed: no entry is completed into the box, and
    // nothing is added to the list.
    void typingKeepsTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("typed");
        // An editable QComboBox by default completes inline and ignores case, so p would be filled
        // up from PE.
        QTest::newRow("课程安排, start of an entry, other case") << QStringLiteral("Form2") << 3 << QStringLiteral("p");
        QTest::newRow("课程安排, start of a Chinese entry") << QStringLiteral("Form2") << 3 << QStringLiteral("信息");
        // Art begins no subject, so this row shows that unknown text stays and does not become an
        // entry.
        QTest::newRow("课程安排, no entry") << QStringLiteral("Form2") << 3 << QStringLiteral("Art");
        QTest::newRow("课程查询, start of an entry") << QStringLiteral("Form3") << 7 << QStringLiteral("p");
        // The lesson in slot 0 is listed as 3.2班, which 3. begins.
        QTest::newRow("课程查询, start of a class") << QStringLiteral("Form3") << 0 << QStringLiteral("3.");
    }

    void typingKeepsTheTextAsTyped()
    {
        QFETCH(QString, form);
        QFETCH(int, slot);
        QFETCH(QString, typed);
        const auto cells = cellsOf(form);
        QComboBox *box = cells[slot];
        QVERIFY(box);
        // Taken before typing, to be compared with the entries afterwards.
        const QStringList before = itemsOf(box);

        retype(box, typed);
        QCOMPARE(box->currentText(), typed);
        // A completion would stand selected after the typed part.
        QCOMPARE(box->lineEdit()->selectedText(), QString());
        QCOMPARE(itemsOf(box), before);
    }
};

TARNWELL_TEST_MAIN(TestWeekCells)
#include "tst_weekcells.moc"
