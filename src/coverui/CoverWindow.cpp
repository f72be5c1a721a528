#include "coverui/CoverWindow.h"

#include "clashes/Clashes.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "data/Week.h"
#include "domain/StaffStore.h"
#include "export/ExportFile.h"
#include "export/TableExport.h"
#include "reports/PagedPreview.h"
#include "shell/UiServices.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace coverui {

using namespace cover;

namespace {

QTreeWidget *list(QWidget *parent, const QString &name, const QString &accessible, const QStringList &headers)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(name);
    tree->setAccessibleName(accessible);
    tree->setHeaderLabels(headers);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    return tree;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

bool isWorkbook(const QString &path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

const QString kTableFilters = QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)");

} // namespace

CoverWindow::CoverWindow()
    : Form(kFormName)
{
    setWindowTitle(title());
    // Fits a 1024x768 screen with its frame.
    resize(960, 640);

    cboTeacher = new QComboBox(this);
    cboTeacher->setObjectName(QStringLiteral("cboTeacher"));
    cboTeacher->setAccessibleName(QStringLiteral("请假教师"));
    cboTeacher->setEditable(true);
    dtFrom = new QDateEdit(QDate::currentDate(), this);
    dtFrom->setObjectName(QStringLiteral("dtFrom"));
    dtFrom->setAccessibleName(QStringLiteral("从"));
    dtFrom->setCalendarPopup(true);
    dtFrom->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtTo = new QDateEdit(QDate::currentDate(), this);
    dtTo->setObjectName(QStringLiteral("dtTo"));
    dtTo->setAccessibleName(QStringLiteral("到"));
    dtTo->setCalendarPopup(true);
    dtTo->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    txtPeriods = new QLineEdit(this);
    txtPeriods->setObjectName(QStringLiteral("txtPeriods"));
    txtPeriods->setAccessibleName(QStringLiteral("节次"));
    txtPeriods->setPlaceholderText(QStringLiteral("全天，或如 1,2,3"));
    cboReason = new QComboBox(this);
    cboReason->setObjectName(QStringLiteral("cboReason"));
    cboReason->setAccessibleName(QStringLiteral("原因"));
    cboReason->addItems(absenceReasons());
    cmdAbsence = button(this, QStringLiteral("cmdAbsence"), QStringLiteral("登记请假"));

    lstOpen = list(this, QStringLiteral("lstOpen"), QStringLiteral("待安排的课"),
                   {QStringLiteral("日期"), QStringLiteral("节次"), QStringLiteral("班级"), QStringLiteral("科目"),
                    QStringLiteral("请假教师"), QStringLiteral("代课")});
    lstSuggest = list(this, QStringLiteral("lstSuggest"), QStringLiteral("可代课教师"),
                      {QStringLiteral("教师"), QStringLiteral("理由")});
    cmdAssign = button(this, QStringLiteral("cmdAssign"), QStringLiteral("安排代课"));
    cmdStudy = button(this, QStringLiteral("cmdStudy"), QStringLiteral("自习"));
    cmdMerge = button(this, QStringLiteral("cmdMerge"), QStringLiteral("合班"));
    cmdUndo = button(this, QStringLiteral("cmdUndo"), QStringLiteral("撤销上一次"));
    cboSwap = new QComboBox(this);
    cboSwap->setObjectName(QStringLiteral("cboSwap"));
    cboSwap->setAccessibleName(QStringLiteral("调课的课"));
    cboSwap->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cboSwap->setMinimumContentsLength(14);
    cmdSwap = button(this, QStringLiteral("cmdSwap"), QStringLiteral("调课"));
    cmdPreview = button(this, QStringLiteral("cmdPreview"), QStringLiteral("打印代课单…"));
    cmdPdf = button(this, QStringLiteral("cmdPdf"), QStringLiteral("导出 PDF…"));
    cmdExport = button(this, QStringLiteral("cmdExport"), QStringLiteral("导出表格…"));
    lblCounts = new QLabel(this);
    lblCounts->setObjectName(QStringLiteral("lblCounts"));
    cboCountRange = new QComboBox(this);
    cboCountRange->setObjectName(QStringLiteral("cboCountRange"));
    cboCountRange->setAccessibleName(QStringLiteral("统计范围"));
    cboCountRange->addItems({QStringLiteral("所选日期"), QStringLiteral("本月"), QStringLiteral("本学期")});
    cmdCountsPreview = button(this, QStringLiteral("cmdCountsPreview"), QStringLiteral("打印统计…"));
    cmdCountsExport = button(this, QStringLiteral("cmdCountsExport"), QStringLiteral("导出统计…"));
    lstCounts = list(this, QStringLiteral("lstCounts"), QStringLiteral("代课统计"),
                     {QStringLiteral("教师"), QStringLiteral("代课"), QStringLiteral("被代课")});
    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->hide();

    auto *absence = new QGridLayout;
    absence->addWidget(new QLabel(QStringLiteral("请假教师："), this), 0, 0);
    absence->addWidget(cboTeacher, 0, 1);
    absence->addWidget(new QLabel(QStringLiteral("从："), this), 0, 2);
    absence->addWidget(dtFrom, 0, 3);
    absence->addWidget(new QLabel(QStringLiteral("到："), this), 0, 4);
    absence->addWidget(dtTo, 0, 5);
    absence->addWidget(new QLabel(QStringLiteral("节次："), this), 1, 0);
    absence->addWidget(txtPeriods, 1, 1);
    absence->addWidget(new QLabel(QStringLiteral("原因："), this), 1, 2);
    absence->addWidget(cboReason, 1, 3);
    absence->addWidget(cmdAbsence, 1, 5);

    auto *actions = new QHBoxLayout;
    for (QPushButton *b : {cmdAssign, cmdStudy, cmdMerge})
        actions->addWidget(b);
    actions->addWidget(cboSwap);
    actions->addWidget(cmdSwap);
    actions->addWidget(cmdUndo);
    actions->addStretch(1);
    actions->addWidget(cmdPreview);
    actions->addWidget(cmdPdf);
    actions->addWidget(cmdExport);

    auto *countsBar = new QHBoxLayout;
    countsBar->addWidget(lblCounts);
    countsBar->addWidget(cboCountRange);
    countsBar->addStretch(1);
    countsBar->addWidget(cmdCountsPreview);
    countsBar->addWidget(cmdCountsExport);

    auto *middle = new QHBoxLayout;
    middle->addWidget(lstOpen, 3);
    middle->addWidget(lstSuggest, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(absence);
    layout->addWidget(lblNote);
    layout->addLayout(middle, 3);
    layout->addLayout(actions);
    layout->addLayout(countsBar);
    layout->addWidget(lstCounts, 1);

    connect(cmdAbsence, &QPushButton::clicked, this, &CoverWindow::recordAbsence);
    connect(cmdAssign, &QPushButton::clicked, this, [this] { assignChosen(CoverKind::Teacher); });
    connect(cmdStudy, &QPushButton::clicked, this, [this] { assignChosen(CoverKind::StudyHall); });
    connect(cmdMerge, &QPushButton::clicked, this, [this] { assignChosen(CoverKind::Merged); });
    connect(cmdUndo, &QPushButton::clicked, this, &CoverWindow::undoLast);
    connect(cmdSwap, &QPushButton::clicked, this, &CoverWindow::swapChosen);
    connect(cmdPreview, &QPushButton::clicked, this, qOverload<>(&CoverWindow::preview));
    connect(cmdPdf, &QPushButton::clicked, this, [this] {
        askAndWrite(QStringLiteral("导出代课单"), QStringLiteral("代课单.pdf"), QStringLiteral("PDF 文件 (*.pdf)"),
                    &CoverWindow::exportPdf);
    });
    connect(cmdExport, &QPushButton::clicked, this, [this] {
        askAndWrite(QStringLiteral("导出代课单"), QStringLiteral("代课单.xlsx"), kTableFilters, &CoverWindow::exportSheet);
    });
    connect(cmdCountsPreview, &QPushButton::clicked, this, &CoverWindow::previewCounts);
    connect(cmdCountsExport, &QPushButton::clicked, this, [this] {
        askAndWrite(QStringLiteral("导出代课统计"), QStringLiteral("代课统计.xlsx"), kTableFilters,
                    &CoverWindow::exportCounts);
    });
    connect(cboCountRange, &QComboBox::currentIndexChanged, this, [this] { refreshCounts(); });
    connect(lstOpen, &QTreeWidget::currentItemChanged, this, [this] { showSuggestions(); });
    connect(dtFrom, &QDateEdit::dateChanged, this, [this] {
        if (dtTo->date() < dtFrom->date())
            dtTo->setDate(dtFrom->date());
        refresh();
    });
    connect(dtTo, &QDateEdit::dateChanged, this, [this] { refresh(); });
}

CoverWindow::~CoverWindow() = default;

void CoverWindow::warn(const QString &what, const db::DbError &error)
{
    shell::MsgBox(this, what + QStringLiteral("\n\n") + error.userMessage(), shell::MsgButtons::Ok,
                  shell::MsgIcon::Warning, title());
}

bool CoverWindow::ensureTables()
{
    if (m_store.hasTables())
        return true;
    if (shell::MsgBox(this,
                      QStringLiteral("数据库中还没有校历与代课记录表。\n现在把它们加入数据库吗？已有的数据不会改变。"),
                      shell::MsgButtons::YesNo, shell::MsgIcon::Question, title())
        != shell::vbYes)
        return false;
    m_store.createTables();
    return true;
}

void CoverWindow::onFormLoad()
{
    shell::BusyPointer busy(this);
    try {
        m_connection.Open(db::windowConnectionString(db::appFolder()));
        // A seat that may only look is not asked to add tables it cannot
        // add, nor offered changes the database would refuse.
        m_readOnly = m_connection.isReadOnly();
        m_ready = m_readOnly ? m_store.hasTables() : ensureTables();
        for (const QString &name : domain::StaffStore(m_connection).names())
            cboTeacher->addItem(name.trimmed());
    } catch (const db::DbError &error) {
        warn(QStringLiteral("代课不能安排。"), error);
        m_ready = false;
    }
    if (m_readOnly) {
        lblNote->setText(m_ready ? QStringLiteral("本机只能查看代课安排，不能登记请假、安排代课或撤销。")
                                 : QStringLiteral("本机只能查看，数据库中还没有校历与代课记录表，代课不能安排。"));
        lblNote->show();
    }
    enableButtons();
    if (m_ready)
        refresh();
}

int CoverWindow::chosenRow() const
{
    const int row = lstOpen->currentItem() ? lstOpen->indexOfTopLevelItem(lstOpen->currentItem()) : -1;
    return row >= 0 && row < m_open.size() ? row : -1;
}

void CoverWindow::enableButtons()
{
    const bool writes = m_ready && !m_readOnly;
    const int row = chosenRow();
    // A covered lesson is taken back before it is covered again.
    const bool open = writes && (row < 0 || !m_covers.value(row));
    cmdAbsence->setEnabled(writes);
    for (QWidget *w : std::initializer_list<QWidget *>{cmdAssign, cmdStudy, cmdMerge, cboSwap, cmdSwap})
        w->setEnabled(open);
    cmdUndo->setEnabled(writes);
}

void CoverWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    m_connection.Close();
}

void CoverWindow::recordAbsence()
{
    QList<int> periods;
    for (const QString &part : txtPeriods->text().split(QRegularExpression(QStringLiteral("[,，、\\s]+")),
                                                        Qt::SkipEmptyParts)) {
        bool ok = false;
        const int period = part.toInt(&ok);
        if (!ok || !week::isPeriod(period)) {
            shell::MsgBox(this, QStringLiteral("节次“%1”无效：请填写 1 到 10 的数字，或留空表示全天。").arg(part),
                          shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
            txtPeriods->setFocus();
            return;
        }
        periods << period;
    }
    try {
        m_store.recordAbsence({0, cboTeacher->currentText(), dtFrom->date(), dtTo->date(), periods,
                               cboReason->currentText()});
    } catch (const CalendarError &error) {
        shell::MsgBox(this, error.message(), shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
        return;
    } catch (const db::DbError &error) {
        warn(QStringLiteral("请假没有登记。"), error);
        return;
    }
    refresh();
}

void CoverWindow::refresh()
{
    if (!m_ready)
        return;
    shell::BusyPointer busy(this);
    const QDate from = dtFrom->date(), to = dtTo->date();
    lstOpen->clear();
    m_open.clear();
    m_covers.clear();
    try {
        for (const Absence &absence : m_store.absences(from, to)) {
            Absence within = absence;
            within.from = std::max(absence.from, from);
            within.to = std::min(absence.to, to);
            m_open += m_store.openLessons(within);
        }
        for (const OpenLesson &open : std::as_const(m_open)) {
            const std::optional<Assignment> done = m_store.assignmentOf(open);
            m_covers.append(done);
            const QString covered = !done                           ? QString()
                                    : done->kind == CoverKind::Swap ? QStringLiteral("调课：%1（第%2节）")
                                                                          .arg(done->coverTeacher)
                                                                          .arg(done->swapPeriod)
                                                                    : coverText(*done);
            new QTreeWidgetItem(lstOpen, {CalendarStore::dateText(open.date), QString::number(open.lesson.period),
                                          open.lesson.classCode, open.lesson.subject, open.lesson.teacher, covered});
        }
    } catch (const db::DbError &error) {
        warn(QStringLiteral("读取代课记录时出错。"), error);
    }
    for (int c = 0; c < lstOpen->columnCount(); ++c)
        lstOpen->resizeColumnToContents(c);
    refreshCounts();
    if (lstOpen->topLevelItemCount() > 0)
        lstOpen->setCurrentItem(lstOpen->topLevelItem(0));
    showSuggestions();
}

void CoverWindow::showSuggestions()
{
    lstSuggest->clear();
    cboSwap->clear();
    m_swaps.clear();
    const int row = chosenRow();
    enableButtons();
    if (row < 0)
        return;
    if (const std::optional<Assignment> &done = m_covers.value(row)) {
        // Who covers it, and how that is taken back, instead of suggestions.
        const QString how = done->kind == CoverKind::Swap
                                ? QStringLiteral("已调课：与第%1节 %2 对调").arg(done->swapPeriod).arg(done->coverTeacher)
                            : done->kind == CoverKind::Teacher ? QStringLiteral("已安排代课")
                                                               : QStringLiteral("已安排%1").arg(coverKindText(done->kind));
        new QTreeWidgetItem(lstSuggest, {coverText(*done), how});
        const bool lastMade = !m_made.isEmpty() && m_made.last().id == done->id;
        if (!m_readOnly)
            new QTreeWidgetItem(lstSuggest, {QString(), lastMade ? QStringLiteral("要改派，先点“撤销上一次”，再重新安排")
                                                                 : QStringLiteral("之前或其他座位的安排，这里不能撤销")});
        lstSuggest->resizeColumnToContents(0);
        return;
    }
    try {
        for (const Suggestion &s : m_store.suggestions(m_open[row]))
            new QTreeWidgetItem(lstSuggest, {s.teacher, s.reasons.join(QStringLiteral("，"))});
        m_swaps = m_store.swapOptions(m_open[row]);
        for (const SwapOption &option : std::as_const(m_swaps))
            cboSwap->addItem(QStringLiteral("与第%1节 %2（%3）").arg(option.period).arg(option.subject, option.teacher));
    } catch (const db::DbError &error) {
        warn(QStringLiteral("读取可代课教师时出错。"), error);
    }
    if (lstSuggest->topLevelItemCount() > 0)
        lstSuggest->setCurrentItem(lstSuggest->topLevelItem(0));
    lstSuggest->resizeColumnToContents(0);
}

void CoverWindow::assignChosen(CoverKind kind)
{
    const int row = lstOpen->currentItem() ? lstOpen->indexOfTopLevelItem(lstOpen->currentItem()) : -1;
    if (row < 0 || row >= m_open.size()) {
        shell::MsgBox(this, QStringLiteral("请先选择一节待安排的课。"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, title());
        return;
    }
    QString teacher;
    if (kind == CoverKind::Teacher) {
        if (!lstSuggest->currentItem()) {
            shell::MsgBox(this, QStringLiteral("请先选择代课教师。"), shell::MsgButtons::Ok,
                          shell::MsgIcon::Information, title());
            return;
        }
        teacher = lstSuggest->currentItem()->text(0);
    }
    try {
        m_made.append(m_store.assign(m_open[row], kind, teacher));
    } catch (const db::DbError &error) {
        warn(QStringLiteral("代课没有安排。"), error);
    }
    refresh();
    if (row < lstOpen->topLevelItemCount())
        lstOpen->setCurrentItem(lstOpen->topLevelItem(std::min(row + 1, lstOpen->topLevelItemCount() - 1)));
}

void CoverWindow::undoLast()
{
    if (m_made.isEmpty()) {
        shell::MsgBox(this, QStringLiteral("没有可撤销的代课安排。"), shell::MsgButtons::Ok, shell::MsgIcon::Information,
                      title());
        return;
    }
    try {
        const Assignment last = m_made.takeLast();
        m_store.undo(last);
    } catch (const db::DbError &error) {
        warn(QStringLiteral("没有撤销。"), error);
    }
    refresh();
}

void CoverWindow::swapChosen()
{
    const int row = lstOpen->currentItem() ? lstOpen->indexOfTopLevelItem(lstOpen->currentItem()) : -1;
    if (row < 0 || row >= m_open.size()) {
        shell::MsgBox(this, QStringLiteral("请先选择一节待安排的课。"), shell::MsgButtons::Ok,
                      shell::MsgIcon::Information, title());
        return;
    }
    const int choice = cboSwap->currentIndex();
    if (choice < 0 || choice >= m_swaps.size()) {
        shell::MsgBox(this, QStringLiteral("这节课当天没有可以调换的课：本班其他老师此时都有课、请假或在代课。"),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, title());
        return;
    }
    try {
        m_made.append(m_store.swap(m_open[row], m_swaps[choice]));
    } catch (const db::DbError &error) {
        warn(QStringLiteral("没有调课。"), error);
    }
    refresh();
    if (row < lstOpen->topLevelItemCount())
        lstOpen->setCurrentItem(lstOpen->topLevelItem(std::min(row + 1, lstOpen->topLevelItemCount() - 1)));
}

std::pair<QDate, QDate> CoverWindow::countRange()
{
    const QDate from = dtFrom->date();
    const QDate month(from.year(), from.month(), 1);
    switch (cboCountRange->currentIndex()) {
    case 1:
        return {month, month.addMonths(1).addDays(-1)};
    case 2: {
        const Term term = m_ready ? CalendarStore(m_connection).term() : Term{};
        if (CalendarStore::termWeek(term, from) > 0)
            return {term.first, term.last};
        return {month, month.addMonths(1).addDays(-1)};
    }
    default:
        return {from, dtTo->date()};
    }
}

void CoverWindow::refreshCounts()
{
    lstCounts->clear();
    if (!m_ready)
        return;
    const auto [from, to] = countRange();
    try {
        for (const CoverCount &count : m_store.counts(from, to))
            new QTreeWidgetItem(lstCounts, {count.teacher, QString::number(count.given), QString::number(count.received)});
    } catch (const db::DbError &error) {
        warn(QStringLiteral("读取代课统计时出错。"), error);
    }
    lblCounts->setText(QStringLiteral("%1 代课统计：").arg(daysText(from, to)));
    for (int c = 0; c < lstCounts->columnCount(); ++c)
        lstCounts->resizeColumnToContents(c);
}

std::optional<ListPages> CoverWindow::sheetPages(const QString &failure)
{
    try {
        const QDate from = dtFrom->date(), to = dtTo->date();
        // One day's sheet says which day of the timetable it is.
        const QString subtitle = from == to ? dayTitle(CalendarStore(m_connection).read(), from) : QString();
        return coverSheetPages(from, to, m_store.assignments(from, to), subtitle);
    } catch (const db::DbError &error) {
        warn(failure, error);
    }
    return std::nullopt;
}

std::optional<ListPages> CoverWindow::countsPages(const QString &failure)
{
    const auto [from, to] = countRange();
    try {
        return coverCountsPages(from, to, m_store.counts(from, to));
    } catch (const db::DbError &error) {
        warn(failure, error);
    }
    return std::nullopt;
}

bool CoverWindow::tell(const exporting::ExportResult &result)
{
    if (result.ok())
        return true;
    if (!result.cancelled())
        shell::MsgBox(this,
                      QStringLiteral("无法保存文件：\n%1\n\n请另选一个能写入的文件夹，然后再试。").arg(result.message),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, title());
    return false;
}

void CoverWindow::askAndWrite(const QString &caption, const QString &suggested, const QString &filters,
                              bool (CoverWindow::*write)(const QString &))
{
    QString chosenFilter;
    QString path = QFileDialog::getSaveFileName(this, caption, suggested, filters, &chosenFilter);
    if (path.isEmpty())
        return;
    // A name typed without its ending gets the one of the type chosen.
    if (QFileInfo(path).suffix().isEmpty())
        path += chosenFilter.contains(QStringLiteral("*.csv")) ? QStringLiteral(".csv")
                : chosenFilter.contains(QStringLiteral("*.pdf")) ? QStringLiteral(".pdf")
                                                                 : QStringLiteral(".xlsx");
    (this->*write)(path);
}

void CoverWindow::preview(std::optional<ListPages> pages, const QString &objectName)
{
    if (!pages)
        return;
    auto document = std::make_shared<const ListPages>(std::move(*pages));
    reports::PreviewOptions options;
    options.parent = this;
    options.objectName = objectName;
    options.savePdf = [this, document](QWidget *parent) {
        const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("另存为 PDF"),
                                                          document->title() + QStringLiteral(".pdf"),
                                                          QStringLiteral("PDF 文件 (*.pdf)"));
        if (!path.isEmpty())
            tell(exporting::writePdf(*document, path));
    };
    reports::openPagedPreview(document, options);
}

void CoverWindow::preview()
{
    preview(sheetPages(QStringLiteral("代课单不能打印。")), QStringLiteral("coverPreview"));
}

void CoverWindow::previewCounts()
{
    preview(countsPages(QStringLiteral("代课统计不能打印。")), QStringLiteral("countsPreview"));
}

bool CoverWindow::exportPdf(const QString &path)
{
    const std::optional<ListPages> pages = sheetPages(QStringLiteral("代课单没有导出。"));
    return pages && tell(exporting::writePdf(*pages, path));
}

bool CoverWindow::countsPdf(const QString &path)
{
    const std::optional<ListPages> pages = countsPages(QStringLiteral("代课统计没有导出。"));
    return pages && tell(exporting::writePdf(*pages, path));
}

bool CoverWindow::exportSheet(const QString &path)
{
    const std::optional<ListPages> pages = sheetPages(QStringLiteral("代课单没有导出。"));
    if (!pages)
        return false;
    return tell(isWorkbook(path) ? exporting::writeTableXlsx(pages->table(), path)
                                 : exporting::writeTableCsv(pages->table(), path));
}

bool CoverWindow::exportCounts(const QString &path)
{
    const std::optional<ListPages> pages = countsPages(QStringLiteral("代课统计没有导出。"));
    if (!pages)
        return false;
    return tell(isWorkbook(path) ? exporting::writeTableXlsx(pages->table(), path)
                                 : exporting::writeTableCsv(pages->table(), path));
}

} // namespace coverui
