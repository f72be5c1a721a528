/*
 * Gives the user a window for choosing class and teacher timetables, a whole-school sheet or a
 * data file, and carries out what its buttons ask. reload() fills the pickers, but they only hold
 * choices: a handler reads the database again through m_connection when clicked, so its output
 * follows the data of that moment. Timetable pages are read while they are painted, whereas the
 * sheet, CSV, XLSX, calendar and web pages work from a SchoolTimetable read beforehand. The
 * helpers that open and read report their own errors and return an empty result, so a handler
 * simply stops. Files go through a path question, then a writer, then tellResult().
 */
#include "exportui/BatchWindow.h"

#include "exportui/BatchDocument.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "export/CalendarSettings.h"
#include "export/CsvExport.h"
#include "export/IcsExport.h"
#include "export/SchoolCalendar.h"
#include "export/SchoolSheet.h"
#include "export/WebPages.h"
#include "export/XlsxExport.h"
#include "reports/PagedPreview.h"
#include "reports/Report.h"
#include "shell/PaintFirst.h"
#include "shell/StartFolder.h"
#include "shell/Twips.h"
#include "shell/NameCompleter.h"
#include "shell/UiServices.h"
#include "shell/WorkProgress.h"

#include <QCheckBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

namespace exportui {

namespace {

// The object name repeats the member's name, so findChild can reach the control by it. The parent
// owns the button and deletes it.
QPushButton *button(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Hands back the same pointer with its own type, so a new control can be named and assigned in one
// expression without a cast.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// Builds the controls first and connects their signals near the end: the setChecked() calls on the
// way would otherwise run updateEnabled() while some controls it reads do not exist yet. The
// pickers stay empty here; onFormLoad() fills them.
BatchWindow::BatchWindow()
    : Form(kFormName)
{
    setWindowTitle(title());
    shell::setBackColor(this, shell::vbColor(shell::kActiveBorder));
    setClientSizeTw(7800, 8400);
    setDesignPositionTw(2400, 900);

    // The timetables, one page each.
    grpReports = named(new QGroupBox(QStringLiteral("课程表与代课表"), this), "grpReports");
    chkClasses = named(new QCheckBox(QStringLiteral("班级课程表"), grpReports), "chkClasses");
    chkClasses->setChecked(true);
    optAllClasses = named(new QRadioButton(QStringLiteral("全部班级"), grpReports), "optAllClasses");
    optGrade = named(new QRadioButton(QStringLiteral("一个年级："), grpReports), "optGrade");
    cboGrade = named(new QComboBox(grpReports), "cboGrade");
    cboGrade->setAccessibleName(QStringLiteral("年级"));
    chkClassTeachers = named(new QCheckBox(QStringLiteral("注明任课教师"), grpReports), "chkClassTeachers");
    chkTeachers = named(new QCheckBox(QStringLiteral("教师代课表"), grpReports), "chkTeachers");
    optAllTeachers = named(new QRadioButton(QStringLiteral("全部有课的教师"), grpReports), "optAllTeachers");
    optChosenTeachers = named(new QRadioButton(QStringLiteral("选定的教师："), grpReports), "optChosenTeachers");
    lstTeachers = named(new QListWidget(grpReports), "lstTeachers");
    lstTeachers->setAccessibleName(QStringLiteral("选定的教师"));
    // Lets the list measure one row and use that height for the rest, which matters with a long
    // staff list. It holds as long as the rows are plain names of one line.
    lstTeachers->setUniformItemSizes(true);
    cmdPreview = button("cmdPreview", QStringLiteral("预览"), grpReports);
    cmdPrint = button("cmdPrint", QStringLiteral("打印…"), grpReports);
    cmdSavePdf = button("cmdSavePdf", QStringLiteral("存为 PDF…"), grpReports);

    // A QButtonGroup is exclusive by itself, so these make two independent pairs: choosing a grade
    // leaves the teachers' choice alone. The groups do not own the buttons, grpReports does.
    auto *classScope = new QButtonGroup(this);
    classScope->addButton(optAllClasses);
    classScope->addButton(optGrade);
    auto *teacherScope = new QButtonGroup(this);
    teacherScope->addButton(optAllTeachers);
    teacherScope->addButton(optChosenTeachers);
    // Checked only once grouped: the four share a parent, and before that
    // checking one radio button clears the others.
    optAllClasses->setChecked(true);
    optAllTeachers->setChecked(true);

    auto *reports = new QGridLayout(grpReports);
    reports->addWidget(chkClasses, 0, 0, 1, 2);
    reports->addWidget(chkClassTeachers, 0, 2, Qt::AlignLeft);
    reports->addWidget(optAllClasses, 1, 1);
    reports->addWidget(optGrade, 2, 1);
    reports->addWidget(cboGrade, 2, 2);
    reports->addWidget(chkTeachers, 3, 0, 1, 3);
    reports->addWidget(optAllTeachers, 4, 1);
    reports->addWidget(optChosenTeachers, 5, 1, Qt::AlignTop);
    reports->addWidget(lstTeachers, 5, 2);
    // Column 0 is the indent: the two check boxes start in it, while the radio buttons under them
    // start in column 1 and so stand 16 pixels or more further in.
    reports->setColumnMinimumWidth(0, 16);
    reports->setColumnStretch(2, 1);
    auto *reportButtons = new QHBoxLayout;
    reportButtons->addStretch(1);
    reportButtons->addWidget(cmdPreview);
    reportButtons->addWidget(cmdPrint);
    reportButtons->addWidget(cmdSavePdf);
    reports->addLayout(reportButtons, 6, 0, 1, 3);

    // The whole school on a few large sheets.
    grpSheet = named(new QGroupBox(QStringLiteral("全校总表"), this), "grpSheet");
    cboPaper = named(new QComboBox(grpSheet), "cboPaper");
    // The paper travels as the item's data, and sheetOptions() turns the number back into the
    // enum, so the texts and their order can change freely. The first entry added becomes the
    // current one, which makes A3 the choice at the start.
    cboPaper->addItem(QStringLiteral("A3 横向"), int(exporting::SheetOptions::Paper::A3));
    cboPaper->addItem(QStringLiteral("A4 横向"), int(exporting::SheetOptions::Paper::A4));
    cboPaper->setAccessibleName(QStringLiteral("纸张"));
    chkSheetTeachers = named(new QCheckBox(QStringLiteral("显示教师"), grpSheet), "chkSheetTeachers");
    cmdSheetPreview = button("cmdSheetPreview", QStringLiteral("预览"), grpSheet);
    cmdSheetPrint = button("cmdSheetPrint", QStringLiteral("打印…"), grpSheet);
    cmdSheetPdf = button("cmdSheetPdf", QStringLiteral("存为 PDF…"), grpSheet);
    auto *sheet = new QHBoxLayout(grpSheet);
    sheet->addWidget(new QLabel(QStringLiteral("纸张："), grpSheet));
    sheet->addWidget(cboPaper);
    sheet->addWidget(chkSheetTeachers);
    sheet->addStretch(1);
    sheet->addWidget(cmdSheetPreview);
    sheet->addWidget(cmdSheetPrint);
    sheet->addWidget(cmdSheetPdf);

    // Files for spreadsheets and calendars.
    grpExport = named(new QGroupBox(QStringLiteral("导出"), this), "grpExport");
    cmdCsv = button("cmdCsv", QStringLiteral("全校课程 CSV…"), grpExport);
    cmdXlsx = button("cmdXlsx", QStringLiteral("全校课程 XLSX…"), grpExport);
    cboIcsTeacher = named(new QComboBox(grpExport), "cboIcsTeacher");
    cboIcsTeacher->setAccessibleName(QStringLiteral("日历的教师"));
    // Typed into, with the names offered, as every teacher box.
    cboIcsTeacher->setEditable(true);
    // Enter in the box must not add the typed text as an entry, or the list would offer names that
    // were never read from the database.
    cboIcsTeacher->setInsertPolicy(QComboBox::NoInsert);
    shell::offerNameSuggestions(cboIcsTeacher);
    shell::showWholeEntries(cboIcsTeacher);
    cmdIcs = button("cmdIcs", QStringLiteral("教师日历 .ics…"), grpExport);
    auto *exports = new QGridLayout(grpExport);
    exports->addWidget(cmdCsv, 0, 0);
    exports->addWidget(cmdXlsx, 0, 1);
    exports->addWidget(new QLabel(QStringLiteral("教师："), grpExport), 1, 0, Qt::AlignRight);
    exports->addWidget(cboIcsTeacher, 1, 1);
    exports->addWidget(cmdIcs, 1, 2);
    exports->setColumnStretch(3, 1);

    lblStatus = named(new QLabel(this), "lblStatus");
    lblStatus->setWordWrap(true);
    // It names files, which may hold anything.
    lblStatus->setTextFormat(Qt::PlainText);
    cmdReload = button("cmdReload", QStringLiteral("刷新"), this);
    auto *status = new QHBoxLayout;
    status->addWidget(lblStatus, 1);
    status->addWidget(cmdReload, 0, Qt::AlignTop);

    auto *layout = new QVBoxLayout(this);
    // The one stretched group takes the spare height, so a taller window shows more rows of
    // lstTeachers.
    layout->addWidget(grpReports, 1);
    layout->addWidget(grpSheet);
    layout->addWidget(grpExport);
    layout->addLayout(status);

    // Made last, so that it comes after every control above in Tab order
    // (said again below), whatever the layout's order.
    cmdWebPages = button("cmdWebPages", QStringLiteral("存为网页…"), grpExport);
    cmdWebPages->setToolTip(QStringLiteral("把全部班级和教师的课程表存成一个网页文件夹，任何浏览器都能打开和打印"));
    exports->addWidget(cmdWebPages, 0, 2);
    setTabOrder(cmdReload, cmdWebPages);

    // These four are enough. Choosing optAllClasses or optAllTeachers unchecks its partner in the
    // group, and the partner's toggled signal then arrives here. The casts give the braces one
    // element type, since check boxes and radio buttons differ.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(chkClasses), static_cast<QAbstractButton *>(chkTeachers),
                               static_cast<QAbstractButton *>(optGrade), static_cast<QAbstractButton *>(optChosenTeachers)})
        connect(b, &QAbstractButton::toggled, this, &BatchWindow::updateEnabled);
    connect(cmdReload, &QPushButton::clicked, this, &BatchWindow::reload);
    connect(cmdPreview, &QPushButton::clicked, this, &BatchWindow::onPreview);
    connect(cmdPrint, &QPushButton::clicked, this, &BatchWindow::onPrint);
    connect(cmdSavePdf, &QPushButton::clicked, this, &BatchWindow::onSavePdf);
    connect(cmdSheetPreview, &QPushButton::clicked, this, &BatchWindow::onSheetPreview);
    connect(cmdSheetPrint, &QPushButton::clicked, this, &BatchWindow::onSheetPrint);
    connect(cmdSheetPdf, &QPushButton::clicked, this, &BatchWindow::onSheetPdf);
    connect(cmdCsv, &QPushButton::clicked, this, &BatchWindow::onCsv);
    connect(cmdXlsx, &QPushButton::clicked, this, &BatchWindow::onXlsx);
    connect(cmdIcs, &QPushButton::clicked, this, &BatchWindow::onIcs);
    connect(cmdWebPages, &QPushButton::clicked, this, &BatchWindow::onWebPages);
    // The checks set above came before the connections, so the enabled states are worked out here
    // for the first time. cmdIcs comes out disabled, its teacher box being empty.
    updateEnabled();
}

BatchWindow::~BatchWindow() = default;

void BatchWindow::onFormLoad()
{
    // Reading a large school takes seconds: the window shows before it.
    shell::paintFirst(this);
    reload();
}

// cancel is left as it came, so this form never holds up its own closing. After the Close,
// ensureOpen() opens the connection again if something asks for data.
void BatchWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    m_connection.Close();
}

// Opens the connection at the first need and does nothing while it is open. On false the user has
// already been told why, so a caller returns without a message of its own.
bool BatchWindow::ensureOpen()
{
    try {
        if (!m_connection.isOpen())
            m_connection.Open(db::windowConnectionString(db::appFolder()));
        return true;
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("无法打开数据库。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, title());
        return false;
    }
}

// Reads the whole school afresh at each call. An empty result means that the error has been shown,
// by ensureOpen() or here.
std::optional<exporting::SchoolTimetable> BatchWindow::readSchool()
{
    if (!ensureOpen())
        return std::nullopt;
    try {
        return exporting::SchoolTimetable::read(m_connection);
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("读取数据库时出错。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, title());
        return std::nullopt;
    }
}

// An empty result has two causes, and cancelled tells them apart: true when the user stopped the
// reading, of which nothing has been said yet, false when an error box has been shown. The flag is
// cleared before ensureOpen(), so that early return counts as an error too. A caller may pass null
// if it does not care.
std::optional<exporting::ChooserLists> BatchWindow::readLists(bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (!ensureOpen())
        return std::nullopt;
    try {
        // Declared inside the try, so a DbError destroys the progress before the handler below
        // opens its message box.
        shell::WorkProgress progress(this, QStringLiteral("正在读取班级和有课的教师…"), title());
        // Errors arrive as exceptions, so a returned empty value is taken as the user's stop.
        auto lists = exporting::ChooserLists::read(m_connection, progress.callback());
        if (!lists && cancelled)
            *cancelled = true;
        return lists;
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("读取数据库时出错。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, title());
        return std::nullopt;
    }
}

// Refills the grade box, the teacher list and the calendar's teacher box, and carries the user's
// choices over by text. After an error the earlier entries stay as they were; after a cancel all
// three are emptied.
void BatchWindow::reload()
{
    shell::BusyPointer busy(this);
    lblStatus->setText(QStringLiteral("正在读取班级和有课的教师…"));
    bool cancelled = false;
    const auto lists = readLists(&cancelled);
    if (!lists) {
        if (cancelled) {
            // Nothing half read is offered.
            cboGrade->clear();
            lstTeachers->clear();
            cboIcsTeacher->clear();
            lblStatus->setText(QStringLiteral("已取消，班级和教师没有读取。按“刷新”重新读取。"));
            // The message just set tells the user to press this button, so the focus goes to it.
            cmdReload->setFocus();
            updateEnabled();
        } else {
            lblStatus->setText(QStringLiteral("无法读取班级和教师。"));
        }
        return;
    }
    // Must be read before clear(), which empties the current text. A grade that is gone gives
    // findText() -1, which qMax turns into 0, the first grade. In an empty box index 0 selects
    // nothing.
    const QString grade = cboGrade->currentText();
    cboGrade->clear();
    cboGrade->addItems(lists->grades());
    cboGrade->setCurrentIndex(qMax(0, cboGrade->findText(grade)));

    // clear() deletes the items and their ticks with them, so the ticked names are gathered first.
    // A name missing from the new list loses its tick.
    QSet<QString> checked;
    for (int i = 0; i < lstTeachers->count(); ++i) {
        if (lstTeachers->item(i)->checkState() == Qt::Checked)
            checked.insert(lstTeachers->item(i)->text());
    }
    lstTeachers->clear();
    // Each item made whole before it joins the list: one change per name.
    for (const QString &name : lists->teachersWithLessons) {
        auto *item = new QListWidgetItem(name);
        // Without ItemIsSelectable a row can be ticked but not highlighted, so a highlight cannot
        // be mistaken for the choice.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(name) ? Qt::Checked : Qt::Unchecked);
        lstTeachers->addItem(item);
    }
    // Taken before the shared list replaces the entries. Afterwards there are three cases: a name
    // still listed is selected again; an empty text, which finds no row, gets row 0; a typed name
    // that is not listed stays as typed, because onIcs() looks it up in the school and not in this
    // list.
    const QString icsTeacher = cboIcsTeacher->currentText();
    shell::shareNameList(cboIcsTeacher, {cboIcsTeacher}, lists->teachersWithLessons);
    const int icsRow = cboIcsTeacher->findText(icsTeacher);
    if (icsRow >= 0 || icsTeacher.isEmpty())
        cboIcsTeacher->setCurrentIndex(icsRow >= 0 ? icsRow : 0);
    else
        cboIcsTeacher->setEditText(icsTeacher);
    lblStatus->setText(QStringLiteral("共 %1 个班级、%2 位有课的教师。")
                           .arg(lists->classCodes.size())
                           .arg(lstTeachers->count()));
    // cmdIcs depends on the number of entries in cboIcsTeacher, which sends no signal to
    // updateEnabled(), so the call is made here after the refill.
    updateEnabled();
}

// Works everything out from the present state of the controls and keeps none of its own, so it may
// be called at any time and repeatedly.
void BatchWindow::updateEnabled()
{
    optAllClasses->setEnabled(chkClasses->isChecked());
    optGrade->setEnabled(chkClasses->isChecked());
    chkClassTeachers->setEnabled(chkClasses->isChecked());
    // The grade box needs both its check box and its radio button: with chkClasses off, optGrade
    // may still be checked but is disabled, and the box must follow. lstTeachers below goes by the
    // same rule.
    cboGrade->setEnabled(chkClasses->isChecked() && optGrade->isChecked());
    optAllTeachers->setEnabled(chkTeachers->isChecked());
    optChosenTeachers->setEnabled(chkTeachers->isChecked());
    lstTeachers->setEnabled(chkTeachers->isChecked() && optChosenTeachers->isChecked());
    const bool any = chkClasses->isChecked() || chkTeachers->isChecked();
    cmdPreview->setEnabled(any);
    cmdPrint->setEnabled(any);
    cmdSavePdf->setEnabled(any);
    cmdIcs->setEnabled(cboIcsTeacher->count() > 0);
}

// Answers from the rows as displayed, in list order. With optAllTeachers the ticks are ignored but
// kept, so switching back to the chosen teachers finds them again. With chkTeachers off the answer
// is empty whatever is ticked.
QStringList BatchWindow::chosenTeachers() const
{
    QStringList names;
    if (!chkTeachers->isChecked())
        return names;
    for (int i = 0; i < lstTeachers->count(); ++i) {
        if (optAllTeachers->isChecked() || lstTeachers->item(i)->checkState() == Qt::Checked)
            names << lstTeachers->item(i)->text();
    }
    return names;
}

// Turns the choices into a document, checked against lists read just now rather than those on
// display. Null means stop, and the user already knows why: a cancel is told in the status line,
// an error or an empty choice in a box. The document reads its lessons later on m_connection, so
// it must not outlive this window.
std::unique_ptr<BatchDocument> BatchWindow::chosenDocument()
{
    bool cancelled = false;
    const auto lists = readLists(&cancelled);
    if (!lists) {
        if (cancelled)
            lblStatus->setText(QStringLiteral("已取消，没有生成课程表。"));
        return nullptr;
    }
    auto document = std::make_unique<BatchDocument>(m_connection);
    document->setClassTeachers(chkClassTeachers->isChecked());
    // The grade box keeps a current text even while all classes are chosen, so its text counts
    // only with optGrade checked. Otherwise a null string stands for the whole school.
    if (chkClasses->isChecked())
        document->addClasses(lists->classCodesOf(optGrade->isChecked() ? cboGrade->currentText() : QString()));
    if (chkTeachers->isChecked()) {
        const QStringList withLessons = lists->teachersWithLessons;
        QStringList names = withLessons;
        if (optChosenTeachers->isChecked()) {
            // In staff order, whatever order they were ticked in.
            const QStringList ticked = chosenTeachers();
            names.clear();
            // Going through the fresh list also drops ticked names that no longer have lessons.
            // With A and B ticked and a new reading of B, C, only B goes into the document.
            for (const QString &name : withLessons) {
                if (ticked.contains(name))
                    names << name;
            }
        }
        document->addTeachers(names);
    }
    // The buttons being enabled does not rule this out: optChosenTeachers with no row ticked, and
    // no classes asked for, ends here with nothing to paint.
    if (document->count() == 0) {
        shell::MsgBox(this, QStringLiteral("所选范围内没有班级或教师，没有可打印的页。"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, title());
        return nullptr;
    }
    return document;
}

// Returns the full path to write, or an empty string when the user leaves the dialog or declines
// to replace a file. Both mean that the caller should do nothing.
QString BatchWindow::askSavePath(const QString &caption, const QString &suggested, const QString &filter,
                                 const QString &suffix)
{
    // The dialog's own overwrite question is turned off because the suffix is added afterwards: it
    // would ask about "plan" while the file really written is "plan.pdf". The question is put
    // below, once the path is final.
    QString path = QFileDialog::getSaveFileName(this, caption, QDir(shell::documentsFolder()).filePath(suggested), filter,
                                                nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return {};
    // Any suffix the user typed is kept. "plan" becomes "plan.pdf", but "plan.v2" already has the
    // suffix "v2" and stays as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    if (QFileInfo::exists(path)
        && shell::MsgBox(this, QStringLiteral("文件已经存在，要替换它吗？\n%1").arg(QDir::toNativeSeparators(path)),
                         shell::MsgButtons::YesNo, shell::MsgIcon::Question, caption)
               != shell::vbYes)
        return {};
    return path;
}

// Runs the work to its end inside this call, with a progress window that can stop it. The callback
// refers to locals of this method, so the work must not keep it after returning. Exceptions from
// the work pass through: onPrint() and onSavePdf() catch DbError around their calls.
exporting::ExportResult
BatchWindow::withProgress(const QString &label,
                          const std::function<exporting::ExportResult(const exporting::Progress &)> &work)
{
    shell::BusyPointer busy(this);
    QProgressDialog progress(label, QStringLiteral("取消"), 0, 1, this);
    progress.setObjectName(QStringLiteral("progress"));
    progress.setWindowTitle(title());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(400);
    // With either of these on, reaching the maximum would reset or hide the window, though the
    // work may still have a file to finish after its last step.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    return work([&](int done, int total) {
        // The maximum goes first: a first report of 3 out of 40 would lie outside the starting
        // range of 0 to 1. A total of 0 is raised to 1, because a range of 0 to 0 shows as an
        // endless busy bar.
        progress.setMaximum(qMax(1, total));
        // In a window-modal progress dialog setValue() also handles waiting events, which is how a
        // click on the cancel button gets through. Hence wasCanceled() is asked after it; a false
        // return tells the work to stop.
        progress.setValue(done);
        emit progressed(done, total);
        return !progress.wasCanceled();
    });
}

// Success and cancel need no answer and go to the status line alone. A failure also opens a box,
// since the user has to choose another place. The text in what is fitted into whole sentences, so
// it must be a noun.
void BatchWindow::tellResult(const exporting::ExportResult &result, const QString &what)
{
    switch (result.status) {
    case exporting::ExportResult::Status::Written:
        // Both values go into one arg() call, which fills the places in a single pass. With two
        // calls in a row, a "%1" or "%2" inside the first value would be taken for a place to
        // fill.
        lblStatus->setText(QStringLiteral("%1已保存：%2").arg(what, QDir::toNativeSeparators(result.path)));
        break;
    case exporting::ExportResult::Status::Cancelled:
        lblStatus->setText(QStringLiteral("已取消，%1没有保存。").arg(what));
        break;
    case exporting::ExportResult::Status::Failed:
        lblStatus->setText(QStringLiteral("%1没有保存。").arg(what));
        shell::MsgBox(this,
                      QStringLiteral("无法保存%1：\n%2\n\n请另选一个能写入的文件夹，然后再试。").arg(what, result.message),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
        break;
    }
}

void BatchWindow::onPreview()
{
    // Shared ownership lets the preview hold the document beyond this handler, while its pages are
    // still being painted.
    std::shared_ptr<BatchDocument> document = chosenDocument();
    if (!document)
        return;
    reports::PreviewOptions options;
    options.parent = this;
    options.objectName = QStringLiteral("batchPreview");
    options.caption = title();
    // Pages are read from the database when painted, so a DbError comes up in the middle of
    // painting, long after any try block here has ended. The guard wraps the painting and turns
    // the error into a message, as an exception must not travel through Qt's event handling.
    options.guard = [this](const std::function<void()> &paint) {
        shell::BusyPointer busy(this);
        try {
            paint();
        } catch (const db::DbError &error) {
            shell::MsgBox(this, QStringLiteral("读取数据库时出错。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                          shell::MsgIcon::Warning, title());
        }
    };
    reports::openPagedPreview(document, options);
}

void BatchWindow::onPrint()
{
    const std::unique_ptr<BatchDocument> document = chosenDocument();
    if (!document)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // False means no printer was chosen; nothing has been painted yet and the status line keeps
    // its text.
    if (!reports::askPrinter(printer, *document, this, title()))
        return;
    try {
        const auto result = withProgress(QStringLiteral("正在打印 %1 页…").arg(document->count()),
                                         [&](const exporting::Progress &progress) {
                                             return reports::printDocument(printer, *document, progress);
                                         });
        // Success has its own wording because tellResult() would speak of a saved file and its
        // path, and a print job has neither.
        if (result.ok())
            lblStatus->setText(QStringLiteral("已送去打印：%1 页。").arg(document->count()));
        else
            tellResult(result, QStringLiteral("打印"));
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("读取数据库时出错，没有打印。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
    }
}

void BatchWindow::onSavePdf()
{
    const std::unique_ptr<BatchDocument> document = chosenDocument();
    if (!document)
        return;
    // The most telling name wins: a single report gives its own, one grade gives for example
    // "课程表-3年级", anything else the plain title.
    QString suggested = QStringLiteral("课程表");
    if (document->count() == 1)
        suggested = reports::Report::safeFileName(document->report(0)->suggestedFileName());
    else if (chkClasses->isChecked() && optGrade->isChecked())
        suggested = reports::Report::safeFileName(QStringLiteral("课程表-%1年级").arg(cboGrade->currentText()));
    // A report's suggested name may already carry the suffix, so it is added only where missing.
    if (!suggested.endsWith(QStringLiteral(".pdf")))
        suggested += QStringLiteral(".pdf");
    const QString path = askSavePath(QStringLiteral("存为 PDF"), suggested, QStringLiteral("PDF 文件 (*.pdf)"),
                                     QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    // The lessons are read while the PDF is being made, so a DbError can come out of
    // withProgress() even though chosenDocument() succeeded.
    try {
        tellResult(withProgress(QStringLiteral("正在生成 %1 页…").arg(document->count()),
                                [&](const exporting::Progress &progress) { return document->writePdf(path, progress); }),
                   QStringLiteral("PDF 文件"));
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("读取数据库时出错，PDF 文件没有保存。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
    }
}

namespace {

// Reads the two controls at the moment of the call, so a preview already open does not follow
// later changes in the window. The cast relies on the item data having been stored from the same
// enum.
exporting::SheetOptions sheetOptions(const QComboBox *paper, const QCheckBox *teachers)
{
    exporting::SheetOptions options;
    options.paper = exporting::SheetOptions::Paper(paper->currentData().toInt());
    options.showTeachers = teachers->isChecked();
    return options;
}

} // namespace

// No guard is set as in onPreview(): the sheet is given a timetable already in memory, and no
// connection to read from.
void BatchWindow::onSheetPreview()
{
    auto school = readSchool();
    if (!school)
        return;
    // The sheet reads the timetable: both live as long as the preview.
    struct OwnedSheet
    {
        // The sheet is built on the member and not on the parameter, which has been moved from by
        // then and ends with the constructor.
        OwnedSheet(exporting::SchoolTimetable timetable, exporting::SheetOptions options)
            : school(std::move(timetable))
            , sheet(school, options)
        {
        }
        // The order of these two matters: members are built in the order of declaration, so school
        // must stand before sheet, which is built from it. They are destroyed the other way round,
        // sheet first.
        exporting::SchoolTimetable school;
        exporting::SchoolSheet sheet;
    };
    // Built in place on the heap and never copied or moved afterwards, so the school that the
    // sheet was built on keeps its address. *school is left moved from and is not used again.
    auto owned = std::make_shared<OwnedSheet>(std::move(*school), sheetOptions(cboPaper, chkSheetTeachers));
    // This shared_ptr points at the sheet but shares the count of owned, so whoever holds it keeps
    // the timetable alive as well.
    const std::shared_ptr<const exporting::PagedDocument> sheet(owned, &owned->sheet);
    reports::PreviewOptions options;
    options.parent = this;
    options.objectName = QStringLiteral("sheetPreview");
    reports::openPagedPreview(sheet, options);
}

void BatchWindow::onSheetPrint()
{
    const auto school = readSchool();
    if (!school)
        return;
    // Built on *school, which is declared earlier in the function and therefore destroyed later.
    const exporting::SchoolSheet sheet(*school, sheetOptions(cboPaper, chkSheetTeachers));
    QPrinter printer(QPrinter::HighResolution);
    if (!reports::askPrinter(printer, sheet, this, sheet.title()))
        return;
    reports::printDocument(printer, sheet);
    lblStatus->setText(QStringLiteral("全校总表已送去打印：%1 页。").arg(sheet.pageCount()));
}

// Reads the school before asking for a path, so a database that cannot be read is reported before
// the user has picked a name. onCsv() and onXlsx() keep the same order.
void BatchWindow::onSheetPdf()
{
    const auto school = readSchool();
    if (!school)
        return;
    const QString path = askSavePath(QStringLiteral("存为 PDF"), exporting::SchoolSheet::sheetTitle() + QStringLiteral(".pdf"),
                                     QStringLiteral("PDF 文件 (*.pdf)"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    const exporting::SchoolSheet sheet(*school, sheetOptions(cboPaper, chkSheetTeachers));
    tellResult(withProgress(QStringLiteral("正在生成全校总表…"),
                            [&](const exporting::Progress &progress) { return sheet.writePdf(path, progress); }),
               exporting::SchoolSheet::sheetTitle());
}

// The writer gets the finished timetable and no connection, so database errors end in readSchool()
// and no try is needed around the writing, unlike onSavePdf().
void BatchWindow::onCsv()
{
    const auto school = readSchool();
    if (!school)
        return;
    const QString path = askSavePath(QStringLiteral("导出 CSV"), QStringLiteral("全校课程.csv"),
                                     QStringLiteral("CSV 文件 (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    tellResult(withProgress(QStringLiteral("正在导出 CSV…"),
                            [&](const exporting::Progress &progress) {
                                return exporting::writeLessonsCsv(*school, path, progress);
                            }),
               QStringLiteral("CSV 文件"));
}

// Takes the same steps as onCsv() with another writer. A change to the order of reading, asking
// and telling belongs in both.
void BatchWindow::onXlsx()
{
    const auto school = readSchool();
    if (!school)
        return;
    const QString path = askSavePath(QStringLiteral("导出 XLSX"), QStringLiteral("全校课程.xlsx"),
                                     QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("xlsx"));
    if (path.isEmpty())
        return;
    tellResult(withProgress(QStringLiteral("正在导出 XLSX…"),
                            [&](const exporting::Progress &progress) {
                                return exporting::writeSchoolXlsx(*school, path, progress);
                            }),
               QStringLiteral("XLSX 文件"));
}

// Settles the teacher, then the term's dates, then the path, and writes last; leaving at any step
// before that writes no file.
void BatchWindow::onIcs()
{
    // The box is typed into freely, so blanks around a name are cut before the lookup. Nothing but
    // blanks counts as no teacher, and the click does nothing.
    const QString teacher = cboIcsTeacher->currentText().trimmed();
    if (teacher.isEmpty())
        return;
    const auto school = readSchool();
    if (!school)
        return;
    // Points into *school, which therefore has to stay alive until the file is written at the end.
    // Null means the name was not found, which a typed name can easily cause.
    const exporting::TeacherWeek *week = school->teacherByName(teacher);
    if (!week) {
        shell::MsgBox(this, QStringLiteral("教职员名单中没有“%1”。").arg(teacher), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, title());
        return;
    }
    const QString folder = db::appFolder();
    exporting::CalendarSettings settings;
    try {
        settings = exporting::schoolCalendar(m_connection, folder);
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("读取校历时出错。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, title());
        return;
    }
    // The school calendar is the one place of the term's dates once it
    // exists: dates asked here would not be kept there.
    if (!settings.hasTermDates() && settings.hasTeachingDays()) {
        shell::MsgBox(this,
                      QStringLiteral("校历中还没有填写学期的第一天和最后一天，无法导出日历。\n\n"
                                     "请先在“校历与作息时间”中填写，然后再试。"),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, title());
        return;
    }
    if (!settings.hasTermDates()) {
        const std::optional<TermDates> dates = askTermDates(this);
        if (!dates)
            return;
        // The dates are set in settings before the save, which writes them from there. They serve
        // this export whether or not they are kept, so a failed save brings a warning and the
        // export continues.
        settings.setTerm(dates->start, dates->end);
        QString error;
        if (dates->keep && !settings.save(folder, &error))
            shell::MsgBox(this, QStringLiteral("学期日期未能保存，下次导出时还会询问。\n\n") + error,
                          shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
    }
    // A name may hold characters that a file name cannot, so it is cleaned first and the suffix
    // joined on afterwards.
    const QString path =
        askSavePath(QStringLiteral("导出日历"), reports::Report::safeFileName(QStringLiteral("课表-") + teacher) + QStringLiteral(".ics"),
                    QStringLiteral("iCalendar 文件 (*.ics)"), QStringLiteral("ics"));
    if (path.isEmpty())
        return;
    tellResult(exporting::writeTeacherIcs(*week, settings, path), QStringLiteral("日历文件"));
}

// Gathers the lessons and today's covers before any folder is chosen, so a reading error leaves
// the folders on disk alone.
void BatchWindow::onWebPages()
{
    const auto school = readSchool();
    if (!school)
        return;
    // Declared outside the try because the writer at the end needs it. The reading uses
    // m_connection, which readSchool() has left open.
    std::optional<exporting::CoverDay> covers;
    try {
        covers = exporting::coversOfDay(m_connection, QDate::currentDate());
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("读取代课记录时出错。\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                      shell::MsgIcon::Warning, title());
        return;
    }
    const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("存为网页：选择存放网页的文件夹"),
                                                             shell::documentsFolder());
    if (chosen.isEmpty())
        return;
    // The pages' own folder chosen again is the one replaced; anywhere else
    // they go in a folder of their own, never among the user's files.
    const QString folder = exporting::webFolderState(chosen) == exporting::WebFolder::WebPages
                               ? chosen
                               : QDir(chosen).filePath(exporting::webFolderName());
    // The state is asked again because folder may differ from chosen. Choosing "D:/docs" leads to
    // a subfolder of it, which can be in any of the four states; choosing a folder of earlier
    // pages leads to itself and so to the replace question. A folder with other files in it is
    // refused outright, without offering to replace it.
    switch (exporting::webFolderState(folder)) {
    case exporting::WebFolder::Other:
        shell::MsgBox(this,
                      QStringLiteral("%1 已经存在，里面有不是本程序存的网页的文件，网页没有存在那里。\n\n"
                                     "请另选一个文件夹，然后再试。")
                          .arg(QDir::toNativeSeparators(folder)),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, title());
        return;
    case exporting::WebFolder::WebPages:
        if (shell::MsgBox(this, QStringLiteral("网页文件夹已经存在，要替换它吗？\n%1").arg(QDir::toNativeSeparators(folder)),
                          shell::MsgButtons::YesNo, shell::MsgIcon::Question, QStringLiteral("存为网页"))
            != shell::vbYes)
            return;
        break;
    case exporting::WebFolder::Empty:
    case exporting::WebFolder::Missing:
        break;
    }
    shell::BusyPointer busy(this);
    shell::WorkProgress progress(this, QStringLiteral("正在生成网页…"), title());
    tellResult(exporting::writeWebPages(*school, covers, folder, true, progress.callback()), QStringLiteral("网页"));
}

// Asks for the first and last day of a term and returns nothing if the dialog is cancelled or
// closed. It saves nothing itself: keep passes the user's wish on to the caller.
std::optional<TermDates> askTermDates(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("termDates"));
    dialog.setWindowTitle(QStringLiteral("学期日期"));
    auto *explain = new QLabel(QStringLiteral("日历中的每节课从学期的第一天起每周重复，到最后一天为止。"), &dialog);
    explain->setWordWrap(true);
    const QDate today = QDate::currentDate();
    auto *start = named(new QDateEdit(today, &dialog), "dteStart");
    // 7 * 20 - 3 is 137 days, or 19 weeks and 4 days: from a Monday it reaches the Friday of the
    // twentieth week. Both dates are just a start for the user to change.
    auto *end = named(new QDateEdit(today.addDays(7 * 20 - 3), &dialog), "dteEnd");
    for (QDateEdit *edit : {start, end}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    auto *keep = named(new QCheckBox(QStringLiteral("保存这些日期，以后导出不再询问"), &dialog), "chkKeep");
    keep->setChecked(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    auto *form = new QFormLayout(&dialog);
    form->addRow(explain);
    form->addRow(QStringLiteral("学期开始："), start);
    form->addRow(QStringLiteral("学期结束："), end);
    form->addRow(keep);
    form->addRow(buttons);
    // OK goes through this check instead of straight to accept(), so dates the wrong way round
    // leave the dialog open with what was entered. An end equal to the start passes, as a term of
    // one day.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (end->date() < start->date()) {
            shell::MsgBox(&dialog, QStringLiteral("学期结束的日期早于开始的日期。"), shell::MsgButtons::Ok,
                          shell::MsgIcon::Information, dialog.windowTitle());
            return;
        }
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The values are copied out of the edits before the dialog, a local that owns them, is
    // destroyed on return.
    return TermDates{start->date(), end->date(), keep->isChecked()};
}

} // namespace exportui
