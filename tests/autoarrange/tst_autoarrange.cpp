#include "HostileText.h"
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "TestMain.h"
#include "UserTyping.h"

#include "arrangement/ArrangementUndo.h"
#include "arrangement/ArrangementWindow.h"
#include "arrangement/ClassEdit.h"
#include "arrangement/ArrangementWindows.h"
#include "gradegridui/GradeGridWindow.h"
#include "gradegridui/GradeGridWindows.h"
#include "planningui/AutoArrangeWindows.h"
#include "planningui/ClassPlanDialog.h"
#include "planningui/PlanningCommands.h"
#include "planningui/SolveProgressDialog.h"
#include "backup/Backup.h"
#include "planning/LessonLockStore.h"
#include "clashes/Clashes.h"
#include "data/Connection.h"
#include "shell/Forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <memory>

using arrangement::ArrangementWindow;
using planningui::ClassPlanDialog;

namespace {

const QString kChinese = QStringLiteral("语文");
const QString kMath = QStringLiteral("数学");
const QString kEnglish = QStringLiteral("英语");
const QString kZhang = QStringLiteral("张三");
const QString kLi = QStringLiteral("李四");
const QString kWang = QStringLiteral("王五");
const QString kZhao = QStringLiteral("赵六");

using Rows = QList<QVariantList>;

// How often each subject appears in the shown week.
QHash<QString, int> countsOf(const ArrangementWindow *w)
{
    QHash<QString, int> counts;
    for (const QComboBox *slot : w->Combo3) {
        if (!slot->currentText().isEmpty())
            ++counts[slot->currentText()];
    }
    return counts;
}

} // namespace

class TestAutoArrange : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    // Three subjects; class 3.2 taught by 张三, 李四, 王五, and 3.1 by 李四
    // (数学) and 赵六 (语文, 英语), so 数学 must be kept apart across the two.
    void fixture(bool planTable = true)
    {
        m_db = std::make_unique<TempDatabase>();
        for (const QString &name : {kChinese, kMath, kEnglish})
            QVERIFY(m_db->exec(QStringLiteral("insert into subject values (?)"), {name}));
        for (const QString &name : {kZhang, kLi, kWang, kZhao})
            QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, '', '')"), {name}));
        storeTeacher(QStringLiteral("3.2"), kChinese, kZhang);
        storeTeacher(QStringLiteral("3.2"), kMath, kLi);
        storeTeacher(QStringLiteral("3.2"), kEnglish, kWang);
        storeTeacher(QStringLiteral("3.1"), kChinese, kZhao);
        storeTeacher(QStringLiteral("3.1"), kMath, kLi);
        storeTeacher(QStringLiteral("3.1"), kEnglish, kZhao);
        if (planTable) {
            db::Connection conn;
            conn.Open(db::windowConnectionString(m_db->folder()));
            planning::ClassPlanStore(conn).createTable();
        }
    }

    void storeTeacher(const QString &code, const QString &subject, const QString &teacher)
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {code, subject, teacher}));
    }

    void storeSlot(const QString &code, int slot, const QString &subject)
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                           {code, slot % 5 + 1, slot / 5 + 1, subject}));
    }

    void storePlan(const QString &code, const QList<planning::PlanEntry> &plan)
    {
        db::Connection conn;
        conn.Open(db::windowConnectionString(m_db->folder()));
        planning::ClassPlanStore(conn).savePlan(code, plan);
    }

    Rows slotRows(const QString &code)
    {
        return m_db->rows(QStringLiteral("select itimew, itimen, csjname from classarray where cclasscode = ? "
                                         "order by itimen, itimew"),
                          {code});
    }

    Rows planRows(const QString &code)
    {
        return m_db->rows(QStringLiteral("select csjname, nweekly, nperday from classplan where cclasscode = ? "
                                         "order by rowid"),
                          {code});
    }

    bool hasPlanTable()
    {
        return m_db->scalar(QStringLiteral("select count(*) from sqlite_master where name = 'classplan'")).toInt()
               == 1;
    }

    // The copies made before a proposal was written, in the kept copies' folder.
    QStringList backups() const
    {
        return QDir(backup::backupsFolder(m_db->filePath())).entryList({QStringLiteral("*.mdb")}, QDir::Files);
    }

    int schoolClashCount()
    {
        db::Connection conn;
        conn.Open(db::windowConnectionString(m_db->folder()));
        return int(clashes::Clashes(conn).schoolClashes().size());
    }

    ArrangementWindow *openWindow(const QString &grade, const QString &form, bool editing)
    {
        auto *w = qobject_cast<ArrangementWindow *>(shell::forms().show(ArrangementWindow::kFormName));
        if (!w)
            return nullptr;
        retype(w->Combo1[0], grade);
        retype(w->Combo1[1], form);
        QTest::mouseClick(w->cb[ArrangementWindow::View], Qt::LeftButton);
        if (editing)
            QTest::mouseClick(w->cb[ArrangementWindow::Modify], Qt::LeftButton);
        m_ui.reset();
        return w;
    }

    static planningui::PlanningCommands *planning(ArrangementWindow *w)
    {
        return planningui::PlanningCommands::of(*w);
    }

    ClassPlanDialog *openPlan(ArrangementWindow *w)
    {
        QTest::mouseClick(planning(w)->planButton(), Qt::LeftButton);
        return w->findChild<ClassPlanDialog *>();
    }

private slots:
    void initTestCase()
    {
        arrangement::registerArrangementWindows(shell::forms());
        planningui::registerAutoArrangeWindows(shell::forms());
        gradegridui::registerGradeGridWindows(shell::forms());
    }

    void cleanup()
    {
        discardAllWindows();
        m_ui.reset();
        m_db.reset();
    }

    void commandsFollowTheModeAndLeaveTheLayout()
    {
        fixture();
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), false);
        QVERIFY(w);
        QVERIFY(planning(w)->planButton()->isEnabled());
        QVERIFY(!planning(w)->autoButton()->isEnabled());
        QTest::mouseClick(w->cb[ArrangementWindow::Modify], Qt::LeftButton);
        QVERIFY(planning(w)->autoButton()->isEnabled());
        // In the Tab order after every original control and after 撤销 and 重做.
        QList<QWidget *> order;
        for (QWidget *at = w->nextInFocusChain(); at != w; at = at->nextInFocusChain()) {
            if (qobject_cast<QPushButton *>(at) || qobject_cast<QComboBox *>(at))
                order << at;
        }
        const qsizetype last = order.indexOf(w->Combo3[49]);
        QVERIFY(last >= 0);
        const QList<QWidget *> afterOriginals = order.mid(last + 1) + order.mid(0, order.indexOf(w->Combo1[0]));
        QCOMPARE(afterOriginals, (QList<QWidget *>{w->undo()->undoButton(), w->undo()->redoButton(), w->cmdGradeGrid,
                                                   planning(w)->planButton(), planning(w)->autoButton()}));
        // They lie in 任课表's free middle column, clear of every original control.
        for (QPushButton *button : {planning(w)->planButton(), planning(w)->autoButton(), w->cmdGradeGrid}) {
            const QRect mine(button->mapTo(w, QPoint(0, 0)), button->size());
            for (QWidget *other : w->findChildren<QWidget *>()) {
                if (other == button || other->isAncestorOf(button) || !other->isVisible()
                    || other->objectName().isEmpty() || other->objectName().startsWith(QLatin1String("Frame"))
                    || other->objectName().startsWith(QLatin1String("Shape"))
                    || other->objectName().startsWith(QLatin1String("Combo3"))
                    || other->objectName().startsWith(QLatin1String("Label3")))
                    continue;
                const QRect theirs(other->mapTo(w, QPoint(0, 0)), other->size());
                QVERIFY2(!mine.intersects(theirs), qPrintable(button->objectName() + " over " + other->objectName()));
            }
        }
    }

    void missingTableIsAddedOnlyOnYes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("no") << shell::vbNo;
        QTest::newRow("yes") << shell::vbYes;
    }

    void missingTableIsAddedOnlyOnYes()
    {
        QFETCH(int, answer);
        fixture(false);
        const Rows before = m_db->rows(QStringLiteral("select name from sqlite_master order by name"));
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), false);
        QVERIFY(w);
        m_ui.answerNext(answer);
        ClassPlanDialog *dialog = openPlan(w);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages[0].buttons, shell::MsgButtons::YesNo);
        QVERIFY(m_ui.messages[0].text.contains(QStringLiteral("classplan")));
        QCOMPARE(m_ui.unscriptedQuestions, 0);
        if (answer == shell::vbNo) {
            QVERIFY(!dialog);
            QVERIFY(!hasPlanTable());
            QCOMPARE(m_db->rows(QStringLiteral("select name from sqlite_master order by name")), before);
            // Without the table the window works as ever.
            QTest::mouseClick(w->cb[ArrangementWindow::Modify], Qt::LeftButton);
            retype(w->Combo3[0], kMath);
            QTest::mouseClick(w->cb[ArrangementWindow::Save], Qt::LeftButton);
            QCOMPARE(slotRows(QStringLiteral("3.2")), (Rows{{1, 1, kMath}}));
        } else {
            QVERIFY(dialog);
            QVERIFY(dialog->isVisible());
            QVERIFY(hasPlanTable());
            QVERIFY(planRows(QStringLiteral("3.2")).isEmpty());
        }
    }

    void planDialogSavesAndCopiesToTheGrade()
    {
        fixture();
        storePlan(QStringLiteral("4.1"), {{kMath, 3, 1}});
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), false);
        ClassPlanDialog *dialog = openPlan(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("课时设置"));
        QCOMPARE(dialog->classCode(), QStringLiteral("3.2"));
        QCOMPARE(dialog->LabelSubject.size(), 3);
        QCOMPARE(dialog->LabelSubject[1]->text(), kMath);
        // Nothing planned yet: no periods, the default daily maximum.
        QCOMPARE(dialog->SpinWeekly[1]->value(), 0);
        QCOMPARE(dialog->SpinPerDay[1]->value(), 2);
        QCOMPARE(dialog->SpinWeekly[1]->maximum(), 10);

        dialog->SpinWeekly[0]->setValue(6);
        dialog->SpinWeekly[1]->setValue(5);
        dialog->SpinPerDay[1]->setValue(1);
        dialog->SpinWeekly[2]->setValue(4);
        QVERIFY(dialog->LabelTotal->text().contains(QStringLiteral("15")));
        QTest::mouseClick(dialog->cmdSave, Qt::LeftButton);
        QVERIFY(m_ui.messages.isEmpty());
        const Rows plan{{kChinese, 6, 2}, {kMath, 5, 1}, {kEnglish, 4, 2}};
        QCOMPARE(planRows(QStringLiteral("3.2")), plan);

        // A second save says so once, and the dialog keeps its width.
        const int width = dialog->width();
        QTest::mouseClick(dialog->cmdSave, Qt::LeftButton);
        QVERIFY(dialog->LabelTotal->text().endsWith(QStringLiteral("合计每周 15 节（一周 50 节），已保存")));
        QCOMPARE(dialog->LabelTotal->text().count(QStringLiteral("已保存")), 1);
        QCOMPARE(dialog->width(), width);
        dialog->SpinWeekly[2]->setValue(3);
        QCOMPARE(dialog->LabelTotal->text(), QStringLiteral("合计每周 14 节（一周 50 节）"));
        dialog->SpinWeekly[2]->setValue(4);
        QTest::mouseClick(dialog->cmdSave, Qt::LeftButton);

        // Copying asks first, naming the classes the grade has (teachers or
        // lessons): 3.1 and 3.5, not every class number; No copies nothing.
        storeSlot(QStringLiteral("3.5"), 0, kMath);
        m_ui.answerNext(shell::vbNo);
        QTest::mouseClick(dialog->cmdCopy, Qt::LeftButton);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("这 2 个班吗？\n3.1、3.5\n")), qPrintable(m_ui.lastText()));
        QVERIFY(planRows(QStringLiteral("3.1")).isEmpty());
        m_ui.answerNext(shell::vbYes);
        QTest::mouseClick(dialog->cmdCopy, Qt::LeftButton);
        QCOMPARE(m_ui.unscriptedQuestions, 0);
        QCOMPARE(planRows(QStringLiteral("3.1")), plan);
        QCOMPARE(planRows(QStringLiteral("3.5")), plan);
        for (int form = 3; form <= 20; ++form) {
            if (form != 5)
                QVERIFY(planRows(QStringLiteral("3.%1").arg(form)).isEmpty());
        }
        QCOMPARE(planRows(QStringLiteral("4.1")), (Rows{{kMath, 3, 1}}));
        QVERIFY(m_ui.lastText().contains(QStringLiteral("2 个班：\n3.1、3.5")));

        // Opened again, for another class of the grade, the plan shows.
        dialog->close();
        QTRY_VERIFY(!w->findChild<ClassPlanDialog *>());
        retype(w->Combo1[1], QStringLiteral("1"));
        dialog = openPlan(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->SpinWeekly[1]->value(), 5);
        QCOMPARE(dialog->SpinPerDay[1]->value(), 1);

        // A plan is cleared for the class, after a question; then for the grade.
        m_ui.reset();
        m_ui.answerNext(shell::vbNo);
        QTest::mouseClick(dialog->cmdClear, Qt::LeftButton);
        QCOMPARE(planRows(QStringLiteral("3.1")), plan);
        m_ui.answerNext(shell::vbYes);
        QTest::mouseClick(dialog->cmdClear, Qt::LeftButton);
        QVERIFY(planRows(QStringLiteral("3.1")).isEmpty());
        QCOMPARE(dialog->SpinWeekly[1]->value(), 0);
        QVERIFY(dialog->LabelTotal->text().endsWith(QStringLiteral("，已清除")));
        QCOMPARE(planRows(QStringLiteral("3.2")), plan);
        m_ui.answerNext(shell::vbYes);
        QTest::mouseClick(dialog->cmdClearGrade, Qt::LeftButton);
        QCOMPARE(m_ui.unscriptedQuestions, 0);
        for (const QString &code : {QStringLiteral("3.2"), QStringLiteral("3.5")})
            QVERIFY(planRows(code).isEmpty());
        QCOMPARE(planRows(QStringLiteral("4.1")), (Rows{{kMath, 3, 1}}));
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("2 个班")), qPrintable(m_ui.lastText()));
    }

    // A subject or class as typed, markup and '&' included, on the screen
    // and to a screen reader.
    void planDialogShowsNamesAsTyped_data() { addHostileNames(); }

    void planDialogShowsNamesAsTyped()
    {
        QFETCH(QString, name);
        fixture();
        db::Connection conn;
        conn.Open(db::windowConnectionString(m_db->folder()));
        ClassPlanDialog dialog(conn, name + QStringLiteral(".2"), {name, kMath});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(labelShowsLiterally(dialog.LabelSubject[0], name));
        QCOMPARE(spokenName(dialog.SpinWeekly[0]), name + QStringLiteral(" 每周节数"));
        QVERIFY(labelShowsLiterally(dialog.LabelClass, dialog.LabelClass->text()));
        QVERIFY(dialog.LabelClass->text().startsWith(name + QStringLiteral(".2班")));
        QVERIFY(m_ui.messages.isEmpty());
    }

    void classProposalFillsOnlyTheEmptySlots()
    {
        fixture();
        storePlan(QStringLiteral("3.2"), {{kChinese, 4, 2}, {kMath, 5, 1}, {kEnglish, 3, 2}});
        // 李四 teaches 3.1 on Monday and Tuesday, periods 1 to 4.
        QList<int> liBusy;
        for (int period = 1; period <= 4; ++period) {
            for (int weekday = 1; weekday <= 2; ++weekday) {
                liBusy << 5 * (period - 1) + (weekday - 1);
                storeSlot(QStringLiteral("3.1"), liBusy.last(), kMath);
            }
        }
        // A stored lesson of 3.2 and one typed, not saved: both stay.
        storeSlot(QStringLiteral("3.2"), 12, kEnglish);
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), true);
        QVERIFY(w->isEditing());
        retype(w->Combo3[20], kChinese);
        QVERIFY(w->timetableChanged());
        const Rows stored = slotRows(QStringLiteral("3.2"));

        QTest::mouseClick(planning(w)->autoButton(), Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("放入了 10 节课")), qPrintable(m_ui.lastText()));
        QCOMPARE(m_ui.busyLog, (QList<bool>{true, false}));
        QCOMPARE(w->Combo3[12]->currentText(), kEnglish);
        QCOMPARE(w->Combo3[20]->currentText(), kChinese);
        const QHash<QString, int> counts = countsOf(w);
        QCOMPARE(counts.value(kChinese), 4);
        QCOMPARE(counts.value(kMath), 5);
        QCOMPARE(counts.value(kEnglish), 3);
        // 数学 once a day, never when 李四 is in 3.1.
        std::array<int, 5> mathPerDay{};
        for (int slot = 0; slot < 50; ++slot) {
            if (w->Combo3[slot]->currentText() == kMath) {
                ++mathPerDay[slot % 5];
                QVERIFY2(!liBusy.contains(slot), qPrintable(QString::number(slot)));
            }
        }
        QCOMPARE(mathPerDay, (std::array<int, 5>{1, 1, 1, 1, 1}));
        // A proposal, not a save.
        QVERIFY(w->isEditing());
        QCOMPARE(slotRows(QStringLiteral("3.2")), stored);

        QTest::mouseClick(w->cb[ArrangementWindow::Save], Qt::LeftButton);
        QVERIFY(!w->timetableChanged());
        Rows expected;
        for (int slot = 0; slot < 50; ++slot) {
            if (!w->Combo3[slot]->currentText().isEmpty())
                expected << QVariantList{slot % 5 + 1, slot / 5 + 1, w->Combo3[slot]->currentText()};
        }
        QCOMPARE(expected.size(), 12);
        QCOMPARE(slotRows(QStringLiteral("3.2")), expected);
        QCOMPARE(schoolClashCount(), 0);
    }

    static QList<int> proposedSlots(const ArrangementWindow *w)
    {
        QList<int> found;
        for (int i = 0; i < ArrangementWindow::kSlots; ++i) {
            const auto *mark = w->Combo3[i]->lineEdit()->findChild<QWidget *>(QStringLiteral("ProposedMark"));
            const bool seen = mark && !mark->isHidden();
            if (seen != w->classEdit()->isProposed(i))
                return {-1};
            if (seen)
                found << i;
        }
        return found;
    }

    // The slots a class's proposal filled stay marked until it is saved,
    // undone (one step), cancelled, or the slot retyped.
    void proposedSlotsAreMarkedUntilSavedOrUndone_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<int>("stillMarked");
        QTest::newRow("saved") << QStringLiteral("save") << 0;
        QTest::newRow("undone by the key") << QStringLiteral("undo") << 0;
        QTest::newRow("cancelled") << QStringLiteral("cancel") << 0;
        QTest::newRow("one retyped") << QStringLiteral("retype") << 2;
    }

    void proposedSlotsAreMarkedUntilSavedOrUndone()
    {
        QFETCH(QString, then);
        QFETCH(int, stillMarked);
        fixture();
        storePlan(QStringLiteral("3.2"), {{kMath, 3, 1}});
        storeSlot(QStringLiteral("3.2"), 12, kEnglish);
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), true);
        QVERIFY(w->isActiveWindow() || QTest::qWaitForWindowActive(w));
        retype(w->Combo3[20], kChinese);
        QTest::mouseClick(planning(w)->autoButton(), Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("放入了 3 节课")), qPrintable(m_ui.lastText()));
        const QList<int> marked = proposedSlots(w);
        QCOMPARE(marked.size(), 3);
        for (int slot : marked)
            QCOMPARE(w->Combo3[slot]->currentText(), kMath);
        QVERIFY(!marked.contains(12) && !marked.contains(20));

        if (then == u"save") {
            QTest::mouseClick(w->cb[ArrangementWindow::Save], Qt::LeftButton);
            QCOMPARE(slotRows(QStringLiteral("3.2")).size(), 5);
        } else if (then == u"undo") {
            w->Combo3[20]->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(countsOf(w).value(kMath), 0);
            QCOMPARE(w->Combo3[20]->currentText(), kChinese); // the typed step is its own
        } else if (then == u"cancel") {
            QTest::mouseClick(w->cb[ArrangementWindow::Cancel], Qt::LeftButton);
        } else {
            retype(w->Combo3[marked.first()], kEnglish);
        }
        QCOMPARE(proposedSlots(w).size(), stillMarked);
    }

    // Teachers typed and not saved: the search would not know them.
    void unsavedTeachersAreToBeSavedFirst()
    {
        fixture();
        storePlan(QStringLiteral("3.2"), {{kMath, 2, 1}});
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), true);
        retype(w->Combo2[1], kZhao);
        QTest::mouseClick(planning(w)->autoButton(), Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("先保存本班的任课教师")), qPrintable(m_ui.lastText()));
        QVERIFY(countsOf(w).isEmpty());
        QVERIFY(!w->timetableChanged());

        // Typed back to the stored teacher, nothing is unsaved.
        retype(w->Combo2[1], kLi);
        m_ui.reset();
        QTest::mouseClick(planning(w)->autoButton(), Qt::LeftButton);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("放入了 2 节课")), qPrintable(m_ui.lastText()));
        QCOMPARE(countsOf(w).value(kMath), 2);
    }

    void proposalWithoutAPlanOrNothingToFillSaysSo()
    {
        fixture();
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), true);
        QTest::mouseClick(planning(w)->autoButton(), Qt::LeftButton);
        QVERIFY(m_ui.lastText().contains(QStringLiteral("还没有课时设置")));
        QVERIFY(!w->timetableChanged());

        storePlan(QStringLiteral("3.2"), {{kMath, 1, 1}});
        retype(w->Combo3[3], kMath);
        m_ui.reset();
        QTest::mouseClick(planning(w)->autoButton(), Qt::LeftButton);
        QVERIFY(m_ui.lastText().contains(QStringLiteral("没有要填的空位")));
        QCOMPARE(countsOf(w).value(kMath), 1);
    }

    void infeasibleClassPlanSaysWhyAndChangesNothing_data()
    {
        QTest::addColumn<QList<planning::PlanEntry>>("plan");
        QTest::addColumn<int>("liBusySlots");
        QTest::addColumn<QString>("reason");
        QTest::newRow("teacher busy elsewhere")
            << QList<planning::PlanEntry>{{kMath, 5, 2}} << 47
            << QStringLiteral("数学：李四在剩余空位中只有 3 节空闲，计划需要 5 节");
        QTest::newRow("no teacher") << QList<planning::PlanEntry>{{kMath, 2, 2}, {QStringLiteral("体育"), 2, 1}}
                                    << 0 << QStringLiteral("体育：没有任课教师，计划需要 2 节");
    }

    void infeasibleClassPlanSaysWhyAndChangesNothing()
    {
        QFETCH(QList<planning::PlanEntry>, plan);
        QFETCH(int, liBusySlots);
        QFETCH(QString, reason);
        fixture();
        storePlan(QStringLiteral("3.2"), plan);
        for (int slot = 0; slot < liBusySlots; ++slot)
            storeSlot(QStringLiteral("3.1"), slot, kMath);
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), true);
        const Rows before = m_db->rows(QStringLiteral("select * from classarray order by rowid"));

        QTest::mouseClick(planning(w)->autoButton(), Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(reason), qPrintable(m_ui.lastText()));
        QVERIFY(countsOf(w).isEmpty());
        QVERIFY(!w->timetableChanged());
        QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
    }

    // A grade's proposal opens in 年级课表, marked, before anything is
    // written; a proposed lesson is moved there by keyboard, then the
    // proposal is written (exactly the weeks shown) or thrown away.
    void gradeProposalIsWrittenOnlyWhenConfirmed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("confirmed") << QStringLiteral("write");
        QTest::newRow("thrown away") << QStringLiteral("discard");
        QTest::newRow("window closed") << QStringLiteral("close");
    }

    void gradeProposalIsWrittenOnlyWhenConfirmed()
    {
        QFETCH(QString, how);
        fixture();
        const QList<planning::PlanEntry> plan{{kChinese, 5, 2}, {kMath, 6, 2}, {kEnglish, 4, 1}};
        storePlan(QStringLiteral("3.1"), plan);
        storePlan(QStringLiteral("3.2"), plan);
        storePlan(QStringLiteral("4.1"), plan);
        storeSlot(QStringLiteral("3.1"), 0, kMath);
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), false);
        ClassPlanDialog *dialog = openPlan(w);
        QVERIFY(dialog);
        QCOMPARE(dialog->SpinTimeLimit->value(), 60);
        QVERIFY(dialog->OptGrade->isChecked());
        const Rows before = m_db->rows(QStringLiteral("select * from classarray order by rowid"));

        QTest::mouseClick(dialog->cmdPropose, Qt::LeftButton);
        QVERIFY(dialog->progressDialog());
        QVERIFY(dialog->progressDialog()->isVisible());
        QTRY_VERIFY(!dialog->isSolving());
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        auto *grid = shell::forms().instance<gradegridui::GradeGridWindow>(gradegridui::GradeGridWindow::kFormName);
        QVERIFY(grid);
        QVERIFY(grid->isVisible());
        QVERIFY(grid->showsProposal());
        QCOMPARE(grid->windowTitle(), QStringLiteral("年级课表 — 排课方案（未写入）"));
        QCOMPARE(grid->Combo1->currentText(), QStringLiteral("3年级"));
        QVERIFY(grid->cmdAccept->isVisible());
        QVERIFY2(grid->LabelProposal->text().contains(QStringLiteral("2 个班放入 29 节课"))
                     && grid->LabelProposal->text().contains(QStringLiteral("空节 ")),
                 qPrintable(grid->LabelProposal->text()));
        QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
        // Each class's week with the proposed slots marked; 3.1's stored 数学 is not.
        gradegridui::GridModel *model = grid->gridModel();
        QCOMPARE(model->rowCount(), 2);
        const auto cellOf = [model](int row, int slot) {
            return model->index(row, gradegridui::GridModel::columnOfSlot(slot));
        };
        QVERIFY(!grid->grid()->isProposed(0, week::slotOf(1, 1)));
        QVERIFY(cellOf(0, week::slotOf(1, 1)).data(Qt::BackgroundRole).value<QColor>()
                != gradegridui::GridModel::proposedColour());
        int marked = 0;
        for (int row = 0; row < 2; ++row) {
            for (int slot = 0; slot < week::kSlots; ++slot) {
                if (grid->grid()->isProposed(row, slot)) {
                    ++marked;
                    QVERIFY(cellOf(row, slot).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("方案新排")));
                }
            }
        }
        QCOMPARE(marked, 29);

        // A proposed lesson of 3.2 picked up and put down on a free period.
        int from = -1, to = -1;
        for (int slot = 0; slot < week::kSlots && to < 0; ++slot) {
            if (!grid->grid()->isProposed(1, slot))
                continue;
            for (int target = 0; target < week::kSlots; ++target) {
                if (grid->grid()->check(1, slot, target).verdict == gradegrid::Verdict::Free) {
                    from = slot;
                    to = target;
                    break;
                }
            }
        }
        QVERIFY(to >= 0);
        const QString moved = grid->grid()->subjectAt(1, from);
        grid->Grid1->setFocus();
        grid->Grid1->setCurrentIndex(cellOf(1, from));
        QTest::keyClick(grid->Grid1, Qt::Key_Space);
        QVERIFY(model->isPicked());
        grid->Grid1->setCurrentIndex(cellOf(1, to));
        QTest::keyClick(grid->Grid1, Qt::Key_Space);
        QVERIFY(!model->isPicked());
        QCOMPARE(grid->grid()->subjectAt(1, to), moved);
        QVERIFY(grid->grid()->isProposed(1, to));
        QVERIFY(grid->grid()->subjectAt(1, from).isEmpty());

        if (how == QLatin1String("close")) {
            // Closing asks; 否 keeps the proposal on show, 是 throws it away.
            m_ui.answerNext(shell::vbNo);
            QVERIFY(!grid->close());
            QCOMPARE(m_ui.lastText(), QStringLiteral("排课方案还没有写入。放弃这个方案吗？"));
            QVERIFY(grid->showsProposal());
            m_ui.answerNext(shell::vbYes);
            QVERIFY(grid->close());
            QCOMPARE(m_ui.messages.size(), 2);
            QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
            QVERIFY(backups().isEmpty());
            return;
        }
        if (how == QLatin1String("discard")) {
            QTest::mouseClick(grid->cmdDiscard, Qt::LeftButton);
            QVERIFY(!grid->showsProposal());
            QVERIFY(!grid->cmdAccept->isVisible());
            QVERIFY(m_ui.messages.isEmpty());
            QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
            QVERIFY(backups().isEmpty());
            QVERIFY(grid->grid()->subjectAt(1, to).isEmpty());
            return;
        }
        // What the grid shows, class by class: what is to be written.
        QHash<QString, Rows> shown;
        for (int row = 0; row < 2; ++row) {
            Rows rows;
            for (int period = 1; period <= 10; ++period) {
                for (int weekday = 1; weekday <= 5; ++weekday) {
                    const QString subject = grid->grid()->subjectAt(row, week::slotOf(weekday, period));
                    if (!subject.isEmpty())
                        rows << QVariantList{weekday, period, subject};
                }
            }
            shown.insert(grid->grid()->classCode(row), rows);
        }
        QTest::mouseClick(grid->cmdAccept, Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("已写入 2 个班的课表，共 29 节课")), qPrintable(m_ui.lastText()));
        QVERIFY(!grid->showsProposal());
        QCOMPARE(slotRows(QStringLiteral("3.1")), shown.value(QStringLiteral("3.1")));
        QCOMPARE(slotRows(QStringLiteral("3.2")), shown.value(QStringLiteral("3.2")));
        QCOMPARE(slotRows(QStringLiteral("3.2")).contains(QVariantList{to % 5 + 1, to / 5 + 1, moved}), true);
        QCOMPARE(backups().size(), 1);
        QVERIFY(m_ui.lastText().contains(backups().first()));
        // Kept with the other copies, named as they are, and a sound database:
        // 恢复数据库 opens that folder and takes it back.
        const QString copy = backups().first();
        QVERIFY2(QRegularExpression(QStringLiteral("^dataUse-before-arrange-\\d{4}-\\d{2}-\\d{2}-\\d{6}(-\\d+)?\\.mdb$"))
                     .match(copy)
                     .hasMatch(),
                 qPrintable(copy));
        QCOMPARE(backup::checkBackup(QDir(backup::backupsFolder(m_db->filePath())).filePath(copy)), QString());
        QCOMPARE(QDir(m_db->folder()).entryList({QStringLiteral("*.mdb")}, QDir::Files),
                 QStringList{QStringLiteral("dataUse.mdb")});
        for (const QString &code : {QStringLiteral("3.1"), QStringLiteral("3.2")}) {
            QHash<QString, int> counts;
            for (const QVariantList &row : slotRows(code))
                ++counts[row[2].toString()];
            QCOMPARE(counts.value(kChinese), 5);
            QCOMPARE(counts.value(kMath), 6);
            QCOMPARE(counts.value(kEnglish), 4);
        }
        QVERIFY(slotRows(QStringLiteral("4.1")).isEmpty());
        QCOMPARE(slotRows(QStringLiteral("3.1")).first(), (QVariantList{1, 1, kMath}));
        QCOMPARE(schoolClashCount(), 0);
        // The arrangement window shows 3.2 again, as written.
        QCOMPARE(countsOf(w).value(kMath), 6);
        QCOMPARE(w->combo3Tag(0).isEmpty(), w->Combo3[0]->currentText().isEmpty());
    }

    // 年级课表's 重新排课 plans grade 3 again around its locked lessons: 3.2's
    // locked 数学 on Friday period 10 stays, its unlocked one on Thursday
    // period 10 is placed anew (not that late), 3.1 gets its two; shown
    // first, then written as shown.
    void gridReplansAroundTheLockedLessons()
    {
        fixture();
        storePlan(QStringLiteral("3.1"), {{kMath, 2, 1}});
        storePlan(QStringLiteral("3.2"), {{kMath, 2, 1}});
        storeSlot(QStringLiteral("3.2"), 49, kMath); // Friday, period 10
        storeSlot(QStringLiteral("3.2"), 48, kMath); // Thursday, period 10
        {
            db::Connection conn;
            conn.Open(db::windowConnectionString(m_db->folder()));
            planning::LessonLockStore locks(conn);
            locks.createTable();
            locks.write({{QStringLiteral("3.2"), {}, {{week::slotOf(5, 10), kMath}}}});
        }
        auto *grid = qobject_cast<gradegridui::GradeGridWindow *>(
            shell::forms().show(gradegridui::GradeGridWindow::kFormName));
        QVERIFY(grid);
        QVERIFY(grid->cmdReplan->isVisible());
        QCOMPARE(grid->Combo1->currentText(), QStringLiteral("3年级"));
        QCOMPARE(grid->gridModel()->rowCount(), 2);
        QVERIFY(grid->grid()->isLocked(1, week::slotOf(5, 10)));
        const Rows before = m_db->rows(QStringLiteral("select * from classarray order by rowid"));

        QTest::mouseClick(grid->cmdReplan, Qt::LeftButton);
        QTRY_VERIFY(grid->showsProposal());
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
        gradegrid::GradeGrid *model = grid->grid();
        QCOMPARE(model->subjectAt(1, week::slotOf(5, 10)), kMath);
        QVERIFY(model->isLocked(1, week::slotOf(5, 10)));
        QVERIFY(!model->isProposed(1, week::slotOf(5, 10)));
        QVERIFY(model->subjectAt(1, week::slotOf(4, 10)).isEmpty());
        QCOMPARE(model->proposedCount(), 3);
        QVERIFY(!grid->cmdReplan->isEnabled());

        QTest::mouseClick(grid->cmdAccept, Qt::LeftButton);
        QVERIFY(!grid->showsProposal());
        const Rows written = slotRows(QStringLiteral("3.2"));
        QCOMPARE(written.size(), 2);
        QVERIFY(written.contains(QVariantList{5, 10, kMath}));
        QVERIFY(!written.contains(QVariantList{4, 10, kMath}));
        QCOMPARE(slotRows(QStringLiteral("3.1")).size(), 2);
        QCOMPARE(schoolClashCount(), 0);
    }

    // Both classes have 李四's 数学 placed on Monday's first period: no
    // week of the grade is without a clash, and the box names the two.
    void gradeWithNoWeekSaysWhyAndWritesNothing()
    {
        fixture();
        storePlan(QStringLiteral("3.1"), {{kMath, 4, 2}});
        storePlan(QStringLiteral("3.2"), {{kMath, 4, 2}, {kChinese, 3, 2}});
        storeSlot(QStringLiteral("3.1"), 0, kMath);
        storeSlot(QStringLiteral("3.2"), 0, kMath);
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), false);
        ClassPlanDialog *dialog = openPlan(w);
        QVERIFY(dialog);
        const Rows before = m_db->rows(QStringLiteral("select * from classarray order by rowid"));
        QTest::mouseClick(dialog->cmdPropose, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isSolving());
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastText(), QStringLiteral("课时计划排不下，数据库没有改动：\n李四：3.1 班已排的星期一第1节数学 + "
                                                 "3.2 班已排的星期一第1节数学 — 星期一第1节同时有 2 节课"));
        QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
        QVERIFY(backups().isEmpty());
    }

    void classChangedDuringTheSearchIsRefused()
    {
        fixture();
        storePlan(QStringLiteral("3.1"), {{kMath, 4, 1}});
        storePlan(QStringLiteral("3.2"), {{kMath, 4, 1}});
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), false);
        ClassPlanDialog *dialog = openPlan(w);
        QTest::mouseClick(dialog->cmdPropose, Qt::LeftButton);
        // Someone saves 3.1 while the proposal is searched.
        storeSlot(QStringLiteral("3.1"), 49, kChinese);
        const Rows before = m_db->rows(QStringLiteral("select * from classarray order by rowid"));
        QTRY_VERIFY(!dialog->isSolving());
        auto *grid = shell::forms().instance<gradegridui::GradeGridWindow>(gradegridui::GradeGridWindow::kFormName);
        QVERIFY(grid && grid->showsProposal());
        QTest::mouseClick(grid->cmdAccept, Qt::LeftButton);
        QVERIFY(grid->showsProposal());
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("班级 3.1 的课表在排课后已被修改")), qPrintable(m_ui.lastText()));
        QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
    }

    void cancelledProposalWritesNothing()
    {
        fixture();
        storePlan(QStringLiteral("3.1"), {{kMath, 6, 2}});
        storePlan(QStringLiteral("3.2"), {{kMath, 6, 2}});
        ArrangementWindow *w = openWindow(QStringLiteral("3"), QStringLiteral("2"), false);
        ClassPlanDialog *dialog = openPlan(w);
        dialog->OptSchool->setChecked(true);
        dialog->SpinTimeLimit->setValue(30);
        const Rows before = m_db->rows(QStringLiteral("select * from classarray order by rowid"));

        QTest::mouseClick(dialog->cmdPropose, Qt::LeftButton);
        planningui::SolveProgressDialog *progress = dialog->progressDialog();
        QVERIFY(progress);
        QVERIFY(progress->LabelProgress->text().contains(QStringLiteral("时限 30 秒")));
        // The cancel is pressed before the search's end is taken in: it wins.
        QTest::mouseClick(progress->cmdCancel, Qt::LeftButton);
        QTRY_VERIFY(!dialog->isSolving());
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY(m_ui.lastText().contains(QStringLiteral("已取消")));
        QCOMPARE(m_db->rows(QStringLiteral("select * from classarray order by rowid")), before);
        QVERIFY(backups().isEmpty());
        QVERIFY(dialog->cmdPropose->isEnabled());
    }
};

TARNWELL_TEST_MAIN(TestAutoArrange)
#include "tst_autoarrange.moc"
