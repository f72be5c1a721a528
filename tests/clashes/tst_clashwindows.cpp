#include "Fixture.h"
#include "HostileText.h"
#include "MenuDriver.h"
#include "PdfText.h"
#include "RecordingUi.h"
#include "SampleSchool.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "arrangement/ArrangementWindow.h"
#include "arrangement/ArrangementWindows.h"
#include "clashesui/ClashListWindow.h"
#include "clashesui/ClashListWindows.h"
#include "clashesui/FreeTeachersWindow.h"
#include "reports/Report.h"
#include "shell/Forms.h"
#include "shell/MainMenuWindow.h"
#include "shell/ShellWindows.h"
#include "shell/WorkProgress.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QTreeWidget>

#include <memory>

using arrangement::ArrangementWindow;
using clashesui::ClashListWindow;
using clashesui::FreeTeachersWindow;

namespace {

QStringList rowTexts(const QTreeWidgetItem *item, int columns)
{
    QStringList texts;
    for (int c = 0; c < columns; ++c)
        texts << item->text(c);
    return texts;
}

QStringList topRows(const QTreeWidget *list, int columns = -1)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << rowTexts(list->topLevelItem(i), columns < 0 ? list->columnCount() : columns).join(u'|');
    return rows;
}

} // namespace

class TestClashWindows : public QObject
{
    Q_OBJECT

private:
    RecordingUi m_ui;
    std::unique_ptr<TempDatabase> m_db;

    ClashListWindow *openClashList()
    {
        return qobject_cast<ClashListWindow *>(openFromMenu(QStringLiteral("全校重课一览")));
    }

private slots:
    void initTestCase()
    {
        shell::registerShellWindows(shell::forms());
        arrangement::registerArrangementWindows(shell::forms());
        clashesui::registerClashListWindows(shell::forms());
    }

    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_ui.reset();
    }

    void cleanup()
    {
        shell::WorkProgress::setShowAfter(400);
        shell::WorkProgress::setStepObserver({});
        discardAllWindows();
        m_db.reset();
    }

    void menuEntriesOpenTheTwoWindows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::newRow("seventh") << "全校重课一览" << "frmClashList" << "全校重课一览";
        QTest::newRow("eighth") << "空闲教师查询" << "frmFreeTeachers" << "空闲教师查询";
    }

    void menuEntriesOpenTheTwoWindows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        QFETCH(QString, title);
        fillSampleSchool(m_db->folder());
        shell::Form *form = openFromMenu(entry);
        QVERIFY(form);
        QCOMPARE(form->formName(), window);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), title);
        QVERIFY(m_ui.messages.isEmpty());
        // Escape closes it, as the other windows' 关闭 or 取消 does.
        auto *list = form->findChild<QWidget *>(QStringLiteral("List1"));
        QVERIFY(list);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    void listShowsTheSampleClashWithItsLessons()
    {
        fillSampleSchool(m_db->folder());
        ClashListWindow *w = openClashList();
        QVERIFY(w);
        QCOMPARE(topRows(w->List1), QStringList{QStringLiteral("周明远|星期二|1|1.1班 数学、1.2班 数学")});
        QTreeWidgetItem *row = w->List1->topLevelItem(0);
        QCOMPARE(row->childCount(), 2);
        QCOMPARE(row->child(0)->text(3), QStringLiteral("1.1班 数学"));
        QCOMPARE(row->child(1)->text(3), QStringLiteral("1.2班 数学"));
        QVERIFY(w->Label1->text().contains(QStringLiteral("共 1 处重课")));
    }

    // Enter on a lesson, or a double click on the clash, shows that class
    // viewed in the arrangement window.
    void openingARowViewsItsClass_data()
    {
        QTest::addColumn<int>("child"); // -1 = the clash row itself
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("classCode");
        QTest::newRow("Enter on 1.2") << 1 << false << "1.2";
        QTest::newRow("Enter on the clash: its first class") << -1 << false << "1.1";
        QTest::newRow("double click on 1.2") << 1 << true << "1.2";
    }

    void openingARowViewsItsClass()
    {
        QFETCH(int, child);
        QFETCH(bool, doubleClick);
        QFETCH(QString, classCode);
        fillSampleSchool(m_db->folder());
        ClashListWindow *w = openClashList();
        QVERIFY(w);
        QTreeWidgetItem *item = w->List1->topLevelItem(0);
        if (child >= 0)
            item = item->child(child);
        w->List1->setCurrentItem(item);
        w->List1->setFocus();
        if (doubleClick) {
            const QRect cell = w->List1->visualItemRect(item);
            QVERIFY(cell.isValid());
            QTest::mousePress(w->List1->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseRelease(w->List1->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(w->List1->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            QTest::keyClick(w->List1, Qt::Key_Return);
        }
        auto *arrangement = shell::forms().instance<ArrangementWindow>(QStringLiteral("Form2"));
        QVERIFY(arrangement);
        QVERIFY(arrangement->isVisible());
        QCOMPARE(arrangement->currentClassCode(), classCode);
        QVERIFY(!arrangement->isEditing());
        // Tuesday period 1 of either class is 数学, taught by 周明远.
        QCOMPARE(arrangement->Combo3[1]->currentText(), QStringLiteral("数学"));
        QCOMPARE(arrangement->Combo2[1]->currentText(), QStringLiteral("周明远"));
        QVERIFY(m_ui.messages.isEmpty());
    }

    void aClassBeingEditedKeepsItsChanges()
    {
        fillSampleSchool(m_db->folder());
        auto *arrangement = qobject_cast<ArrangementWindow *>(shell::forms().show(QStringLiteral("Form2")));
        QVERIFY(arrangement);
        arrangement->Combo1[0]->setEditText(QStringLiteral("2"));
        arrangement->Combo1[1]->setEditText(QStringLiteral("1"));
        arrangement->onCbClicked(1);
        QVERIFY(arrangement->isEditing());
        arrangement->Combo3[0]->setEditText(QStringLiteral("体育"));

        ClashListWindow *w = openClashList();
        QVERIFY(w);
        w->onList1Activated(w->List1->topLevelItem(0)->child(1));
        QCOMPARE(arrangement->currentClassCode(), QStringLiteral("2.1"));
        QVERIFY(arrangement->isEditing());
        QCOMPARE(arrangement->Combo3[0]->currentText(), QStringLiteral("体育"));
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY(m_ui.lastText().contains(QStringLiteral("1.2班")));
    }

    void noClashesThenRefreshShowsANewOne()
    {
        QVERIFY(plantStaff(*m_db, {"A", "B"}));
        QVERIFY(plantLessons(*m_db, {"1.1|数学|A|1|1", "1.2|数学|B|1|1"}));
        ClashListWindow *w = openClashList();
        QVERIFY(w);
        QCOMPARE(w->List1->topLevelItemCount(), 0);
        QCOMPARE(w->Label1->text(), QStringLiteral("没有重课"));

        QVERIFY(plantLessons(*m_db, {"1.3|物理|B|1|1"}));
        QCOMPARE(w->List1->topLevelItemCount(), 0); // read when asked, not behind the user's back
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(topRows(w->List1), QStringList{QStringLiteral("B|星期一|1|1.2班 数学、1.3班 物理")});
        QVERIFY(w->Label1->text().contains(QStringLiteral("共 1 处重课")));
    }

    void pdfHoldsHeadingDateAndEveryRow_data()
    {
        QTest::addColumn<int>("planted"); // clashes planted beyond the sample's one; -1 = none at all
        QTest::addColumn<int>("pages");
        QTest::newRow("the sample's one clash") << 0 << 1;
        QTest::newRow("none") << -1 << 1;
        QTest::newRow("many: more than one page") << 60 << 2;
    }

    void pdfHoldsHeadingDateAndEveryRow()
    {
        QFETCH(int, planted);
        QFETCH(int, pages);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        if (planted >= 0)
            fillSampleSchool(m_db->folder());
        QStringList staff;
        QStringList lessons;
        for (int i = 0; i < planted; ++i) {
            const QString name = QStringLiteral("教师%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            staff << name;
            lessons << QStringLiteral("5.%1|体育|%2|3|%3").arg(i + 1).arg(name).arg(i % 10 + 1)
                    << QStringLiteral("6.%1|体育|%2|3|%3").arg(i + 1).arg(name).arg(i % 10 + 1);
        }
        QVERIFY(plantStaff(*m_db, staff));
        QVERIFY(plantLessons(*m_db, lessons));

        ClashListWindow *w = openClashList();
        QVERIFY(w);
        const auto report = w->makeReport(QDate(2026, 12, 22));
        QCOMPARE(w->clashRows().size(), planted + 1);
        QCOMPARE(int(report->pages().size()), pages);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("clashes.pdf"));
        QString error;
        QVERIFY2(report->writePdf(pdf, &error), qPrintable(error));
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("全校重课一览")));
        QVERIFY(text.contains(QStringLiteral("2026年12月22日")));
        if (planted < 0) {
            QVERIFY(text.contains(QStringLiteral("没有重课")));
            QVERIFY(!text.contains(QStringLiteral("周明远")));
            return;
        }
        QVERIFY(text.contains(QStringLiteral("周明远")));
        QVERIFY(text.contains(QStringLiteral("1.1班 数学、1.2班 数学")));
        QVERIFY(text.contains(QStringLiteral("星期二")));
        for (const QString &name : staff)
            QVERIFY2(text.contains(name), qPrintable(name));
        QVERIFY(text.contains(QStringLiteral("共 %1 处重课").arg(planted + 1)));
    }

    void printButtonOpensThePreview()
    {
        fillSampleSchool(m_db->folder());
        ClashListWindow *w = openClashList();
        QVERIFY(w);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        QPrintPreviewDialog *preview = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *p = qobject_cast<QPrintPreviewDialog *>(top); p && p->isVisible())
                preview = p;
        }
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), QStringLiteral("全校重课一览 - 打印预览"));
        preview->close();
        QTRY_VERIFY(!preview->isVisible());
    }

    void freeTeachersForTheChosenSlot_data()
    {
        QTest::addColumn<int>("weekdayIndex");
        QTest::addColumn<int>("periodIndex"); // 0 = 全天
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Tuesday period 1")
            << 1 << 1
            << QStringList{"林书言|0|15", "陈雨桐|5|15", "赵文博|0|20", "孙晓岚|4|19", "吴志诚|0|20",
                           "郑佳怡|5|20", "高思源|0|20", "许静安|5|20", "唐一鸣|0|5"};
        QTest::newRow("Friday, all day")
            << 4 << 0 << QStringList{"周明远|0|21", "赵文博|0|20", "郑佳怡|0|20", "高思源|0|20", "冯若溪|0|5"};
    }

    void freeTeachersForTheChosenSlot()
    {
        QFETCH(int, weekdayIndex);
        QFETCH(int, periodIndex);
        QFETCH(QStringList, expected);
        fillSampleSchool(m_db->folder());
        auto *w = qobject_cast<FreeTeachersWindow *>(openFromMenu(QStringLiteral("空闲教师查询")));
        QVERIFY(w);
        // Monday, all day, at first.
        QCOMPARE(w->chosenWeekday(), 1);
        QCOMPARE(w->chosenPeriod(), 0);
        w->Combo1->setCurrentIndex(weekdayIndex);
        w->Combo2->setCurrentIndex(periodIndex);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(topRows(w->List1, 3), expected);
        QVERIFY(w->Label3->text().contains(QStringLiteral("空闲教师 %1 位").arg(expected.size())));
    }

    // What a free teacher could cover: the subjects taught, and those taught
    // in the class chosen; the columns sort, counts as numbers.
    void freeTeachersShowWhatTheyTeachAndSort()
    {
        fillSampleSchool(m_db->folder());
        auto *w = qobject_cast<FreeTeachersWindow *>(openFromMenu(QStringLiteral("空闲教师查询")));
        QVERIFY(w);
        QCOMPARE(w->List1->columnCount(), 5);
        w->Combo1->setCurrentIndex(4); // Friday, all day
        const int index = w->Combo3->findData(QStringLiteral("3.2"));
        QVERIFY(index > 0);
        QCOMPARE(w->Combo3->itemText(index), QStringLiteral("3.2班"));
        w->Combo3->setCurrentIndex(index);
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(topRows(w->List1), (QStringList{"周明远|0|21|数学|数学", "赵文博|0|20|物理|物理",
                                                 "郑佳怡|0|20|历史|历史", "高思源|0|20|政治|政治",
                                                 "冯若溪|0|5|英语|英语"}));
        w->Combo3->setCurrentIndex(w->Combo3->findData(QStringLiteral("1.1")));
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(topRows(w->List1).last(), QStringLiteral("冯若溪|0|5||英语"));

        // By the week's count, as numbers (5 before 20), and back.
        QHeaderView *header = w->List1->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
        const Qt::SortOrder first = header->sortIndicatorOrder();
        const QStringList sorted = topRows(w->List1, 3);
        QCOMPARE(sorted.first(), first == Qt::AscendingOrder ? QStringLiteral("冯若溪|0|5") : QStringLiteral("周明远|0|21"));
        QCOMPARE(sorted.last(), first == Qt::AscendingOrder ? QStringLiteral("周明远|0|21") : QStringLiteral("冯若溪|0|5"));
        // A new query keeps the chosen order.
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        QCOMPARE(topRows(w->List1, 3), sorted);
        // Each count column is narrow, the subjects take what is left.
        QVERIFY(w->List1->columnWidth(1) < w->List1->width() / 4);
        QVERIFY(w->List1->columnWidth(2) < w->List1->width() / 4);
        QVERIFY(w->List1->columnWidth(0) >= w->List1->fontMetrics().horizontalAdvance(QStringLiteral("周明远")));
    }

    // A teacher's name as stored, in both lists and in what they say.
    void hostileNamesShowAsTyped_data() { addHostileNames(); }

    void hostileNamesShowAsTyped()
    {
        QFETCH(QString, name);
        QVERIFY(m_db->exec(QStringLiteral("insert into subject values (?)"), {name}));
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, '', '')"), {name}));
        for (const QString &code : {QStringLiteral("1.1"), QStringLiteral("1.2")}) {
            QVERIFY(m_db->exec(QStringLiteral("insert into trclass values (?, ?, ?)"), {code, name, name}));
            QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, 1, 1, ?)"), {code, name}));
        }
        ClashListWindow *clashes = openClashList();
        QVERIFY(clashes);
        QCOMPARE(topRows(clashes->List1, 1), QStringList{name});
        QCOMPARE(clashes->List1->topLevelItem(0)->child(0)->text(3), QStringLiteral("1.1班 ") + name);
        QVERIFY(labelShowsLiterally(clashes->Label1, clashes->Label1->text()));

        auto *free = qobject_cast<FreeTeachersWindow *>(openFromMenu(QStringLiteral("空闲教师查询")));
        QVERIFY(free);
        free->Combo1->setCurrentIndex(1); // Tuesday: free all day
        free->Combo3->setCurrentIndex(free->Combo3->findData(QStringLiteral("1.1")));
        QTest::mouseClick(free->Command1, Qt::LeftButton);
        QCOMPARE(topRows(free->List1), QStringList{QStringLiteral("%1|0|2|%1|%1").arg(name)});
        QVERIFY(m_ui.messages.isEmpty());
    }

    // A fill that is not done at once shows how far it has come; 取消 leaves
    // the list empty and saying so, and the window's button reads it whole.
    void aLongFillShowsProgressAndCanBeCancelled_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("filled");
        QTest::newRow("clash list") << "全校重课一览" << QStringList{QStringLiteral("周明远|星期二|1|1.1班 数学、1.2班 数学")};
        QTest::newRow("free teachers")
            << "空闲教师查询" // asked again for Friday, all day
            << QStringList{"周明远|0|21", "赵文博|0|20", "郑佳怡|0|20", "高思源|0|20", "冯若溪|0|5"};
    }

    void aLongFillShowsProgressAndCanBeCancelled()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, filled);
        fillSampleSchool(m_db->folder());
        // Every fill counts as long: the dialog is due at its first step.
        shell::WorkProgress::setShowAfter(0);
        bool cancel = true;
        QList<int> steps;
        int total = -1;
        QString label;
        shell::WorkProgress::setStepObserver([&](shell::WorkProgress &progress, int done, int all) {
            QProgressDialog *dialog = progress.dialog();
            QVERIFY(dialog && dialog->isVisible());
            steps << done;
            total = all;
            label = dialog->labelText();
            if (cancel && done == 2)
                QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
        });
        shell::Form *form = openFromMenu(entry);
        QVERIFY(form);
        auto *list = form->findChild<QTreeWidget *>(QStringLiteral("List1"));
        auto *refill = form->findChild<QPushButton *>(QStringLiteral("Command1"));
        auto *clashList = qobject_cast<ClashListWindow *>(form);
        QLabel *said = clashList ? clashList->Label1 : form->findChild<QLabel *>(QStringLiteral("Label3"));
        QVERIFY(list && refill && said);
        QCOMPARE(steps, (QList<int>{0, 1, 2}));
        QCOMPARE(total, 12); // the sample school's staff, a part each
        QVERIFY2(label.startsWith(QStringLiteral("正在")), qPrintable(label));
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY2(said->text().startsWith(QStringLiteral("已取消")), qPrintable(said->text()));
        if (clashList) {
            QVERIFY(!clashList->Command2->isEnabled()); // no half list to print
            QVERIFY(clashList->clashRows().isEmpty());
        }
        QVERIFY(m_ui.messages.isEmpty());

        cancel = false;
        steps.clear();
        if (auto *free = qobject_cast<FreeTeachersWindow *>(form))
            free->Combo1->setCurrentIndex(4);
        QTest::mouseClick(refill, Qt::LeftButton);
        QCOMPARE(steps.size(), 13);
        QCOMPARE(steps.last(), 12);
        QCOMPARE(topRows(list, clashList ? -1 : 3), filled);
        QVERIFY2(!said->text().contains(QStringLiteral("取消")), qPrintable(said->text()));
        if (clashList)
            QVERIFY(clashList->Command2->isEnabled());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

TARNWELL_TEST_MAIN(TestClashWindows)
#include "tst_clashwindows.moc"
