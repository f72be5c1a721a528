/*
 * Drives the teacher timetable window through its real widgets and checks which of its 50 grid
 * cells end up shown, filled and coloured. Each test stores rows in a fresh temporary database,
 * opens the window, enters or picks a name, and runs the query by the button or by one of the two
 * options. A recorder stands in for message boxes and the busy pointer, so a test must reset it
 * just before the action whose effects it checks. Expected cell numbers follow (period - 1) * 5 +
 * (weekday - 1), both counted from 1. Rows are inserted before the action that should read them,
 * and windows are discarded before the database goes away.
 */
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "HostileText.h"
#include "TestMain.h"

#include "data/Engine.h"
#include "query/LineControl.h"
#include "query/QueryWindows.h"
#include "query/TeacherQueryWindow.h"
#include "shell/Forms.h"
#include "shell/Twips.h"

#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCompleter>
#include <QSqlDatabase>

#include <memory>

using query::TeacherQueryWindow;

namespace {

// These texts are compared letter for letter with what the window shows, so a change of wording
// there has to be made here too. The third one is not a message: it is the extra last entry in the
// list of a double-booked cell.
const QString kNoName = QStringLiteral("请输入或选择一教职员姓名");
const QString kNoData = QStringLiteral("没有得到相关数据，请检查");
const QString kWarning = QStringLiteral("注意有重课");
// White counts as uncoloured. The second colour marks a cell that holds more than one lesson.
const QColor kWhite(255, 255, 255);
const QColor kDoubleBooked(200, 255, 255);

// Returns the entries in list order, so comparisons with it check the sequence as well as the
// content.
QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Cell numbers come back in ascending order, which lets tests compare against a plain list such as
// {1, 8}.
QList<int> shownCells(const TeacherQueryWindow *w)
{
    QList<int> shown;
    for (int i = 0; i < 50; ++i) {
        // isHidden() reports the widget's own hidden flag. isVisible() would also be false for a
        // cell inside a window that was loaded but not shown, and would make the grid look empty
        // there.
        if (!w->Combo3[i]->isHidden())
            shown << i;
    }
    return shown;
}

// Lists cells whose background is anything but white, whether or not they are shown. A colour left
// behind on a hidden cell is therefore caught too, but the exact shade has to be compared
// separately.
QList<int> colouredCells(const TeacherQueryWindow *w)
{
    QList<int> coloured;
    for (int i = 0; i < 50; ++i) {
        if (shell::backColor(w->Combo3[i]) != kWhite)
            coloured << i;
    }
    return coloured;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and around each row of a _data table, so no
// test sees rows, windows or recorded messages from another.
class TestQuery : public QObject
{
    Q_OBJECT

private:
    // Collects messages and busy-pointer switches. It lives for the whole run and is emptied by
    // reset(), unlike the database, which is built anew each time.
    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    // Adds a name to the staff list, with the other two columns null. A failed QVERIFY in a helper
    // returns from the helper alone: the test is marked failed but its remaining lines still run.
    void addTeacher(const QString &name)
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, ?, ?)"), {name, QVariant(), QVariant()}));
    }
    // Records that a teacher gives a subject to a class. The order in which these rows are stored
    // decides the order of lessons inside a cell.
    void assign(const QString &classCode, const QString &subject, const QString &teacher)
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {classCode, subject, teacher}));
    }
    // Places a class's subject at a weekday and period, both counted from 1. No teacher is stored
    // here: a lesson reaches a teacher by matching class and subject with an assign() row. For
    // example, weekday 3 and period 5 give cell (5 - 1) * 5 + (3 - 1) = 22.
    void slot(const QString &classCode, int weekday, int period, const QString &subject)
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                           {classCode, weekday, period, subject}));
    }

    // Shows the window and then empties the recorder, so what loading recorded is lost. Tests that
    // check loading itself call shell::forms() directly instead.
    TeacherQueryWindow *openWindow()
    {
        auto *w = qobject_cast<TeacherQueryWindow *>(shell::forms().show(QStringLiteral("Form3")));
        m_ui.reset();
        return w;
    }

    // Types the name as the user would, replacing what the box held:
    // Latin keys one by one, Chinese as the input method commits it.
    void typeName(TeacherQueryWindow *w, const QString &name)
    {
        QLineEdit *edit = w->Combo1->lineEdit();
        // Clearing first means that an empty name really leaves an empty box, which the blank-name
        // rows depend on.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar ch : name) {
            if (ch.unicode() < 0x80) {
                QTest::keyClicks(edit, QString(ch));
            } else {
                // Each character is committed on its own, so the box passes through the partial
                // names in between, as with the Latin keys. That gives completion a chance to
                // interfere, and the final comparison would show it.
                QInputMethodEvent commit;
                commit.setCommitString(QString(ch));
                QCoreApplication::sendEvent(edit, &commit);
            }
        }
        QCOMPARE(w->Combo1->currentText(), name);
    }

    // Resets the recorder before the click, so the messages and pointer log read afterwards belong
    // to this one query.
    void query(TeacherQueryWindow *w)
    {
        m_ui.reset();
        QTest::mouseClick(w->Command1, Qt::LeftButton);
    }

    // Option 0 shows the class in each cell and option 1 the subject. Marking an option also runs
    // a query, but clicking one that is already marked does nothing, so a test has to switch to
    // the other option to get a new run.
    void choose(TeacherQueryWindow *w, int option)
    {
        m_ui.reset();
        w->Opn[option]->click();
    }

    // Expects exactly one switch on and one switch off since the last reset. A missing "off" on an
    // early exit fails here, and so does a second query started by the same action.
    void verifyPointerRestored()
    {
        QCOMPARE(m_ui.busyLog, (QList<bool>{true, false}));
    }

private slots:
    // Runs once, before the first init(). Without it the name "Form3" would not be registered when
    // the tests ask for it.
    void initTestCase() { query::registerQueryWindows(shell::forms()); }

    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_ui.reset();
    }

    void cleanup()
    {
        // Windows go first because an open one holds its own connection to the database that the
        // next line discards.
        discardAllWindows();
        m_db.reset();
    }

    void loadListsNamesAsStoredAndHidesTheGrid()
    {
        addTeacher(QStringLiteral("张伟"));
        addTeacher(QStringLiteral(" 王芳 "));
        addTeacher(QStringLiteral("张伟"));
        // A row whose name is null must show up as an empty entry instead of being skipped or
        // ending the load.
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (null, null, null)")));
        addTeacher(QStringLiteral("Li"));

        // The log is cleared by hand and the window loaded directly, because openWindow() would
        // throw away the pointer log checked below. load() also leaves the window unshown.
        m_ui.reset();
        auto *w = qobject_cast<TeacherQueryWindow *>(shell::forms().load(QStringLiteral("Form3")));
        QVERIFY(w);
        verifyPointerRestored();
        QVERIFY(m_ui.messages.isEmpty());

        QCOMPARE(w->windowTitle(), QStringLiteral("课程查询"));
        // Duplicates, surrounding blanks and the null name are all kept, in storing order. Other
        // tests rely on this when they pick a stored row by its index.
        QCOMPARE(itemsOf(w->Combo1), (QStringList{QStringLiteral("张伟"), QStringLiteral(" 王芳 "),
                                                  QStringLiteral("张伟"), QString(), QStringLiteral("Li")}));
        // Nothing is preselected, although the list has five entries.
        QCOMPARE(w->Combo1->currentText(), QString());
        for (int r = 0; r < 10; ++r)
            QCOMPARE(w->Label3[r]->text(), QString::number(r + 1));
        QVERIFY(shownCells(w).isEmpty());
        QVERIFY(colouredCells(w).isEmpty());
        QCOMPARE(w->shownItem(), 0);
        QVERIFY(!w->Opn[0]->isChecked());
        QVERIFY(!w->Opn[1]->isChecked());
    }

    // Pins the numbering that the other tests use for their expected cells, together with
    // positions taken from the twips layout.
    void gridPlacesEachCellInItsPeriodRow()
    {
        auto *w = openWindow();
        // Cell 22 is Wednesday, period 5: the third column of the fifth row.
        QCOMPARE(w->Combo3[22]->parentWidget(), w->Frame4[4]);
        // Columns are 1200 twips apart starting at 600, so the third begins at 3000. The top is 0
        // because the position is relative to the row's frame, not to the window.
        QCOMPARE(w->Combo3[22]->geometry(), shell::twipsRect(600 + 1200 * 2, 0, 1095, 315));
        QCOMPARE(w->Frame4[8]->geometry(), shell::twipsRect(120, 4080, 6495, 330));
        // The last cell is Friday, period 10: 9 * 5 + 4 = 49.
        QCOMPARE(w->Combo3[49]->objectName(), QStringLiteral("Combo3(49)"));
        QCOMPARE(w->Label4[5]->text(), QStringLiteral("课节"));
        QCOMPARE(w->Label4[2]->text(), QStringLiteral("星期三"));

        // The thick separators sit in the wider gaps after periods 4 and 8.
        const int gap1Top = w->Frame4[3]->geometry().bottom();
        const int gap1Bottom = w->Frame4[4]->geometry().top();
        QVERIFY(w->Line2[0]->geometry().center().y() > gap1Top);
        QVERIFY(w->Line2[0]->geometry().center().y() < gap1Bottom);
        QCOMPARE(w->Line2[0]->geometry().height(), 5);
        QCOMPARE(w->Line2[1]->geometry().height(), 6);
        QVERIFY(w->Line2[1]->geometry().center().y() > w->Frame4[7]->geometry().bottom());
        QVERIFY(w->Line2[1]->geometry().center().y() < w->Frame4[8]->geometry().top());
        QCOMPARE(w->Line1[1]->orientation(), Qt::Vertical);
        QCOMPARE(w->Line1[1]->parentWidget(), w->Frame5);
    }

    void loadFailureSaysErrorUnknownAndKeepsTheWindow()
    {
        // The database file is gone before the window loads, so reading the names fails. The
        // window must still come up and stay registered, with a single message.
        QFile::remove(m_db->filePath());
        auto *w = qobject_cast<TeacherQueryWindow *>(shell::forms().show(QStringLiteral("Form3")));
        QVERIFY(w);
        QCOMPARE(shell::forms().instance(QStringLiteral("Form3")), w);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages[0].text, QStringLiteral("Error Unknown"));
        QCOMPARE(m_ui.messages[0].title, shell::applicationTitle());
        QCOMPARE(m_ui.messages[0].icon, shell::MsgIcon::None);
        QCOMPARE(m_ui.messages[0].buttons, shell::MsgButtons::Ok);
        verifyPointerRestored();
        // The steps after the failing one were not done.
        QCOMPARE(w->Label3[0]->text(), QStringLiteral("n"));
        QCOMPARE(w->Combo1->count(), 0);

        // A query afterwards ends quietly instead of failing loudly.
        typeName(w, QStringLiteral("张伟"));
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        verifyPointerRestored();
        QVERIFY(shownCells(w).isEmpty());
    }

    void blankNameAsksForOne_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("option"); // -1: the query button
        // The rows combine empty and blank-only text with both ways of starting a query, since the
        // options go through the same name check as the button.
        QTest::newRow("empty, button") << QString() << -1;
        QTest::newRow("spaces, button") << QStringLiteral("   ") << -1;
        QTest::newRow("empty, subject option") << QString() << 1;
        QTest::newRow("spaces, class option") << QStringLiteral("  ") << 0;
    }

    void blankNameAsksForOne()
    {
        QFETCH(QString, entry);
        QFETCH(int, option);
        addTeacher(QStringLiteral("张伟"));
        assign(QStringLiteral("3.2"), QStringLiteral("数学"), QStringLiteral("张伟"));
        // Both classes have the lesson at weekday 1, period 1, so the first query leaves cell 0
        // shown, filled and coloured. Without that clash, the later checks that the grid was
        // cleared would prove nothing about the colour.
        slot(QStringLiteral("3.2"), 1, 1, QStringLiteral("数学"));
        slot(QStringLiteral("4.1"), 1, 1, QStringLiteral("数学"));
        assign(QStringLiteral("4.1"), QStringLiteral("数学"), QStringLiteral("张伟"));

        auto *w = openWindow();
        typeName(w, QStringLiteral("张伟"));
        query(w);
        QCOMPARE(shownCells(w), QList<int>{0});
        QCOMPARE(colouredCells(w), QList<int>{0});

        typeName(w, entry);
        if (option < 0)
            query(w);
        else
            choose(w, option);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages[0].text, kNoName);
        QCOMPARE(m_ui.messages[0].title, QStringLiteral("查询输入"));
        QCOMPARE(m_ui.messages[0].icon, shell::MsgIcon::Information);
        QCOMPARE(m_ui.messages[0].buttons, shell::MsgButtons::Ok);
        verifyPointerRestored();
        // The grid was cleared before the name was looked at.
        QVERIFY(shownCells(w).isEmpty());
        QVERIFY(colouredCells(w).isEmpty());
        // Hiding the cell is not enough: its entries and text must go too, or a later query could
        // add to old content.
        QCOMPARE(w->Combo3[0]->count(), 0);
        QCOMPARE(w->Combo3[0]->currentText(), QString());
    }

    void nothingFoundSaysSo_data()
    {
        QTest::addColumn<QString>("name");
        // Each row breaks a different link. The first teacher's class has no matching slot, the
        // second name has a matching slot but is not on the staff list, and the third is stored
        // nowhere.
        QTest::newRow("teacher without lessons") << QStringLiteral("李娜");
        QTest::newRow("name only in trclass") << QStringLiteral("赵强");
        QTest::newRow("unknown name") << QStringLiteral("无此人");
    }

    void nothingFoundSaysSo()
    {
        QFETCH(QString, name);
        addTeacher(QStringLiteral("李娜"));
        addTeacher(QStringLiteral("张伟"));
        assign(QStringLiteral("3.2"), QStringLiteral("数学"), QStringLiteral("赵强"));
        assign(QStringLiteral("3.2"), QStringLiteral("语文"), QStringLiteral("张伟"));
        // This slot matches the assignment of the name that is missing from the staff list. If the
        // query did not require a staff row, cell 11 would be shown for it: (3 - 1) * 5 + 1.
        slot(QStringLiteral("3.2"), 2, 3, QStringLiteral("数学"));
        // 李娜 teaches a subject whose slots are all of another class.
        assign(QStringLiteral("5.1"), QStringLiteral("英语"), QStringLiteral("李娜"));
        slot(QStringLiteral("5.2"), 1, 1, QStringLiteral("英语"));

        auto *w = openWindow();
        typeName(w, name);
        query(w);
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages[0].text, kNoData);
        QCOMPARE(m_ui.messages[0].title, QStringLiteral("数据捕捉"));
        QCOMPARE(m_ui.messages[0].icon, shell::MsgIcon::Information);
        verifyPointerRestored();
        QVERIFY(shownCells(w).isEmpty());
    }

    // Two near misses surround the one real lesson: the same class with another teacher's subject,
    // and the same subject in another class. Matching on class or subject alone would show cell 27
    // or cell 0 as well as 22.
    void oneLessonShowsInItsCellByClassThenBySubject()
    {
        addTeacher(QStringLiteral("张伟"));
        addTeacher(QStringLiteral("李娜"));
        assign(QStringLiteral("3.2"), QStringLiteral("物理"), QStringLiteral("张伟"));
        assign(QStringLiteral("3.2"), QStringLiteral("化学"), QStringLiteral("李娜"));
        slot(QStringLiteral("3.2"), 3, 5, QStringLiteral("物理"));
        slot(QStringLiteral("3.2"), 3, 6, QStringLiteral("化学"));
        // Same subject in another class taught by someone else.
        slot(QStringLiteral("3.3"), 1, 1, QStringLiteral("物理"));

        auto *w = openWindow();
        w->Combo1->setCurrentIndex(0); // picked from the list
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        verifyPointerRestored();
        QCOMPARE(shownCells(w), QList<int>{22});
        // A lesson takes two entries, the class followed by the subject. The option decides which
        // of the two is current, while the list stays the same.
        QCOMPARE(itemsOf(w->Combo3[22]), (QStringList{QStringLiteral("3.2班"), QStringLiteral("物理")}));
        QCOMPARE(w->Combo3[22]->currentText(), QStringLiteral("3.2班"));
        QVERIFY(colouredCells(w).isEmpty());

        choose(w, 1);
        verifyPointerRestored();
        QCOMPARE(w->shownItem(), 1);
        QCOMPARE(shownCells(w), QList<int>{22});
        QCOMPARE(w->Combo3[22]->currentText(), QStringLiteral("物理"));
        QCOMPARE(itemsOf(w->Combo3[22]), (QStringList{QStringLiteral("3.2班"), QStringLiteral("物理")}));

        choose(w, 0);
        QCOMPARE(w->Combo3[22]->currentText(), QStringLiteral("3.2班"));
        QVERIFY(m_ui.messages.isEmpty());
    }

    // Three spellings meet here: the staff row, the assignment and the typed name, which also has
    // blanks around it. The subject differs in case between the two tables as well.
    void namesCompareWithoutRegardToCase()
    {
        addTeacher(QStringLiteral("Wang Fang"));
        assign(QStringLiteral("1.1"), QStringLiteral("Music"), QStringLiteral("WANG FANG"));
        slot(QStringLiteral("1.1"), 5, 10, QStringLiteral("music"));

        auto *w = openWindow();
        typeName(w, QStringLiteral("  wang fang "));
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(shownCells(w), QList<int>{49});
        // The subject is shown as the assignment spells it, not as the slot row does.
        QCOMPARE(itemsOf(w->Combo3[49]), (QStringList{QStringLiteral("1.1班"), QStringLiteral("Music")}));
    }

    // Weekday 2, period 1 is cell 1 and gets both lessons. Weekday 4, period 2 is cell 8 and gets
    // one, so it must stay white and carry no warning.
    void doubleBookingIsColouredAndWarnsLast()
    {
        addTeacher(QStringLiteral("张伟"));
        // Stored out of alphabetical order: the list follows the storing order.
        assign(QStringLiteral("5.1"), QStringLiteral("数学"), QStringLiteral("张伟"));
        assign(QStringLiteral("3.2"), QStringLiteral("代数"), QStringLiteral("张伟"));
        // The slots are stored with 3.2 first, the reverse of the assignments, so the expected
        // order shows which table decides it.
        slot(QStringLiteral("3.2"), 2, 1, QStringLiteral("代数"));
        slot(QStringLiteral("5.1"), 2, 1, QStringLiteral("数学"));
        slot(QStringLiteral("5.1"), 4, 2, QStringLiteral("数学"));

        auto *w = openWindow();
        typeName(w, QStringLiteral("张伟"));
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(shownCells(w), (QList<int>{1, 8}));
        QCOMPARE(colouredCells(w), QList<int>{1});
        QCOMPARE(shell::backColor(w->Combo3[1]), kDoubleBooked);
        // Two lessons make four entries and the warning is the fifth. It has to come last, because
        // entries 0 and 1 are the ones the options select.
        QCOMPARE(itemsOf(w->Combo3[1]), (QStringList{QStringLiteral("5.1班"), QStringLiteral("数学"),
                                                     QStringLiteral("3.2班"), QStringLiteral("代数"), kWarning}));
        QCOMPARE(w->Combo3[1]->currentText(), QStringLiteral("5.1班"));
        QCOMPARE(itemsOf(w->Combo3[8]), (QStringList{QStringLiteral("5.1班"), QStringLiteral("数学")}));

        choose(w, 1);
        QCOMPARE(w->Combo3[1]->currentText(), QStringLiteral("数学"));
        QCOMPARE(w->Combo3[1]->count(), 5);
        QCOMPARE(colouredCells(w), QList<int>{1});
    }

    // Two staff rows with the same name would pair with every assignment twice. Unless repeats are
    // dropped, the single lesson in cell 0 would look like a clash with itself.
    void nameStoredTwiceCountsEachLessonOnce()
    {
        addTeacher(QStringLiteral("张伟"));
        addTeacher(QStringLiteral("李娜"));
        addTeacher(QStringLiteral("张伟"));
        assign(QStringLiteral("3.2"), QStringLiteral("数学"), QStringLiteral("张伟"));
        assign(QStringLiteral("4.4"), QStringLiteral("数学"), QStringLiteral("张伟"));
        slot(QStringLiteral("3.2"), 1, 1, QStringLiteral("数学"));
        slot(QStringLiteral("3.2"), 3, 2, QStringLiteral("数学"));
        slot(QStringLiteral("4.4"), 3, 2, QStringLiteral("数学"));

        auto *w = openWindow();
        // Picks the second of the two equal names, the third row stored.
        w->Combo1->setCurrentIndex(2);
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(shownCells(w), (QList<int>{0, 7}));
        // The single lesson stays a single lesson ...
        QCOMPARE(itemsOf(w->Combo3[0]), (QStringList{QStringLiteral("3.2班"), QStringLiteral("数学")}));
        // ... and the real clash is still flagged, each lesson listed once.
        QCOMPARE(colouredCells(w), QList<int>{7});
        QCOMPARE(itemsOf(w->Combo3[7]), (QStringList{QStringLiteral("3.2班"), QStringLiteral("数学"),
                                                     QStringLiteral("4.4班"), QStringLiteral("数学"), kWarning}));
    }

    void typedNameIsQueriedAsTyped()
    {
        // The longer name is stored first and begins with the shorter one. Inline completion would
        // turn the typed character into the longer name and show cell 0 instead of cell 1.
        addTeacher(QStringLiteral("王芳"));
        addTeacher(QStringLiteral("王"));
        assign(QStringLiteral("3.2"), QStringLiteral("数学"), QStringLiteral("王芳"));
        slot(QStringLiteral("3.2"), 1, 1, QStringLiteral("数学"));
        assign(QStringLiteral("4.1"), QStringLiteral("语文"), QStringLiteral("王"));
        slot(QStringLiteral("4.1"), 2, 1, QStringLiteral("语文"));

        auto *w = openWindow();
        // Keyboard focus and the suggestion popup need an active window, so typing waits for it.
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->Combo1->setFocus();
        typeText(w->Combo1->lineEdit(), QStringLiteral("王"));
        QCOMPARE(w->Combo1->lineEdit()->text(), QStringLiteral("王"));
        query(w);
        QCOMPARE(shownCells(w), QList<int>{1});
        QCOMPARE(w->Combo3[1]->currentText(), QStringLiteral("4.1班"));

        // Part of a name, anywhere in it, is offered; nothing is changed
        // until one is picked.
        QCompleter *suggestions = w->Combo1->completer();
        QVERIFY(suggestions);
        QCOMPARE(suggestions->completionMode(), QCompleter::PopupCompletion);
        QCOMPARE(suggestions->filterMode(), Qt::MatchContains);
        w->Combo1->clearEditText();
        typeText(w->Combo1->lineEdit(), QStringLiteral("芳"));
        QCOMPARE(w->Combo1->currentText(), QStringLiteral("芳"));
        // The character is the second one in the stored name, so a match on the beginning of names
        // would offer nothing.
        QCOMPARE(suggestions->completionCount(), 1);
        QCOMPARE(suggestions->currentCompletion(), QStringLiteral("王芳"));
    }

    // These ways of marking a radio button do not all emit the same signals: setChecked() emits
    // toggled() but not clicked(). A query tied to clicks alone would miss it.
    void optionMarkedByAnyMeansRunsTheQuery_data()
    {
        QTest::addColumn<QString>("means");
        QTest::newRow("accessible toggle") << QStringLiteral("accessible");
        QTest::newRow("setChecked") << QStringLiteral("setChecked");
        QTest::newRow("space key") << QStringLiteral("key");
    }

    void optionMarkedByAnyMeansRunsTheQuery()
    {
        QFETCH(QString, means);
        addTeacher(QStringLiteral("张伟"));
        assign(QStringLiteral("3.2"), QStringLiteral("数学"), QStringLiteral("张伟"));
        slot(QStringLiteral("3.2"), 1, 1, QStringLiteral("数学"));
        auto *w = openWindow();
        typeName(w, QStringLiteral("张伟"));
        query(w);
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("3.2班"));
        m_ui.reset();
        if (means == QLatin1String("accessible")) {
            QAccessibleInterface *option = QAccessible::queryAccessibleInterface(w->Opn[1]);
            QVERIFY(option && option->actionInterface());
            option->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        } else if (means == QLatin1String("setChecked")) {
            w->Opn[1]->setChecked(true);
        } else {
            w->Opn[1]->setFocus();
            QTest::keyClick(w->Opn[1], Qt::Key_Space);
        }
        QVERIFY(w->Opn[1]->isChecked());
        QCOMPARE(w->shownItem(), 1);
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("数学"));
        verifyPointerRestored();
        // Clicking the marked option again changes nothing and asks nothing.
        m_ui.reset();
        w->Opn[1]->click();
        QVERIFY(m_ui.busyLog.isEmpty());
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("数学"));
    }

    // Repeats in the two tables multiply when joined. With both stored twice, one lesson comes
    // back as 2 * 2 = 4 rows and must still be listed once.
    void duplicateRowsCountOneLessonOnce_data()
    {
        QTest::addColumn<bool>("twiceInTrclass");
        QTest::addColumn<bool>("twiceInClassarray");
        QTest::newRow("trclass row twice") << true << false;
        QTest::newRow("classarray row twice") << false << true;
        QTest::newRow("both twice") << true << true;
    }

    void duplicateRowsCountOneLessonOnce()
    {
        QFETCH(bool, twiceInTrclass);
        QFETCH(bool, twiceInClassarray);
        addTeacher(QStringLiteral("张伟"));
        // The assignments are repeated as a pair, so the copies of one lesson are not stored next
        // to each other. Dropping a row just because it equals the previous one would not be
        // enough.
        for (int k = 0; k < (twiceInTrclass ? 2 : 1); ++k) {
            assign(QStringLiteral("3.2"), QStringLiteral("数学"), QStringLiteral("张伟"));
            assign(QStringLiteral("4.4"), QStringLiteral("数学"), QStringLiteral("张伟"));
        }
        for (int k = 0; k < (twiceInClassarray ? 2 : 1); ++k) {
            slot(QStringLiteral("3.2"), 1, 1, QStringLiteral("数学"));
            slot(QStringLiteral("3.2"), 3, 2, QStringLiteral("数学"));
            slot(QStringLiteral("4.4"), 3, 2, QStringLiteral("数学"));
        }
        auto *w = openWindow();
        typeName(w, QStringLiteral("张伟"));
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(shownCells(w), (QList<int>{0, 7}));
        QCOMPARE(itemsOf(w->Combo3[0]), (QStringList{QStringLiteral("3.2班"), QStringLiteral("数学")}));
        // Two classes in one slot are still a clash, each listed once.
        QCOMPARE(colouredCells(w), QList<int>{7});
        QCOMPARE(itemsOf(w->Combo3[7]), (QStringList{QStringLiteral("3.2班"), QStringLiteral("数学"),
                                                     QStringLiteral("4.4班"), QStringLiteral("数学"), kWarning}));
    }

    // The drop-down list has to be wider than the box itself for a name of ten characters, with no
    // shortening by dots. The length limit is raised to the largest int so that the box does not
    // cut off long text.
    void nameListShowsWholeNamesAndIsNamed()
    {
        const QString longName = QStringLiteral("司马相如文君当垆卖酒");
        addTeacher(longName);
        auto *w = openWindow();
        QCOMPARE(w->Combo1->accessibleName(), QStringLiteral("教职员姓名"));
        QCOMPARE(w->Combo1->view()->textElideMode(), Qt::ElideNone);
        QVERIFY(w->Combo1->view()->minimumWidth() >= w->Combo1->fontMetrics().horizontalAdvance(longName));
        QVERIFY(w->Combo1->view()->minimumWidth() > w->Combo1->width());
        QCOMPARE(w->Combo1->lineEdit()->maxLength(), std::numeric_limits<int>::max());
    }

    void nameStoredWithBlanksIsFound_data()
    {
        QTest::addColumn<QString>("stored");
        // SQLite's trim() with one argument removes ordinary spaces and nothing else. The
        // ideographic space and the tab therefore check that stored names are trimmed of wider
        // blanks too.
        QTest::newRow("spaces") << QStringLiteral("  王芳 ");
        QTest::newRow("ideographic space") << QStringLiteral("王芳\u3000");
        QTest::newRow("tab") << QStringLiteral("\t王芳");
    }

    void nameStoredWithBlanksIsFound()
    {
        QFETCH(QString, stored);
        addTeacher(stored);
        assign(QStringLiteral("2.7"), QStringLiteral("美术"), QStringLiteral("王芳"));
        slot(QStringLiteral("2.7"), 2, 4, QStringLiteral("美术"));

        auto *w = openWindow();
        QCOMPARE(w->Combo1->itemText(0), stored); // listed as stored
        w->Combo1->setCurrentIndex(0);
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        // Weekday 2, period 4: 3 * 5 + 1 = 16.
        QCOMPARE(shownCells(w), QList<int>{16});
        QCOMPARE(itemsOf(w->Combo3[16]), (QStringList{QStringLiteral("2.7班"), QStringLiteral("美术")}));
        QVERIFY(colouredCells(w).isEmpty());
    }

    void storedNameOnlyMatchesWhole()
    {
        // Trimming is at the ends only: an inner blank still tells names apart.
        addTeacher(QStringLiteral("王 芳"));
        assign(QStringLiteral("2.7"), QStringLiteral("美术"), QStringLiteral("王芳"));
        slot(QStringLiteral("2.7"), 2, 4, QStringLiteral("美术"));

        auto *w = openWindow();
        typeName(w, QStringLiteral("王芳"));
        query(w);
        QCOMPARE(m_ui.lastText(), kNoData);
        QVERIFY(shownCells(w).isEmpty());
    }

    // Period 11 on weekday 2 would be cell 10 * 5 + 1 = 51, past the last cell, 49. The fill stops
    // at that row without a message and keeps what it has placed so far.
    void slotOutsideTheWeekEndsTheFillQuietly()
    {
        addTeacher(QStringLiteral("张伟"));
        assign(QStringLiteral("1.1"), QStringLiteral("语文"), QStringLiteral("张伟"));
        assign(QStringLiteral("1.2"), QStringLiteral("语文"), QStringLiteral("张伟"));
        assign(QStringLiteral("1.3"), QStringLiteral("语文"), QStringLiteral("张伟"));
        slot(QStringLiteral("1.1"), 1, 1, QStringLiteral("语文"));
        slot(QStringLiteral("1.2"), 1, 1, QStringLiteral("语文"));
        // The order of storing matters: two good lessons come before this row and one after it, so
        // the test can tell stopping from skipping. Skipping would show cell 24.
        slot(QStringLiteral("1.2"), 2, 11, QStringLiteral("语文"));
        slot(QStringLiteral("1.3"), 5, 5, QStringLiteral("语文"));

        auto *w = openWindow();
        typeName(w, QStringLiteral("张伟"));
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        verifyPointerRestored();
        // Rows before period 11 are in; the row after it is not, and the
        // double-booking pass never ran.
        QCOMPARE(shownCells(w), QList<int>{0});
        // Cell 0 holds two lessons yet has four entries and stays white. Colour and warning are
        // added in a pass after the fill, which is not reached.
        QCOMPARE(itemsOf(w->Combo3[0]), (QStringList{QStringLiteral("1.1班"), QStringLiteral("语文"),
                                                     QStringLiteral("1.2班"), QStringLiteral("语文")}));
        QVERIFY(colouredCells(w).isEmpty());
        QVERIFY(w->Combo3[24]->isHidden());
    }

    void failingQueryEndsQuietly()
    {
        addTeacher(QStringLiteral("张伟"));
        assign(QStringLiteral("1.1"), QStringLiteral("语文"), QStringLiteral("张伟"));
        slot(QStringLiteral("1.1"), 1, 1, QStringLiteral("语文"));
        auto *w = openWindow();
        // The table is dropped after the window has loaded, so the names are in place and it is
        // the lesson query that fails.
        QVERIFY(m_db->exec(QStringLiteral("drop table classarray")));

        typeName(w, QStringLiteral("张伟"));
        query(w);
        QVERIFY(m_ui.messages.isEmpty());
        verifyPointerRestored();
        QVERIFY(shownCells(w).isEmpty());
    }

    // Marking an option reads the tables again instead of switching the text of cells already
    // filled. The row changed in between makes the difference visible.
    void optionRebuildsFromTheDatabase()
    {
        addTeacher(QStringLiteral("张伟"));
        assign(QStringLiteral("3.2"), QStringLiteral("数学"), QStringLiteral("张伟"));
        assign(QStringLiteral("3.3"), QStringLiteral("数学"), QStringLiteral("张伟"));
        slot(QStringLiteral("3.2"), 1, 2, QStringLiteral("数学"));
        slot(QStringLiteral("3.3"), 1, 2, QStringLiteral("数学"));

        auto *w = openWindow();
        typeName(w, QStringLiteral("张伟"));
        query(w);
        QCOMPARE(colouredCells(w), QList<int>{5});

        // The arrangement window moves class 3.3's lesson meanwhile.
        QVERIFY(m_db->exec(QStringLiteral("update classarray set itimew = 4 where cclasscode = '3.3'")));
        choose(w, 1);
        verifyPointerRestored();
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(shownCells(w), (QList<int>{5, 8}));
        QVERIFY(colouredCells(w).isEmpty());
        QCOMPARE(itemsOf(w->Combo3[5]), (QStringList{QStringLiteral("3.2班"), QStringLiteral("数学")}));
        QCOMPARE(w->Combo3[8]->currentText(), QStringLiteral("数学"));

        // And the option runs with whatever name the box holds now.
        QVERIFY(m_db->exec(QStringLiteral("delete from trclass")));
        choose(w, 0);
        QCOMPARE(m_ui.lastText(), kNoData);
        QVERIFY(shownCells(w).isEmpty());
    }

    // Guards the speed of the query. "explain query plan" describes the steps without running the
    // query, so the two bound values need not match a stored name.
    void lessonQueryStaysIndexed()
    {
        const QList<QVariantList> plan =
            m_db->rows(QStringLiteral("explain query plan ") + TeacherQueryWindow::lessonsOfTeacherSql(),
                       {QStringLiteral("x"), QStringLiteral("x")});
        QStringList steps;
        for (const QVariantList &row : plan)
            steps << row.last().toString();
        const QString text = steps.join(QLatin1Char('\n'));
        // A covering index would be reported as "USING COVERING INDEX" and fail this text match,
        // so changing the indexes may call for new wording here.
        QVERIFY2(text.contains(QLatin1String("trclass USING INDEX trclass_by_teacher")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("classarray USING INDEX")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("SCAN trclass")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("SCAN classarray")), qPrintable(text));
        // A temporary B-tree would mean that SQLite sorts or removes repeats itself. Adding "order
        // by" or "distinct" to the query can bring one in.
        QVERIFY2(!text.contains(QLatin1String("TEMP B-TREE")), qPrintable(text));
    }

    void unloadClosesTheConnection()
    {
        // Compared as a difference, because the count may already include connections opened
        // outside the window.
        const int before = db::openSessionCount();
        auto *w = openWindow();
        typeName(w, QStringLiteral("张伟"));
        query(w);
        // Still one more after a query, so queries use the window's own connection instead of
        // leaving further ones open.
        QCOMPARE(db::openSessionCount(), before + 1);
        QVERIFY(shell::forms().unload(QStringLiteral("Form3")));
        QCOMPARE(db::openSessionCount(), before);
        QVERIFY(!shell::forms().instance(QStringLiteral("Form3")));
    }

    // The name list is read at load time and not refreshed while the window is open, hence the
    // count of 1 after the second insert.
    void namesAddedMeanwhileShowOnTheNextLoad()
    {
        addTeacher(QStringLiteral("张伟"));
        auto *w = openWindow();
        addTeacher(QStringLiteral("李娜"));
        QCOMPARE(w->Combo1->count(), 1);
        w->close();
        // Deferred deletion waits for an event loop, which does not run here. Delivering it by
        // hand makes the next openWindow() build a new window. The old pointer must not be used
        // after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *again = openWindow();
        QVERIFY(again);
        QCOMPARE(itemsOf(again->Combo1), (QStringList{QStringLiteral("张伟"), QStringLiteral("李娜")}));
    }

    void hostileTextThroughTheNameBox_data() { addHostileTexts(); }

    // Text that could be taken for SQL or upset the widgets has to be found as an ordinary name,
    // and nothing in the database may change because of it.
    void hostileTextThroughTheNameBox()
    {
        QFETCH(QString, text);
        QFETCH(bool, paste);
        QFETCH(QString, trimmed);
        // Stored the way the other windows store it: the name as typed on
        // the staff list, trimmed in the arrangement's rows.
        const QString code = trimmed + QStringLiteral(".1");
        addTeacher(QStringLiteral("张伟"));
        assign(QStringLiteral("3.2"), QStringLiteral("数学"), QStringLiteral("张伟"));
        slot(QStringLiteral("3.2"), 1, 1, QStringLiteral("数学"));
        QStringList names{QStringLiteral("张伟")};
        // Text made of blanks alone is not stored, since trimming leaves no name to find. The
        // query must then ask for one.
        if (!trimmed.isEmpty()) {
            addTeacher(text);
            names << text;
            assign(code, trimmed, trimmed);
            slot(code, 3, 2, trimmed);
        }
        const QStringList tables{"teacher", "subject", "trclass", "classarray", "tempCT", "tempTT"};
        // Contents and schema count are taken after the inserts and before the window opens, so
        // any later difference comes from the window.
        const QList<QVariantList> before = allRows(*m_db, tables);
        const QVariant schema = m_db->scalar(QStringLiteral("select count(*) from sqlite_master"));

        auto *w = openWindow();
        QVERIFY(w);
        QCOMPARE(itemsOf(w->Combo1), names);
        // The first pass enters the text by typing or pasting, the second picks the stored name
        // from the list. Both have to give the same grid.
        for (const bool picked : {false, true}) {
            if (picked && trimmed.isEmpty())
                break;
            if (picked)
                w->Combo1->setCurrentIndex(1);
            else
                enterText(w->Combo1->lineEdit(), text, paste);
            QCOMPARE(w->Combo1->currentText(), text);
            query(w);
            verifyPointerRestored();
            if (trimmed.isEmpty()) {
                QCOMPARE(m_ui.messages.size(), 1);
                QCOMPARE(m_ui.messages[0].text, kNoName);
                QCOMPARE(m_ui.messages[0].title, QStringLiteral("查询输入"));
                QVERIFY(shownCells(w).isEmpty());
                continue;
            }
            QVERIFY(m_ui.messages.isEmpty());
            QCOMPARE(shownCells(w), QList<int>{7});
            QCOMPARE(itemsOf(w->Combo3[7]), (QStringList{code + QStringLiteral("班"), trimmed}));
            QCOMPARE(w->Combo3[7]->currentText(), code + QStringLiteral("班"));
            QVERIFY(colouredCells(w).isEmpty());
            choose(w, 1);
            QCOMPARE(w->Combo3[7]->currentText(), trimmed);
            // Going back to option 0 matters for the second pass, which expects the class again
            // after its query. Left on option 1, the cell would show the subject.
            choose(w, 0);
            QVERIFY(m_ui.messages.isEmpty());
        }
        // Comparing whole tables catches altered or added rows as well as lost ones. The schema
        // count covers tables or indexes that were created or dropped.
        QCOMPARE(allRows(*m_db, tables), before);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from sqlite_master")), schema);
    }
};

TARNWELL_TEST_MAIN(TestQuery)
#include "tst_query.moc"
