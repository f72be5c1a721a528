/*
 * Drives the Form2 window with simulated keys and mouse clicks against a throwaway database, then
 * compares what the window shows with the rows it stored. A test first fills the tables through
 * fixture() and the store helpers, opens the window through the form registry, and finally reads
 * trclass and classarray back with plain SQL. Messages and busy changes collect in m_ui, so a test
 * can also prove that nothing was reported. The database has to exist before the window opens,
 * because the window reads its lists while loading. The fold and colour animations are mostly
 * stepped by calling the tick handlers directly, which makes their step counts exact.
 */
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "HostileText.h"
#include "TestMain.h"
#include "UserTyping.h"

#include "arrangement/ArrangementWindow.h"
#include "arrangement/ArrangementWindows.h"
#include "arrangement/Shapes.h"
#include "domain/School.h"
#include "shell/Forms.h"
#include "shell/PlainLabel.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <memory>

using arrangement::ArrangementWindow;

namespace {

// The code is grade and class joined by a dot, so chooseClass(w, "3", "2") selects it.
const QString kClass = QStringLiteral("3.2");
// The order matters: a subject's position here is its index in Label2 and Combo2 and its entry
// number in the slot lists, so 数学 is entry 1.
const QStringList kThreeSubjects = {QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("英语")};
const QStringList kTeachers = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};

using Rows = QList<QVariantList>;

// Picks list entry `row` with the arrow keys.
void pick(QComboBox *combo, int row)
{
    // Each key press moves one entry, starting from -1 when nothing is selected: going from -1 to
    // 1 takes two presses of Down. A press that leaves the index where it was ends the loop, which
    // would otherwise never finish on a disabled combo.
    while (combo->currentIndex() != row) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, before < row ? Qt::Key_Down : Qt::Key_Up);
        if (combo->currentIndex() == before)
            return; // locked
    }
}

QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int k = 0; k < combo->count(); ++k)
        items << combo->itemText(k);
    return items;
}

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

} // namespace

// Qt Test runs the private slots that return nothing and take no arguments, in the order they are
// declared, and feeds each one the rows of its namesake ending in _data. The helpers stand under
// plain private so that they are not run as tests.
class TestArrangement : public QObject
{
    Q_OBJECT

private:
    // Messages and busy changes pile up here until reset(), so a test that counts them has to
    // reset at the point where its counting starts.
    RecordingUi m_ui;
    // Null between tests. fixture() normally fills it; the missing-database test creates its own
    // instead.
    std::unique_ptr<TempDatabase> m_db;

    // Rows go in in list order, and the window shows them in that order. A failed QVERIFY records
    // the failure and returns from this helper only, so the calling test goes on to its own
    // checks.
    void fixture(const QStringList &subjects = kThreeSubjects, const QStringList &teachers = kTeachers)
    {
        m_db = std::make_unique<TempDatabase>();
        for (const QString &name : subjects)
            QVERIFY(m_db->exec(QStringLiteral("insert into subject values (?)"), {name}));
        for (const QString &name : teachers)
            QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, '', '')"), {name}));
    }

    // Writes the row directly, bypassing the window. The subject need not be in the subject table,
    // which the save tests use to plant rows that a rewrite would drop.
    void storeTeacher(const QString &code, const QString &subject, const QString &teacher)
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {code, subject, teacher}));
    }

    // Weekday and period both count from 1, while Combo3 counts from 0 across the week: weekday 3,
    // period 2 appears in Combo3[5 * (2 - 1) + (3 - 1)], which is Combo3[7].
    void storeSlot(const QString &code, int weekday, int period, const QString &subject)
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, ?, ?, ?)"),
                           {code, weekday, period, subject}));
    }

    // Ordering by rowid gives the rows in the order they were inserted, so comparisons also cover
    // the order in which a save writes them.
    Rows teacherRows(const QString &code = kClass)
    {
        return m_db->rows(QStringLiteral("select * from trclass where cclasscode = ? order by rowid"), {code});
    }

    Rows slotRows(const QString &code = kClass)
    {
        return m_db->rows(QStringLiteral("select * from classarray where cclasscode = ? order by rowid"), {code});
    }

    // Null when no window was shown or it has another type, so callers check the result before
    // using it.
    ArrangementWindow *openWindow()
    {
        return qobject_cast<ArrangementWindow *>(shell::forms().show(QStringLiteral("Form2")));
    }

    static void chooseClass(ArrangementWindow *w, const QString &grade, const QString &form)
    {
        // Replaces what the selectors hold. Nothing is loaded until View is clicked, or Modify,
        // which runs View itself.
        retype(w->Combo1[0], grade);
        retype(w->Combo1[1], form);
    }

    // Opens the window and puts class 3.2 into editing mode.
    ArrangementWindow *openEditing()
    {
        ArrangementWindow *w = openWindow();
        if (!w)
            return nullptr;
        chooseClass(w, QStringLiteral("3"), QStringLiteral("2"));
        QTest::mouseClick(w->cb[0], Qt::LeftButton); // Modify is enabled by View
        QTest::mouseClick(w->cb[1], Qt::LeftButton);
        // Only a warning, because a helper returning a pointer cannot use QVERIFY. The caller
        // still gets the window, and its later checks show the failure.
        if (!w->isEditing())
            qWarning("Form2 did not enter editing mode");
        // Forgets the messages and busy changes of opening, View and Modify, so that a test sees
        // only what its own steps cause.
        m_ui.reset();
        return w;
    }

    // View, Modify, Save/Cancel, selectors, teacher and slot combos.
    static QList<bool> enabledStates(const ArrangementWindow *w)
    {
        // One control stands for its group: cb[2] for Save, cb[3] for Cancel, Combo1[0] for both
        // selectors, and the first teacher box and the first slot for the rest.
        return {w->cb[0]->isEnabled(),  w->cb[1]->isEnabled(),         w->cb[2]->isEnabled(),
                w->cb[3]->isEnabled(),  w->Combo1[0]->isEnabled(),     w->Combo2[0]->isEnabled(),
                w->Combo3[0]->isEnabled()};
    }

    static int ticksUntilRest(ArrangementWindow *w, QList<int> &heights)
    {
        // Ticks by hand instead of waiting for the timer, and adds the height after each tick to
        // the caller's list without clearing it. The limit of 1000 ends the loop if the window
        // never comes to rest; a full fold needs 34.
        int ticks = 0;
        while (w->Timer1->isActive() && ticks < 1000) {
            w->onTimer1Tick();
            heights << w->heightTw();
            ++ticks;
        }
        return ticks;
    }

private slots:
    void initTestCase()
    {
        // Has to happen before the first openWindow(), which asks the registry for the window by
        // the name Form2. Once is enough, since the same registry serves the whole run.
        arrangement::registerArrangementWindows(shell::forms());
    }

    void cleanup()
    {
        // Windows go before the database they read from. Emptying the log afterwards also drops
        // anything recorded while they were closing, so the next test starts from zero.
        discardAllWindows();
        m_ui.reset();
        m_db.reset();
    }

    // Checks the state straight after loading, before any input: object names, geometry, stacking,
    // colours, timers and enabled controls.
    void opensFoldedWithItsLayout()
    {
        fixture();
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("Form2"));
        QCOMPARE(w->windowTitle(), QStringLiteral("课程安排"));
        QVERIFY(w->hasFixedSingleBorder());
        QVERIFY(m_ui.messages.isEmpty());
        // One true followed by one false means that loading set the busy state once and took it
        // back.
        QCOMPARE(m_ui.busyLog, (QList<bool>{true, false}));

        QStringList names = {QStringLiteral("Frame1"), QStringLiteral("Frame2"), QStringLiteral("Frame3"),
                             QStringLiteral("Frame5"), QStringLiteral("Frame6"), QStringLiteral("Frame7"),
                             QStringLiteral("Command1"), QStringLiteral("Shape2"), QStringLiteral("Timer1"),
                             QStringLiteral("Timer2")};
        // Array members are looked up by object names of the form name(index), so {"Combo3", 50}
        // stands for Combo3(0) to Combo3(49).
        const std::pair<const char *, int> arrays[] = {{"Frame4", 10}, {"Label1", 3}, {"Combo1", 2}, {"cb", 4},
                                                       {"Label2", 10}, {"Combo2", 10}, {"Label3", 10},
                                                       {"Label4", 6},  {"Line1", 5},   {"Combo3", 50},
                                                       {"Line2", 2},   {"Shape1", 2}};
        for (const auto &[name, count] : arrays) {
            for (int k = 0; k < count; ++k)
                names << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(k);
        }
        for (const QString &name : std::as_const(names))
            QVERIFY2(w->findChild<QObject *>(name), qPrintable(name));

        // Each slot sits in its period's row frame, in its weekday's column.
        const int rowTops[] = {840, 1200, 1560, 1920, 2400, 2760, 3120, 3480, 4080, 4440};
        for (int r = 0; r < 10; ++r) {
            // The tops are in twips and mostly 360 apart. After period 4 the step is 480, which
            // leaves room for Line2[0]: row four ends at 1920 + 330 = 2250, the line lies at 2280
            // and row five starts at 2400. After period 8 the step is 600.
            QCOMPARE(w->Frame4[r]->geometry(), shell::twipsRect(120, rowTops[r], 6495, 330));
            for (int c = 0; c < 5; ++c) {
                // Slots run along the week first and then down the periods: r = 1, c = 2 is
                // Combo3[7], Wednesday's second period.
                QComboBox *slot = w->Combo3[5 * r + c];
                QCOMPARE(slot->parentWidget(), w->Frame4[r]);
                QCOMPARE(slot->geometry(), shell::twipsRect(600 + 1200 * c, 0, 1095, 300));
            }
        }
        QCOMPARE(w->Combo2[3]->parentWidget(), w->Frame2);
        QCOMPARE(w->Combo2[3]->geometry(), shell::twipsRect(5040, 720, 1215, 300));
        QCOMPARE(w->Label2[4]->geometry(), shell::twipsRect(240, 1200, 855, 255));
        QCOMPARE(w->cb[2]->geometry(), shell::twipsRect(5040, 360, 615, 375));
        QCOMPARE(w->Line2[0]->endsTw(), QLine(120, 2280, 6600, 2280));
        QCOMPARE(w->Line2[1]->borderWidth(), 6);

        // Period labels 1 to 10; period 6 yellow, 7 and 8 light yellow.
        for (int r = 0; r < 10; ++r) {
            QCOMPARE(w->Label3[r]->text(), QString::number(r + 1));
            const QColor expected = r == 5 ? rgb(255, 255, 0) : (r == 6 || r == 7) ? rgb(255, 255, 128) : rgb(0, 0, 0);
            QCOMPARE(shell::foreColor(w->Label3[r]), expected);
        }
        // Five weekdays, then the heading of the period column, which is why the loop below runs
        // to 6.
        const QStringList headers = {QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                     QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("课节")};
        for (int k = 0; k < 6; ++k)
            QCOMPARE(w->Label4[k]->text(), headers.at(k));

        // The fold button above the upper panel, the panel above the
        // timetable, the drawn shapes beneath them all.
        const QObjectList stack = w->children();
        // children() lists siblings from the bottom of the stack to the top, so a larger index is
        // drawn over a smaller one. While folded, the upper panel can hide the timetable only if
        // this order holds.
        QVERIFY(stack.indexOf(w->Command1) > stack.indexOf(w->Frame6));
        QVERIFY(stack.indexOf(w->Frame6) > stack.indexOf(w->Frame3));
        QVERIFY(stack.indexOf(w->Frame3) > stack.indexOf(w->Shape2));

        const QColor border = shell::vbColor(shell::kActiveBorder);
        QCOMPARE(shell::backColor(w), border);
        QCOMPARE(shell::backColor(w->Frame6), rgb(255, 255, 255));
        QCOMPARE(shell::backColor(w->Frame2), border);
        QCOMPARE(shell::backColor(w->cb[0]), border);
        QCOMPARE(shell::backColor(w->Command1), rgb(128, 128, 128));
        QCOMPARE(w->Shape2->backColor(), border);
        QCOMPARE(w->Shape1[1]->fillColor(), rgb(192, 255, 255));
        QCOMPARE(w->Shape1[1]->borderColor(), rgb(128, 255, 255));
        QCOMPARE(w->Line1[2]->borderColor(), rgb(0, 0, 0));

        // Folded, with the timetable frame drawn up behind the upper panel.
        QCOMPARE(w->heightTw(), 4090);
        // A negative top puts most of the timetable above the visible area. Unfolding moves it
        // down by 4910 twips to 3665, the same distance by which the window grows from 4090 to
        // 9000.
        QCOMPARE(w->Frame3->y(), shell::twipsToPixelsY(-1245));
        QCOMPARE(w->Command1->text(), QStringLiteral(">>"));
        QCOMPARE(w->Command1->toolTip(), QStringLiteral("课程表在这里!"));
        // At rest the folding timer is idle, while the colour timer runs for as long as the window
        // stays folded.
        QVERIFY(!w->Timer1->isActive());
        QCOMPARE(w->Timer1->interval(), 10);
        QVERIFY(w->Timer2->isActive());
        QCOMPARE(w->Timer2->interval(), 500);

        // Before a class has been viewed, only View and the selectors can be used; Modify waits
        // for a successful View.
        QCOMPARE(enabledStates(w), (QList<bool>{true, false, false, false, true, false, false}));
        QCOMPARE(itemsOf(w->Combo1[0]).size(), 12);
        QCOMPARE(itemsOf(w->Combo1[0]).last(), QStringLiteral("12"));
        QCOMPARE(itemsOf(w->Combo1[1]).size(), 20);
        QCOMPARE(itemsOf(w->Combo1[1]).first(), QStringLiteral("1"));
        QVERIFY(w->Combo1[0]->currentText().isEmpty());
        QVERIFY(w->Combo1[1]->currentText().isEmpty());
        QVERIFY(!w->teacherChanged());
        QVERIFY(!w->timetableChanged());
    }

    // There are ten subject rows on the window, so the cases cover none, fewer than ten, exactly
    // ten and more than ten.
    void listsFollowTheTables_data()
    {
        QTest::addColumn<int>("subjects");
        QTest::addColumn<int>("teachers");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("three subjects, five teachers") << 3 << 5 << 3;
        QTest::newRow("ten subjects, one teacher") << 10 << 1 << 10;
        QTest::newRow("twelve subjects show the first ten") << 12 << 4 << 10;
    }

    void listsFollowTheTables()
    {
        QFETCH(int, subjects);
        QFETCH(int, teachers);
        QFETCH(int, shown);
        QStringList subjectNames, teacherNames;
        // Names count downwards, so a sorted list would differ from the stored order. With twelve
        // subjects the table holds 课12 to 课1, and the ten on show are 课12 to 课3.
        for (int k = 0; k < subjects; ++k)
            subjectNames << QStringLiteral("课%1").arg(subjects - k); // not sorted
        for (int k = 0; k < teachers; ++k)
            teacherNames << QStringLiteral("师%1").arg(teachers - k);
        fixture(subjectNames, teacherNames);

        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        QVERIFY(m_ui.messages.isEmpty());
        // The count is of the subjects on show, so it stays at 10 when the table holds twelve.
        QCOMPARE(w->subjectCount(), shown);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(w->Label2[i]->isVisible(), i < shown);
            QCOMPARE(w->Combo2[i]->isVisible(), i < shown);
            // Rows beyond the last subject are hidden and have an empty list; the visible ones
            // offer every teacher in table order.
            QCOMPARE(itemsOf(w->Combo2[i]), i < shown ? teacherNames : QStringList());
            QVERIFY(w->Combo2[i]->currentText().isEmpty());
            if (i < shown)
                QCOMPARE(w->Label2[i]->text(), subjectNames.at(i));
        }
        // The teacher boxes on show hold one list between them.
        for (int i = 1; i < shown; ++i)
            QCOMPARE(w->Combo2[i]->model(), w->Combo2[0]->model());
        // Slots offer just the subjects that have a row on the window, so with twelve stored
        // subjects the last two are missing from these lists as well.
        const QStringList slotList = subjectNames.mid(0, shown);
        for (QComboBox *slot : w->Combo3) {
            QCOMPARE(itemsOf(slot), slotList);
            QVERIFY(slot->currentText().isEmpty());
        }
    }

    // Both parts are trimmed and joined with a dot. Only a blank grade is refused; a blank class
    // gives a code such as "3.", and digits are not normalised, so "03.2" and "3.2" are different
    // classes.
    void classCodeFromTheSelectors_data()
    {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("3.2") << "3" << "2" << "3.2" << true;
        QTest::newRow("trimmed") << "  3 " << " 2  " << "3.2" << true;
        QTest::newRow("blank class accepted") << "3" << "  " << "3." << true;
        QTest::newRow("typed outside the lists") << "13" << "b" << "13.b" << true;
        QTest::newRow("03.2 is its own class") << "03" << "2" << "03.2" << true;
        QTest::newRow("blank grade refused") << "" << "2" << ".2" << false;
        QTest::newRow("grade of blanks refused") << "   " << "2" << ".2" << false;
    }

    void classCodeFromTheSelectors()
    {
        QFETCH(QString, grade);
        QFETCH(QString, form);
        QFETCH(QString, code);
        QFETCH(bool, accepted);
        fixture();
        // A marker under the expected code. It can show up in Combo3[0] only if the window looked
        // for exactly this code, and for a refused code it must stay hidden although the row
        // exists.
        storeSlot(code, 1, 1, QStringLiteral("数学"));
        // A second marker, weekday 2 and period 1, so Combo3[1]. It tells whether another code was
        // mistaken for 3.2, as "03.2" would be if leading zeros were dropped.
        storeSlot(QStringLiteral("3.2"), 2, 1, QStringLiteral("语文"));

        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        chooseClass(w, grade, form);
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        // The code is built from the selectors even when it is refused: a blank grade with class 2
        // still reads ".2".
        QCOMPARE(w->currentClassCode(), code);
        QCOMPARE(w->cb[1]->isEnabled(), accepted);
        QCOMPARE(w->Combo3[0]->currentText(), accepted ? QStringLiteral("数学") : QString());
        QCOMPARE(w->Combo3[1]->currentText(), code == kClass ? QStringLiteral("语文") : QString());

        // Modify runs View itself: a refused code leaves viewing mode as it was.
        m_ui.reset();
        QTest::mouseClick(w->cb[1], Qt::LeftButton);
        QCOMPARE(w->isEditing(), accepted);
        QCOMPARE(w->cb[2]->isEnabled(), accepted);
        QVERIFY(m_ui.messages.isEmpty());
    }

    // Combo3[i] stands for weekday i % 5 + 1 and period i / 5 + 1. Index 7 is weekday 3, period 2,
    // and index 49 is weekday 5, period 10; the test checks this both when loading and when
    // saving.
    void slotIndexMapsToWeekdayAndPeriod()
    {
        fixture();
        storeSlot(kClass, 3, 2, QStringLiteral("化学"));
        storeSlot(kClass, 5, 10, QStringLiteral("体育"));
        storeSlot(QStringLiteral("3.3"), 3, 2, QStringLiteral("物理"));

        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        for (int i = 0; i < 50; ++i) {
            const QString expected = i == 7 ? QStringLiteral("化学") : i == 49 ? QStringLiteral("体育") : QString();
            QCOMPARE(w->Combo3[i]->currentText(), expected);
            // After a load the tag holds the same text as the box, and is empty for a slot without
            // a row.
            QCOMPARE(w->combo3Tag(i), expected);
        }

        pick(w->Combo3[0], 1);       // Monday, period 1
        // Emptying a slot removes its row on Save, so the stored 化学 is gone from the rows below.
        retype(w->Combo3[7], QString());
        retype(w->Combo3[13], QStringLiteral("地理")); // Thursday, period 3
        QTest::mouseClick(w->cb[2], Qt::LeftButton);
        QVERIFY(m_ui.messages.isEmpty());
        // The rewritten rows follow the slot index: 0, then 13 as weekday 4 and period 3, then 49,
        // which was loaded and written back unchanged.
        QCOMPARE(slotRows(), (Rows{{kClass, 1, 1, QStringLiteral("数学")},
                                   {kClass, 4, 3, QStringLiteral("地理")},
                                   {kClass, 5, 10, QStringLiteral("体育")}}));
        // A save replaces the rows of the class being edited and leaves other classes alone.
        QCOMPARE(slotRows(QStringLiteral("3.3")), (Rows{{QStringLiteral("3.3"), 3, 2, QStringLiteral("物理")}}));
        // SQLite can keep text and numbers in the same column, so the storage type is checked as
        // well as the value.
        QCOMPARE(m_db->scalar(QStringLiteral("select typeof(itimew) || typeof(itimen) from classarray limit 1")),
                 QVariant(QStringLiteral("integerinteger")));
    }

    // Walks View, Modify, Cancel, View, Modify and Save in one window and compares the enabled
    // controls after each step. The teacher and slot values stored for 3.2 and 3.3 differ, so the
    // boxes also show which class is loaded.
    void commandsMoveThroughTheModes()
    {
        fixture();
        storeTeacher(kClass, QStringLiteral("语文"), QStringLiteral("张三"));
        storeSlot(kClass, 1, 1, QStringLiteral("语文"));
        storeSlot(QStringLiteral("3.3"), 1, 1, QStringLiteral("英语"));
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        const QList<bool> viewing = {true, true, false, false, true, false, false};
        const QList<bool> editing = {false, false, true, true, false, true, true};

        chooseClass(w, QStringLiteral("3"), QStringLiteral("2"));
        m_ui.reset();
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        QCOMPARE(enabledStates(w), viewing);
        QCOMPARE(w->Combo2[0]->currentText(), QStringLiteral("张三"));
        // A locked combo takes no typing.
        typeInto(w->Combo3[0], QStringLiteral("x"));
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("语文"));
        QVERIFY(!w->timetableChanged());

        QTest::mouseClick(w->cb[1], Qt::LeftButton);
        QCOMPARE(enabledStates(w), editing);
        // Modify fills the boxes itself, and that must not count as an edit by the user. Raised
        // flags here would make an untouched Save rewrite the tables.
        QVERIFY(!w->teacherChanged());
        QVERIFY(!w->timetableChanged());

        // Cancel brings back what was loaded, blanks too, and keeps the flags.
        retype(w->Combo2[0], QStringLiteral("李四"));
        typeInto(w->Combo2[1], QStringLiteral("王五"));
        retype(w->Combo3[0], QStringLiteral("数学"));
        typeInto(w->Combo3[1], QStringLiteral("英语"));
        QTest::mouseClick(w->cb[3], Qt::LeftButton);
        // Covers both kinds of box: those that had a stored value return to it, and those that
        // were blank become blank again.
        QCOMPARE(w->Combo2[0]->currentText(), QStringLiteral("张三"));
        QCOMPARE(w->Combo2[1]->currentText(), QString());
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("语文"));
        QCOMPARE(w->Combo3[1]->currentText(), QString());
        QVERIFY(w->teacherChanged());
        QVERIFY(w->timetableChanged());
        const QList<bool> afterCancel = {true, false, false, false, true, false, false};
        QCOMPARE(enabledStates(w), afterCancel);
        // Cancel works on the boxes alone; the edits never reached the table.
        QCOMPARE(teacherRows().size(), 1);

        // Modify after choosing another class loads that class first.
        retype(w->Combo1[1], QStringLiteral("3"));
        QTest::mouseClick(w->cb[1], Qt::LeftButton); // disabled until View
        QCOMPARE(enabledStates(w), afterCancel);
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        QTest::mouseClick(w->cb[1], Qt::LeftButton);
        QCOMPARE(w->currentClassCode(), QStringLiteral("3.3"));
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("英语"));
        QCOMPARE(w->Combo2[0]->currentText(), QString());
        QCOMPARE(enabledStates(w), editing);

        // A Save without edits still leaves editing mode and keeps Modify available, unlike
        // Cancel, which asks for a new View first.
        QTest::mouseClick(w->cb[2], Qt::LeftButton);
        QCOMPARE(enabledStates(w), viewing);
        QVERIFY(m_ui.messages.isEmpty());
        // One hourglass per command, Modify's inner View included.
        QCOMPARE(m_ui.busyLog.count(true), 6);
        QCOMPARE(m_ui.busyLog.count(false), 6);
        QCOMPARE(m_ui.busyLog.last(), false);
    }

    // The number selects the edit in the switch below; the two flags say which table that edit
    // should cause to be rewritten.
    void saveRewritesOnlyTheChangedTable_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<bool>("teachers");
        QTest::addColumn<bool>("timetable");
        QTest::newRow("teacher typed") << 0 << true << false;
        QTest::newRow("teacher picked") << 1 << true << false;
        QTest::newRow("slot typed") << 2 << false << true;
        QTest::newRow("slot picked") << 3 << false << true;
        QTest::newRow("nothing changed") << 4 << false << false;
    }

    void saveRewritesOnlyTheChangedTable()
    {
        QFETCH(int, edit);
        QFETCH(bool, teachers);
        QFETCH(bool, timetable);
        fixture();
        // Rows a rewrite would not keep: a subject no longer in the list,
        // two rows for one slot.
        storeTeacher(kClass, QStringLiteral("语文"), QStringLiteral("张三"));
        storeTeacher(kClass, QStringLiteral("书法"), QStringLiteral("王五"));
        storeSlot(kClass, 1, 1, QStringLiteral("语文"));
        storeSlot(kClass, 1, 1, QStringLiteral("数学"));
        // The stored rows are deliberately ones that a rewrite would alter. If they come back
        // unchanged, the table was left alone and not merely rewritten with equal contents.
        const Rows teachersBefore = teacherRows();
        const Rows slotsBefore = slotRows();

        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        switch (edit) {
        // Typing and picking reach the combo by different routes, and both have to raise the flag.
        // Entry 2 of the teachers is 王五 and entry 0 of the subjects is 语文.
        case 0: typeInto(w->Combo2[1], QStringLiteral("赵六")); break;
        case 1: pick(w->Combo2[1], 2); break;
        case 2: typeInto(w->Combo3[2], QStringLiteral("体育")); break;
        case 3: pick(w->Combo3[2], 0); break;
        default: break;
        }
        QCOMPARE(w->teacherChanged(), teachers);
        QCOMPARE(w->timetableChanged(), timetable);

        QTest::mouseClick(w->cb[2], Qt::LeftButton);
        QVERIFY(m_ui.messages.isEmpty());
        QVERIFY(!w->teacherChanged());
        QVERIFY(!w->timetableChanged());
        QVERIFY(!w->isEditing());

        const QString newTeacher = edit == 0 ? QStringLiteral("赵六") : QStringLiteral("王五");
        // A teacher rewrite goes through the subjects on show, so the row for 书法 disappears and
        // the rest follow subject order.
        QCOMPARE(teacherRows(), teachers ? (Rows{{kClass, QStringLiteral("语文"), QStringLiteral("张三")},
                                                 {kClass, QStringLiteral("数学"), newTeacher}})
                                         : teachersBefore);
        const QString newSlot = edit == 2 ? QStringLiteral("体育") : QStringLiteral("语文");
        // A timetable rewrite stores one row for each filled slot, so the second row for Monday's
        // first period is gone. Combo3[2] becomes weekday 3, period 1.
        QCOMPARE(slotRows(), timetable ? (Rows{{kClass, 1, 1, QStringLiteral("语文")}, {kClass, 3, 1, newSlot}})
                                       : slotsBefore);
    }

    // Scrolling with the pointer over a combo must not alter a class unnoticed, nor raise a flag
    // that makes Save rewrite its rows.
    void wheelOverAnUnfocusedComboChangesNothing()
    {
        fixture();
        storeTeacher(kClass, QStringLiteral("语文"), QStringLiteral("张三"));
        storeSlot(kClass, 1, 1, QStringLiteral("语文"));
        const Rows teachersBefore = teacherRows();
        const Rows slotsBefore = slotRows();
        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        // Focus can be set and checked reliably only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Puts the focus on Save, so that none of the combos below has it when the wheel turns.
        w->cb[2]->setFocus();
        for (QComboBox *combo : {w->Combo2[0], w->Combo2[1], w->Combo3[0], w->Combo3[1]}) {
            const QString before = combo->currentText();
            const QPoint at = combo->rect().center();
            // An angle of -120 is one notch downwards, which an ordinary combo box takes as a step
            // to its next entry. The event is sent straight to the combo, so the pointer's real
            // position does not matter.
            QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(combo, &wheel);
            QCOMPARE(combo->currentText(), before);
            QVERIFY(!combo->hasFocus());
        }
        QVERIFY(!w->teacherChanged());
        QVERIFY(!w->timetableChanged());
        QTest::mouseClick(w->cb[2], Qt::LeftButton);
        QCOMPARE(teacherRows(), teachersBefore);
        QCOMPARE(slotRows(), slotsBefore);
    }

    // While folded, the slots lie behind the upper panel, so Tab must pass them by; otherwise
    // typing could change a box the user cannot see.
    void hiddenSlotsTakeNoFocus()
    {
        fixture();
        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Counts the slots that Tab reaches, starting from Save. 120 presses are more than the
        // window has stops, so the walk gets right round. An editable combo may hold the focus
        // itself or through its line edit, and either counts once.
        const auto tabRound = [w] {
            QSet<QWidget *> reached;
            w->cb[2]->setFocus();
            for (int k = 0; k < 120; ++k) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                reached << QApplication::focusWidget();
            }
            int inSlots = 0;
            for (QComboBox *slot : w->Combo3)
                inSlots += reached.contains(slot) || reached.contains(slot->lineEdit()) ? 1 : 0;
            return inSlots;
        };
        // Folded: the timetable lies behind the upper panel.
        QCOMPARE(tabRound(), 0);
        QList<int> heights;
        w->Command1->click();
        ticksUntilRest(w, heights);
        QCOMPARE(w->heightTw(), 9000);
        QCOMPARE(tabRound(), 50);
        // The focus sits in a slot when the fold begins, so folding has to take it out of there
        // and not merely make Tab skip the slots.
        w->Combo3[7]->setFocus();
        w->Command1->click();
        ticksUntilRest(w, heights);
        QCOMPARE(w->heightTw(), 4090);
        QVERIFY(!w->Combo3[7]->hasFocus());
        QCOMPARE(tabRound(), 0);
    }

    // The window's controls in Tab order, from the class chooser round.
    static QList<QWidget *> tabChain(ArrangementWindow *w, const QList<QWidget *> &of)
    {
        // Follows Qt's circular focus chain until it is back at the window, noting the wanted
        // controls and ignoring inner widgets such as line edits. The result is then turned to
        // begin at Combo1[0]. Disabled and hidden controls are in the chain too. Since it takes
        // arguments, Qt Test does not run it as a test.
        QList<QWidget *> order;
        QWidget *at = w;
        do {
            at = at->nextInFocusChain();
            if (of.contains(at) && !order.contains(at))
                order << at;
        } while (at != w);
        const qsizetype first = order.indexOf(w->Combo1[0]);
        return first < 0 ? order : order.mid(first) + order.mid(0, first);
    }

    // 修改 from the keyboard starts editing at the first teacher box; Tab
    // goes through the original controls in their order, then the added ones.
    void keyboardPathAfterModify()
    {
        fixture();
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        chooseClass(w, QStringLiteral("3"), QStringLiteral("2"));
        QTest::mouseClick(w->cb[ArrangementWindow::View], Qt::LeftButton);
        w->cb[ArrangementWindow::Modify]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(w->isEditing());
        QCOMPARE(QApplication::focusWidget(), w->Combo2[0]);

        // Built group by group in the expected Tab order, so the order of these loops is part of
        // what is being tested.
        QList<QWidget *> originals{w->Combo1[0], w->Combo1[1]};
        for (QPushButton *button : w->cb)
            originals << button;
        for (QComboBox *combo : w->Combo2)
            originals << combo;
        originals << w->Command1;
        for (QComboBox *combo : w->Combo3)
            originals << combo;
        const QList<QWidget *> added{w->findChild<QPushButton *>(QStringLiteral("cmdUndo")),
                                     w->findChild<QPushButton *>(QStringLiteral("cmdRedo")), w->cmdGradeGrid};
        // The undo and redo buttons are found by name, and a null in the list would make the
        // comparison below meaningless.
        QVERIFY(!added.contains(nullptr));
        // Compares the whole chain, including controls that are hidden or disabled now and would
        // be skipped by pressing Tab.
        QCOMPARE(tabChain(w, originals + added), originals + added);
        // Without the planning commands attached there are no buttons for them.
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("cmdPlan")));
        QVERIFY(!w->findChild<QWidget *>(QStringLiteral("cmdAutoArrange")));

        // Folded, from the last teacher box: the fold button, 年级课表 (added,
        // so after the originals), then 保存 and 取消 (the class chooser is
        // locked), then the teacher boxes again.
        QList<QWidget *> reached;
        // With three subjects Combo2[2] is the last visible teacher box. Seven presses go through
        // four buttons and back to it; undo and redo are skipped because there is nothing to take
        // back yet.
        w->Combo2[2]->setFocus(Qt::TabFocusReason);
        for (int k = 0; k < 7; ++k) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << QApplication::focusWidget();
        }
        QCOMPARE(reached, (QList<QWidget *>{w->Command1, w->cmdGradeGrid, w->cb[ArrangementWindow::Save],
                                            w->cb[ArrangementWindow::Cancel], w->Combo2[0], w->Combo2[1], w->Combo2[2]}));
        // Once there is a step to take back, its button comes last.
        retype(w->Combo2[2], QStringLiteral("王五"));
        w->Command1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), added.first());
    }

    // The focus on an added button shows as a clear ring, not the style's
    // faint line.
    void addedButtonsShowTheirFocus()
    {
        fixture();
        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        // An edit is needed first: the undo button is enabled only when there is a step to take
        // back, and a disabled button cannot take the focus.
        retype(w->Combo2[0], QStringLiteral("王五"));
        auto *button = w->findChild<QPushButton *>(QStringLiteral("cmdUndo"));
        QVERIFY(button && button->isEnabled());
        // Moves the focus elsewhere before the first picture, so that the two pictures differ by
        // the focus alone.
        w->cb[ArrangementWindow::Save]->setFocus(Qt::TabFocusReason);
        const QImage plain = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        QVERIFY(button->hasFocus());
        const QImage focused = button->grab().toImage();
        QCOMPARE(focused.size(), plain.size());
        int changed = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QColor a = plain.pixelColor(x, y);
                const QColor b = focused.pixelColor(x, y);
                // The differences in red, green and blue are added up, and only a sum above 120
                // counts, which leaves out faint lines and soft edges.
                if (qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 120)
                    ++changed;
            }
        }
        // A ring two pixels wide all round, in strong contrast.
        const int ring = 2 * (2 * (plain.width() + plain.height()) - 8);
        // A ring two pixels wide has 2 * (w + h) - 4 pixels outside and 2 * (w + h) - 12 inside. A
        // button of 100 by 30 gives 256 + 248 = 504, and the test passes from 453 changed pixels,
        // a tenth being left for corners and smoothing.
        QVERIFY2(changed >= ring * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(changed).arg(ring)));
    }

    // A subject name is free text, so '&' must not turn into an underlined shortcut letter, and a
    // name too long for its place must be cut at the end and keep its beginning.
    void subjectNamesShowLiterallyAndFromTheirStart()
    {
        const QString amp = QStringLiteral("音&美");
        const QString longName = QStringLiteral("信息技术与通用技术基础");
        fixture({amp, longName, QStringLiteral("语文")});
        storeSlot(kClass, 1, 1, longName);
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        auto *label = qobject_cast<shell::PlainLabel *>(w->Label2[0]);
        QVERIFY(label);
        QCOMPARE(label->text(), amp);
        QCOMPARE(label->shownText(), amp);
        QCOMPARE(w->Combo2[0]->accessibleName(), amp);
        // Alt and the character after '&' is no shortcut.
        w->Combo2[2]->setFocus();
        // QLabel answers a shortcut by giving its buddy the focus. Sending the event directly to
        // the label tests that reaction without depending on the platform's handling of Alt.
        QShortcutEvent shortcut(QKeySequence(), 0);
        QApplication::sendEvent(label, &shortcut);
        QVERIFY(!w->Combo2[0]->hasFocus());

        auto *longLabel = qobject_cast<shell::PlainLabel *>(w->Label2[1]);
        QVERIFY(longLabel->isCut());
        QVERIFY(longLabel->shownText().startsWith(longName.left(1)));

        chooseClass(w, QStringLiteral("3"), QStringLiteral("2"));
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        QComboBox *slot = w->Combo3[0];
        QCOMPARE(slot->currentText(), longName);
        // A line edit normally leaves the cursor at the end after its text is set, which would
        // scroll a long name to its tail. Position 0 keeps the start in view, and the tooltip
        // gives the full name.
        QCOMPARE(slot->lineEdit()->cursorPosition(), 0);
        QCOMPARE(slot->toolTip(), longName);
        QCOMPARE(w->Combo3[1]->toolTip(), QString());
    }

    // Loading has to set the list index as well as the text, since the arrow keys move from the
    // index. 李老 is the beginning of 李老师 but no entry itself, so it must stay as stored and select
    // nothing.
    void aLoadedTextThatIsAnEntrySelectsIt()
    {
        fixture(kThreeSubjects, {QStringLiteral("张三"), QStringLiteral("李老师"), QStringLiteral("王五")});
        storeTeacher(kClass, QStringLiteral("语文"), QStringLiteral("李老师"));
        storeSlot(kClass, 1, 1, QStringLiteral("数学"));
        storeTeacher(kClass, QStringLiteral("数学"), QStringLiteral("李老"));
        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        QCOMPARE(w->Combo2[0]->currentIndex(), 1);
        QCOMPARE(w->Combo3[0]->currentIndex(), 1);
        QCOMPARE(w->Combo2[1]->currentIndex(), -1); // not an entry
        QCOMPARE(w->Combo2[1]->currentText(), QStringLiteral("李老"));
        // From entry 1, Down gives entry 2. If only the text had been set, the index would still
        // be -1 and Down would start from the top of the list.
        QTest::keyClick(w->Combo2[0], Qt::Key_Down);
        QCOMPARE(w->Combo2[0]->currentText(), QStringLiteral("王五"));
        QTest::keyClick(w->Combo3[0], Qt::Key_Up);
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("语文"));
    }

    // These are texts that a line edit may alter or shorten; QLineEdit holds 32767 characters by
    // default, and the second case has 40000.
    void loadedTextsAreStoredBackExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("DEL character") << QStringLiteral("体\u007F育");
        QTest::newRow("longer than a line edit holds") << QString(40000, QChar(0x6587));
        QTest::newRow("controls") << QStringLiteral("a\u0001b\u001Fc");
    }

    void loadedTextsAreStoredBackExactly()
    {
        QFETCH(QString, text);
        fixture();
        storeTeacher(kClass, QStringLiteral("语文"), text);
        storeTeacher(kClass, QStringLiteral("数学"), QStringLiteral("张三"));
        storeSlot(kClass, 1, 1, text);
        storeSlot(kClass, 2, 1, QStringLiteral("语文"));
        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        // What a box displays is checked only for the long text. For the short ones with control
        // characters, the requirement is only that the stored value survives.
        if (text.size() > 100) {
            QCOMPARE(w->Combo2[0]->currentText(), text);
            QCOMPARE(w->Combo3[0]->currentText(), text);
        }
        // Other boxes are changed; the ones holding the text are not.
        retype(w->Combo2[1], QStringLiteral("王五"));
        retype(w->Combo3[1], QStringLiteral("数学"));
        QTest::mouseClick(w->cb[2], Qt::LeftButton);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(teacherRows(), (Rows{{kClass, QStringLiteral("语文"), text},
                                      {kClass, QStringLiteral("数学"), QStringLiteral("王五")}}));
        QCOMPARE(slotRows(), (Rows{{kClass, 1, 1, text}, {kClass, 2, 1, QStringLiteral("数学")}}));
    }

    // Blanks around a name are cut off on Save, and a box holding only blanks counts as empty and
    // gets no row. Names missing from the lists are accepted, and the apostrophe checks that texts
    // reach the SQL unharmed.
    void saveTrimsAndSkipsBlanks()
    {
        fixture();
        storeTeacher(kClass, QStringLiteral("英语"), QStringLiteral("李四"));
        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        QCOMPARE(w->Combo2[2]->currentText(), QStringLiteral("李四"));

        typeInto(w->Combo2[0], QStringLiteral("  O'Neil  "));
        typeInto(w->Combo2[1], QStringLiteral("   "));
        retype(w->Combo2[2], QStringLiteral(" 王五"));
        typeInto(w->Combo3[0], QStringLiteral(" 语文  "));
        typeInto(w->Combo3[1], QStringLiteral("    "));
        typeInto(w->Combo3[2], QStringLiteral("  书法 ")); // not in the list
        QTest::mouseClick(w->cb[2], Qt::LeftButton);

        QCOMPARE(teacherRows(), (Rows{{kClass, QStringLiteral("语文"), QStringLiteral("O'Neil")},
                                      {kClass, QStringLiteral("英语"), QStringLiteral("王五")}}));
        QCOMPARE(slotRows(), (Rows{{kClass, 1, 1, QStringLiteral("语文")}, {kClass, 3, 1, QStringLiteral("书法")}}));

        // View reads the rows again, so the boxes now show the trimmed texts, not what was typed.
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        QCOMPARE(w->Combo2[0]->currentText(), QStringLiteral("O'Neil"));
        QCOMPARE(w->Combo2[1]->currentText(), QString());
        QCOMPARE(w->Combo3[1]->currentText(), QString());
        QCOMPARE(w->Combo3[2]->currentText(), QStringLiteral("书法"));
        QVERIFY(m_ui.messages.isEmpty());
    }

    // When several rows fit one box, the first one is shown, including its surrounding blanks. The
    // next save then stores the trimmed text once and drops the duplicates.
    void theFirstMatchingRowShowsAsStored()
    {
        fixture();
        storeTeacher(kClass, QStringLiteral("语文"), QStringLiteral(" 李四 "));
        storeTeacher(kClass, QStringLiteral("语文"), QStringLiteral("王五"));
        storeTeacher(kClass, QStringLiteral("数学"), QStringLiteral("张三"));
        storeSlot(kClass, 1, 1, QStringLiteral("数学"));
        storeSlot(kClass, 1, 1, QStringLiteral("语文"));

        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        QCOMPARE(w->Combo2[0]->currentText(), QStringLiteral(" 李四 "));
        QCOMPARE(w->combo2Tag(0), QStringLiteral(" 李四 "));
        QCOMPARE(w->Combo2[1]->currentText(), QStringLiteral("张三"));
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("数学"));

        // Raise both flags without changing what is shown.
        typeInto(w->Combo2[2], QStringLiteral("x"));
        QTest::keyClick(w->Combo2[2]->lineEdit(), Qt::Key_Backspace);
        typeInto(w->Combo3[1], QStringLiteral("x"));
        QTest::keyClick(w->Combo3[1]->lineEdit(), Qt::Key_Backspace);
        QTest::mouseClick(w->cb[2], Qt::LeftButton);
        // The blanks around 李四 are gone, and so are the second row for 语文 and the second one for
        // the slot.
        QCOMPARE(teacherRows(), (Rows{{kClass, QStringLiteral("语文"), QStringLiteral("李四")},
                                      {kClass, QStringLiteral("数学"), QStringLiteral("张三")}}));
        QCOMPARE(slotRows(), (Rows{{kClass, 1, 1, QStringLiteral("数学")}}));
    }

    // The value names the table whose insert is made to fail, so the rollback is tested from both
    // halves of the save.
    void aFailingSaveKeepsThePreviousRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("timetable insert fails") << "classarray";
        QTest::newRow("teacher insert fails") << "trclass";
    }

    void aFailingSaveKeepsThePreviousRows()
    {
        QFETCH(QString, table);
        const bool teachersFail = table == QLatin1String("trclass");
        fixture();
        storeTeacher(kClass, QStringLiteral("语文"), QStringLiteral("张三"));
        storeTeacher(kClass, QStringLiteral("数学"), QStringLiteral("王五"));
        storeSlot(kClass, 1, 1, QStringLiteral("数学"));
        storeSlot(kClass, 2, 1, QStringLiteral("语文"));
        const Rows teachersBefore = teacherRows();
        const Rows slotsBefore = slotRows();
        const QString column = teachersFail ? QStringLiteral("cteacher") : QStringLiteral("csjname");
        // The trigger refuses only the text 坏, so the deletes and the earlier inserts of the same
        // save succeed first and have to be taken back.
        QVERIFY(m_db->exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON %1 WHEN NEW.%2 = '坏' "
                                          "BEGIN SELECT RAISE(ABORT, 'forced'); END")
                               .arg(table, column)));

        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        // The failing row comes after rows that would have gone in.
        retype(w->Combo2[0], QStringLiteral("李四"));
        typeInto(w->Combo2[2], teachersFail ? QStringLiteral("坏") : QStringLiteral("赵六"));
        retype(w->Combo3[0], QStringLiteral("英语"));
        typeInto(w->Combo3[3], QStringLiteral("坏"));
        QTest::mouseClick(w->cb[2], Qt::LeftButton);

        // One message for the whole save, whichever table failed. The window stays in editing mode
        // with its texts and flags, so the user can try again without retyping.
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.first().text, QStringLiteral("Error Unknown"));
        QCOMPARE(m_ui.messages.first().title, QStringLiteral("工程1"));
        QCOMPARE(m_ui.messages.first().buttons, shell::MsgButtons::Ok);
        QCOMPARE(m_ui.messages.first().icon, shell::MsgIcon::None);
        QCOMPARE(m_ui.busyLog, (QList<bool>{true, false}));
        QVERIFY(w->isEditing());
        QVERIFY(w->cb[2]->isEnabled());
        QCOMPARE(w->Combo3[3]->currentText(), QStringLiteral("坏"));
        QCOMPARE(slotRows(), slotsBefore);
        QVERIFY(w->timetableChanged());
        // Teachers and week are one save: a failure in either stores neither.
        QCOMPARE(teacherRows(), teachersBefore);
        QVERIFY(w->teacherChanged());

        // Save again finishes what was left.
        QVERIFY(m_db->exec(QStringLiteral("DROP TRIGGER boom")));
        m_ui.reset();
        QTest::mouseClick(w->cb[2], Qt::LeftButton);
        QVERIFY(m_ui.messages.isEmpty());
        QVERIFY(!w->isEditing());
        QVERIFY(!w->teacherChanged());
        QVERIFY(!w->timetableChanged());
        // Combo3[3] is weekday 4, period 1. With the trigger gone, 坏 is stored like any other
        // name.
        QCOMPARE(slotRows(), (Rows{{kClass, 1, 1, QStringLiteral("英语")},
                                   {kClass, 2, 1, QStringLiteral("语文")},
                                   {kClass, 4, 1, QStringLiteral("坏")}}));
        // 李四 and 王五 for the first two subjects, and the name typed for the third.
        QCOMPARE(teacherRows().size(), 3);
    }

    void aFailingLoadStaysInViewingMode()
    {
        fixture();
        storeTeacher(kClass, QStringLiteral("语文"), QStringLiteral("张三"));
        storeSlot(kClass, 1, 1, QStringLiteral("语文"));
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        chooseClass(w, QStringLiteral("3"), QStringLiteral("2"));
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("语文"));

        // Changes the teacher behind the window's back, so that a fresh read can be told from the
        // values already on show.
        QVERIFY(m_db->exec(QStringLiteral("UPDATE trclass SET cteacher = '李四'")));
        // With the table renamed, the timetable query fails after the teacher query has succeeded.
        QVERIFY(m_db->exec(QStringLiteral("ALTER TABLE classarray RENAME TO classarray_gone")));
        m_ui.reset();
        QTest::mouseClick(w->cb[1], Qt::LeftButton);
        // Modify runs View inside itself, yet the failure is reported once and the busy state is
        // set and taken back once.
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastText(), QStringLiteral("Error Unknown"));
        QCOMPARE(m_ui.busyLog, (QList<bool>{true, false}));
        QVERIFY(!w->isEditing());
        QCOMPARE(enabledStates(w), (QList<bool>{true, true, false, false, true, false, false}));
        // The teachers were read before the failure; the slots stay as they were.
        QCOMPARE(w->Combo2[0]->currentText(), QStringLiteral("李四"));
        QCOMPARE(w->Combo3[0]->currentText(), QStringLiteral("语文"));
    }

    // A failed load must still give a window that is laid out, can be clicked and can be closed,
    // with no subject rows and no way into editing.
    void aMissingDatabaseLeavesAHarmlessWindow()
    {
        m_db = std::make_unique<TempDatabase>(false);
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.lastText(), QStringLiteral("Error Unknown"));
        QCOMPARE(m_ui.busyLog, (QList<bool>{true, false}));
        QCOMPARE(w->subjectCount(), 0);
        QVERIFY(!w->Combo2[0]->isVisible());
        QCOMPARE(w->Label3[9]->text(), QStringLiteral("10"));
        QCOMPARE(w->heightTw(), 4090);

        chooseClass(w, QStringLiteral("3"), QStringLiteral("2"));
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        // The log was not reset, so this is the message from opening plus one from View.
        QCOMPARE(m_ui.messages.size(), 2);
        QVERIFY(!w->cb[1]->isEnabled());
        QVERIFY(!w->isEditing());
        // Unloading goes through although the lists were never loaded.
        QVERIFY(shell::forms().unload(w));
    }

    void closingWhileEditingDiscardsTheEdits()
    {
        fixture();
        storeSlot(kClass, 1, 1, QStringLiteral("语文"));
        ArrangementWindow *w = openEditing();
        QVERIFY(w);
        retype(w->Combo3[0], QStringLiteral("数学"));
        // close() returning true with no message means the window neither refused nor asked about
        // the unsaved edit.
        QVERIFY(w->close());
        QVERIFY(m_ui.messages.isEmpty());
        // The registry must forget the closed window, so that showing Form2 again starts from a
        // fresh one.
        QVERIFY(!shell::forms().instance(QStringLiteral("Form2")));
        QCOMPARE(slotRows(), (Rows{{kClass, 1, 1, QStringLiteral("语文")}}));
    }

    // The way from 4090 to 9000 is 4910 twips at 150 a tick. 33 ticks cover 4950 and so run 40 too
    // far, and the 34th puts the window at its exact resting height.
    void foldingTakesThirtyFourTicksEachWay()
    {
        fixture();
        ArrangementWindow *w = openWindow();
        QVERIFY(w);

        w->Command1->click();
        QVERIFY(w->Timer1->isActive());
        QList<int> heights;
        for (int k = 0; k < 10; ++k) {
            w->onTimer1Tick();
            heights << w->heightTw();
        }
        w->Command1->click(); // a second click does not turn it round
        // Ten ticks were made before the second click, so they are added to those still to come; a
        // total of 34 shows that the click neither reversed nor restarted the movement.
        int ticks = 10 + ticksUntilRest(w, heights);
        QCOMPARE(ticks, 34);
        // The last of these heights is 9040, the overshoot just before the window settles at 9000.
        for (int k = 0; k < 33; ++k)
            QCOMPARE(heights.at(k), 4090 + 150 * (k + 1));
        QCOMPARE(heights.last(), 9000);
        QCOMPARE(w->Frame3->y(), shell::twipsToPixelsY(3665));
        QCOMPARE(w->frameGeometry().height(), shell::twipsToPixelsY(9000));
        QCOMPARE(w->Command1->text(), QStringLiteral("<<"));
        QCOMPARE(w->Command1->toolTip(), QStringLiteral("收起课程表!"));
        // The colour cycle stops while the timetable is open, and the button and Shape2 get fixed
        // colours.
        QVERIFY(!w->Timer2->isActive());
        QCOMPARE(shell::backColor(w->Command1), rgb(255, 255, 255));
        QCOMPARE(w->Shape2->backColor(), rgb(0, 100, 200));

        heights.clear();
        w->Command1->click();
        ticks = ticksUntilRest(w, heights);
        QCOMPARE(ticks, 34);
        // Folding overshoots in the same way: 9000 - 33 * 150 = 4050, then 4090.
        for (int k = 0; k < 33; ++k)
            QCOMPARE(heights.at(k), 9000 - 150 * (k + 1));
        QCOMPARE(heights.last(), 4090);
        QCOMPARE(w->Frame3->y(), shell::twipsToPixelsY(-1245));
        QCOMPARE(w->Command1->text(), QStringLiteral(">>"));
        QCOMPARE(w->Command1->toolTip(), QStringLiteral("课程表在这里!"));
        QVERIFY(w->Timer2->isActive());
        // Folding leaves the colours until the cycle's next step.
        QCOMPARE(shell::backColor(w->Command1), rgb(255, 255, 255));
    }

    // Run by the window-manager test (openbox on a virtual X screen); the
    // offscreen platform has no window frames to measure.
    void outerHeightsUnderAWindowManager()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs a real window manager");
        fixture();
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The frame arrives from the window manager after the first show.
        QTRY_VERIFY(w->frameGeometry().height() > w->height());
        // The window manager resizes and frames the window in its own time, so the heights are
        // polled instead of compared at once.
        QTRY_COMPARE(w->frameGeometry().height(), shell::twipsToPixelsY(4090));
        // Going round twice would reveal a drift, such as a frame height that is added again on
        // every resize.
        for (int round = 0; round < 2; ++round) {
            w->Command1->click();
            // Here the timer runs for real. 34 ticks of 10 ms take well under a second, so the 20
            // seconds only allow for a slow machine.
            QTRY_VERIFY_WITH_TIMEOUT(!w->Timer1->isActive(), 20000);
            QTRY_COMPARE(w->frameGeometry().height(), shell::twipsToPixelsY(9000));
            w->Command1->click();
            QTRY_VERIFY_WITH_TIMEOUT(!w->Timer1->isActive(), 20000);
            QTRY_COMPARE(w->frameGeometry().height(), shell::twipsToPixelsY(4090));
        }
    }

    void foldingWhileMinimised()
    {
        fixture();
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        // A minimised window may not take a new size, so the fold must keep its own count of the
        // height and still finish in 34 ticks.
        w->showMinimized();
        w->Command1->click();
        QList<int> heights;
        QCOMPARE(ticksUntilRest(w, heights), 34);
        QCOMPARE(w->heightTw(), 9000);
        w->showNormal();
        QCOMPARE(w->Command1->text(), QStringLiteral("<<"));
        QCOMPARE(w->Frame3->y(), shell::twipsToPixelsY(3665));
    }

    // Steps the cycle by hand. Red rises by 15 a tick, green by 39 and blue by 87, and blue is
    // back at 0 on the fourth tick, where it would have reached 261.
    void colourCycleSteps()
    {
        fixture();
        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(shell::backColor(w->Command1), rgb(128, 128, 128));
        QCOMPARE(w->Shape2->backColor(), shell::vbColor(shell::kActiveBorder));

        const QList<QColor> buttons = {rgb(0, 0, 0), rgb(15, 39, 87), rgb(30, 78, 174), rgb(45, 117, 0)};
        for (const QColor &button : buttons) {
            w->onTimer2Tick();
            QCOMPARE(shell::backColor(w->Command1), button);
            // Shape2 shows the complement of the button: (15, 39, 87) on the button gives (240,
            // 216, 168) behind it.
            QCOMPARE(w->Shape2->backColor(), rgb(255 - button.red(), 255 - button.green(), 255 - button.blue()));
        }

        // An unfold and a fold do not restart the cycle.
        QList<int> heights;
        w->Command1->click();
        ticksUntilRest(w, heights);
        w->Command1->click();
        ticksUntilRest(w, heights);
        // This is the fifth step, 4 * 15, 4 * 39 and blue at 87 again, so the cycle went on from
        // where the unfolding had stopped it.
        w->onTimer2Tick();
        QCOMPARE(shell::backColor(w->Command1), rgb(60, 156, 87));

        // The pattern repeats every 126 steps.
        for (int k = 5; k < 126; ++k) {
            w->onTimer2Tick();
            const QColor shown = shell::backColor(w->Command1);
            QVERIFY(shown != rgb(0, 0, 0));
        }
        w->onTimer2Tick();
        QCOMPARE(shell::backColor(w->Command1), rgb(0, 0, 0));
        QCOMPARE(w->Shape2->backColor(), rgb(255, 255, 255));
    }

    void hostileTextThroughEveryCombo_data() { addHostileTexts(); }

    // Types or pastes each text into both selectors, two teacher boxes and two slots, saves, and
    // reads it back through SQL and through a fresh window. The rest of the database must stay
    // exactly as it was.
    void hostileTextThroughEveryCombo()
    {
        QFETCH(QString, text);
        QFETCH(bool, paste);
        QFETCH(QString, trimmed);
        // The staff and subject windows may have stored the same text: a
        // teacher of that name, and a subject of it, trimmed.
        QStringList teachers{QStringLiteral("张三"), QStringLiteral("王五")};
        QStringList subjects{QStringLiteral("语文"), QStringLiteral("数学")};
        // A text that trims to nothing is not stored as a name, so the plain fixture is used for
        // it.
        if (!trimmed.isEmpty()) {
            teachers << trimmed;
            subjects[1] = trimmed;
        }
        fixture(subjects, teachers);
        // Rows of another class, there to show that a save under an odd class code does not touch
        // them.
        storeTeacher(QStringLiteral("1.1"), QStringLiteral("语文"), QStringLiteral("张三"));
        storeSlot(QStringLiteral("1.1"), 1, 1, QStringLiteral("语文"));
        const QStringList tables{"teacher", "subject", "trclass", "classarray", "tempCT", "tempTT"};
        const QList<QVariantList> before = allRows(*m_db, tables);
        // The number of schema objects changes if a text gets executed as SQL and creates or drops
        // a table.
        const QVariant schema = m_db->scalar(QStringLiteral("select count(*) from sqlite_master"));
        // Grade and class are trimmed into the class code; a blank grade is refused.
        const QString code = trimmed + QLatin1Char('.') + trimmed;
        // Stored as the office means it: invisible format characters go.
        const QString stored = domain::normalizedCode(code);

        ArrangementWindow *w = openWindow();
        QVERIFY(w);
        enterText(w->Combo1[0]->lineEdit(), text, paste);
        enterText(w->Combo1[1]->lineEdit(), text, paste);
        // The selectors must hold the text exactly as entered; trimming happens when the class
        // code is built.
        QCOMPARE(w->Combo1[0]->currentText(), text);
        QCOMPARE(w->Combo1[1]->currentText(), text);
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        QTest::mouseClick(w->cb[1], Qt::LeftButton);
        // A blank grade is refused silently: no message, no editing mode and no change in any
        // table.
        if (trimmed.isEmpty()) {
            QVERIFY(!w->isEditing());
            QVERIFY(!w->cb[1]->isEnabled());
            QVERIFY(m_ui.messages.isEmpty());
            QCOMPARE(allRows(*m_db, tables), before);
            return;
        }
        QVERIFY(w->isEditing());
        // The window reports the code as typed and trimmed, while the rows are stored under the
        // normalised one, which is why later queries use the stored form.
        QCOMPARE(w->currentClassCode(), code);

        QCOMPARE(w->Label2[1]->text(), trimmed);
        // Two teacher boxes, plus the first and last slot, so that both ends of the timetable are
        // covered.
        QComboBox *const edited[] = {w->Combo2[0], w->Combo2[1], w->Combo3[0], w->Combo3[49]};
        for (QComboBox *combo : edited) {
            enterText(combo->lineEdit(), text, paste);
            QCOMPARE(combo->currentText(), text);
        }
        QTest::mouseClick(w->cb[2], Qt::LeftButton);
        QVERIFY(m_ui.messages.isEmpty());
        QVERIFY(!w->isEditing());
        // Where the subject itself is the text, it is stored as both the subject and the teacher
        // of the second row.
        QCOMPARE(teacherRows(stored), (Rows{{stored, QStringLiteral("语文"), trimmed}, {stored, trimmed, trimmed}}));
        QCOMPARE(slotRows(stored), (Rows{{stored, 1, 1, trimmed}, {stored, 5, 10, trimmed}}));
        // Only the class typed has rows of its own; every other row is as it was.
        QList<QVariantList> others;
        // The first column is the table name and the second the row's first field. Teacher and
        // subject rows are kept whatever they hold, since a name there could equal the class code
        // without belonging to the class.
        for (const QVariantList &row : allRows(*m_db, tables)) {
            const bool ofClass = row.at(0) != QStringLiteral("teacher") && row.at(0) != QStringLiteral("subject")
                                 && row.at(1).toString() == stored;
            if (!ofClass)
                others << row;
        }
        QCOMPARE(others, before);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from sqlite_master")), schema);

        // A fresh window shows the class as saved.
        QVERIFY(w->close());
        // Carries out the pending deletion of the closed window now, without waiting for an event
        // loop, so that the old object is gone before the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w = openWindow();
        QVERIFY(w);
        enterText(w->Combo1[0]->lineEdit(), text, paste);
        enterText(w->Combo1[1]->lineEdit(), text, paste);
        QTest::mouseClick(w->cb[0], Qt::LeftButton);
        // Typing the same text has to lead to the same class again, although its rows lie under
        // the normalised code.
        QCOMPARE(w->currentClassCode(), code);
        for (QComboBox *combo : {w->Combo2[0], w->Combo2[1], w->Combo3[0], w->Combo3[49]})
            QCOMPARE(combo->currentText(), trimmed);
        QCOMPARE(w->combo2Tag(1), trimmed);
        QCOMPARE(w->combo3Tag(49), trimmed);
        QCOMPARE(w->Combo3[7]->currentText(), QString());
        QVERIFY(m_ui.messages.isEmpty());
    }
};

// The class uses Q_OBJECT and is defined in a .cpp, so the moc include has to follow it here;
// without it, the slots that Qt Test looks up would have no meta-object to be found in.
TARNWELL_TEST_MAIN(TestArrangement)
#include "tst_arrangement.moc"
