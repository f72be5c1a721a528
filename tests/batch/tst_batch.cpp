/*
 * Drives the batch window and the single-report previews through their real widgets, then judges
 * the result by the files left on disk. Each test starts from a freshly filled sample database,
 * clicks buttons while a timer-driven script answers the modal dialogs, and reads the PDFs back
 * with the command line tools pdfinfo and pdftotext. Message boxes do not go through that script:
 * they land in the recording UI, which also holds the answers queued for them. The window
 * registry, the progress settings and the report environment outlive a test, so cleanup resets
 * them before the database goes.
 */
#include "FullDisk.h"
#include "HostileText.h"
#include "RecordingUi.h"
#include "SampleSchool.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "exportui/BatchDocument.h"
#include "exportui/BatchWindow.h"
#include "exportui/BatchWindows.h"
#include "cover/Calendar.h"
#include "data/Connection.h"
#include "export/CalendarSettings.h"
#include "export/SchoolSheet.h"
#include "export/SchoolTimetable.h"
#include "reports/DataEnv.h"
#include "reports/PagedPreview.h"
#include "reports/Report.h"
#include "reports/ReportShow.h"
#include "reports/ReportWindows.h"
#include "reports/ClassReportWindow.h"
#include "reports/TeacherReportWindow.h"
#include "shell/Forms.h"
#include "shell/WorkProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <unistd.h>

using exportui::BatchWindow;

namespace {

// The sample school's staff, all of whom teach, in staff order.
const QStringList kStaff = {"林书言", "周明远", "陈雨桐", "赵文博", "孙晓岚", "吴志诚",
                            "郑佳怡", "何立群", "高思源", "许静安", "唐一鸣", "冯若溪"};

// Failure, a timeout and a non-zero exit code all come back as an empty string, with the tool's
// error output in the log. Callers do not check for this themselves; their comparisons with the
// expected text or page count fail instead.
QString runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The wait is in milliseconds, so a tool gets one minute. A program that cannot be started
    // makes the wait return false as well, and so takes the same branch.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Takes the number from pdfinfo's "Pages:" line. Without such a line the answer is -1, so that a
// tool that failed is not taken for a document of zero pages.
int pdfPages(const QString &path)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Width and height stay as the text pdfinfo prints, in points, for example "842 x 595" for A4
// landscape. The pattern also takes decimals and stops before the unit, so sizes are compared as
// strings; no match gives an empty string.
QString pdfPageSize(const QString &path)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+ x [\\d.]+)"))
                                          .match(runTool(QStringLiteral("pdfinfo"), {path}));
    return m.captured(1);
}

// Page numbers count from 1. The same number is given as first and last page, so text of a
// neighbouring page cannot satisfy a check, and the final "-" sends the text to standard output,
// where runTool picks it up.
QString pageText(const QString &path, int page)
{
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), path,
                    QStringLiteral("-")});
}

// The text inside a rectangle of page 1, in points from its top left corner.
QString textIn(const QString &path, const QRectF &pt)
{
    // At a resolution of 72 one pixel is one point, which is why the rectangle can be passed on
    // without scaling. The options take whole numbers, so each side is rounded: an x of 213.75 is
    // sent as 214.
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-x"), QString::number(qRound(pt.x())),
                    QStringLiteral("-y"), QString::number(qRound(pt.y())), QStringLiteral("-W"),
                    QString::number(qRound(pt.width())), QStringLiteral("-H"), QString::number(qRound(pt.height())),
                    path, QStringLiteral("-")});
}

// Answers the modal dialogs as they come up, one step each, in order; any
// dialog beyond the script is shut and counted, so that a test fails rather
// than waits. The progress dialog is left alone.
class ModalScript : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    // Polling starts with construction because a modal dialog runs its own event loop inside the
    // click that raised it. The click does not return until the dialog closes, so the script must
    // exist beforehand and act from a timer, here every 5 ms.
    explicit ModalScript(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::tick);
        m_timer.start();
    }

    // True as soon as the last step has been taken from the list, which is before that step has
    // run and before its dialog has closed. Whoever waits on it must also wait until no modal
    // widget is active.
    bool finished() const { return m_steps.isEmpty(); }
    QStringList unexpected;

private:
    // One dialog is handled per tick at most. The modal on top takes the next step in the list
    // whatever its kind, so a step has to check for itself that it got the dialog it was written
    // for.
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog stays the active modal for some ticks after it was answered. Comparing it with
        // the last one handled keeps it from using up the step meant for the next dialog.
        if (!modal || modal == m_last || qobject_cast<QProgressDialog *>(modal))
            return;
        m_last = modal;
        if (m_steps.isEmpty()) {
            unexpected << modal->windowTitle();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        // The step leaves the list before it runs. If it raises another dialog, the timer keeps
        // ticking in that dialog's event loop and finds the following step at the front, not this
        // one again.
        m_steps.takeFirst()(modal);
    }

    QList<Step> m_steps;
    // A QPointer turns null when its widget is destroyed, so a later dialog that happens to be
    // created at the same address is still seen as new.
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// Types a name into the save dialog and saves; the name it offered is kept.
ModalScript::Step saveAs(const QString &path, QString *offered = nullptr)
{
    // The path is copied into the step, but the offered name is written through a pointer, so the
    // caller's string must live until the step has run. A failed check inside the lambda marks the
    // test as failed and leaves only the lambda.
    return [path, offered](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY2(dialog, qPrintable(modal->windowTitle()));
        // This is the object name of the line edit in Qt's own file dialog. A native platform
        // dialog has no such child, so the check on it fails if one is used.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        if (offered)
            *offered = name->text();
        // An empty path plays the user who presses cancel. The offered name has been stored by
        // then, so it can be inspected in that case too.
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        name->setText(path);
        // QFileDialog declares accept() as protected while QDialog has it public. Calling it
        // through the base class still reaches the file dialog's override, because the function is
        // virtual.
        static_cast<QDialog *>(dialog)->accept();
    };
}

} // namespace

// Qt Test runs the private slots one by one, with init before and cleanup after each of them and
// also around each data row. A slot whose name ends in _data supplies the rows that QFETCH reads
// in the slot of the same name.
class TestBatch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Lives as long as the test object, so its messages and queued answers are cleared in init. An
    // answer must be queued before the click that leads to the question, as the question is put
    // while the click is still being handled.
    RecordingUi m_ui;

    // Places a file beside the database, in the folder the database object owns the name of. It
    // needs m_db, so it works between init and cleanup only, and tests that list this folder will
    // see whatever was put there.
    QString file(const QString &name) const { return QDir(m_db->folder()).filePath(name); }

    // Goes through the form registry as the program does, so the window must have been registered
    // in initTestCase. The result is null when the form is not a BatchWindow, and it is not the
    // caller's to delete: cleanup discards it.
    BatchWindow *openWindow()
    {
        return qobject_cast<BatchWindow *>(shell::forms().show(BatchWindow::kFormName));
    }

    // Clicks the button while the script answers the dialogs it raises.
    void clickThrough(QPushButton *button, QList<ModalScript::Step> steps)
    {
        // The script has to be running before the click, since the click may return only after the
        // last dialog has been answered.
        ModalScript script(std::move(steps));
        QTest::mouseClick(button, Qt::LeftButton);
        // The order matters: first every step must have been used, then the last dialog must be
        // gone, and only then is the list of surplus dialogs complete. With an empty step list the
        // first check holds at once, and any dialog at all fails the last one.
        QTRY_VERIFY(script.finished());
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(script.unexpected, QStringList());
    }

    // Sets every row, on or off, so ticks from an earlier call do not linger. The order of the
    // names has no effect, and a name missing from the list is passed over without an error.
    static void tick(QListWidget *list, const QStringList &names)
    {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(names.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    }

private slots:
    // Registration happens once for the whole run because the registry is shared by all tests. The
    // batch window and the report windows, opened later as "Form5" and "Form6", can be shown only
    // after this.
    void initTestCase()
    {
        exportui::registerBatchWindows(shell::forms());
        reports::registerReportWindows(shell::forms());
    }

    void init()
    {
        // The sample data is written into the new database's folder, so the database comes first.
        // Tests may then change tables freely, as the next one starts from its own database.
        m_db = std::make_unique<TempDatabase>();
        fillSampleSchool(m_db->folder());
        m_ui.reset();
    }

    void cleanup()
    {
        // Both settings are static and would carry over into the next test. The observers capture
        // local variables of the test by reference, so the observer must be gone before anything
        // else can report a step.
        shell::WorkProgress::setShowAfter(400);
        shell::WorkProgress::setStepObserver({});
        // The previews are the report facility's own windows, not forms.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QPrintPreviewDialog *>(top))
                top->close();
        }
        // Windows and report environment read the database, so they are released first and the
        // database object is destroyed last.
        discardAllWindows();
        reports::setReportViewer({});
        reports::DataEnv::release();
        m_db.reset();
    }

    // Checks the state of the window as opened, then how its boxes and radio buttons enable one
    // another. The four sample classes 1.1, 1.2, 2.1 and 3.2 give three grades, so the grade box
    // must hold each grade once.
    void theWindowListsTheSchool()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("批量打印与导出"));
        // Each scope starts with its first choice: all classes, all teachers.
        QVERIFY(w->optAllClasses->isChecked());
        QVERIFY(!w->optGrade->isChecked());
        QVERIFY(w->optAllTeachers->isChecked());
        QVERIFY(!w->optChosenTeachers->isChecked());
        QVERIFY(!w->chkClassTeachers->isChecked());
        QStringList grades;
        for (int i = 0; i < w->cboGrade->count(); ++i)
            grades << w->cboGrade->itemText(i);
        QCOMPARE(grades, (QStringList{"1", "2", "3"}));
        QStringList listed;
        for (int i = 0; i < w->lstTeachers->count(); ++i) {
            listed << w->lstTeachers->item(i)->text();
            QCOMPARE(w->lstTeachers->item(i)->checkState(), Qt::Unchecked);
        }
        QCOMPARE(listed, kStaff);
        QCOMPARE(w->cboIcsTeacher->count(), kStaff.size());
        // The scope controls follow their boxes.
        QVERIFY(!w->cboGrade->isEnabled());
        // Choosing "by grade" opens the grade box. The teacher list stays closed because the
        // teachers box itself is still off.
        w->optGrade->setChecked(true);
        QVERIFY(w->cboGrade->isEnabled());
        QVERIFY(!w->lstTeachers->isEnabled());
        // With both the class and the teacher box off there is nothing to save, so the button goes
        // grey.
        w->chkClasses->setChecked(false);
        QVERIFY(!w->cmdSavePdf->isEnabled());
        w->chkTeachers->setChecked(true);
        w->optChosenTeachers->setChecked(true);
        QVERIFY(w->lstTeachers->isEnabled());
        // Enabled although no teacher is ticked yet: the button follows the two boxes, not the
        // ticks. The empty choice is reported after the click, which
        // nothingChosenIsSaidAndWritesNothing covers.
        QVERIFY(w->cmdSavePdf->isEnabled());
    }

    // One PDF, one page per class or teacher, each page naming its own.
    void onePdfOfTheChosenPages_data()
    {
        QTest::addColumn<QString>("classes");     // "", "all" or a grade
        QTest::addColumn<QStringList>("teachers"); // {"all"} or those ticked
        QTest::addColumn<QStringList>("pages");

        // Expected pages are listed in the order they must appear, each as the name line printed
        // on it. Their number is also the expected page count, so this row demands exactly four
        // pages.
        QTest::newRow("all classes") << "all" << QStringList{}
                                     << QStringList{"班级：1.1", "班级：1.2", "班级：2.1", "班级：3.2"};
        QTest::newRow("one grade") << "1" << QStringList{} << QStringList{"班级：1.1", "班级：1.2"};
        QStringList everyone;
        for (const QString &name : kStaff)
            everyone << QStringLiteral("教师：") + name;
        QTest::newRow("all teachers") << "" << QStringList{"all"} << everyone;
        // The names are given in another order than the staff list to show that the order of
        // ticking does not matter: the last of the staff is named first here and still comes on
        // the last page.
        QTest::newRow("chosen teachers in staff order")
            << "" << QStringList{"冯若溪", "周明远", "林书言"}
            << QStringList{"教师：林书言", "教师：周明远", "教师：冯若溪"};
        // Class pages come before teacher pages when both are chosen.
        QTest::newRow("a grade, then chosen teachers")
            << "3" << QStringList{"唐一鸣"} << QStringList{"班级：3.2", "教师：唐一鸣"};
    }

    // Turns one data row into clicks. "all" needs no radio button, since a new window already
    // starts with all classes and all teachers; only a grade or a list of names changes the scope.
    void onePdfOfTheChosenPages()
    {
        QFETCH(QString, classes);
        QFETCH(QStringList, teachers);
        QFETCH(QStringList, pages);
        BatchWindow *w = openWindow();
        QVERIFY(w);
        w->chkClasses->setChecked(!classes.isEmpty());
        if (classes != QLatin1String("all") && !classes.isEmpty()) {
            w->optGrade->setChecked(true);
            w->cboGrade->setCurrentText(classes);
        }
        w->chkTeachers->setChecked(!teachers.isEmpty());
        if (!teachers.isEmpty() && teachers != QStringList{"all"}) {
            w->optChosenTeachers->setChecked(true);
            tick(w->lstTeachers, teachers);
        }
        const QString pdf = file(QStringLiteral("batch.pdf"));
        clickThrough(w->cmdSavePdf, {saveAs(pdf)});
        QVERIFY(m_ui.messages.isEmpty());
        // The count comes first, so a page too many is caught even though the loop below visits
        // only the expected ones.
        QCOMPARE(pdfPages(pdf), pages.size());
        for (int i = 0; i < pages.size(); ++i) {
            const QString text = pageText(pdf, i + 1);
            QVERIFY2(text.contains(pages.at(i)), qPrintable(QStringLiteral("page %1: %2").arg(i + 1).arg(text)));
            // The name line alone would not show which report was printed, so the title is checked
            // too. Whether a class or a teacher title is due follows from how the expected line
            // begins.
            const bool classPage = pages.at(i).startsWith(QStringLiteral("班级"));
            QVERIFY(text.contains(classPage ? QStringLiteral("班级课程报表") : QStringLiteral("教员代课信息报表")));
        }
        QVERIFY(w->lblStatus->text().contains(QStringLiteral("已保存")));
    }

    // As an option, a class page names each subject's teacher under the week.
    void classPagesCanNameTheTeachers()
    {
        // Grade 3 has a single class, 3.2, so both PDFs have one page and page 1 is that class.
        // The first is saved with the option off to prove that the heading comes from the option.
        BatchWindow *w = openWindow();
        QVERIFY(w);
        w->optGrade->setChecked(true);
        w->cboGrade->setCurrentText(QStringLiteral("3"));
        const QString without = file(QStringLiteral("without.pdf"));
        clickThrough(w->cmdSavePdf, {saveAs(without)});
        QVERIFY(!pageText(without, 1).contains(QStringLiteral("任课教师")));

        w->chkClassTeachers->setChecked(true);
        const QString with = file(QStringLiteral("with.pdf"));
        clickThrough(w->cmdSavePdf, {saveAs(with)});
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(pdfPages(with), 1);
        // Text extraction puts line breaks and blanks between pieces that were drawn apart.
        // simplified() turns each run of white space into one blank and the removal drops these,
        // so a subject and its teacher can be searched as one string.
        const QString text = pageText(with, 1).simplified().remove(QLatin1Char(' '));
        QVERIFY2(text.contains(QStringLiteral("任课教师")), qPrintable(text));
        for (const char *pair : {"语文：唐一鸣", "数学：周明远", "英语：冯若溪", "地理：何立群", "体育：许静安"})
            QVERIFY2(text.contains(QString::fromUtf8(pair)), qPrintable(text));
        // Off again with the class pages.
        w->chkClasses->setChecked(false);
        QVERIFY(!w->chkClassTeachers->isEnabled());
    }

    // A teacher's name as stored, in the list, the calendar box and the status line.
    void hostileNamesAreListedAsTyped_data() { addHostileNames(); }

    void hostileNamesAreListedAsTyped()
    {
        QFETCH(QString, name);
        // The name is bound as a parameter, so quotes in it cannot end the statement.
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, '', '')"), {name}));
        // Takes over the lessons of 林书言, so that the new name has a timetable to be listed for and
        // printed.
        QVERIFY(m_db->exec(QStringLiteral("update trclass set cteacher = ? where cteacher = '林书言'"), {name}));
        BatchWindow *w = openWindow();
        QVERIFY(w);
        QStringList listed;
        for (int i = 0; i < w->lstTeachers->count(); ++i)
            listed << w->lstTeachers->item(i)->text();
        QVERIFY2(listed.contains(name), qPrintable(listed.join(u'|')));
        QVERIFY(w->cboIcsTeacher->findText(name) >= 0);
        QVERIFY(labelShowsLiterally(w->lblStatus, w->lblStatus->text()));
        // A PDF saved under a name holding markup is named as it is.
        w->chkClasses->setChecked(false);
        w->chkTeachers->setChecked(true);
        w->optChosenTeachers->setChecked(true);
        tick(w->lstTeachers, {name});
        QString stem = name;
        // Characters that file names cannot hold on some systems are replaced in the path only. A
        // slash, for instance, would otherwise point into a folder that does not exist, and the
        // save would fail for a reason this test is not about.
        stem.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
        const QString pdf = file(stem + QStringLiteral(".pdf"));
        clickThrough(w->cmdSavePdf, {saveAs(pdf)});
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        // The page prints the name itself, markup characters and all.
        QString page = pageText(pdf, 1);
        page.remove(QLatin1Char(' '));
        QString printed = QStringLiteral("教师：") + name;
        printed.remove(QLatin1Char(' '));
        QVERIFY2(page.contains(printed), qPrintable(page.left(200)));
        QVERIFY(labelShowsLiterally(w->lblStatus, w->lblStatus->text()));
    }

    // The calendar's teacher box takes typing and offers the names that hold it.
    void theCalendarTeacherIsTypedWithSuggestions()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        QVERIFY(w->cboIcsTeacher->isEditable());
        QCompleter *completer = w->cboIcsTeacher->completer();
        QVERIFY(completer);
        QLineEdit *edit = w->cboIcsTeacher->lineEdit();
        edit->setFocus();
        edit->selectAll();
        // Typed over the selected text, so the box holds just this one character. It stands in the
        // middle of 周明远 and in no other staff name, so a completer that matched only beginnings
        // would offer nothing.
        typeText(edit, QStringLiteral("明"));
        QCOMPARE(w->cboIcsTeacher->currentText(), QStringLiteral("明"));
        QStringList offered;
        // setCurrentRow() returns false for the first row past the matches, which ends the loop
        // and leaves the complete list of suggestions.
        for (int i = 0; completer->setCurrentRow(i); ++i)
            offered << completer->currentCompletion();
        QCOMPARE(offered, QStringList{QStringLiteral("周明远")});
        // A refresh keeps what was typed.
        QTest::mouseClick(w->cmdReload, Qt::LeftButton);
        QCOMPARE(w->cboIcsTeacher->currentText(), QStringLiteral("明"));
        // The count shows that the refresh replaced the entries and did not add a second set
        // behind the typed text.
        QCOMPARE(w->cboIcsTeacher->count(), kStaff.size());
    }

    // Grade 1 has two classes, and with all 12 teachers the preview must reach 14 pages. The pages
    // are laid out after the dialog is shown, so visibility and count are waited for, not read
    // once.
    void thePreviewShowsOnePagePerClassAndTeacher()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        w->optGrade->setChecked(true);
        w->cboGrade->setCurrentText(QStringLiteral("1"));
        w->chkTeachers->setChecked(true);
        QTest::mouseClick(w->cmdPreview, Qt::LeftButton);
        auto *preview = w->findChild<QPrintPreviewDialog *>(QStringLiteral("batchPreview"));
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(), QStringLiteral("批量打印与导出"));
        auto *pages = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(pages);
        QTRY_COMPARE(pages->pageCount(), 2 + kStaff.size());
        QCOMPARE(pages->orientation(), QPageLayout::Landscape);
        preview->close();
    }

    // Both previews of the window draw their pages from the document as they
    // are shown, every page of it, and keep no picture of a page.
    void thePreviewsDrawPagesOnDemand_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("pages");
        // Four classes and twelve teachers make 16 pages, while the school sheet is one page
        // whatever the teachers box says. The button and the preview are both looked up by object
        // name, so renaming either breaks the row.
        QTest::newRow("timetables") << "cmdPreview" << "batchPreview" << "批量打印与导出" << int(4 + kStaff.size());
        QTest::newRow("sheet") << "cmdSheetPreview" << "sheetPreview" << "全校总表" << 1;
    }

    void thePreviewsDrawPagesOnDemand()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, pages);
        BatchWindow *w = openWindow();
        QVERIFY(w);
        w->chkTeachers->setChecked(true);
        QTest::mouseClick(w->findChild<QPushButton *>(button), Qt::LeftButton);
        auto *preview = w->findChild<QPrintPreviewDialog *>(name);
        QVERIFY(preview);
        QTRY_VERIFY(preview->isVisible());
        QCOMPARE(preview->windowTitle(), caption);
        auto *shown = preview->findChild<QPrintPreviewWidget *>();
        QVERIFY(shown);
        QTRY_COMPARE(shown->pageCount(), pages);
        QCOMPARE(shown->orientation(), QPageLayout::Landscape);
        const auto *view = shown->findChild<QGraphicsView *>();
        QVERIFY(view && view->scene());
        // An item cache would mean that a page is kept as a picture. The scene must hold items as
        // well, because all_of is true for an empty list and the check would then pass before
        // anything had been laid out.
        const auto noPageImages = [view] {
            const QList<QGraphicsItem *> items = view->scene()->items();
            return !items.isEmpty() && std::all_of(items.cbegin(), items.cend(), [](const QGraphicsItem *item) {
                return item->cacheMode() == QGraphicsItem::NoCache;
            });
        };
        QTRY_VERIFY(noPageImages());
        QVERIFY(m_ui.messages.isEmpty());
        preview->close();
    }

    // A batch finds each page among its reports without reading them all
    // first, also on a paper small enough that a timetable takes two pages:
    // page for page the text is that of the report printed alone.
    void theBatchPagesAreItsReportsPages_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("orientation");
        QTest::newRow("A4 landscape") << int(QPageSize::A4) << int(QPageLayout::Landscape);
        QTest::newRow("A6 landscape") << int(QPageSize::A6) << int(QPageLayout::Landscape);
    }

    // Builds the expected text by printing each report on its own, then compares the whole
    // document with it page by page. If all four reports took two pages, page 5 of the whole would
    // have to be the first page of the third report.
    void theBatchPagesAreItsReportsPages()
    {
        QFETCH(int, size);
        QFETCH(int, orientation);
        // The margins are zero, so the layout's full page is handed to both the writer and
        // pageCount(). The two must get the same layout, or the counts could not be compared.
        const QPageLayout paper(QPageSize(QPageSize::PageSizeId(size)), QPageLayout::Orientation(orientation),
                                QMarginsF(0, 0, 0, 0));
        db::Connection connection;
        connection.Open(db::windowConnectionString(m_db->folder()));
        exportui::BatchDocument document(connection);
        document.addClasses({QStringLiteral("1.1"), QStringLiteral("2.1")});
        document.addTeachers({kStaff.at(1), kStaff.at(4)});
        // The whole document and the single reports go through the same writer, paper and paint
        // function, so a difference in text can come only from how the batch finds its pages.
        const auto writeOn = [&paper](const exporting::PagedDocument &d, const QString &path) {
            QPdfWriter writer(path);
            writer.setPageLayout(paper);
            return exporting::paintDocument(writer, d) == exporting::PaintOutcome::Painted;
        };
        const QString whole = file(QStringLiteral("whole.pdf"));
        QVERIFY(writeOn(document, whole));
        QStringList expected;
        for (int i = 0; i < document.count(); ++i) {
            const QString alone = file(QStringLiteral("alone%1.pdf").arg(i));
            const auto report = document.report(i);
            QVERIFY(writeOn(*report, alone));
            // The count a report announces is checked against the pages really written, since the
            // expected total below is built from the announced one.
            QCOMPARE(pdfPages(alone), report->pageCount(paper));
            for (int page = 1; page <= report->pageCount(paper); ++page)
                expected << pageText(alone, page);
        }
        QCOMPARE(document.pageCount(paper), int(expected.size()));
        QCOMPARE(pdfPages(whole), int(expected.size()));
        // Guards the purpose of the A6 row. Should every report fit on one page there, the
        // comparison would still pass but no longer exercise a report that spans pages.
        if (size == QPageSize::A6)
            QVERIFY2(expected.size() > document.count(), "the small paper takes more than a page a report");
        for (int page = 1; page <= expected.size(); ++page)
            QCOMPARE(pageText(whole, page), expected.at(page - 1));
    }

    // A disk that fills up while the long document is written leaves the
    // file that was there and says so, whichever way the disk refuses.
    void aFullDiskKeepsTheFileThatWasThere_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("the last bytes refused") << int(fulldisk::Fails::AtWrite);
        QTest::newRow("the sync refused") << int(fulldisk::Fails::AtSync);
    }

    void aFullDiskKeepsTheFileThatWasThere()
    {
        QFETCH(int, how);
        db::Connection connection;
        connection.Open(db::windowConnectionString(m_db->folder()));
        exportui::BatchDocument document(connection);
        document.addClasses({QStringLiteral("1.1"), QStringLiteral("2.1")});
        document.addTeachers(kStaff);
        // A directory of its own, so that the listing at the end can demand exactly one entry.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("课程表.pdf"));
        // Saved once with room to spare to learn the size of the PDF. Half of that is then armed
        // as the limit, a point the second save is bound to pass.
        QVERIFY(document.writePdf(path).ok());
        const qint64 size = QFileInfo(path).size();
        const QByteArray old("the file as it was\n");
        {
            // The braces close the file before the next save, so the old content is on disk and
            // not in a buffer when the save begins.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), old.size());
        }
        fulldisk::arm(dir.path(), size / 2, fulldisk::Fails(how));
        const exporting::ExportResult result = document.writePdf(path);
        // The number is read before disarming, and disarming comes before the first check. A
        // failed check leaves the test at once, and an armed disk would then spoil the tests that
        // follow.
        const int refusals = fulldisk::refusals();
        fulldisk::disarm();
        // Without a refusal the save never met the full disk, and the checks below would prove
        // nothing.
        QVERIFY(refusals > 0);
        QCOMPARE(int(result.status), int(exporting::ExportResult::Status::Failed));
        QVERIFY2(result.message.contains(QDir::toNativeSeparators(path)), qPrintable(result.message));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        // Hidden files are listed too, so a temporary file left behind by the failed save would
        // show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("课程表.pdf")});
    }

    // The print path sends the same pages as the PDF route, and a cancelled
    // job is stopped and said as cancelled.
    void printingSendsThePdfsPages()
    {
        db::Connection connection;
        connection.Open(db::windowConnectionString(m_db->folder()));
        const exporting::SchoolTimetable school = exporting::SchoolTimetable::read(connection);
        exportui::BatchDocument timetables(connection);
        timetables.addClasses(exportui::BatchDocument::classCodes(school));
        timetables.addTeachers({kStaff.at(0)});
        const exporting::SchoolSheet sheet(school, {exporting::SheetOptions::Paper::A3, true});
        const QList<const exporting::PagedDocument *> documents{&timetables, &sheet};
        // Each document is written both ways and compared in paper size, page count and text of
        // every page. The timetables cover many small pages and the sheet one A3 page, so the
        // printer must take its paper from the document.
        for (const exporting::PagedDocument *document : documents) {
            const QString saved = file(QStringLiteral("saved.pdf"));
            QVERIFY(exporting::writePdf(*document, saved).ok());
            QPrinter printer(QPrinter::HighResolution);
            // Sets the printer up from the document; the output file is named afterwards, so the
            // job ends in a PDF that can be compared with the saved one.
            reports::preparePrinter(printer, *document);
            const QString printed = file(QStringLiteral("printed.pdf"));
            printer.setOutputFileName(printed);
            QCOMPARE(printer.docName(), document->documentName());
            QVERIFY(reports::printDocument(printer, *document).ok());
            QCOMPARE(pdfPageSize(printed), pdfPageSize(saved));
            QCOMPARE(pdfPages(printed), pdfPages(saved));
            for (int page = 1; page <= pdfPages(saved); ++page)
                QCOMPARE(pageText(printed, page), pageText(saved, page));
        }
        QPrinter printer(QPrinter::HighResolution);
        reports::preparePrinter(printer, timetables);
        printer.setOutputFileName(file(QStringLiteral("stopped.pdf")));
        QList<int> told;
        // The callback gets the number of pages done and answers whether to go on. It says no at 2
        // of 5 pages, four classes and one teacher, so the calls must be exactly 0, 1 and 2 with
        // none after the refusal.
        const auto result = reports::printDocument(printer, timetables, [&told](int done, int) {
            told << done;
            return done < 2;
        });
        QVERIFY(result.cancelled());
        QCOMPARE(told, (QList<int>{0, 1, 2}));
    }

    void nothingChosenIsSaidAndWritesNothing()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        w->chkClasses->setChecked(false);
        w->chkTeachers->setChecked(true);
        w->optChosenTeachers->setChecked(true);
        // A plain click without a script, because the message has to come before any file dialog
        // is opened.
        QTest::mouseClick(w->cmdSavePdf, Qt::LeftButton);
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY(m_ui.messages[0].text.contains(QStringLiteral("没有可打印的页")));
        QCOMPARE(QDir(m_db->folder()).entryList(QStringList{"*.pdf"}, QDir::Files), QStringList{});
    }

    // A single report names its class or teacher beside the title, is offered
    // under that name, and keeps its preview's title; the teacher's clashed
    // cell holds both classes.
    void aSingleReportNamesWhomItIsAbout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("nameLine");
        QTest::addColumn<QString>("previewTitle");
        QTest::newRow("class") << "class" << "3.2" << "课程表-3.2.pdf" << "班级：3.2" << "classRep";
        QTest::newRow("teacher") << "teacher" << "周明远" << "代课表-周明远.pdf" << "教师：周明远" << "DataReport1";
        // Slash, colon and question mark each turn into one underscore in the offered file name,
        // while the page must still print the name unchanged.
        QTest::newRow("a name no file system takes")
            << "teacher" << "Li/Wu:?" << "代课表-Li_Wu__.pdf" << "教师：Li/Wu:?" << "DataReport1";
    }

    void aSingleReportNamesWhomItIsAbout()
    {
        QFETCH(QString, kind);
        QFETCH(QString, choice);
        QFETCH(QString, offered);
        QFETCH(QString, nameLine);
        QFETCH(QString, previewTitle);
        // Added for every row, though only the last one picks this teacher. The second insert
        // assigns a class and subject, so that the teacher does not stand in the staff table
        // alone.
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('Li/Wu:?', null, null)")));
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('2.1', '音乐', 'Li/Wu:?')")));

        if (kind == QLatin1String("class")) {
            auto *w = qobject_cast<reports::ClassReportWindow *>(shell::forms().show(QStringLiteral("Form5")));
            QVERIFY(w);
            // The class code is split at its dot, so "3.2" is typed as grade 3 and class 2. The
            // grade is entered before the class.
            typeText(w->gradeCombox->lineEdit(), choice.section(QLatin1Char('.'), 0, 0));
            typeText(w->classCombox->lineEdit(), choice.section(QLatin1Char('.'), 1, 1));
            QTest::mouseClick(w->Command1, Qt::LeftButton);
        } else {
            auto *w = qobject_cast<reports::TeacherReportWindow *>(shell::forms().show(QStringLiteral("Form6")));
            QVERIFY(w);
            w->teacherCombox->setCurrentIndex(w->teacherCombox->findText(choice));
            QTest::mouseClick(w->Command1, Qt::LeftButton);
        }
        QPrintPreviewDialog *preview = nullptr;
        // These previews are not children of the form that raised them, so the visible one is
        // searched among all top level windows. Cleanup closes them by the same kind of search.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QPrintPreviewDialog *>(top); d && d->isVisible())
                preview = d;
        }
        QVERIFY(preview);
        QCOMPARE(preview->windowTitle(), previewTitle);
        auto *save = preview->findChild<QAction *>(QStringLiteral("savePdf"));
        QVERIFY(save);

        const QString pdf = file(QStringLiteral("single.pdf"));
        QString suggested;
        {
            // Does the work of clickThrough by hand, since that takes a button and saving here is
            // an action of the preview. The block ends the script's timer as soon as the dialog is
            // dealt with.
            ModalScript script({saveAs(pdf, &suggested)});
            save->trigger();
            QTRY_VERIFY(script.finished());
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QCOMPARE(script.unexpected, QStringList());
        }
        QCOMPARE(QFileInfo(suggested).fileName(), offered);
        QCOMPARE(pdfPages(pdf), 1);
        const QString text = pageText(pdf, 1);
        QVERIFY2(text.contains(nameLine), qPrintable(text));

        // Only 周明远 has the clash in the sample: two classes on Tuesday in period 1, but a single
        // one on Monday, which serves as the counter-example.
        if (choice == QLatin1String("周明远")) {
            // Tuesday's column of period 1, and Monday's beside it, in points.
            const auto cell = [](int weekday) {
                // Positions are in twips, 20 to a point. For Tuesday the left edge is (1440 +
                // 2835) / 20 = 213.75 and the top (1440 + 570 + 585) / 20 = 129.75, with a cell of
                // 113.4 by 30 points. Neighbouring edges lie one column width apart, so the
                // rectangles do not share text.
                const int left[] = {567, 2835, 5102, 7370, 9638};
                return QRectF((1440 + left[weekday - 1]) / 20.0, (1440 + 570 + 585) / 20.0, 2268 / 20.0, 600 / 20.0);
            };
            const QString tuesday = textIn(pdf, cell(2));
            for (const char *part : {"1.1", "1.2", "数学", "※"})
                QVERIFY2(tuesday.contains(QString::fromUtf8(part)), qPrintable(tuesday));
            const QString monday = textIn(pdf, cell(1));
            QVERIFY2(monday.contains(QStringLiteral("1.1")) && !monday.contains(QStringLiteral("1.2"))
                         && !monday.contains(QStringLiteral("※")),
                     qPrintable(monday));
        }
    }

    // Pure geometry, so both layouts are tried with empty report data. The line must begin right
    // of the title, end within the report and be wider than 2000 twips, which is 100 points, to
    // leave room for a name.
    void theSubjectLineStaysOutsideTheTitle()
    {
        for (const reports::ReportLayout &layout : {reports::classRepLayout(), reports::trRepLayout()}) {
            reports::Report report(layout, {});
            const reports::ReportControl *title = layout.control(QStringLiteral("Label4"));
            QVERIFY(title);
            const QRectF line = report.subjectLineRectTw();
            QVERIFY(line.left() > title->left + title->width);
            QVERIFY(line.right() <= layout.reportWidth);
            QVERIFY(line.width() > 2000);
        }
    }

    // Only a cell of two or more classes is stacked and marked: a subject
    // whose name holds the separator is one lesson.
    void aSlashInASubjectIsOneLesson()
    {
        reports::ReportData data;
        // Column 0 is the period, columns 1 to 5 are the subjects from Monday to Friday and 6 to
        // 10 the class codes of the same days. A day's class is therefore always five columns
        // after its subject.
        data.fields = {"iTimeN", "cSubject1", "cSubject2", "cSubject3", "cSubject4", "cSubject5",
                       "cClassCode1", "cClassCode2", "cClassCode3", "cClassCode4", "cClassCode5"};
        // Ten periods of eleven values each, blank except for the period number, so that the two
        // cells filled below are the only lessons on the page.
        for (int p = 1; p <= 10; ++p) {
            QStringList row{QString::number(p)};
            for (int c = 0; c < 10; ++c)
                row << QStringLiteral(" ");
            data.rows << row;
        }
        // Monday has a slash in the subject but one class, 2.1. Tuesday has a slash in both, and
        // its two classes 1.1 and 1.2 are what makes it a clash.
        data.rows[0][1] = QStringLiteral("音乐/美术");
        data.rows[0][6] = QStringLiteral("2.1");
        data.rows[0][2] = QStringLiteral("语文/历史");
        data.rows[0][7] = QStringLiteral("1.1/1.2");
        const reports::Report report(reports::trRepLayout(), data);
        const QString pdf = file(QStringLiteral("slash.pdf"));
        QVERIFY(report.writePdf(pdf));
        const auto cell = [](int left) {
            return QRectF((1440 + left) / 20.0, (1440 + 570 + 585) / 20.0, 2268 / 20.0, 600 / 20.0);
        };
        const QString monday = textIn(pdf, cell(567));
        QVERIFY2(monday.contains(QStringLiteral("音乐/美术")) && !monday.contains(QStringLiteral("※")), qPrintable(monday));
        const QString tuesday = textIn(pdf, cell(2835));
        // The clashed cell is stacked, so the separators themselves must not be printed any more.
        QVERIFY2(tuesday.contains(QStringLiteral("※")) && !tuesday.contains(QLatin1Char('/')), qPrintable(tuesday));
    }

    void fileNamesAreMadeSafe_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "课程表-3.2" << "课程表-3.2";
        // Nine reserved characters stand between ten letters, and each becomes its own underscore;
        // runs are not merged.
        QTest::newRow("reserved characters") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("control character") << QStringLiteral("a\tb") << "a_b";
        // Blanks and dots are cut from the ends only. The dot in "3.2" of the first row stays.
        QTest::newRow("blanks and dots at the ends") << " .代课表-王. " << "代课表-王";
        // When only blanks and dots were given the result is an empty string, not a substitute
        // name.
        QTest::newRow("nothing left") << " . " << "";
    }

    void fileNamesAreMadeSafe()
    {
        QFETCH(QString, stem);
        QFETCH(QString, safe);
        QCOMPARE(reports::Report::safeFileName(stem), safe);
    }

    // Cancelled half way: no file, no temporary file, the old file as it was.
    void cancellingHalfWayWritesNothing()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        w->chkTeachers->setChecked(true); // 4 classes and 12 teachers
        const QString pdf = file(QStringLiteral("half.pdf"));
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // Taken after the old file was written, so the list includes it. The folder must look just
        // the same after the cancelled save.
        const QStringList before = QDir(m_db->folder()).entryList(QDir::Files);
        int cancelledAt = -1;
        // With 16 pages the condition first holds at 8. The guard on cancelledAt makes it cancel
        // once, even if another progress signal follows. The script leaves progress dialogs alone,
        // so the cancel has to come from here.
        connect(w, &BatchWindow::progressed, this, [&](int done, int total) {
            if (cancelledAt < 0 && done >= total / 2) {
                auto *progress = w->findChild<QProgressDialog *>(QStringLiteral("progress"));
                QVERIFY(progress);
                cancelledAt = done;
                progress->cancel();
            }
        });
        m_ui.answerNext(shell::vbYes); // replace the old file
        clickThrough(w->cmdSavePdf, {saveAs(pdf)});
        QCOMPARE(cancelledAt, 8);
        // The one message is the question about replacing the file. Cancelling is reported in the
        // status line and raises no box of its own.
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY(m_ui.messages[0].text.startsWith(QStringLiteral("文件已经存在，要替换它吗？")));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
        QCOMPARE(QDir(m_db->folder()).entryList(QDir::Files), before);
        QVERIFY(w->lblStatus->text().contains(QStringLiteral("已取消")));
    }

    // Reading the lists shows its progress when it takes long; 取消 leaves
    // nothing half read on offer, and 刷新 reads them whole.
    void cancelledListsAreEmptyUntilRefreshed()
    {
        shell::WorkProgress::setShowAfter(0); // every read counts as long
        bool cancel = true;
        int shown = 0;
        // Called for each step of a read and captures the locals by reference, so setting cancel
        // to false later lets the next read run through. The dialog has to be visible at every
        // step because the delay is zero.
        shell::WorkProgress::setStepObserver([&](shell::WorkProgress &progress, int done, int) {
            QVERIFY(progress.dialog() && progress.dialog()->isVisible());
            ++shown;
            if (cancel && done == 2)
                QTest::mouseClick(progress.dialog()->findChild<QPushButton *>(), Qt::LeftButton);
        });
        BatchWindow *w = openWindow();
        QVERIFY(w);
        // The cancel comes when 2 is reported as done, so the count ends at 3, as for the steps 0,
        // 1 and 2. A higher number would mean that reading went on after the cancel.
        QCOMPARE(shown, 3);
        QCOMPARE(w->lstTeachers->count(), 0);
        QCOMPARE(w->cboIcsTeacher->count(), 0);
        QCOMPARE(w->cboGrade->count(), 0);
        QVERIFY(!w->cmdIcs->isEnabled());
        QVERIFY2(w->lblStatus->text().startsWith(QStringLiteral("已取消")), qPrintable(w->lblStatus->text()));

        // Cancelled on the way to a document: no page, no box.
        shown = 0;
        w->chkTeachers->setChecked(true);
        // The preview reads the school again before it can build pages, so the same cancel strikes
        // a second time. It must end in the status line and not in the message about an empty
        // choice.
        QTest::mouseClick(w->cmdPreview, Qt::LeftButton);
        QCOMPARE(shown, 3);
        QVERIFY(m_ui.messages.isEmpty());
        QVERIFY(w->lblStatus->text().startsWith(QStringLiteral("已取消")));

        cancel = false;
        QTest::mouseClick(w->cmdReload, Qt::LeftButton);
        QStringList listed;
        for (int i = 0; i < w->lstTeachers->count(); ++i)
            listed << w->lstTeachers->item(i)->text();
        QCOMPARE(listed, kStaff);
        QCOMPARE(w->cboIcsTeacher->count(), kStaff.size());
        QCOMPARE(w->cboGrade->count(), 3);
        QCOMPARE(w->lblStatus->text(), QStringLiteral("共 4 个班级、12 位有课的教师。"));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(m_ui.messages.isEmpty());
    }

    // The question is answered through the recording UI, so the script has only the file dialog to
    // deal with. The CSV button is used here, while the cancelled PDF test covers the answer yes.
    void anExistingFileIsKeptWhenTheAnswerIsNo()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        const QString csv = file(QStringLiteral("全校.csv"));
        QFile old(csv);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        m_ui.answerNext(shell::vbNo);
        clickThrough(w->cmdCsv, {saveAs(csv)});
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }

    void aReadOnlyFolderIsToldPlainly()
    {
        const QString folder = file(QStringLiteral("只读"));
        QVERIFY(QDir().mkdir(folder));
        // The owner may list and enter the folder but not create files in it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // access() asks the system whether this user can write regardless of the permission bits,
        // as root can. The save would then succeed, so the test is skipped, after the permissions
        // have been put back.
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0) {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("folder permissions do not bind this user (root); the unprivileged run checks this case");
        }
        BatchWindow *w = openWindow();
        QVERIFY(w);
        const QString pdf = QDir(folder).filePath(QStringLiteral("全部.pdf"));
        clickThrough(w->cmdSavePdf, {saveAs(pdf)});
        QCOMPARE(m_ui.messages.size(), 1);
        const QString text = m_ui.messages[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("无法保存PDF 文件：")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("无法写入文件夹 %1：没有写入权限").arg(QDir::toNativeSeparators(folder))),
                 qPrintable(text));
        QCOMPARE(m_ui.messages[0].icon, shell::MsgIcon::Warning);
        // Nothing may have been left by the attempt either. The folder is still listable, because
        // only the right to write was taken away.
        QVERIFY(QDir(folder).isEmpty());
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The sheet and the exports reach their files through the same dialogs.
    void theSheetAndTheExports_data()
    {
        // An empty paper value marks an export that is not a PDF, and the page checks are left out
        // for it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("paper"); // for the sheet: pdfinfo's page size
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("sheet, A3") << "cmdSheetPdf" << "总表.pdf" << "1191 x 842" << QByteArray("%PDF-");
        QTest::newRow("sheet, A4") << "cmdSheetPdf" << "总表A4.pdf" << "842 x 595" << QByteArray("%PDF-");
        // The CSV must open with the UTF-8 byte order mark, followed directly by the header row.
        // The XLSX is a ZIP archive, which starts with the letters PK.
        QTest::newRow("csv") << "cmdCsv" << "全校.csv" << "" << QByteArray("\xEF\xBB\xBF班级,星期,节次,科目,教师");
        QTest::newRow("xlsx") << "cmdXlsx" << "全校.xlsx" << "" << QByteArray("PK");
    }

    void theSheetAndTheExports()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(QString, paper);
        QFETCH(QByteArray, starts);
        BatchWindow *w = openWindow();
        QVERIFY(w);
        // The A3 size also contains 842, as its height, so the test looks at how the text starts.
        // Index 1 in the paper box is A4; the A3 row relies on the first entry being preset.
        if (paper.startsWith(QStringLiteral("842")))
            w->cboPaper->setCurrentIndex(1);
        w->chkSheetTeachers->setChecked(true);
        auto *b = w->findChild<QPushButton *>(button);
        QVERIFY(b);
        const QString path = file(name);
        clickThrough(b, {saveAs(path)});
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().startsWith(starts));
        if (!paper.isEmpty()) {
            QCOMPARE(pdfPageSize(path), paper);
            const QString text = pageText(path, 1);
            QVERIFY(text.contains(QStringLiteral("全校总表")));
            QVERIFY(text.contains(QStringLiteral("周明远"))); // teachers shown
            QVERIFY(text.contains(QStringLiteral("※")));     // the sample's clash
        }
    }

    // No term dates yet: the window asks, keeps them when asked to, and the
    // next export does not ask again.
    void aTeachersCalendarAsksForTheTermOnce()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        w->cboIcsTeacher->setCurrentText(QStringLiteral("周明远"));
        // Fills in the dialog for the term dates. The box for keeping them is only read, not
        // ticked, because it has to be on already for the second export to go without asking.
        const auto dates = [](QWidget *modal) {
            QCOMPARE(modal->objectName(), QStringLiteral("termDates"));
            modal->findChild<QDateEdit *>(QStringLiteral("dteStart"))->setDate(QDate(2026, 9, 1));
            modal->findChild<QDateEdit *>(QStringLiteral("dteEnd"))->setDate(QDate(2027, 1, 15));
            QVERIFY(modal->findChild<QCheckBox *>(QStringLiteral("chkKeep"))->isChecked());
            static_cast<QDialog *>(modal)->accept();
        };
        QString offered;
        const QString ics = file(QStringLiteral("zhou.ics"));
        // The dates are asked for before the file name, so the steps stand in that order. A
        // different order would hand the term dialog to saveAs, whose check for a file dialog
        // would fail.
        clickThrough(w->cmdIcs, {dates, saveAs(ics, &offered)});
        QCOMPARE(QFileInfo(offered).fileName(), QStringLiteral("课表-周明远.ics"));
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        QFile calendar(ics);
        QVERIFY(calendar.open(QIODevice::ReadOnly));
        const QByteArray text = calendar.readAll();
        QVERIFY(text.startsWith("BEGIN:VCALENDAR"));
        // 数学 five times a week in four classes, and the double booking in 1.2.
        QCOMPARE(text.count("BEGIN:VEVENT"), 21);
        QVERIFY(text.contains("RRULE:FREQ=WEEKLY"));
        const exporting::CalendarSettings kept = exporting::CalendarSettings::load(m_db->folder());
        QVERIFY(kept.hasTermDates());
        QCOMPARE(kept.termStart(), QDate(2026, 9, 1));

        // Asked no more: the file dialog comes first.
        QFile::remove(ics);
        clickThrough(w->cmdIcs, {saveAs(ics)});
        QVERIFY(QFile::exists(ics));
    }

    // 存为网页… comes after every control of the window in Tab order.
    void theWebPagesButtonComesLastInTabOrder()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        QList<QWidget *> chain;
        // The focus chain is a ring, so the walk ends when it is back at the window. Widgets that
        // take focus by mouse only, or do not belong to the window, are left out.
        for (QWidget *next = w->nextInFocusChain(); next != w; next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && w->isAncestorOf(next))
                chain << next;
        }
        // Makes sure that the walk found the window's controls, so that being last in the chain
        // means something.
        QVERIFY(chain.size() > 10);
        QCOMPARE(chain.last(), w->cmdWebPages);
        QCOMPARE(chain.at(chain.size() - 2), w->cmdReload);
        QCOMPARE(w->cmdWebPages->text(), QStringLiteral("存为网页…"));
    }

    // The pages go in a folder of their own inside the folder chosen, one
    // per class and teacher; chosen again, the folder is replaced only
    // after 是, and 否 keeps it as it was.
    void webPagesAskBeforeTheyReplaceTheirFolder()
    {
        BatchWindow *w = openWindow();
        QVERIFY(w);
        const QString pages = file(QStringLiteral("课程表网页"));
        // Picking a folder goes through the same step as naming a file: the path is typed into the
        // dialog's line edit and accepted.
        clickThrough(w->cmdWebPages, {saveAs(m_db->folder())});
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        QStringList files = QDir(pages).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 1 + 4 + 12); // the index, 4 classes, 12 teachers
        // The listing is sorted by name, which puts the class pages ahead of the index and the
        // teachers. Numbers have three digits, so the twelfth teacher is 012.
        QCOMPARE(files.first(), QStringLiteral("class-001.html"));
        QVERIFY(files.contains(QStringLiteral("teacher-012.html")));
        QCOMPARE(w->lblStatus->text(), QStringLiteral("网页已保存：%1").arg(QDir::toNativeSeparators(pages)));
        QFile first(QDir(pages).filePath(QStringLiteral("class-001.html")));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QVERIFY(first.readAll().contains("1.1 班课程表"));
        first.close();
        // A marker is appended to one page. It survives if the folder is kept and is gone if the
        // pages are written anew, which tells the two answers apart.
        QVERIFY(first.open(QIODevice::Append));
        first.write("<!-- kept -->");
        first.close();
        // Opens the file afresh on each call, because the page may have been replaced in between.
        // A page that cannot be opened reads as empty.
        const auto content = [&] {
            QFile f(first.fileName());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        // The pages' own folder chosen: asked, and 否 keeps it.
        m_ui.answerNext(shell::vbNo);
        clickThrough(w->cmdWebPages, {saveAs(pages)});
        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages[0].text,
                 QStringLiteral("网页文件夹已经存在，要替换它吗？\n%1").arg(QDir::toNativeSeparators(pages)));
        QVERIFY(content().endsWith("<!-- kept -->"));
        // Choosing the pages' own folder must mean that folder; a second one of the same name must
        // not be made inside it.
        QVERIFY(!QFileInfo::exists(QDir(pages).filePath(QStringLiteral("课程表网页"))));

        // The folder above chosen again: the same question, and 是 replaces it.
        m_ui.answerNext(shell::vbYes);
        clickThrough(w->cmdWebPages, {saveAs(m_db->folder())});
        QCOMPARE(m_ui.messages.size(), 2);
        QVERIFY(!content().endsWith("<!-- kept -->"));
        QVERIFY(content().contains("1.1 班课程表"));
        QCOMPARE(QDir(pages).entryList(QDir::Files, QDir::Name), files);
        // Nothing of the work left beside it.
        QCOMPARE(QDir(m_db->folder()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("课程表网页")});
    }

    // 取消 part way: no folder, nothing half written beside it.
    void cancellingTheWebPagesLeavesNothing()
    {
        shell::WorkProgress::setShowAfter(0);
        bool armed = false;
        int cancelledAt = -1;
        // Opening the window also reports steps while it reads its lists. Those must run through,
        // so the observer does nothing until armed is set after the window is up.
        shell::WorkProgress::setStepObserver([&](shell::WorkProgress &progress, int done, int) {
            if (armed && cancelledAt < 0 && done == 5) {
                cancelledAt = done;
                QTest::mouseClick(progress.dialog()->findChild<QPushButton *>(), Qt::LeftButton);
            }
        });
        BatchWindow *w = openWindow();
        QVERIFY(w);
        // Files, folders and hidden entries are all recorded, so the later comparison finds a
        // half-written folder under whatever name.
        const QStringList before = QDir(m_db->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        armed = true;
        clickThrough(w->cmdWebPages, {saveAs(m_db->folder())});
        QCOMPARE(cancelledAt, 5);
        QVERIFY(m_ui.messages.isEmpty());
        QCOMPARE(QDir(m_db->folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QCOMPARE(w->lblStatus->text(), QStringLiteral("已取消，网页没有保存。"));
    }

    // With the school calendar in the database the calendar asks nothing:
    // its term, bell times and holidays are used, and without a term there
    // the window says where to set it.
    void aTeachersCalendarTakesTheSchoolCalendar()
    {
        db::Connection connection;
        connection.Open(db::windowConnectionString(m_db->folder()));
        cover::CalendarStore store(connection);
        // The tables exist but hold no term yet. That alone must switch the window from asking for
        // dates to pointing at the school calendar.
        store.createTables();
        BatchWindow *w = openWindow();
        QVERIFY(w);
        w->cboIcsTeacher->setCurrentText(QStringLiteral("周明远"));
        // The empty list of steps states that no dialog may come up: neither the term dates nor a
        // file dialog, just the recorded message.
        clickThrough(w->cmdIcs, {});
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.messages[0].text.contains(QStringLiteral("“校历与作息时间”")), qPrintable(m_ui.lastText()));

        std::array<cover::BellTime, 10> bells{};
        // Every bell starts at one minute past the hour, from 7:01 for period 1 to 16:01 for
        // period 10. Such odd times can reach the export only from this table.
        for (int i = 0; i < 10; ++i)
            bells[i] = {QTime(7 + i, 1), QTime(7 + i, 41)};
        // 5 October 2026 is a Monday and is marked 0, a day without lessons. 10 October is a
        // Saturday and is marked 1, on which Monday's lessons are held. The first has to appear as
        // an excluded date and the second as an added one.
        store.save({QDate(2026, 9, 1), QDate(2027, 1, 15), false}, bells,
                   {{QDate(2026, 10, 5), 0, QStringLiteral("国庆")}, {QDate(2026, 10, 10), 1, QStringLiteral("补周一")}});
        const QString ics = file(QStringLiteral("zhou.ics"));
        clickThrough(w->cmdIcs, {saveAs(ics)});
        // Still the one message from before the term was set, so the second export said nothing.
        QCOMPARE(m_ui.messages.size(), 1);
        QFile calendar(ics);
        QVERIFY(calendar.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(calendar.readAll());
        QCOMPARE(text.count(QStringLiteral("BEGIN:VEVENT")), 21);
        // Calendar lines end in a carriage return and line feed, so the pattern names the carriage
        // return before the line end. It captures hours and minutes, "0701" for period 1, and
        // expects the seconds to be 00.
        const QRegularExpression start(QStringLiteral("^DTSTART:\\d{8}T(\\d{4})00\\r$"), QRegularExpression::MultilineOption);
        int starts = 0;
        // Counting in the loop header makes sure every match is checked and counted. The total
        // must equal the number of events, so no start in another form can slip past the pattern.
        for (auto it = start.globalMatch(text); it.hasNext(); ++starts)
            QVERIFY(it.next().captured(1).endsWith(QStringLiteral("01")));
        QCOMPARE(starts, 21);
        QVERIFY(text.contains(QStringLiteral("EXDATE:20261005T")));
        QVERIFY(text.contains(QStringLiteral("RDATE:20261010T")));
        // The term came from the database, so no settings file for the dates may be written beside
        // it.
        QVERIFY(!QFileInfo::exists(exporting::CalendarSettings::filePath(m_db->folder())));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the generated moc code has to be included
// below, after the full declaration.
TARNWELL_TEST_MAIN(TestBatch)
#include "tst_batch.moc"
