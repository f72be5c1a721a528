#include "clashesui/FreeTeachersWindow.h"

#include "domain/School.h"

#include "clashesui/ClashListWindow.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "shell/PaintFirst.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"
#include "shell/WorkProgress.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace clashesui {

namespace {

const QString kTitle = QStringLiteral("空闲教师查询");
constexpr int kSortRole = Qt::UserRole + 1;

// Sorts the counts as numbers and the rest by the shown text.
class FreeTeacherRow : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant mine = data(column, kSortRole);
        const QVariant theirs = other.data(column, kSortRole);
        if (mine.isValid() && theirs.isValid())
            return mine.toInt() < theirs.toInt();
        return text(column).localeAwareCompare(other.text(column)) < 0;
    }
};

} // namespace

FreeTeachersWindow::FreeTeachersWindow()
    : Form(kFormName)
{
    setWindowTitle(kTitle);
    shell::setBackColor(this, shell::vbColor(shell::kActiveBorder));
    setClientSizeTw(5400, 6600);
    setDesignPositionTw(3000, 1200);

    Label1 = new QLabel(QStringLiteral("星期："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    for (int w = 1; w <= clashes::kWeekdays; ++w)
        Combo1->addItem(ClashListWindow::weekdayName(w), w);

    Label2 = new QLabel(QStringLiteral("节次："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->addItem(QStringLiteral("全天"), 0);
    for (int n = 1; n <= clashes::kPeriods; ++n)
        Combo2->addItem(QStringLiteral("第%1节").arg(n), n);

    Command1 = new QPushButton(QStringLiteral("查询"), this);
    Command1->setObjectName(QStringLiteral("Command1"));

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);

    List1 = new QTreeWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setHeaderLabels({QStringLiteral("教师"), QStringLiteral("当天课时"), QStringLiteral("本周课时"),
                            QStringLiteral("在本班任教"), QStringLiteral("任教科目")});
    List1->setRootIsDecorated(false);
    List1->setUniformRowHeights(true);
    List1->setAllColumnsShowFocus(true);
    List1->setAccessibleName(QStringLiteral("空闲教师"));
    // Staff order until a heading is clicked.
    List1->setSortingEnabled(true);
    List1->header()->setSortIndicator(-1, Qt::AscendingOrder);
    List1->header()->setSortIndicatorShown(true);
    List1->header()->setStretchLastSection(true);

    Label4 = new QLabel(QStringLiteral("班级："), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->addItem(QStringLiteral("（不指定）"), QString());
    Combo3->setAccessibleName(QStringLiteral("班级"));
    Label4->setBuddy(Combo3);

    auto *choice = new QHBoxLayout;
    choice->addWidget(Label1);
    choice->addWidget(Combo1);
    choice->addSpacing(12);
    choice->addWidget(Label2);
    choice->addWidget(Combo2);
    choice->addSpacing(12);
    choice->addWidget(Label4);
    choice->addWidget(Combo3);
    choice->addStretch(1);
    choice->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(Label3);
    layout->addWidget(List1, 1);

    setClosesOnEscape(true);
    setDefaultButton(Command1);
    connect(Command1, &QPushButton::clicked, this, &FreeTeachersWindow::onCommand1Clicked);
    // A new choice answers at once; the button reads the database again.
    connect(Combo1, &QComboBox::activated, this, [this] { onCommand1Clicked(); });
    connect(Combo2, &QComboBox::activated, this, [this] { onCommand1Clicked(); });
    connect(Combo3, &QComboBox::activated, this, [this] { onCommand1Clicked(); });
    setTabOrder(Combo2, Combo3);
    setTabOrder(Combo3, Command1);
}

FreeTeachersWindow::~FreeTeachersWindow() = default;

int FreeTeachersWindow::chosenWeekday() const
{
    return Combo1->currentData().toInt();
}

int FreeTeachersWindow::chosenPeriod() const
{
    return Combo2->currentData().toInt();
}

QString FreeTeachersWindow::chosenClass() const
{
    return Combo3->currentData().toString();
}

void FreeTeachersWindow::listClasses(const QHash<QString, QList<clashes::Assignment>> &assignments)
{
    const QString chosen = chosenClass();
    QStringList codes;
    for (const QList<clashes::Assignment> &list : assignments) {
        for (const clashes::Assignment &a : list) {
            if (!a.classCode.isEmpty() && !codes.contains(a.classCode, Qt::CaseInsensitive))
                codes << a.classCode;
        }
    }
    std::stable_sort(codes.begin(), codes.end(), domain::classLess);
    while (Combo3->count() > 1)
        Combo3->removeItem(1);
    for (const QString &code : codes)
        Combo3->addItem(code + QStringLiteral("班"), code);
    const int index = Combo3->findData(chosen);
    Combo3->setCurrentIndex(index < 0 ? 0 : index);
}

void FreeTeachersWindow::onFormLoad()
{
    shell::BusyPointer busy(this);
    try {
        m_connection.Open(db::windowConnectionString(db::appFolder()));
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("无法打开数据库，空闲教师不能查询。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return;
    }
    // A large school takes seconds: the window shows before the reading.
    Label3->setText(QStringLiteral("正在查询…"));
    shell::paintFirst(this);
    onCommand1Clicked();
}

void FreeTeachersWindow::onFormUnload(bool &cancel)
{
    Q_UNUSED(cancel)
    m_connection.Close();
}

void FreeTeachersWindow::onCommand1Clicked()
{
    shell::BusyPointer busy(this);
    List1->clear();
    const int weekday = chosenWeekday();
    const int period = chosenPeriod();
    const QString when = ClashListWindow::weekdayName(weekday)
                         + (period == 0 ? QStringLiteral("全天") : QStringLiteral("第%1节").arg(period));
    std::optional<QList<clashes::FreeTeacher>> found;
    QHash<QString, QList<clashes::Assignment>> assignments;
    try {
        if (!m_connection.isOpen())
            m_connection.Open(db::windowConnectionString(db::appFolder()));
        shell::WorkProgress progress(this, QStringLiteral("正在查询%1的空闲教师…").arg(when), kTitle);
        found = m_clashes.freeTeachers(weekday, period, progress.callback());
        if (found)
            assignments = m_clashes.assignments();
    } catch (const db::DbError &error) {
        Label3->setText(QStringLiteral("无法读取"));
        shell::MsgBox(this, QStringLiteral("读取数据库时出错，空闲教师未能查询。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return;
    }
    if (!found) {
        Label3->setText(QStringLiteral("已取消，%1的空闲教师没有查询。按“查询”重新查询。").arg(when));
        Command1->setFocus();
        return;
    }
    const QList<clashes::FreeTeacher> &free = *found;
    listClasses(assignments);
    const QString classCode = chosenClass();
    // Rows go in unsorted; a clicked heading sorts them again afterwards.
    const int sortColumn = List1->header()->sortIndicatorSection();
    const Qt::SortOrder sortOrder = List1->header()->sortIndicatorOrder();
    List1->setSortingEnabled(false);
    for (const clashes::FreeTeacher &t : free) {
        QStringList subjects;
        QStringList here;
        for (const clashes::Assignment &a : assignments.value(clashes::Clashes::assignmentKey(t.teacher))) {
            if (!a.subject.isEmpty() && !subjects.contains(a.subject, Qt::CaseInsensitive))
                subjects << a.subject;
            if (!classCode.isEmpty() && a.classCode.compare(classCode, Qt::CaseInsensitive) == 0
                && !here.contains(a.subject, Qt::CaseInsensitive))
                here << a.subject;
        }
        auto *row = new FreeTeacherRow(List1, {t.teacher, QString::number(t.lessonsThatDay),
                                               QString::number(t.lessonsThatWeek), here.join(QStringLiteral("、")),
                                               subjects.join(QStringLiteral("、"))});
        row->setData(DayColumn, kSortRole, t.lessonsThatDay);
        row->setData(WeekColumn, kSortRole, t.lessonsThatWeek);
        row->setTextAlignment(DayColumn, Qt::AlignCenter);
        row->setTextAlignment(WeekColumn, Qt::AlignCenter);
    }
    List1->setSortingEnabled(true);
    List1->header()->setSortIndicator(sortColumn, sortOrder);
    if (sortColumn >= 0)
        List1->sortItems(sortColumn, sortOrder);
    // Each column as wide as what it holds (or its heading); the subjects take the rest.
    // A very long name is cut rather than push the subjects out of view.
    for (int column = TeacherColumn; column < SubjectsColumn; ++column) {
        List1->resizeColumnToContents(column);
        List1->setColumnWidth(column, qMin(List1->columnWidth(column), qMax(60, List1->viewport()->width() / 3)));
    }
    Label3->setText(free.isEmpty() ? QStringLiteral("%1没有空闲教师").arg(when)
                                   : QStringLiteral("%1空闲教师 %2 位").arg(when).arg(free.size()));
}

} // namespace clashesui
