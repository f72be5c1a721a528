#include "MenuDriver.h"
#include "RecordingUi.h"
#include "School.h"
#include "TempDatabase.h"
#include "TestMain.h"
#include "UserTyping.h"

#include "arrangement/ArrangementWindow.h"
#include "arrangement/ArrangementWindows.h"
#include "domain/ClassWeekWriter.h"
#include "export/SchoolTimetable.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "gradegridui/GradeGridWindow.h"
#include "gradegridui/GradeGridWindows.h"
#include "planning/RuleStore.h"
#include "shell/Forms.h"
#include "shell/ShellWindows.h"

#include <QComboBox>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScrollBar>

#include <memory>

using gradegridui::GradeGridWindow;
using gradegridui::GridModel;

namespace {

// The cell of a class row at a weekday and period.
QModelIndex cell(GradeGridWindow *w, int row, int weekday, int period)
{
    // Weekday and period count from 1, so (0, 1, 1) is the first class on Monday, first period.
    // Going through slotOf and columnOfSlot keeps the tests free of the grid's column layout. The
    // index is only a position: a test keeps it across a move and reads the cell's new content
    // through it.
    return w->gridModel()->index(row, GridModel::columnOfSlot(week::slotOf(weekday, period)));
}

// The point is in viewport coordinates at the current scroll position, so it must be worked out
// again after the grid has scrolled and used with events sent to the viewport.
QPoint centreOf(GradeGridWindow *w, const QModelIndex &index)
{
    return w->Grid1->visualRect(index).center();
}

// Presses on a cell and moves the pointer, held down, over another in a
// few steps, as a hand does; the button stays down.
void dragOver(GradeGridWindow *w, const QModelIndex &from, const QModelIndex &to)
{
    QWidget *viewport = w->Grid1->viewport();
    const QPoint start = centreOf(w, from), end = centreOf(w, to);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // Multiplying before dividing makes the last step land exactly on the target: over 80 pixels
    // the stops are 20, 40, 60 and 80. The earlier stops let the drag start before the pointer
    // reaches the target cell.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, start + (end - start) * step / 4);
}

} // namespace

// QtTest runs each private slot as a test, with init and cleanup around it; initTestCase runs once
// before them, and a slot ending in _data supplies rows to its namesake.
class TestGradeGridWindow : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so its messages and beeps must be reset before each test
    // for the exact counts below to hold.
    RecordingUi m_ui;
    // Held by pointer so that each test gets a new database and cleanup can choose the moment it
    // is destroyed.
    std::unique_ptr<TempDatabase> m_db;

    // Returns null when the menu gives no such window or it does not become active in time, so
    // callers check the result first. Activation matters because keyboard focus takes effect only
    // in the active window.
    GradeGridWindow *openGrid()
    {
        auto *w = qobject_cast<GradeGridWindow *>(openFromMenu(QStringLiteral("年级课表")));
        if (w && !QTest::qWaitForWindowActive(w))
            return nullptr;
        return w;
    }

private slots:
    // Registration is needed once for the whole run: menu opening and forms().show both rely on
    // it. The arrangement windows are included because one test reaches the grid from there.
    void initTestCase()
    {
        shell::registerShellWindows(shell::forms());
        arrangement::registerArrangementWindows(shell::forms());
        gradegridui::registerGradeGridWindows(shell::forms());
    }

    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        // A failure here stops the test function from running, so no test works on a half planted
        // database.
        QVERIFY(plantGrade(*m_db));
        m_ui.reset();
    }

    void cleanup()
    {
        // Windows go first, so none is left open on a database that has been removed.
        discardAllWindows();
        m_db.reset();
    }

    void opensFromTheMenuWithTheFirstGrade()
    {
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("年级课表"));
        QCOMPARE(w->Combo1->count(), 3);
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("1年级"));
        // The combo lists the two grades and then the whole school, so index 2 below shows three
        // rows: the two classes of grade 1 and the one of grade 2.
        QCOMPARE(w->Combo1->itemText(2), QStringLiteral("全校"));
        QCOMPARE(w->gridModel()->rowCount(), 2);
        QCOMPARE(w->gridModel()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1.2班"));
        const QModelIndex monday1 = cell(w, 0, 1, 1);
        QCOMPARE(monday1.data().toString(), QStringLiteral("数学\n周明远"));
        // The accessible text puts class, weekday, period, subject and teacher on one line for
        // screen readers, and an empty cell is read out as 空 rather than left silent.
        QCOMPARE(monday1.data(Qt::AccessibleTextRole).toString(), QStringLiteral("1.1班 星期一 第1节 数学 周明远"));
        QCOMPARE(cell(w, 0, 1, 2).data(Qt::AccessibleTextRole).toString(), QStringLiteral("1.1班 星期一 第2节 空"));
        w->Combo1->setCurrentIndex(2);
        QCOMPARE(w->gridModel()->rowCount(), 3);
        QVERIFY(m_ui.messages.isEmpty());
    }

    // While 数学 of 1.1 is dragged, Monday 2 (周明远 teaches 1.2 then) is
    // red with the reason, Tuesday 1 green; dropped on Monday 2 nothing
    // moves.
    void clashingTargetMarkedBeforeTheDrop()
    {
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        // Monday 2 is empty in 1.1, so only the teacher's lesson in the other class stands against
        // it. Tuesday 1 holds 语文, so the verdict there is a swap and not a free cell.
        const QModelIndex from = cell(w, 0, 1, 1), clash = cell(w, 0, 1, 2), swap = cell(w, 0, 2, 1);
        dragOver(w, from, clash);
        QVERIFY(w->gridModel()->isPicked());
        QCOMPARE(clash.data(Qt::BackgroundRole).value<QColor>(), GridModel::colourOf(gradegrid::Verdict::TeacherBusy));
        QCOMPARE(clash.data(Qt::ToolTipRole).toString(), QStringLiteral("周明远 此时在 1.2班 上 数学"));
        QCOMPARE(w->Label4->text(), QStringLiteral("周明远 此时在 1.2班 上 数学"));
        QCOMPARE(swap.data(Qt::BackgroundRole).value<QColor>(), GridModel::colourOf(gradegrid::Verdict::Swap));
        // The other class's cells are not targets.
        QVERIFY(cell(w, 1, 1, 1).data(Qt::ToolTipRole).toString().isEmpty());

        // Letting go ends the carrying even when the drop is refused; the lesson was never taken
        // out of its cell.
        QTest::mouseRelease(w->Grid1->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(w, clash));
        QVERIFY(!w->gridModel()->isPicked());
        QCOMPARE(from.data().toString(), QStringLiteral("数学\n周明远"));
        QVERIFY(clash.data().toString().isEmpty());
        // The count covers the whole gesture, so this also shows that hovering over the clash made
        // no sound and only the refused drop did.
        QCOMPARE(m_ui.beeps, 1);
        QVERIFY(!w->hasUnsavedEdit());
        QVERIFY(!w->Command4->isEnabled());
    }

    // A swap by mouse, saved: the database has it; then undo and redo.
    void mouseSwapSavedAndUndone()
    {
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        const QModelIndex from = cell(w, 0, 1, 1), to = cell(w, 0, 2, 1);
        dragOver(w, from, to);
        QCOMPARE(to.data(Qt::ToolTipRole).toString(), QStringLiteral("与 语文 对调"));
        QTest::mouseRelease(w->Grid1->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(w, to));
        QCOMPARE(from.data().toString(), QStringLiteral("语文\n李华"));
        QCOMPARE(to.data().toString(), QStringLiteral("数学\n周明远"));
        QVERIFY(w->hasUnsavedEdit());
        // The star in the row header marks the class with unsaved changes.
        QCOMPARE(w->gridModel()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1.1班 *"));

        QTest::keyClick(w->Grid1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(from.data().toString(), QStringLiteral("数学\n周明远"));
        // Undoing the only move leaves nothing to save, so the unsaved state clears without a save
        // or a reload.
        QVERIFY(!w->hasUnsavedEdit());
        QTest::keyClick(w->Grid1, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(from.data().toString(), QStringLiteral("语文\n李华"));

        QVERIFY(w->Command4->isEnabled());
        QTest::mouseClick(w->Command4, Qt::LeftButton);
        QVERIFY(m_ui.messages.isEmpty());
        // Each entry is weekday, period and subject, so 1.1 语文 and 2.1 数学 are the swapped pair.
        // Comparing the whole list also proves that the other three lessons stayed where they
        // were.
        QCOMPARE(storedWeek(*m_db, QStringLiteral("1.1")),
                 (QStringList{"1.1 语文", "2.1 数学", "3.1 英语", "4.1 体育", "5.2 体育"}));
        QVERIFY(!w->hasUnsavedEdit());
        QCOMPARE(w->Label4->text(), QStringLiteral("已保存 1 个班的课表"));
    }

    // The keyboard alone: Space picks up, the arrows walk along the class
    // (never into another), Space drops; Escape puts a lesson back.
    void keyboardMoveAndCancel()
    {
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        w->Grid1->setFocus();
        // The current cell is where the keys start from: Space picks up the lesson under it, and
        // the arrows carry it from there.
        w->Grid1->setCurrentIndex(cell(w, 0, 1, 1));
        QTest::keyClick(w->Grid1, Qt::Key_Space);
        QVERIFY(w->gridModel()->isPicked());
        QTest::keyClick(w->Grid1, Qt::Key_Down); // stays in 1.1
        QCOMPARE(w->Grid1->currentIndex().row(), 0);
        QTest::keyClick(w->Grid1, Qt::Key_Right); // Monday 2: 周明远 is in 1.2
        QCOMPARE(w->Label4->text(), QStringLiteral("周明远 此时在 1.2班 上 数学"));
        QTest::keyClick(w->Grid1, Qt::Key_Return); // refused, still carried
        QCOMPARE(m_ui.beeps, 1);
        QVERIFY(w->gridModel()->isPicked());
        // The refused drop left the lesson in hand at Monday 2, so one more step right reaches
        // Monday 3, which takes it.
        QTest::keyClick(w->Grid1, Qt::Key_Right); // Monday 3
        QTest::keyClick(w->Grid1, Qt::Key_Space);
        QVERIFY(!w->gridModel()->isPicked());
        QCOMPARE(cell(w, 0, 1, 3).data().toString(), QStringLiteral("数学\n周明远"));
        QVERIFY(cell(w, 0, 1, 1).data().toString().isEmpty());

        // The second carry starts at Monday 3, where the drop left the current cell, and is
        // cancelled one step further on.
        QTest::keyClick(w->Grid1, Qt::Key_Space); // pick it up again
        QTest::keyClick(w->Grid1, Qt::Key_Right);
        QTest::keyClick(w->Grid1, Qt::Key_Escape);
        QVERIFY(!w->gridModel()->isPicked());
        QVERIFY(w->isVisible()); // Escape put the lesson back, it did not close the window
        QCOMPARE(cell(w, 0, 1, 3).data().toString(), QStringLiteral("数学\n周明远"));

        // A cancelled carry adds no undo step, so a single undo takes back the drop on Monday 3
        // and returns the lesson to Monday 1.
        QTest::keyClick(w->Grid1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(cell(w, 0, 1, 1).data().toString(), QStringLiteral("数学\n周明远"));
    }

    // Carried to the right edge, the grid scrolls on to the later days.
    // The office's rule that 周明远 does not teach on Wednesday afternoon:
    // dragged there his lesson's target is marked with the rule's words, and
    // carried there by the keyboard it is refused with them.
    void unavailableTargetMarkedAndRefused()
    {
        {
            // The block closes this connection before the window opens, so the rule is already
            // stored when the grid is loaded.
            db::Connection connection;
            connection.Open(db::windowConnectionString(m_db->folder()));
            planning::RuleStore store(connection);
            store.createTables();
            planning::TeacherRules rules;
            // Only periods 5 to 8 of Wednesday are closed. Period 4 stays open, which gives the
            // test a free neighbour to compare with and to drop on at the end.
            for (int period = 5; period <= 8; ++period)
                rules.unavailable.set(week::slotOf(3, period));
            store.saveTeacherRules(QStringLiteral("周明远"), {}, rules);
        }
        const QString reason = QStringLiteral("周明远 星期三第5节不上课");
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        const QModelIndex from = cell(w, 0, 1, 1), closed = cell(w, 0, 3, 5), open = cell(w, 0, 3, 4);
        // Wednesday may lie outside the view, so the scroll comes before dragOver, which takes
        // both points from the scroll position it finds.
        w->Grid1->scrollTo(closed);
        dragOver(w, from, closed);
        QVERIFY(w->gridModel()->isPicked());
        QCOMPARE(closed.data(Qt::BackgroundRole).value<QColor>(),
                 GridModel::colourOf(gradegrid::Verdict::TeacherUnavailable));
        QCOMPARE(closed.data(Qt::ToolTipRole).toString(), reason);
        // The rule closes single periods and not the whole day: the cell just before the closed
        // one is still marked free.
        QCOMPARE(open.data(Qt::BackgroundRole).value<QColor>(), GridModel::colourOf(gradegrid::Verdict::Free));
        QTest::mouseRelease(w->Grid1->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(w, closed));
        QCOMPARE(from.data().toString(), QStringLiteral("数学\n周明远"));
        QVERIFY(closed.data().toString().isEmpty());
        QCOMPARE(m_ui.beeps, 1);

        w->Grid1->setFocus();
        w->Grid1->setCurrentIndex(from);
        QTest::keyClick(w->Grid1, Qt::Key_Space);
        QVERIFY(w->gridModel()->isPicked());
        // Walks by column instead of a fixed number of presses, so the test does not depend on how
        // many columns lie between Monday 1 and Wednesday 5.
        while (w->Grid1->currentIndex().column() < closed.column())
            QTest::keyClick(w->Grid1, Qt::Key_Right);
        QCOMPARE(w->Label4->text(), reason);
        QTest::keyClick(w->Grid1, Qt::Key_Return);
        // One beep came from the mouse drop and one from this key. Passing over unsuitable cells
        // on the way, such as Monday 2, added none.
        QCOMPARE(m_ui.beeps, 2);
        // While hovering the label gives the bare reason; after a refused drop the same reason
        // follows a prefix saying the lesson cannot go here.
        QCOMPARE(w->Label4->text(), QStringLiteral("不能放在这里：") + reason);
        QVERIFY(closed.data().toString().isEmpty());
        // The lesson is still carried after the refusal, so it can go one cell back and be dropped
        // without a new pick-up.
        QTest::keyClick(w->Grid1, Qt::Key_Left); // Wednesday 4 takes it
        QTest::keyClick(w->Grid1, Qt::Key_Space);
        QCOMPARE(open.data().toString(), QStringLiteral("数学\n周明远"));
        QVERIFY(w->hasUnsavedEdit());
    }

    // A lesson held near the right edge makes the grid scroll towards later days, so a target out
    // of view can be reached in one drag. Letting go over another class's row changes nothing.
    void dragScrollsAtTheEdge()
    {
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        // Narrowed so that the columns no longer fit; the check on the scroll bar's maximum makes
        // sure there is something to scroll before the drag is judged.
        w->resize(600, w->height());
        QScrollBar *bar = w->Grid1->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        QWidget *viewport = w->Grid1->viewport();
        const QPoint start = centreOf(w, cell(w, 0, 1, 1));
        const QPoint edge(viewport->width() - 3, start.y());
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
        // A short move first, so that the lesson is picked up before the pointer gets to the edge.
        QTest::mouseMove(viewport, start + QPoint(10, 0));
        QVERIFY(w->gridModel()->isPicked());
        // The pointer rests three pixels inside the right edge and shifts down by 0, 1 and 0
        // pixels, so each event is a real movement and not a repeat of the last position.
        for (int i = 0; i < 3; ++i)
            QTest::mouseMove(viewport, edge + QPoint(0, i % 2));
        QVERIFY(bar->value() > 0);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centreOf(w, cell(w, 1, 1, 1)));
        QVERIFY(!w->gridModel()->isPicked()); // let go over another class: nothing moves
        QVERIFY(!w->hasUnsavedEdit());
    }

    // The first lock asks to add the lock table. Declined, the lock holds
    // in the window only; agreed, 保存 stores it and the grid opened again
    // shows it. Either way the locked lesson does not move.
    void lockedLessonStaysPut_data()
    {
        // Each row runs the test once with its own init and cleanup, so both answers start from a
        // database without the lock table.
        QTest::addColumn<int>("answer");
        QTest::newRow("table added") << shell::vbYes;
        QTest::newRow("table declined") << shell::vbNo;
    }

    void lockedLessonStaysPut()
    {
        QFETCH(int, answer);
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        w->Grid1->setCurrentIndex(cell(w, 0, 1, 1));
        // The question is raised inside the click, so its answer has to be waiting already.
        m_ui.answerNext(answer);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY(m_ui.lastText().startsWith(QStringLiteral("数据库中还没有存放锁定的课的表（lessonlock）。现在添加吗？")));
        // The button's caption follows the current cell: with a locked lesson under it, it offers
        // to unlock.
        QCOMPARE(w->Command1->text(), QStringLiteral("解锁(&L)"));
        QCOMPARE(cell(w, 0, 1, 1).data().toString(), QStringLiteral("数学 (锁)\n周明远"));
        // Friday 5 would otherwise take this lesson, as the printing test moves it there, so the
        // lock alone is what refuses it.
        const QModelIndex to = cell(w, 0, 5, 5);
        dragOver(w, cell(w, 0, 1, 1), to);
        QCOMPARE(to.data(Qt::ToolTipRole).toString(), QStringLiteral("数学 已锁定，不能移动"));
        QTest::mouseRelease(w->Grid1->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(w, to));
        QVERIFY(to.data().toString().isEmpty());
        // Queries the database anew on each call, giving 1 when the lock table exists and 0 when
        // it does not.
        const auto tables = [this] {
            return m_db->scalar(QStringLiteral("select count(*) from sqlite_master where name = 'lessonlock'")).toInt();
        };
        if (answer == shell::vbNo) {
            QCOMPARE(tables(), 0);
            // Without a table there is nowhere to store the lock, so it does not count as an
            // unsaved change although it still holds in the window.
            QVERIFY(!w->hasUnsavedEdit());
            // Asked once only.
            w->Grid1->setCurrentIndex(cell(w, 0, 2, 1));
            // Locking a second lesson leaves the message count at 1, because the window remembers
            // that the table was declined.
            QTest::mouseClick(w->Command1, Qt::LeftButton);
            QCOMPARE(m_ui.messages.size(), 1);
            return;
        }
        // The table is created as soon as the user agrees, while the lock itself waits as an
        // unsaved edit until it is saved.
        QCOMPARE(tables(), 1);
        QVERIFY(w->hasUnsavedEdit());
        QVERIFY(w->Command4->isEnabled());
        QTest::mouseClick(w->Command4, Qt::LeftButton);
        QVERIFY(!w->hasUnsavedEdit());
        QCOMPARE(m_db->rows(QStringLiteral("select cclasscode, itimew, itimen, csjname from lessonlock")),
                 (QList<QVariantList>{{"1.1", 1, 1, "数学"}}));
        QVERIFY(w->close());
        // The old window is discarded so that the next one has to read the lock from the database
        // and cannot show it from memory.
        discardAllWindows();
        w = openGrid();
        QVERIFY(w);
        QCOMPARE(cell(w, 0, 1, 1).data().toString(), QStringLiteral("数学 (锁)\n周明远"));
    }

    // The sheet printed is the grid as shown, moves not yet saved included.
    void printShowsTheGridAsItIs()
    {
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        // Moves the lesson directly in the grid's data, from Monday 1 to Friday 5 in the first
        // row, and leaves it unsaved; the return value tells whether the move was accepted.
        QVERIFY(w->grid()->move(0, week::slotOf(1, 1), week::slotOf(5, 5)));
        const auto school = w->shownSchool();
        QVERIFY(school);
        QCOMPARE(school->classes().size(), 2);
        QCOMPARE(school->classes().at(0).code, QStringLiteral("1.1"));
        // Subjects are indexed by slot, so the moved lesson has to appear at its new slot with its
        // teacher and be gone from the old one.
        QCOMPARE(school->classes().at(0).subjects[week::slotOf(5, 5)], QStringLiteral("数学"));
        QCOMPARE(school->classes().at(0).teacherAt(week::slotOf(5, 5)), QStringLiteral("周明远"));
        QVERIFY(school->classes().at(0).subjects[week::slotOf(1, 1)].isEmpty());
        QTest::mouseClick(w->Command6, Qt::LeftButton);
        // The preview is looked up by object name after the click has returned, which works only
        // because showing it does not block the caller.
        auto *preview = w->findChild<QPrintPreviewDialog *>(QStringLiteral("gridPreview"));
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("年级课表"));
        preview->close();
    }

    void teacherFilterHighlightsTheirLessons()
    {
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        // Setting the text is enough to apply the filter; no Enter or list choice is needed.
        w->Combo2->setEditText(QStringLiteral("周明远"));
        // The two lessons are Monday 1 in 1.1 and Monday 2 in 1.2, so the count runs over all
        // shown classes and not just one row.
        QCOMPARE(w->Label3->text(), QStringLiteral("周明远：本表 2 节"));
        QCOMPARE(cell(w, 1, 1, 2).data(Qt::BackgroundRole).value<QColor>(), GridModel::filterColour());
        // Tuesday 1 is taught by 李华, and a cell that does not match gets no background at all
        // instead of a neutral colour.
        QVERIFY(!cell(w, 0, 2, 1).data(Qt::BackgroundRole).isValid());
    }

    // Another seat changed 1.2 meanwhile: it is refused by name, 1.1 saved,
    // and closing asks about what is still unsaved.
    // 课程安排's 年级课表 button opens the grid on the grade of the class
    // chosen there, that class's row current; again with the grid open, on
    // another grade.
    void arrangementButtonOpensTheGridOnTheClass()
    {
        auto *arrange = qobject_cast<arrangement::ArrangementWindow *>(
            shell::forms().show(arrangement::ArrangementWindow::kFormName));
        QVERIFY(arrange);
        QVERIFY(arrange->cmdGradeGrid);
        QCOMPARE(arrange->cmdGradeGrid->text(), QStringLiteral("年级课表"));
        // The first combo takes the grade and the second the class within it, so 1 and 2 stand for
        // class 1.2, which is row 1 of its grade.
        retype(arrange->Combo1[0], QStringLiteral("1"));
        retype(arrange->Combo1[1], QStringLiteral("2"));
        QTest::mouseClick(arrange->cb[arrangement::ArrangementWindow::View], Qt::LeftButton);
        QTest::mouseClick(arrange->cmdGradeGrid, Qt::LeftButton);
        auto *w = shell::forms().instance<GradeGridWindow>(GradeGridWindow::kFormName);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("1年级"));
        QCOMPARE(w->Grid1->currentIndex().row(), 1);
        QCOMPARE(w->gridModel()->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1.2班"));

        retype(arrange->Combo1[0], QStringLiteral("2"));
        retype(arrange->Combo1[1], QStringLiteral("1"));
        // The view button is not pressed this time: the typed grade and class alone decide where
        // the grid goes.
        QTest::mouseClick(arrange->cmdGradeGrid, Qt::LeftButton);
        // The open window is reused and switched to the other grade, so there is still the same
        // single instance.
        QCOMPARE(shell::forms().instance<GradeGridWindow>(GradeGridWindow::kFormName), w);
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("2年级"));
        QCOMPARE(w->Grid1->currentIndex().row(), 0);
        QCOMPARE(cell(w, 0, 5, 1).data().toString(), QStringLiteral("语文\n李华"));
        QVERIFY(m_ui.messages.isEmpty());
    }

    // Saving works class by class. Both classes are edited here, and 1.2 is then changed through a
    // second connection, so its save is refused while 1.1 goes through.
    void staleClassRefusedOnSaveAndCloseAsks()
    {
        GradeGridWindow *w = openGrid();
        QVERIFY(w);
        QVERIFY(w->grid()->move(0, week::slotOf(1, 1), week::slotOf(5, 5)));
        QVERIFY(w->grid()->move(1, week::slotOf(2, 1), week::slotOf(3, 3)));
        {
            db::Connection other;
            other.Open(db::windowConnectionString(m_db->folder()));
            domain::ClassWeekWriter::ClassWrite change;
            change.classCode = QStringLiteral("1.2");
            // An empty week removes all lessons of 1.2, which makes it easy to tell below whether
            // the refused save wrote anything.
            change.week = domain::ClassWeek{};
            domain::ClassWeekWriter(other).write({change});
        }
        // Reports false when any class was refused, even though another was saved; one message
        // then names both outcomes.
        QVERIFY(!w->onCommand4Clicked());
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY(m_ui.lastText().contains(QStringLiteral("已保存：1.1班")));
        QVERIFY(m_ui.lastText().contains(QStringLiteral("1.2班的课程表已被其他电脑修改")));
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.1")).contains(QStringLiteral("5.5 数学")));
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.2")).isEmpty());
        // The refused class keeps its edit in the window, so the user's work is not lost with the
        // failed save.
        QVERIFY(w->hasUnsavedEdit());

        // 刷新 asks first; answered 是, it shows what the other seat wrote.
        m_ui.answerNext(shell::vbNo);
        QTest::mouseClick(w->Command7, Qt::LeftButton);
        QCOMPARE(m_ui.lastText(), QStringLiteral("重新读取将放弃未保存的修改，是否继续？"));
        // Answering no leaves the edits as they were, so the same button can ask again.
        QVERIFY(w->hasUnsavedEdit());
        m_ui.answerNext(shell::vbYes);
        QTest::mouseClick(w->Command7, Qt::LeftButton);
        QVERIFY(!w->hasUnsavedEdit());
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("1年级"));
        QVERIFY(cell(w, 1, 2, 1).data().toString().isEmpty());
        // The reload stays on the same grade and shows 1.1 with its move to Friday 5, since that
        // part had been saved.
        QCOMPARE(cell(w, 0, 5, 5).data().toString(), QStringLiteral("数学\n周明远"));

        // The reload cleared all edits, so a new one is made to give closing something to ask
        // about.
        QVERIFY(w->grid()->move(0, week::slotOf(5, 5), week::slotOf(5, 6)));
        m_ui.answerNext(shell::vbNo);
        QVERIFY(w->close());
        QCOMPARE(m_ui.messages.last().text, QStringLiteral("年级课表有未保存的修改，是否保存？"));
        // Declining to save still lets the window close, and the last move is dropped: the
        // database has the lesson at Friday 5, not Friday 6.
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.1")).contains(QStringLiteral("5.5 数学")));
        QVERIFY(storedWeek(*m_db, QStringLiteral("1.2")).isEmpty());
    }
};

// The moc include below is needed because a Q_OBJECT class is defined in this source file and not
// in a header.
TARNWELL_TEST_MAIN(TestGradeGridWindow)
#include "tst_gradegridwindow.moc"
