/*
 * Drives the teaching-rule dialogs through their real windows, with simulated clicks, keys and
 * typing, and checks both what the user sees and what lands in the database. Each test builds its
 * own temporary database, queues the answers the user will give, and then opens windows by form
 * name from the shared registry. The rules dialog is reached from the teacher window or from a
 * class's plan dialog. What it saves is then read back by SQL and through the timetable and
 * free-teacher windows. The scripted user interface and the database are shared fields, put back
 * to empty after each test.
 */
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "TestMain.h"
#include "UserTyping.h"

#include "arrangement/ArrangementWindow.h"
#include "arrangement/ArrangementWindows.h"
#include "arrangement/ClashMarks.h"
#include "clashesui/ClashListWindows.h"
#include "clashesui/FreeTeachersWindow.h"
#include "planning/ClassPlanStore.h"
#include "planning/RuleStore.h"
#include "planningui/AutoArrangeWindows.h"
#include "planningui/AvailabilityGrid.h"
#include "planningui/ClassPlanDialog.h"
#include "planningui/PlanningCommands.h"
#include "planningui/RulesDialog.h"
#include "planningui/TeacherRulesCommand.h"
#include "shell/Forms.h"
#include "teachers/TeacherRecordWindow.h"
#include "teachers/TeacherWindows.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <memory>

using arrangement::ArrangementWindow;
using planningui::AvailabilityGrid;
using planningui::RulesDialog;
using teachers::TeacherRecordWindow;

namespace {

// These texts are both the database rows and the strings looked up in the combo boxes and expected
// in messages, so the two uses stay equal by sharing one constant.
const QString kChinese = QStringLiteral("语文");
const QString kMath = QStringLiteral("数学");
const QString kZhang = QStringLiteral("张三");
const QString kLi = QStringLiteral("李四");

using Rows = QList<QVariantList>;

// The cell of a slot, where a user clicks it.
QPoint centreOf(AvailabilityGrid *grid, int weekday, int period)
{
    // The grid has periods as rows and weekdays as columns, both counted from 0 in the model but
    // from 1 here: Wednesday period 5 is row 4, column 2. The point is in viewport coordinates, so
    // clicks using it must go to the viewport, not to the grid itself.
    return grid->visualRect(grid->model()->index(period - 1, weekday - 1)).center();
}

QStringList namesIn(const QTreeWidget *list)
{
    // Rows are taken in display order, so comparing the result with an expected list also checks
    // the sorting.
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared; the helpers above them
// are not slots and are only called. A test must call fixture() before it opens a window or
// touches the database, because the pointer to it is null until then.
class TestRuleWindows : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    // 3.2: 语文 by 张三, 数学 by 李四, 数学 placed on Monday period 1.
    void fixture()
    {
        // Assigning a new object drops any earlier database, so no rows or rule tables carry over
        // from another test.
        m_db = std::make_unique<TempDatabase>();
        for (const QString &name : {kChinese, kMath})
            QVERIFY(m_db->exec(QStringLiteral("insert into subject values (?)"), {name}));
        for (const QString &name : {kZhang, kLi})
            QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, '', '')"), {name}));
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {"3.2", kChinese, kZhang}));
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {"3.2", kMath, kLi}));
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {"3.2", 1, 1, kMath}));
    }

    int ruleTables()
    {
        // SQLite lists the tables that exist in sqlite_master, so the count runs from 0, before
        // the user has agreed to create them, to 4, when all are there.
        return m_db
            ->scalar(QStringLiteral("select count(*) from sqlite_master where name in"
                                    " ('teacherrule', 'subjectrule', 'classrule', 'blockrule')"))
            .toInt();
    }

    TeacherRecordWindow *openTeachers()
    {
        // The cast gives null if the form shown is not of this class, which the callers can check.
        return qobject_cast<TeacherRecordWindow *>(shell::forms().show(TeacherRecordWindow::kFormName));
    }

    static planningui::TeacherRulesCommand *rulesOf(TeacherRecordWindow *w)
    {
        // The command object is a child of the teacher window and is found by its object name, so
        // renaming that object breaks this lookup.
        return w->findChild<planningui::TeacherRulesCommand *>(QStringLiteral("TeacherRulesCommand"));
    }

    RulesDialog *openRules(TeacherRecordWindow *w)
    {
        // Answers must be queued before this call, because the question about creating the tables
        // comes up during the click. The result is null when the user declines and no dialog is
        // made.
        QTest::mouseClick(rulesOf(w)->button(), Qt::LeftButton);
        return w->findChild<RulesDialog *>();
    }

private slots:
    void initTestCase()
    {
        // Runs once before the tests. Windows are later asked for by form name alone, so each
        // module has to register its forms first.
        teachers::registerTeacherWindows(shell::forms());
        arrangement::registerArrangementWindows(shell::forms());
        planningui::registerAutoArrangeWindows(shell::forms());
        clashesui::registerClashListWindows(shell::forms());
    }

    void cleanup()
    {
        // Runs after each test, also a failed one. The windows go first, while the database they
        // were opened on still exists; the database goes last.
        discardAllWindows();
        m_ui.reset();
        m_db.reset();
    }

    // 排课规则 on 教员入库 comes after every original control, over none of them.
    void teacherWindowGetsItsButtonAfterTheOriginals()
    {
        fixture();
        TeacherRecordWindow *w = openTeachers();
        QVERIFY(w);
        QPushButton *button = rulesOf(w)->button();
        QVERIFY(button->isVisible());
        QList<QWidget *> order;
        // The focus chain is a ring, so the walk starts after the window and ends on coming back
        // to it. It also passes widgets that Tab never stops at, which the policy test filters
        // out.
        for (QWidget *at = w->nextInFocusChain(); at != w; at = at->nextInFocusChain()) {
            if (at->focusPolicy() & Qt::TabFocus)
                order << at;
        }
        QVERIFY(order.contains(button));
        QCOMPARE(order.indexOf(button), order.indexOf(w->queryComm) + 1);
        // Widgets may have different parents, so both rectangles are converted to window
        // coordinates before they are compared.
        const QRect mine(button->mapTo(w, QPoint(0, 0)), button->size());
        for (QWidget *other : w->findChildren<QWidget *>()) {
            // Skipped are widgets that overlap the button by nature, its ancestors and children,
            // along with hidden ones, unnamed ones and the frames that serve as containers.
            if (other == button || other->isAncestorOf(button) || !other->isVisible() || other->objectName().isEmpty()
                || other->objectName().startsWith(QLatin1String("Frame")) || button->isAncestorOf(other))
                continue;
            const QRect theirs(other->mapTo(w, QPoint(0, 0)), other->size());
            QVERIFY2(!mine.intersects(theirs), qPrintable("排课规则 over " + other->objectName()));
        }
        // It works in both modes: the editing switch leaves it alone.
        QTest::mouseClick(w->Command2[TeacherRecordWindow::Modify], Qt::LeftButton);
        QVERIFY(button->isEnabled());
    }

    void theTablesComeOnlyOnYesAndAreAskedForOnce()
    {
        fixture();
        TeacherRecordWindow *w = openTeachers();
        // First pass: the user says no, so there is one yes/no question, no dialog and no table.
        m_ui.answerNext(shell::vbNo);
        QVERIFY(!openRules(w));
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages[0].buttons, shell::MsgButtons::YesNo);
        QCOMPARE(ruleTables(), 0);

        // Clears the recorded messages, so that the count below covers the second attempt alone.
        m_ui.reset();
        m_ui.answerNext(shell::vbYes);
        RulesDialog *dialog = openRules(w);
        QVERIFY(dialog);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(ruleTables(), 4);
        // The teacher on show is the one the rules open on.
        QCOMPARE(dialog->ComboTeacher->currentText(), w->boxText(0).trimmed());
        // The closed dialog may be deleted only once the event loop runs, so the next line waits
        // for it to go. Without that wait, the lookup in openRules() could return the old dialog.
        dialog->close();
        QTRY_VERIFY(!w->findChild<RulesDialog *>());
        m_ui.reset();
        QVERIFY(openRules(w));
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(m_ui.unscriptedQuestions, 0);
    }

    // The office sets 李四 not teaching on Monday period 1, in the grid, by
    // click and by key; 课程安排 marks his 数学 there, and 空闲教师查询
    // leaves him out of that period.
    void anUnavailableTeacherIsMarkedAndLeftOut()
    {
        fixture();
        TeacherRecordWindow *w = openTeachers();
        m_ui.answerNext(shell::vbYes);
        RulesDialog *dialog = openRules(w);
        QVERIFY(dialog);
        dialog->ComboTeacher->setCurrentIndex(dialog->ComboTeacher->findText(kLi));
        AvailabilityGrid *grid = dialog->GridTeacher;
        // Each click moves the slot one state on: free, then rather not, then never. Slot 0 is
        // Monday period 1.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 1, 1));
        QCOMPARE(grid->state(0), int(RulesDialog::RatherNot));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centreOf(grid, 1, 1));
        QCOMPARE(grid->state(0), int(RulesDialog::Never));
        // Tuesday period 3 by keyboard: rather not.
        grid->setFocus();
        // setCurrentCell takes row then column from 0, so (2, 1) is period 3 on Tuesday. Keys go
        // to the grid, unlike the clicks, which go to its viewport.
        grid->setCurrentCell(2, 1);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(grid->state(planning::slotOf(2, 3)), int(RulesDialog::RatherNot));
        // Friday period 2, where he has no lesson: never.
        grid->setCurrentCell(1, 4);
        QTest::keyClick(grid, Qt::Key_Space);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(grid->state(planning::slotOf(5, 2)), int(RulesDialog::Never));
        dialog->SpinMaxDay->setValue(4);
        QTest::mouseClick(dialog->cmdSaveTeacher, Qt::LeftButton);
        // The one message is the earlier question about the tables; saving adds none.
        QVERIFY2(m_ui.messages.size() == 1, qPrintable(m_ui.lastText()));
        // The week is stored as one digit per slot, five weekdays to a period: slot = (period - 1)
        // * 5 + weekday - 1. Monday period 1 is position 0, Friday period 2 is 5 + 4 = 9 and
        // Tuesday period 3 is 10 + 1 = 11. With 2 for never and 1 for rather not, that gives
        // 200000000201.
        QCOMPARE(m_db->rows(QStringLiteral("select cteacher, substr(cweek, 1, 12), nmaxday from teacherrule")),
                 (Rows{{kLi, QStringLiteral("200000000201"), 4}}));

        auto *a = qobject_cast<ArrangementWindow *>(shell::forms().show(ArrangementWindow::kFormName));
        QVERIFY(a);
        // Class 3.2 is entered as two parts, 3 and 2, and its timetable is loaded by the View
        // button.
        retype(a->Combo1[0], QStringLiteral("3"));
        retype(a->Combo1[1], QStringLiteral("2"));
        QTest::mouseClick(a->cb[ArrangementWindow::View], Qt::LeftButton);
        QCOMPARE(a->Combo3[0]->currentText(), kMath);
        QCOMPARE(a->clashMarks()->closedAt(0), QStringLiteral("李四 星期一第1节不上课"));
        QVERIFY2(a->Combo3[0]->toolTip().contains(QStringLiteral("李四 星期一第1节不上课")),
                 qPrintable(a->Combo3[0]->toolTip()));
        // The colour is read for the active palette group by name, so the result does not depend
        // on whether the window has the focus.
        QCOMPARE(a->Combo3[0]->palette().color(QPalette::Active, QPalette::Base), arrangement::ClashMarks::markColour());
        // 数学 moved to Tuesday period 1 is no longer marked; 李四 is free to teach then.
        QTest::mouseClick(a->cb[ArrangementWindow::Modify], Qt::LeftButton);
        // The marks follow the typing without a save. Combo3 is indexed by slot, so 0 is Monday
        // period 1, 1 is Tuesday period 1 and 5 is Monday period 2.
        retype(a->Combo3[0], QString());
        retype(a->Combo3[1], kMath);
        QVERIFY(a->clashMarks()->closedAt(0).isEmpty());
        QVERIFY(a->clashMarks()->closedAt(1).isEmpty());
        QVERIFY(!a->Combo3[1]->toolTip().contains(QStringLiteral("不上课")));
        // Typed back onto Monday period 1, the mark comes back at once.
        retype(a->Combo3[5], kMath); // Monday period 2
        QVERIFY(a->clashMarks()->closedAt(5).isEmpty());
        retype(a->Combo3[0], kMath);
        QCOMPARE(a->clashMarks()->closedAt(0), QStringLiteral("李四 星期一第1节不上课"));

        auto *free = qobject_cast<clashesui::FreeTeachersWindow *>(
            shell::forms().show(clashesui::FreeTeachersWindow::kFormName));
        QVERIFY(free);
        // The two boxes count differently: the weekday index starts at 0 for Monday, while the
        // period index equals the period number.
        free->Combo1->setCurrentIndex(4); // Friday
        free->Combo2->setCurrentIndex(2); // period 2: 李四 never teaches then
        QTest::mouseClick(free->Command1, Qt::LeftButton);
        QCOMPARE(namesIn(free->List1), QStringList{kZhang});
        // Same Friday, one period later: 李四 is listed again, so the refusal holds for its own slot
        // and not for the whole day.
        free->Combo2->setCurrentIndex(3); // period 3
        QTest::mouseClick(free->Command1, Qt::LeftButton);
        QCOMPARE(namesIn(free->List1), (QStringList{kZhang, kLi}));
        free->Combo1->setCurrentIndex(1); // Tuesday period 3: rather not is no refusal
        QTest::mouseClick(free->Command1, Qt::LeftButton);
        QCOMPARE(namesIn(free->List1), (QStringList{kZhang, kLi}));
    }

    // Edits are not dropped unasked: choosing another teacher or closing
    // asks; 是 saves them, 否 drops them.
    void unsavedEditsAreAskedAbout()
    {
        fixture();
        TeacherRecordWindow *w = openTeachers();
        m_ui.answerNext(shell::vbYes);
        RulesDialog *dialog = openRules(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->ComboTeacher->currentText(), kZhang);
        // Drops the question about the tables, so the message counts from here on are questions
        // about unsaved edits only.
        m_ui.reset();
        dialog->GridTeacher->cycle(planning::slotOf(4, 7));
        // The question is raised while the selection is changing, so its answer has to be queued
        // before the index is set.
        m_ui.answerNext(shell::vbYes);
        dialog->ComboTeacher->setCurrentIndex(dialog->ComboTeacher->findText(kLi));
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastText(), QStringLiteral("张三 的规则改过，还没有保存。现在保存吗？"));
        // The edit is saved under the teacher being left, 张三, although the box already points at
        // 李四.
        QCOMPARE(m_db->scalar(QStringLiteral("select cteacher from teacherrule")), QVariant(kZhang));
        QCOMPARE(dialog->GridTeacher->state(planning::slotOf(4, 7)), int(RulesDialog::Free)); // 李四's week shown
        // Unchanged: no question.
        dialog->ComboTeacher->setCurrentIndex(dialog->ComboTeacher->findText(kZhang));
        QCOMPARE(m_ui.messages.size(), 1);
        // Coming back shows the saved state, one step on from free, which proves the week was read
        // again from the table.
        QCOMPARE(dialog->GridTeacher->state(planning::slotOf(4, 7)), int(RulesDialog::RatherNot));
        dialog->SpinMaxDay->setValue(3);
        m_ui.answerNext(shell::vbNo);
        QTest::mouseClick(dialog->cmdClose, Qt::LeftButton);
        // Counted since the reset above: one question for the change of teacher and one for
        // closing.
        QCOMPARE(m_ui.messages.size(), 2);
        QTRY_VERIFY(!w->findChild<RulesDialog *>());
        // The row saved earlier for 张三 still has its 0; the 3 typed before closing was dropped
        // with the answer no.
        QCOMPARE(m_db->scalar(QStringLiteral("select nmaxday from teacherrule")).toInt(), 0);
        QCOMPARE(m_ui.unscriptedQuestions, 0);
    }

    // From 课时设置: the class's holes and a subject group's blocked slots.
    void planDialogOpensTheClassAndGroupRules()
    {
        fixture();
        // 张三 has 数学 in 3.1, only 语文 here.
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {"3.1", kMath, kZhang}));
        {
            // The plan table is made beforehand, so the only question counted below is the one
            // about the rule tables. The block ends the connection's scope before any window
            // opens.
            db::Connection conn;
            conn.Open(db::windowConnectionString(m_db->folder()));
            planning::ClassPlanStore(conn).createTable();
        }
        auto *a = qobject_cast<ArrangementWindow *>(shell::forms().show(ArrangementWindow::kFormName));
        retype(a->Combo1[0], QStringLiteral("3"));
        retype(a->Combo1[1], QStringLiteral("2"));
        QTest::mouseClick(a->cb[ArrangementWindow::View], Qt::LeftButton);
        QTest::mouseClick(planningui::PlanningCommands::of(*a)->planButton(), Qt::LeftButton);
        // The dialogs are nested: the plan dialog is found under the timetable window, and the
        // rules dialog under the plan dialog.
        auto *plan = a->findChild<planningui::ClassPlanDialog *>();
        QVERIFY(plan);
        m_ui.answerNext(shell::vbYes);
        QTest::mouseClick(plan->cmdRules, Qt::LeftButton);
        auto *dialog = plan->findChild<RulesDialog *>();
        QVERIFY(dialog);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(dialog->ComboTeacher->currentText(), kZhang); // 语文's teacher, the first subject shown
        dialog->ComboHoles->setCurrentIndex(1);
        // Class, subject and group rules each have their own save button, and each is pressed
        // before the next part is edited.
        QTest::mouseClick(dialog->cmdSaveClass, Qt::LeftButton);
        dialog->ComboSubject->setCurrentIndex(dialog->ComboSubject->findText(kMath));
        dialog->ComboPart->setCurrentIndex(1);
        dialog->SpinDoubles->setValue(2);
        QTest::mouseClick(dialog->cmdSaveSubject, Qt::LeftButton);
        // The name is typed, not picked from the list, which is how a new group is made. Item 1 of
        // the subject list is 数学, as the saved row confirms.
        dialog->ComboGroup->setEditText(QStringLiteral("数学教研活动"));
        dialog->ListGroupSubjects->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog->GridGroup->viewport(), Qt::LeftButton, {},
                          centreOf(dialog->GridGroup, 3, 5)); // Wednesday period 5
        QTest::mouseClick(dialog->cmdSaveGroup, Qt::LeftButton);
        // Still the single question about the tables: none of the three saves asked anything.
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_db->rows(QStringLiteral("select cclasscode, lnoholes from classrule")), (Rows{{"3.2", 1}}));
        QCOMPARE(m_db->rows(QStringLiteral("select csjname, ipart, ndoubles, lapart from subjectrule")),
                 (Rows{{kMath, 1, 2, 0}}));
        const Rows group = m_db->rows(QStringLiteral("select cgroup, csjname, cweek from blockrule"));
        QCOMPARE(group.size(), 1);
        QCOMPARE(group[0].value(0).toString(), QStringLiteral("数学教研活动"));
        QCOMPARE(group[0].value(1).toString(), kMath);
        // One click is enough to block a slot in the group grid, where the teacher grid needs two
        // to reach 2. The first 2 must stand at Wednesday period 5, position 4 * 5 + 2 = 22.
        QCOMPARE(group[0].value(2).toString().indexOf(u'2'), planning::slotOf(3, 5));
        QCOMPARE(dialog->ComboGroup->currentText(), QStringLiteral("数学教研活动"));

        // 李四's 数学 on Wednesday period 5, saved, is marked with the group's name (the rules are read
        // again with the other classes after a save).
        QTest::mouseClick(a->cb[ArrangementWindow::Modify], Qt::LeftButton);
        retype(a->Combo3[planning::slotOf(3, 5)], kMath);
        QTest::mouseClick(a->cb[ArrangementWindow::Save], Qt::LeftButton);
        QCOMPARE(a->clashMarks()->closedAt(planning::slotOf(3, 5)),
                 QStringLiteral("李四 星期三第5节不上课（数学教研活动）"));

        // The group keeps its teachers free wherever they teach 数学: 张三's
        // 语文 there is marked too.
        QTest::mouseClick(a->cb[ArrangementWindow::Modify], Qt::LeftButton);
        // 张三 teaches only 语文 in this class, but the extra row for 3.1 makes him a 数学 teacher
        // there, so the group's blocked slot applies to him as well.
        retype(a->Combo3[planning::slotOf(3, 5)], kChinese);
        QTest::mouseClick(a->cb[ArrangementWindow::Save], Qt::LeftButton);
        QCOMPARE(a->clashMarks()->closedAt(planning::slotOf(3, 5)),
                 QStringLiteral("张三 星期三第5节不上课（数学教研活动）"));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code that moc generates for it has to
// be included below, after the definition.
TARNWELL_TEST_MAIN(TestRuleWindows)
#include "tst_rulewindows.moc"
