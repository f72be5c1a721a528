/*
 * Shows the clashes of the whole school as a two-level tree, prints them, and leads from a row to
 * its class in the arrangement window. onFormLoad() opens the connection and paints the window
 * before it hands over to reload(), which the refresh button runs as well. reload() fills m_rows,
 * the shared source of the tree and of makeReport(), and enables printing once a read has
 * completed. Tree items carry a class code under kClassRole, which activation passes on to
 * openClass().
 */
#include "clashesui/ClashListWindow.h"

#include "arrangement/ArrangementWindow.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "data/Week.h"
#include "reports/Report.h"
#include "reports/ReportShow.h"
#include "shell/Appearance.h"
#include "shell/Forms.h"
#include "shell/PaintFirst.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"
#include "shell/WorkProgress.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace clashesui {

namespace {

// Holds the bare class code in column 0, because the visible text joins it with the subject.
constexpr int kClassRole = Qt::UserRole + 1;

const QString kTitle = QStringLiteral("全校重课一览");

// The printed columns, in twips from the left margin of a portrait A4 page.
struct Column
{
    // head is UTF-8 text for the reader; field is the Latin-1 name that links a text box to its
    // data column.
    const char *head;
    const char *field;
    int left;
    int width;
    bool centred;
};
// The columns adjoin: each left is the previous left plus width, and the last ends at 3600 + 5400
// = 9000, which is kReportWidth. makeReport() fills its rows by position, so a change of order
// here must be made there too.
constexpr Column kColumns[] = {
    {"教师", "teacher", 0, 1800, true},
    {"星期", "weekday", 1800, 1000, true},
    {"节次", "period", 2800, 800, true},
    {"班级与科目", "lessons", 3600, 5400, false},
};
constexpr int kReportWidth = 9000;

// Sets what all the controls share. Caption, field and centring are left to the caller.
reports::ReportControl control(reports::ControlKind kind, const QString &name, int left, int top, int width,
                               int height, double size)
{
    reports::ReportControl c;
    c.kind = kind;
    c.name = name;
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    c.fontFamily = QString::fromUtf8(shell::kSongTi);
    c.fontSize = size;
    c.bold = false;
    return c;
}

reports::ReportControl label(const QString &name, const QString &caption, int left, int top, int width, int height,
                             double size, bool bold = false)
{
    reports::ReportControl c = control(reports::ControlKind::Label, name, left, top, width, height, size);
    c.caption = caption;
    c.bold = bold;
    return c;
}

// A width of 0 gives a vertical line and a height of 0 a horizontal one. The font size is 0
// because a line has no text.
reports::ReportControl line(const QString &name, int left, int top, int width, int height)
{
    reports::ReportControl c = control(reports::ControlKind::Line, name, left, top, width, height, 0);
    c.centred = false;
    return c;
}

} // namespace

ClashListWindow::ClashListWindow()
    : Form(kFormName)
{
    setWindowTitle(kTitle);
    shell::setBackColor(this, shell::vbColor(shell::kActiveBorder));
    setClientSizeTw(8400, 6600);
    setDesignPositionTw(2400, 1200);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);

    List1 = new QTreeWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setHeaderLabels({QStringLiteral("教师"), QStringLiteral("星期"), QStringLiteral("节次"),
                            QStringLiteral("班级与科目")});
    List1->setRootIsDecorated(true);
    // Lets the tree measure one row instead of all of them, which holds as long as each row is a
    // single line of text.
    List1->setUniformRowHeights(true);
    List1->setAllColumnsShowFocus(true);
    List1->header()->setStretchLastSection(true);
    List1->setAccessibleName(kTitle);

    Command1 = new QPushButton(QStringLiteral("刷新"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("打印…"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto *buttons = new QHBoxLayout;
    // The stretch gives the label all the spare width and keeps the buttons at the right.
    buttons->addWidget(Label1, 1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(List1, 1);
    layout->addLayout(buttons);

    setClosesOnEscape(true);
    connect(Command1, &QPushButton::clicked, this, &ClashListWindow::onCommand1Clicked);
    connect(Command2, &QPushButton::clicked, this, &ClashListWindow::onCommand2Clicked);
    // Activation is a double click or Enter on the row.
    connect(List1, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { onList1Activated(item); });
}

ClashListWindow::~ClashListWindow() = default;

// The clash list can hold weekdays outside the week; those are shown as their stored number.
QString ClashListWindow::weekdayName(int weekday)
{
    return week::isWeekday(weekday) ? week::weekdayName(weekday) : QString::number(weekday);
}

void ClashListWindow::onFormLoad()
{
    shell::BusyPointer busy(this);
    try {
        m_connection.Open(db::windowConnectionString(db::appFolder()));
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("无法打开数据库，重课一览不能显示。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        // The window stays open with an empty list. The refresh button can still succeed later,
        // since reload() opens a connection that is not open.
        return;
    }
    // A large school takes seconds: the window shows before the reading.
    Label1->setText(QStringLiteral("正在读取全校重课…"));
    shell::paintFirst(this);
    reload();
}

void ClashListWindow::onFormUnload(bool &cancel)
{
    // cancel keeps the value it came with, so this handler does not hold up the closing.
    Q_UNUSED(cancel)
    m_connection.Close();
}

void ClashListWindow::onCommand1Clicked()
{
    // reload() sets no busy pointer of its own, so each of its callers does.
    shell::BusyPointer busy(this);
    reload();
}

// Ends in one of three ways: an error, a cancelled read, or a full list. The old rows go first, so
// after an error or a cancel the window does not show or print clashes from an earlier read.
void ClashListWindow::reload()
{
    List1->clear();
    m_rows.clear();
    // Nothing to print until the list is whole.
    Command2->setEnabled(false);
    // Empty after the read means the user cancelled; a list with no entries means the school has
    // no clashes.
    std::optional<QList<clashes::SchoolClash>> rows;
    try {
        if (!m_connection.isOpen())
            m_connection.Open(db::windowConnectionString(db::appFolder()));
        // Lives inside the try block, so the progress display is destroyed before an error message
        // appears and before the tree is filled.
        shell::WorkProgress progress(this, QStringLiteral("正在读取全校重课…"), kTitle);
        rows = m_clashes.schoolClashes(progress.callback());
    } catch (const db::DbError &error) {
        Label1->setText(QStringLiteral("无法读取重课"));
        shell::MsgBox(this, QStringLiteral("读取数据库时出错，重课一览未能更新。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return;
    }
    if (!rows) {
        Label1->setText(QStringLiteral("已取消，重课一览没有读取。按“刷新”重新读取。"));
        // The label tells the user to refresh, so the key press goes straight to that button.
        Command1->setFocus();
        return;
    }
    m_rows = std::move(*rows);
    Command2->setEnabled(true);

    for (const clashes::SchoolClash &clash : m_rows) {
        // Giving the tree as parent both appends the row and hands over ownership; List1->clear()
        // deletes it with its children.
        auto *row = new QTreeWidgetItem(List1, {clash.teacher, weekdayName(clash.weekday),
                                                QString::number(clash.period),
                                                clashes::Clashes::lessonsText(clash.lessons)});
        // A clash row stands for several classes and opens the first of them; its children open
        // their own. value(0) yields a default Lesson if the list is empty, where first() would
        // not be allowed.
        row->setData(0, kClassRole, clash.lessons.value(0).classCode);
        for (const clashes::Lesson &lesson : clash.lessons) {
            auto *child = new QTreeWidgetItem(row, {QString(), QString(), QString(),
                                                    QStringLiteral("%1班 %2").arg(lesson.classCode, lesson.subject)});
            child->setData(0, kClassRole, lesson.classCode);
        }
    }
    List1->expandAll();
    // Done after the rows are in, since the widths come from the contents. The fourth column
    // stretches to fill the rest.
    for (int c = 0; c < 3; ++c)
        List1->resizeColumnToContents(c);
    if (m_rows.isEmpty()) {
        Label1->setText(QStringLiteral("没有重课"));
    } else {
        Label1->setText(QStringLiteral("共 %1 处重课：双击或按回车键在课程安排中查看该班").arg(m_rows.size()));
        // With a current row, Enter works at once without a click first.
        List1->setCurrentItem(List1->topLevelItem(0));
    }
}

void ClashListWindow::onList1Activated(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString classCode = item->data(0, kClassRole).toString();
    // An item without a class code does nothing when activated.
    if (!classCode.isEmpty())
        openClass(classCode);
}

void ClashListWindow::openClass(const QString &classCode)
{
    // Splits at the first dot: "7.3" gives grade "7" and form "3", "7.3.1" gives form "3.1", and
    // "7" gives an empty form.
    const int dot = classCode.indexOf(QLatin1Char('.'));
    const QString grade = dot < 0 ? classCode : classCode.left(dot);
    const QString form = dot < 0 ? QString() : classCode.mid(dot + 1);

    // The cast gives null when no such form is shown or it has another type. The window is shown
    // before the editing test, so the message below appears over the class it speaks of.
    auto *arrangement = qobject_cast<arrangement::ArrangementWindow *>(shell::forms().show(QStringLiteral("Form2")));
    if (!arrangement)
        return;
    // A class being edited there keeps its unsaved changes.
    if (arrangement->isEditing()) {
        shell::MsgBox(arrangement,
                      QStringLiteral("课程安排正在修改 %1班，请先保存或取消，再查看 %2班。")
                          .arg(arrangement->currentClassCode(), classCode),
                      shell::MsgButtons::Ok, shell::MsgIcon::Information, kTitle);
        return;
    }
    // Both boxes are filled before onCbClicked() runs, so it finds the new grade and form
    // together.
    arrangement->Combo1[0]->setEditText(grade);
    arrangement->Combo1[1]->setEditText(form);
    arrangement->onCbClicked(0);
}

void ClashListWindow::onCommand2Clicked()
{
    // The report is built from m_rows at this moment, so a later refresh does not change a preview
    // already open.
    reports::openPreview(makeReport());
}

std::shared_ptr<reports::Report> ClashListWindow::makeReport(const QDate &date) const
{
    using reports::ControlKind;
    using reports::SectionRole;

    reports::ReportLayout layout;
    layout.name = QStringLiteral("ClashList");
    layout.title = kTitle + QStringLiteral(" - 打印预览");
    layout.reportWidth = kReportWidth;

    // The title takes 0 to 560 and the date 600 to 940, within the section's height of 1000.
    reports::ReportSection header{QStringLiteral("Section4"), SectionRole::ReportHeader, 1000, {}};
    header.controls << label(QStringLiteral("Title"), kTitle, 0, 0, kReportWidth, 560, 16, true)
                    << label(QStringLiteral("Date"), QStringLiteral("打印日期：%1").arg(date.toString(QStringLiteral("yyyy年M月d日"))),
                             0, 600, kReportWidth, 340, 10.5);

    reports::ReportSection pageHeader{QStringLiteral("Section2"), SectionRole::PageHeader, 420, {}};
    reports::ReportSection detail{QStringLiteral("Section1"), SectionRole::Detail, 400, {}};
    for (const Column &column : kColumns) {
        const QString field = QString::fromLatin1(column.field);
        reports::ReportControl head =
            label(QStringLiteral("Head_") + field, QString::fromUtf8(column.head), column.left, 0, column.width, 380, 11, true);
        pageHeader.controls << head;
        // Inset by 60 on both sides to keep text off the dividers: the weekday box runs from 1860
        // to 2740 inside a column from 1800 to 2800.
        reports::ReportControl box = control(ControlKind::TextBox, QStringLiteral("Text_") + field, column.left + 60, 20,
                                             column.width - 120, 360, 10.5);
        box.field = field;
        box.centred = column.centred;
        detail.controls << box;
        // The first column has no divider at its left, which leaves three, at 1800, 2800 and 3600.
        if (column.left > 0) {
            pageHeader.controls << line(QStringLiteral("HeadLine_") + field, column.left, 0, 0, 400);
            detail.controls << line(QStringLiteral("Line_") + field, column.left, 0, 0, 400);
        }
    }
    pageHeader.controls << line(QStringLiteral("HeadRule"), 0, 400, kReportWidth, 0);
    // At 398 the rule stays just inside the detail height of 400 and below the text boxes, which
    // end at 380.
    detail.controls << line(QStringLiteral("Rule"), 0, 398, kReportWidth, 0);

    reports::ReportSection pageFooter{QStringLiteral("Section3"), SectionRole::PageFooter, 200, {}};
    reports::ReportSection footer{QStringLiteral("Section5"), SectionRole::ReportFooter, 600, {}};
    footer.controls << label(QStringLiteral("Summary"),
                             m_rows.isEmpty() ? QStringLiteral("没有重课") : QStringLiteral("共 %1 处重课").arg(m_rows.size()),
                             0, 160, kReportWidth, 380, 11);
    layout.sections = {header, pageHeader, detail, pageFooter, footer};

    reports::ReportData data;
    // These names must match the field of the text boxes above; both come from kColumns, so they
    // stay in step.
    for (const Column &column : kColumns)
        data.fields << QString::fromLatin1(column.field);
    for (const clashes::SchoolClash &clash : m_rows)
        data.rows << QStringList{clash.teacher, weekdayName(clash.weekday), QString::number(clash.period),
                                 clashes::Clashes::lessonsText(clash.lessons)};

    auto report = std::make_shared<reports::Report>(layout, data);
    report->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return report;
}

} // namespace clashesui
