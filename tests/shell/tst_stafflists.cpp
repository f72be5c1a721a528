// The lists of the whole staff: the teacher boxes of 课程安排, the query's
// name box and the teacher report's chooser, on a staff longer than a list
// is laid out whole for.
#include "MenuDriver.h"
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "TestMain.h"
#include "UserTyping.h"

#include "app/AllWindows.h"
#include "arrangement/ArrangementWindow.h"
#include "query/TeacherQueryWindow.h"
#include "shell/Forms.h"
#include "shell/NameCompleter.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include <memory>

namespace {

// Staff names as an office has them, with one different name among them.
QStringList staffWith(int count, int at, const QString &different)
{
    QStringList names;
    // Numbers are padded to four digits: k = 0 gives 教师0001 and k = 399 gives 教师0400, so the
    // filler names are equally long and none of them stands out in width.
    for (int k = 0; k < count; ++k)
        names << QStringLiteral("教师%1").arg(k + 1, 4, 10, QLatin1Char('0'));
    // at may run from 0 to count. With 400 and 200 the different name lands between 教师0200 and
    // 教师0201; with 400 and 400 it is appended. The result is count + 1 names long.
    names.insert(at, different);
    return names;
}

// Reads the rows under the view's root index, so a combo box's list gives its entries and a
// completer's popup gives the ones it offers at that moment.
QStringList entriesOf(const QAbstractItemView *list)
{
    QStringList entries;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        entries << model->index(row, 0, list->rootIndex()).data().toString();
    return entries;
}

// The widest entry as the list draws it.
int widestDrawn(const QAbstractItemView *list)
{
    // The width comes from the size hint of the view's delegate, which needs no visible list. An
    // empty list gives 0.
    int widest = 0;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        widest = std::max(widest, list->sizeHintForIndex(model->index(row, 0, list->rootIndex())).width());
    return widest;
}

// A list whose every entry reads whole beside a scroll bar, and that is no
// wider than that needs.
void checkFitsEveryEntry(const QAbstractItemView *list)
{
    // The frame is drawn on the left and on the right, hence twice its width.
    const int frame = 2 * list->frameWidth();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    const int widest = widestDrawn(list);
    // With a widest entry of 140 pixels, 2 of frame and a scroll bar of 16, the minimum width has
    // to be at least 158.
    QVERIFY2(list->minimumWidth() >= widest + frame + scrollBar,
             qPrintable(QStringLiteral("%1 < %2").arg(list->minimumWidth()).arg(widest + frame + scrollBar)));
    // The same list may be at most 140 + 2 + 25 = 167 pixels wide, so a width that is merely
    // generous fails too.
    QVERIFY2(list->minimumWidth() <= widest + frame + 24 + 1,
             qPrintable(QStringLiteral("%1 > %2").arg(list->minimumWidth()).arg(widest + frame + 25)));
}

// Every entry of an open list reads whole in the room the list has.
void checkShownWhole(const QAbstractItemView *list)
{
    QVERIFY(list->isVisible());
    // The viewport is what remains after the frame and a visible scroll bar, so the entry is
    // compared with it directly and needs no allowance.
    QVERIFY2(widestDrawn(list) <= list->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(widestDrawn(list)).arg(list->viewport()->width())));
}

} // namespace

// The first two tests measure boxes on a bare window with no database. The last one opens real
// windows from the menu on a stored staff.
class TestStaffLists : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    // Null until the last test makes it, and null again after each row.
    std::unique_ptr<TempDatabase> m_db;

private slots:
    void initTestCase() { registerAllWindows(shell::forms()); }

    // Runs after each data row, a failed one too. The windows go first, so none of them outlives
    // the database it was opened on.
    void cleanup()
    {
        discardAllWindows();
        m_db.reset();
    }

    void longListFitsItsWidestEntry_data()
    {
        // The different name stands at indexes from 1 to 400, so a measurement that samples only
        // the first entries would miss it in some rows.
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a longer number among ideographs") << staffWith(400, 200, QStringLiteral("教师100000"));
        QTest::newRow("a long Latin name, last") << staffWith(400, 400, QStringLiteral("Wilhelmina Mozart-Wolff"));
        // An ideographic blank is as wide as an ideograph, so a measurement of the trimmed name
        // would be four characters short.
        QTest::newRow("ideographic blanks around") << staffWith(400, 3, QStringLiteral("\u3000\u3000王芳\u3000\u3000"));
        QTest::newRow("a joined script") << staffWith(400, 7, QStringLiteral("عبد الرحمن الخوارزمي"));
        // Nine letters, but fourteen code units, as the five marks take no room of their own:
        // counting units misjudges the width.
        QTest::newRow("marks over letters") << staffWith(400, 9, QStringLiteral("A\u0301B\u0302C\u0303D\u0304E\u0305WWWW"));
        QTest::newRow("an Indic name") << staffWith(400, 11, QStringLiteral("क्षत्रिय राजेन्द्र"));
        QTest::newRow("a tab inside") << staffWith(400, 13, QStringLiteral("王\t芳"));
        // Eight characters held as sixteen UTF-16 units, so taking the text apart unit by unit
        // would split each character.
        QTest::newRow("beyond the basic plane") << staffWith(400, 17, QStringLiteral("𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋"));
        // The name stands at index 1 and again at index 401, the last of 402 entries.
        QTest::newRow("the widest twice") << staffWith(400, 1, QStringLiteral("司马相如文君当垆卖酒")) + QStringList{"司马相如文君当垆卖酒"};
        QTest::newRow("a short list") << QStringList{"王", "司马相如文君当垆卖酒", "李王明"};
    }

    // The box's own list and a list shared by several boxes, their
    // suggestions too: each reads whole and opens at once on the staff.
    void longListFitsItsWidestEntry()
    {
        QFETCH(QStringList, names);
        QWidget window;
        QList<QComboBox *> shared;
        for (int i = 0; i < 2; ++i) {
            auto *combo = new QComboBox(&window);
            combo->setEditable(true);
            // The box is kept narrow, so a list that merely took over its box's width would fall
            // short of the widest entry.
            combo->resize(60, 24);
            shell::offerNameSuggestions(combo);
            shell::showWholeEntries(combo);
            shared << combo;
        }
        // The names arrive after showWholeEntries was called, so the width has to follow entries
        // that come later. The same holds for addItems on the third box.
        shell::shareNameList(&window, shared, names);
        auto *own = new QComboBox(&window);
        own->setEditable(true);
        own->resize(60, 24);
        shell::offerNameSuggestions(own);
        shell::showWholeEntries(own);
        own->addItems(names);

        // The widths are checked before the window is shown: they must be right without any list
        // having been opened.
        for (QComboBox *combo : {shared.at(0), shared.at(1), own}) {
            QCOMPARE(entriesOf(combo->view()), names);
            checkFitsEveryEntry(combo->view());
            // A failed QVERIFY2 returns from the helper alone, so the test has to stop here by
            // itself.
            if (QTest::currentTestFailed())
                return;
            // The suggestions have the same room for their entries.
            const QAbstractItemView *suggestions = combo->completer()->popup();
            // The two views may have different frames, so what is left inside them is compared:
            // 160 with a frame of 1 equals 158 with none.
            QCOMPARE(suggestions->minimumWidth() - 2 * suggestions->frameWidth(),
                     combo->view()->minimumWidth() - 2 * combo->view()->frameWidth());
        }

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // One of the two sharing boxes is opened, then the box with its own entries.
        for (QComboBox *combo : {shared.at(1), own}) {
            combo->showPopup();
            checkShownWhole(combo->view());
            if (QTest::currentTestFailed())
                return;
            combo->hidePopup();
        }
    }

    // A list that changes is measured again.
    void changedListIsMeasuredAgain()
    {
        QWidget window;
        auto *combo = new QComboBox(&window);
        combo->setEditable(true);
        shell::showWholeEntries(combo);
        // The short name at index 0 sets no width; the four-digit names do.
        shell::NameListModel *model = shell::shareNameList(&window, {combo}, staffWith(400, 0, QStringLiteral("王")));
        const int before = combo->view()->minimumWidth();
        // The row arrives empty and gets its text in a second step, so changed data must lead to a
        // new measurement just as inserted rows do. The width is read straight afterwards, with no
        // return to the event loop.
        model->insertRows(100, 1);
        model->setData(model->index(100, 0), QStringLiteral("司马相如文君当垆卖酒司马相如"));
        checkFitsEveryEntry(combo->view());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(combo->view()->minimumWidth() > before);
        // Without the long name the list must shrink to exactly its former width, not just stay
        // wide enough.
        model->removeRows(100, 1);
        QCOMPARE(combo->view()->minimumWidth(), before);
    }

    void dropDownOpenedAtOnceListsEveryNameWhole_data()
    {
        // The first column is the menu entry that opens the window, the second the object name
        // under which its box is found.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("box");
        QTest::newRow("课程安排") << QStringLiteral("排课管理") << QStringLiteral("Combo2(0)");
        QTest::newRow("课程查询") << QStringLiteral("教职员带课查询") << QStringLiteral("Combo1");
        QTest::newRow("教师代课表") << QStringLiteral("打印教师代课表") << QStringLiteral("teacherCombox");
    }

    // From the keyboard, as soon as the window is there: the drop-down lists
    // the staff as stored, each name whole, and part of a name typed offers
    // the names holding it; picking one puts it into the box.
    void dropDownOpenedAtOnceListsEveryNameWhole()
    {
        QFETCH(QString, entry);
        QFETCH(QString, box);
        m_db = std::make_unique<TempDatabase>();
        QStringList staff = staffWith(400, 150, QStringLiteral("司马相如文君当垆卖酒"));
        // 教师0123 now stands at index 122, with blanks around it at 401 and plain again at 402, the
        // last of 403 names.
        staff << QStringLiteral(" 教师0123 ") << QStringLiteral("教师0123");
        for (const QString &name : std::as_const(staff))
            QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, '', '')"), {name}));
        QVERIFY(m_db->exec(QStringLiteral("insert into subject values ('语文')")));
        // The class's teacher stands twice in the list: its first row is its entry.
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('1.1', '语文', '教师0123')")));
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('1.1', 1, 1, '语文')")));

        shell::Form *window = openFromMenu(entry);
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // This window needs preparing: the two boxes take the two parts of class 1.1, and View and
        // then Modify bring it into editing.
        if (auto *arrangement = qobject_cast<arrangement::ArrangementWindow *>(window)) {
            retype(arrangement->Combo1[0], QStringLiteral("1"));
            retype(arrangement->Combo1[1], QStringLiteral("1"));
            QTest::mouseClick(arrangement->cb[arrangement::ArrangementWindow::View], Qt::LeftButton);
            QTest::mouseClick(arrangement->cb[arrangement::ArrangementWindow::Modify], Qt::LeftButton);
            QVERIFY(arrangement->isEditing());
            QCOMPARE(arrangement->Combo2[0]->currentText(), QStringLiteral("教师0123"));
            // The text alone would also match index 402; the index has to be 122, as indexOf finds
            // the first of equal names.
            QCOMPARE(arrangement->Combo2[0]->currentIndex(), staff.indexOf(QStringLiteral("教师0123")));
        }
        auto *combo = window->findChild<QComboBox *>(box);
        QVERIFY(combo);
        QVERIFY(combo->isEnabled());
        combo->setFocus();

        QTest::keyClick(combo, Qt::Key_F4);
        QTRY_VERIFY(combo->view()->isVisible());
        // Compared with the staff as inserted, so sorting, trimming or dropping the repeated name
        // would fail here.
        QCOMPARE(entriesOf(combo->view()), staff);
        checkShownWhole(combo->view());
        if (QTest::currentTestFailed())
            return;
        // The key goes to the view. The drop-down has to be gone before typing, so that the next
        // popup seen is the suggestions.
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY(!combo->view()->isVisible());

        retype(combo, QStringLiteral("0123"));
        QCompleter *suggestions = combo->completer();
        QVERIFY(suggestions);
        QTRY_VERIFY(suggestions->popup()->isVisible());
        // 0123 stands in the middle or at the end of these names, so a match by beginning would
        // offer none of them. They come in list order: 122, 401, 402.
        QCOMPARE(entriesOf(suggestions->popup()),
                 (QStringList{QStringLiteral("教师0123"), QStringLiteral(" 教师0123 "), QStringLiteral("教师0123")}));
        checkShownWhole(suggestions->popup());
        if (QTest::currentTestFailed())
            return;
        // Open suggestions leave the typed part alone until one is picked.
        QCOMPARE(combo->currentText(), QStringLiteral("0123"));
        // The first Down marks the first suggestion and the second the one with blanks, which
        // Return puts into the box with its blanks kept.
        QTest::keyClick(suggestions->popup(), Qt::Key_Down);
        QTest::keyClick(suggestions->popup(), Qt::Key_Down);
        QTest::keyClick(suggestions->popup(), Qt::Key_Return);
        QCOMPARE(combo->currentText(), QStringLiteral(" 教师0123 "));

        // The box now holds the name with blanks while the class is stored under 教师0123; the query
        // must still find it, without a message, and show the lesson in the first cell.
        if (auto *query = qobject_cast<query::TeacherQueryWindow *>(window)) {
            QTest::mouseClick(query->Command1, Qt::LeftButton);
            QVERIFY(m_ui.messages.isEmpty());
            QVERIFY(query->Combo3[0]->isVisible());
            QCOMPARE(query->Combo3[0]->currentText(), QStringLiteral("1.1班"));
        }
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this source and not
// in a header.
TARNWELL_TEST_MAIN(TestStaffLists)
#include "tst_stafflists.moc"
