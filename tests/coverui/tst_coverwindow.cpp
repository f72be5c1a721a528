/*
 * Drives the cover-arranging window and the school-calendar window through their real widgets
 * against a small school in a temporary database, then checks the lists, the stored rows and the
 * exported files. A test fills the database, queues the answer to the question about adding
 * tables, shows the window by its form name, and sets fields and clicks buttons as a user would.
 * The recorder of messages is shared by the tests and reset before each, so the message counts
 * compared are running totals within one test. Direct inserts and second connections play the part
 * of another seat changing the same database.
 */
#include "FullDisk.h"
#include "PdfText.h"
#include "RecordingUi.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "coverui/CalendarWindow.h"
#include "coverui/CoverWindow.h"
#include "data/Connection.h"
#include "coverui/CoverWindows.h"
#include "shell/Forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTableWidget>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>

using coverui::CoverWindow;

namespace {

// The date must be a real Monday: fillSchool puts 张老师's lessons on weekday 1, and the printed
// sheet is expected to say 星期一.
const QDate kMonday(2027, 3, 1);

// 张老师 teaches 数学 in 1.1 (Monday 1) and 1.2 (Monday 3); 李老师 teaches
// 数学 elsewhere on Tuesday; 王老师 teaches 1.1 on Monday 2; 钱老师 is
// teaching at Monday 1.
void fillSchool(TempDatabase &fixture)
{
    // A failed QVERIFY in here leaves only this helper; the test is marked failed but its own body
    // still runs on.
    for (const QString name : {"张老师", "李老师", "王老师", "钱老师"})
        QVERIFY(fixture.exec("insert into teacher values (?, ?, ?)", {name, QVariant(), QVariant()}));
    // Class, subject, teacher. The timetable rows further down name no teacher, so a lesson's
    // teacher comes from matching class and subject here: 1.1 with 语文 gives 王老师.
    const QList<QStringList> teachers = {
        {"1.1", "数学", "张老师"}, {"1.2", "数学", "张老师"}, {"2.1", "数学", "李老师"},
        {"1.1", "语文", "王老师"}, {"2.1", "物理", "钱老师"}};
    for (const QStringList &row : teachers)
        QVERIFY(fixture.exec("insert into trclass values (?, ?, ?)", {row[0], row[1], row[2]}));
    // Class, weekday, period, subject: {"1.2", 1, 3, "数学"} is class 1.2's third period on Monday.
    // Class 1.1 has two Monday lessons and 1.2 just one, which is what makes a swap possible for
    // the first and not for the second.
    const QList<QVariantList> week = {{"1.1", 1, 1, "数学"}, {"1.2", 1, 3, "数学"}, {"2.1", 2, 1, "数学"},
                                      {"1.1", 1, 2, "语文"}, {"2.1", 1, 1, "物理"}};
    for (const QVariantList &row : week)
        QVERIFY(fixture.exec("insert into classarray values (?, ?, ?, ?)", row));
}

// One string per top-level row, cells joined by '|'. An empty last cell leaves a trailing '|', so
// "…|张老师|" in the open list is a lesson nobody covers yet.
QStringList rowTexts(const QTreeWidget *tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < tree->columnCount(); ++c)
            cells << tree->topLevelItem(i)->text(c);
        rows << cells.join('|');
    }
    return rows;
}

// The workbook's cells, read by openpyxl: its sheet's name, then one line
// per row, cells joined by '|', numbers as Python writes them.
QString workbookRows(const QString &path)
{
    QProcess python;
    // The path goes in as sys.argv[1] rather than into the script's text, so it needs no quoting.
    // A text cell "1" and a number 1 both print as 1, so the comparison does not tell them apart.
    python.start(QStringLiteral(TARNWELL_PYTHON3),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "print(ws.title)\n"
                                 "for row in ws.iter_rows(values_only=True):\n"
                                 "    print('|'.join('' if v is None else repr(v) if not isinstance(v, str) else v"
                                 " for v in row))\n"),
                  path});
    // On a Python error its stderr takes the place of the rows, so the failing comparison shows
    // the traceback. If Python cannot be started the result is empty.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QString::fromUtf8(python.readAllStandardError());
    // Trimming removes the line end of the last print; a closing '|' for an empty last cell stays.
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// Read without the Text flag, so "\r\n" stays as written and can be compared. A file that cannot
// be opened gives an empty string, the same as an empty file.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Opens the window, accepts the new tables and records 张老师 as absent on kMonday. Periods is a list
// such as "1,3"; left empty, both of that day's lessons are listed. Returns null if the form did
// not open as a CoverWindow, so callers check it first.
CoverWindow *openWithAbsence(RecordingUi &ui, const QString &periods)
{
    // The question comes up while the form is being shown, so its answer has to be queued before
    // show().
    ui.answerNext(shell::vbYes);
    auto *w = qobject_cast<CoverWindow *>(shell::forms().show(CoverWindow::kFormName));
    if (!w)
        return nullptr;
    w->cboTeacher->setCurrentText("张老师");
    w->dtFrom->setDate(kMonday);
    w->dtTo->setDate(kMonday);
    w->txtPeriods->setText(periods);
    w->cmdAbsence->click();
    return w;
}

} // namespace

// Qt Test runs init before and cleanup after each test function, which keeps messages and windows
// of one test out of the next.
class TestCoverWindow : public QObject
{
    Q_OBJECT

    RecordingUi m_ui;

private slots:
    // Runs once before the tests; show() finds the windows by the names registered here.
    void initTestCase() { coverui::registerCoverWindows(shell::forms()); }
    void init() { m_ui.reset(); }
    // Runs after a failed test too, so a window left open by an early return does not reach the
    // next one.
    void cleanup() { discardAllWindows(); }

    void declinedTablesLeaveTheFileAsItWas()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        m_ui.answerNext(shell::vbNo);
        auto *w = qobject_cast<CoverWindow *>(shell::forms().show(CoverWindow::kFormName));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "代课安排");
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY(m_ui.lastText().contains("现在把它们加入数据库吗"));
        QVERIFY(!w->cmdAbsence->isEnabled());
        // Neither set of tables may exist after a No. The pattern 'cal%' does not catch the
        // school's own classarray, which begins with "cla".
        QCOMPARE(fixture.scalar("select count(*) from sqlite_master where name like 'cover%' or name like 'cal%'").toInt(), 0);
    }

    void absenceCoveredPrintedAndCounted()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        m_ui.answerNext(shell::vbYes);
        auto *w = qobject_cast<CoverWindow *>(shell::forms().show(CoverWindow::kFormName));
        QVERIFY(w);
        QVERIFY(w->cmdAbsence->isEnabled());

        w->cboTeacher->setCurrentText("张老师");
        w->dtFrom->setDate(kMonday);
        w->dtTo->setDate(kMonday);
        w->cboReason->setCurrentText("病假");
        w->cmdAbsence->click();
        QCOMPARE(m_ui.messages.size(), 1); // only the question
        // Period 2 of class 1.1 is missing because it is 王老师's lesson; only the absent teacher's
        // own lessons are listed.
        QCOMPARE(rowTexts(w->lstOpen),
                 (QStringList{"2027-03-01|1|1.1|数学|张老师|", "2027-03-01|3|1.2|数学|张老师|"}));

        // The first lesson: 李老师 teaches the subject, 王老师 the class;
        // 钱老师 is teaching then and is not offered.
        QCOMPARE(w->lstSuggest->topLevelItem(0)->text(0), "李老师");
        QVERIFY(w->lstSuggest->topLevelItem(0)->text(1).contains("任教数学"));
        QCOMPARE(w->lstSuggest->topLevelItem(1)->text(0), "王老师");
        QVERIFY(w->lstSuggest->findItems("钱老师", Qt::MatchExactly).isEmpty());
        // Nothing was selected by hand: the first lesson and its first suggestion are already
        // current, so this click gives 李老师 the lesson.
        w->cmdAssign->click();
        // The second lesson is chosen next; 王老师 is picked by hand.
        QCOMPARE(w->lstOpen->indexOfTopLevelItem(w->lstOpen->currentItem()), 1);
        w->lstSuggest->setCurrentItem(w->lstSuggest->findItems("王老师", Qt::MatchExactly).value(0));
        w->cmdAssign->click();
        QCOMPARE(rowTexts(w->lstOpen),
                 (QStringList{"2027-03-01|1|1.1|数学|张老师|李老师", "2027-03-01|3|1.2|数学|张老师|王老师"}));
        // Columns are teacher, lessons covered for others, lessons covered by others: 张老师 gave up
        // two, 李老师 and 王老师 took one each.
        QCOMPARE(rowTexts(w->lstCounts), (QStringList{"张老师|0|2", "李老师|1|0", "王老师|1|0"}));

        const QString pdf = fixture.folder() + "/代课单.pdf";
        QVERIFY(w->exportPdf(pdf));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains("代课安排表"), qPrintable(text));
        QVERIFY(text.contains("2027-03-01 星期一"));
        for (const QString &word : {QString("1.1"), QString("李老师"), QString("1.2"), QString("王老师"), QString("张老师")})
            QVERIFY2(text.contains(word), qPrintable(word));

        // Undo takes the second back: its lesson is open again.
        w->cmdUndo->click();
        QCOMPARE(rowTexts(w->lstOpen).value(1), "2027-03-01|3|1.2|数学|张老师|");
        // 张老师 drops from 2 to 1, and 王老师's row goes altogether, since a teacher with both counts
        // at zero is not listed.
        QCOMPARE(rowTexts(w->lstCounts), (QStringList{"张老师|0|1", "李老师|1|0"}));
        // Still just the tables' question: assigning, exporting and undoing raise no message when
        // they succeed.
        QCOMPARE(m_ui.messages.size(), 1);
    }

    // 张老师 is away in periods 1 and 3: the first lesson is swapped with
    // 王老师's 语文 of period 2, the second covered; the sheet and the
    // counts go to the printer's preview, a PDF, CSV and a workbook.
    void swapExportsAndCounts()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        CoverWindow *w = openWithAbsence(m_ui, "1,3");
        QVERIFY(w);
        QCOMPARE(rowTexts(w->lstOpen),
                 (QStringList{"2027-03-01|1|1.1|数学|张老师|", "2027-03-01|3|1.2|数学|张老师|"}));
        // Class 1.1 has periods 1 and 2 on Monday, so for the lesson in period 1 only period 2 is
        // left to swap with.
        QCOMPARE(w->cboSwap->count(), 1);
        QCOMPARE(w->cboSwap->currentText(), "与第2节 语文（王老师）");
        w->cmdSwap->click();
        QCOMPARE(rowTexts(w->lstOpen).value(0), "2027-03-01|1|1.1|数学|张老师|调课：王老师（第2节）");
        // The second lesson is chosen next; it has no lesson to swap with
        // (1.2 has nothing else that day).
        QCOMPARE(w->lstOpen->indexOfTopLevelItem(w->lstOpen->currentItem()), 1);
        QCOMPARE(w->cboSwap->count(), 0);
        w->cmdSwap->click();
        // The tables' question was the first message, the refusal to swap is the second.
        QCOMPARE(m_ui.messages.size(), 2);
        QVERIFY(m_ui.lastText().contains("没有可以调换的课"));
        // Undo takes back the swap's two lessons; swapped again.
        w->cmdUndo->click();
        QCOMPARE(rowTexts(w->lstOpen).value(0), "2027-03-01|1|1.1|数学|张老师|");
        // A swap is stored as rows for both lessons, and one undo has to remove them together; a
        // row left behind would show here.
        QCOMPARE(fixture.scalar("select count(*) from coverassign").toInt(), 0);
        // The first lesson is selected again explicitly, because the swap that follows acts on the
        // current row.
        w->lstOpen->setCurrentItem(w->lstOpen->topLevelItem(0));
        w->cmdSwap->click();
        // 李老师 teaches only on Tuesday and so is free in Monday's period 3.
        QCOMPARE(w->lstSuggest->topLevelItem(0)->text(0), "李老师");
        w->cmdAssign->click();
        QCOMPARE(rowTexts(w->lstOpen).value(1), "2027-03-01|3|1.2|数学|张老师|李老师");
        QCOMPARE(m_ui.messages.size(), 2);

        // A swap is no cover: only 李老师's is counted.
        QCOMPARE(rowTexts(w->lstCounts), (QStringList{"张老师|0|1", "李老师|1|0"}));
        w->cboCountRange->setCurrentText("本月");
        QCOMPARE(w->lblCounts->text(), "2027-03-01 至 2027-03-31 代课统计：");
        QCOMPARE(rowTexts(w->lstCounts), (QStringList{"张老师|0|1", "李老师|1|0"}));
        // 本学期 is the month while no term is set, then the term.
        w->cboCountRange->setCurrentText("本学期");
        QCOMPARE(w->lblCounts->text(), "2027-03-01 至 2027-03-31 代课统计：");
        {
            db::Connection other;
            // A second connection saves the term behind the open window's back, as another seat
            // would. Leaving the block ends its life before the window reads again.
            other.Open(db::windowConnectionString(fixture.folder()));
            cover::CalendarStore(other).saveTerm({QDate(2027, 2, 22), QDate(2027, 7, 2), false});
        }
        // Choosing the text a combo box already shows emits no change, so the range is switched
        // away and back to make the window work out the term anew.
        w->cboCountRange->setCurrentText("本月");
        w->cboCountRange->setCurrentText("本学期");
        QCOMPARE(w->lblCounts->text(), "2027-02-22 至 2027-07-02 代课统计：");
        QCOMPARE(rowTexts(w->lstCounts), (QStringList{"张老师|0|1", "李老师|1|0"}));
        // Back to the month, because the counts PDF checked further down must carry the range
        // 2027-03-01 至 2027-03-31.
        w->cboCountRange->setCurrentText("本月");

        QTemporaryDir dir;
        const QString csv = dir.filePath("代课单.csv");
        QVERIFY(w->exportSheet(csv));
        // The swap takes two of the three lines, one for each lesson with the other teacher in the
        // cover column, and each note names the other period. The open list showed only 张老师's side
        // of it.
        QCOMPARE(fileText(csv), QString("\uFEFF日期,节次,班级,科目,请假教师,代课教师,备注\r\n"
                                        "2027-03-01,1,1.1,数学,张老师,王老师,调课：与第2节互换\r\n"
                                        "2027-03-01,2,1.1,语文,王老师,张老师,调课：与第1节互换\r\n"
                                        "2027-03-01,3,1.2,数学,张老师,李老师,\r\n"));
        const QString xlsx = dir.filePath("代课单.xlsx");
        // The same call writes CSV or a workbook, going by the file name's ending.
        QVERIFY(w->exportSheet(xlsx));
        QCOMPARE(workbookRows(xlsx), QString("代课安排表\n日期|节次|班级|科目|请假教师|代课教师|备注\n"
                                             "2027-03-01|1|1.1|数学|张老师|王老师|调课：与第2节互换\n"
                                             "2027-03-01|2|1.1|语文|王老师|张老师|调课：与第1节互换\n"
                                             "2027-03-01|3|1.2|数学|张老师|李老师|"));
        const QString counts = dir.filePath("代课统计.xlsx");
        QVERIFY(w->exportCounts(counts));
        QCOMPARE(workbookRows(counts), QString("代课统计\n教师|代课节数|被代课节数\n张老师|0|1\n李老师|1|0"));
        const QString countsPdf = dir.filePath("代课统计.pdf");
        QVERIFY(w->countsPdf(countsPdf));
        const QString countsText = pdfText(countsPdf);
        QVERIFY2(countsText.contains("代课统计") && countsText.contains("2027-03-01 至 2027-03-31"), qPrintable(countsText));
        // Text taken from a PDF has no fixed spacing between table columns, hence \s+ between the
        // cells.
        QVERIFY(countsText.contains(QRegularExpression("李老师\\s+1\\s+0")));

        const QString pdf = dir.filePath("代课单.pdf");
        QVERIFY(w->exportPdf(pdf));
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QRegularExpression("1\\s+1\\.1\\s+数学\\s+张老师\\s+王老师\\s+调课：与第2节互换")));
        QVERIFY(text.contains(QRegularExpression("3\\s+1\\.2\\s+数学\\s+张老师\\s+李老师")));

        // The preview shows the same document.
        w->cmdPreview->click();
        // The dialog is found by object name among the window's children, and it is still visible
        // after the click has returned, so the preview does not block the caller.
        auto *preview = w->findChild<QPrintPreviewDialog *>("coverPreview");
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        preview->close();
        w->cmdCountsPreview->click();
        QVERIFY(w->findChild<QPrintPreviewDialog *>("countsPreview"));
        // No export or preview added a message to the two from before.
        QCOMPARE(m_ui.messages.size(), 2);
    }

    // The disk fills up while the sheet is written: the window says so and
    // the sheet saved before is as it was.
    void aFullDiskLeavesTheSheetAsItWas()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        CoverWindow *w = openWithAbsence(m_ui, "");
        QVERIFY(w);
        w->cmdAssign->click();
        // The first folder takes an unhindered export to learn the sheet's size; the second is the
        // one that runs out of room.
        QTemporaryDir roomy, target;
        QVERIFY(w->exportPdf(roomy.filePath("a.pdf")));
        const qint64 size = QFileInfo(roomy.filePath("a.pdf")).size();
        const QString path = target.filePath("代课单.pdf");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the sheet as it was\n");
        }
        // The limit lies 100 bytes under the measured size, so the write starts normally and is
        // refused only near its end, when most of the sheet is already out.
        fulldisk::arm(target.path(), size - 100);
        const bool written = w->exportPdf(path);
        // The count is read and the limit lifted before anything is checked: a failing QVERIFY
        // returns at once and would leave the limit in force for later tests.
        const int refused = fulldisk::refusals();
        fulldisk::disarm();
        // Shows that the limit was really hit; without it the test could fail or pass for some
        // other reason.
        QVERIFY(refused > 0);
        QVERIFY(!written);
        QCOMPARE(fileText(path), "the sheet as it was\n");
        // The old sheet must also be the only file there: no half-written temporary file may stay
        // beside it.
        QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{"代课单.pdf"});
        QCOMPARE(m_ui.messages.size(), 2);
        QVERIFY2(m_ui.lastText().startsWith("无法保存文件："), qPrintable(m_ui.lastText()));
    }

    void aLessonCoveredElsewhereIsRefused()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        m_ui.answerNext(shell::vbYes);
        auto *w = qobject_cast<CoverWindow *>(shell::forms().show(CoverWindow::kFormName));
        w->cboTeacher->setCurrentText("张老师");
        w->dtFrom->setDate(kMonday);
        w->dtTo->setDate(kMonday);
        w->cmdAbsence->click();
        // Another seat covers the first lesson after the window read it.
        QVERIFY(fixture.exec("insert into coverassign (ddate, itimew, itimen, cclasscode, csjname, cabsent, ikind,"
                             " ccover, cnote) values ('2027-03-01', 1, 1, '1.1', '数学', '张老师', 1, '', '')"));
        // The window still lists the lesson as open, so the click goes through to the check
        // against the database.
        w->cmdAssign->click();
        QCOMPARE(m_ui.messages.size(), 2);
        QVERIFY2(m_ui.lastText().contains("2027-03-01 第1节 1.1班 数学 已由其他座位安排了代课"), qPrintable(m_ui.lastText()));
        // After the refusal the list shows the other seat's arrangement: the inserted row has
        // ikind 1 and no cover teacher, which reads as 自习.
        QCOMPARE(rowTexts(w->lstOpen).value(0), "2027-03-01|1|1.1|数学|张老师|自习");
        QCOMPARE(fixture.scalar("select count(*) from coverassign").toInt(), 1);
    }

    // A covered lesson shows who covers it and how it is taken back, not
    // suggestions, and cannot be covered twice; taken back, it can again.
    void aCoveredLessonShowsItsCover()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        CoverWindow *w = openWithAbsence(m_ui, QString());
        QVERIFY(w);
        w->cmdAssign->click(); // 李老师 covers the first
        w->lstOpen->setCurrentItem(w->lstOpen->topLevelItem(0));
        // The second row has an empty name cell; it is a hint on how to change the cover, not
        // somebody to choose.
        QCOMPARE(rowTexts(w->lstSuggest), (QStringList{"李老师|已安排代课", "|要改派，先点“撤销上一次”，再重新安排"}));
        for (QWidget *b : std::initializer_list<QWidget *>{w->cmdAssign, w->cmdStudy, w->cmdMerge, w->cmdSwap})
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        // Undo stays on because this window made the cover itself; compare the other seat's cover
        // at the end of this test.
        QVERIFY(w->cmdUndo->isEnabled());
        w->lstOpen->setCurrentItem(w->lstOpen->topLevelItem(1));
        QVERIFY(w->cmdAssign->isEnabled());
        QVERIFY(!w->lstSuggest->findItems("王老师", Qt::MatchExactly).isEmpty());

        w->cmdUndo->click();
        w->lstOpen->setCurrentItem(w->lstOpen->topLevelItem(0));
        QCOMPARE(w->lstSuggest->topLevelItem(0)->text(0), "李老师");
        QVERIFY(w->lstSuggest->topLevelItem(0)->text(1).contains("任教数学"));
        QVERIFY(w->cmdAssign->isEnabled());

        // Covered by another seat: said so, with no 撤销 of this window's.
        QVERIFY(fixture.exec("insert into coverassign (ddate, itimew, itimen, cclasscode, csjname, cabsent, ikind,"
                             " ccover, cnote) values ('2027-03-01', 1, 3, '1.2', '数学', '张老师', 2, '', '')"));
        // The row was inserted behind the window's back, so it must read again before the list can
        // show it. With ikind 2 it appears as 合班.
        w->refresh();
        w->lstOpen->setCurrentItem(w->lstOpen->topLevelItem(1));
        QCOMPARE(rowTexts(w->lstSuggest),
                 (QStringList{"合班|已安排合班", "|之前或其他座位的安排，这里不能撤销"}));
        QVERIFY(!w->cmdAssign->isEnabled());
        QCOMPARE(m_ui.messages.size(), 1); // only the tables' question
    }

    // A seat that may only look (a file nobody may change stands in for
    // the server's look-only user) lists the lessons and covers, with its
    // writing buttons off and a note saying why, not the database's refusal.
    void aLookOnlySeatShowsButDoesNotWrite()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        CoverWindow *w = openWithAbsence(m_ui, QString());
        QVERIFY(w);
        w->cmdAssign->click();
        QVERIFY(w->lblNote->isHidden());
        // The window and the connection are closed before the permissions change; a handle opened
        // earlier could go on writing.
        discardAllWindows();
        fixture.closeConnection();

        // The folder is locked as well as the file, since SQLite creates its journal beside the
        // database.
        const QString folder = QFileInfo(fixture.filePath()).absolutePath();
        bool immutable = false;
        // Set up before the first permission change, so that a failed check or the skip also
        // restores the file and the temporary folder can be removed. It captures by reference
        // because immutable may be set later. The flag is cleared first: permissions of an
        // immutable file cannot be changed.
        const auto restore = qScopeGuard([&] {
            if (immutable)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), fixture.filePath(), folder});
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QFile::setPermissions(fixture.filePath(), QFile::ReadOwner | QFile::WriteOwner);
        });
        QFile::setPermissions(fixture.filePath(), QFile::ReadOwner);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // Tries a real open as well as asking for the permission bits, since the two can disagree.
        const auto writable = [&] {
            return QFileInfo(fixture.filePath()).isWritable() || QFile(fixture.filePath()).open(QIODevice::ReadWrite);
        };
#ifndef Q_OS_WIN
        // As root permissions do not hold: immutable instead, where allowed.
        if (writable())
            immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), fixture.filePath(), folder}) == 0;
#endif
        // Where neither way makes the file read-only, the test is skipped instead of failing for a
        // reason outside the window.
        if (writable())
            QSKIP("the file stays writable here");

        // Clears the earlier question, so that the check for no messages speaks of the look-only
        // window alone. The tables exist by now, so nothing needs asking.
        m_ui.reset();
        w = qobject_cast<CoverWindow *>(shell::forms().show(CoverWindow::kFormName));
        QVERIFY(w);
        w->dtFrom->setDate(kMonday);
        w->dtTo->setDate(kMonday);
        QVERIFY(m_ui.messages.isEmpty());
        // isVisibleTo asks whether the note would show with its window, whatever the state of the
        // window itself.
        QVERIFY(w->lblNote->isVisibleTo(w));
        QCOMPARE(w->lblNote->text(), "本机只能查看代课安排，不能登记请假、安排代课或撤销。");
        QCOMPARE(rowTexts(w->lstOpen),
                 (QStringList{"2027-03-01|1|1.1|数学|张老师|李老师", "2027-03-01|3|1.2|数学|张老师|"}));
        // Row 0 is covered and row 1 is open. In a window that may write, these two enable
        // different buttons; here both must leave all six off.
        for (int row : {0, 1}) {
            w->lstOpen->setCurrentItem(w->lstOpen->topLevelItem(row));
            for (QWidget *b : std::initializer_list<QWidget *>{w->cmdAbsence, w->cmdAssign, w->cmdStudy, w->cmdMerge,
                                                               w->cmdSwap, w->cmdUndo})
                QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
        }
        // Looking still works: who covers, the suggestions, the counts.
        w->lstOpen->setCurrentItem(w->lstOpen->topLevelItem(0));
        // One row only: the hint about undoing is left out where nothing can be undone.
        QCOMPARE(rowTexts(w->lstSuggest), (QStringList{"李老师|已安排代课"}));
        w->lstOpen->setCurrentItem(w->lstOpen->topLevelItem(1));
        QVERIFY(!w->lstSuggest->findItems("王老师", Qt::MatchExactly).isEmpty());
        QCOMPARE(rowTexts(w->lstCounts), (QStringList{"张老师|0|1", "李老师|1|0"}));
        QVERIFY(w->cmdPreview->isEnabled());
        QVERIFY(m_ui.messages.isEmpty());
    }

    void calendarEditedAndSaved()
    {
        TempDatabase fixture;
        fillSchool(fixture);
        m_ui.answerNext(shell::vbYes);
        auto *w = qobject_cast<coverui::CalendarWindow *>(shell::forms().show(coverui::CalendarWindow::kFormName));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), "校历与作息时间");
        QVERIFY(w->cmdSave->isEnabled());
        w->dtFirst->setDate(QDate(2027, 2, 22));
        w->dtLast->setDate(QDate(2027, 7, 2));
        w->chkAlternate->setChecked(true);
        // Typed without a leading zero on purpose: "8:00" must be accepted and is read back below
        // as QTime(8, 0).
        w->tblBells->item(0, 0)->setText("8:00");
        w->tblBells->item(0, 1)->setText("08:45");
        w->dtDay->setDate(QDate(2027, 3, 3));
        // Entry 0 means no lessons that day; entries from 1 on name the weekday whose timetable is
        // taught, so 5 below becomes 按星期五上课.
        w->cboTaught->setCurrentIndex(0);
        w->txtNote->setText("校庆");
        w->cmdAddDay->click();
        w->dtDay->setDate(QDate(2027, 3, 6));
        w->cboTaught->setCurrentIndex(5);
        w->cmdAddDay->click();
        QCOMPARE(w->tblDays->rowCount(), 2);
        QCOMPARE(w->tblDays->item(1, 1)->text(), "按星期五上课");

        // A time that is no time is refused and nothing is stored.
        w->tblBells->item(1, 0)->setText("9点");
        w->cmdSave->click();
        QCOMPARE(m_ui.messages.size(), 2);
        QVERIFY(m_ui.lastText().contains("第2节的时间“9点”无效"));
        // The term's dates were valid, yet they are not stored either: one bad bell time stops the
        // whole save.
        QCOMPARE(fixture.scalar("select count(*) from calterm").toInt(), 0);
        // As is a period ending before it starts: not even the term is kept.
        w->tblBells->item(1, 0)->setText("09:00");
        w->tblBells->item(1, 1)->setText("08:50");
        w->cmdSave->click();
        QCOMPARE(m_ui.lastText(), "第2节：结束时间应晚于开始时间。");
        QCOMPARE(fixture.scalar("select count(*) from calterm").toInt(), 0);
        w->tblBells->item(1, 1)->setText("09:45");
        w->cmdSave->click();
        // Two refusals and the tables' question make three; the save that succeeds adds no
        // message.
        QCOMPARE(m_ui.messages.size(), 3);

        // Read through a separate connection, so the checks see what reached the database and not
        // what the window holds.
        db::Connection connection;
        connection.Open(db::windowConnectionString(fixture.folder()));
        cover::CalendarStore store(connection);
        QCOMPARE(store.term(), (cover::Term{QDate(2027, 2, 22), QDate(2027, 7, 2), true}));
        QCOMPARE(store.bellTimes()[0], (cover::BellTime{QTime(8, 0), QTime(8, 45)}));
        QCOMPARE(store.bellTimes()[1], (cover::BellTime{QTime(9, 0), QTime(9, 45)}));
        // The week of 1 to 7 March has five weekdays; less Wednesday the 3rd and plus Saturday the
        // 6th, it is five again.
        QCOMPARE(store.teachingDays(QDate(2027, 3, 1), QDate(2027, 3, 7)).size(), 5); // Wednesday off, Saturday on
        QCOMPARE(store.specialDays().value(0).note, "校庆");

        // Open again, it shows what was stored.
        discardAllWindows();
        w = qobject_cast<coverui::CalendarWindow *>(shell::forms().show(coverui::CalendarWindow::kFormName));
        QCOMPARE(w->dtFirst->date(), QDate(2027, 2, 22));
        QCOMPARE(w->tblBells->item(1, 1)->text(), "09:45");
        QCOMPARE(w->tblDays->rowCount(), 2);
        QCOMPARE(m_ui.messages.size(), 3);

        // Another seat saves a holiday after this window read the calendar:
        // this window's save is refused and the other seat's day stays.
        QVERIFY(fixture.exec("insert into calday values ('2027-04-05', 0, '清明')"));
        // The unticked box is the change that must not be stored; the last check in this test
        // looks for the old value.
        w->chkAlternate->setChecked(false);
        w->cmdSave->click();
        QCOMPARE(m_ui.messages.size(), 4);
        QVERIFY2(m_ui.lastText().contains("校历已被其他座位改动，本次没有保存。"), qPrintable(m_ui.lastText()));
        // This window's two days and the other seat's 清明 make three. The store was created before
        // that insert, so it reads the table anew on each call.
        QCOMPARE(store.specialDays().size(), 3);
        QVERIFY(store.term().alternating);
    }
};

// The .moc included after this holds the meta-object code of the test class. Because a Q_OBJECT
// class declared in a .cpp file has no header to process, the program would not link without it.
TARNWELL_TEST_MAIN(TestCoverWindow)
#include "tst_coverwindow.moc"
