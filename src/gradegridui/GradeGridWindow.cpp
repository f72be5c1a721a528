/*
 * Shows a grade's or the whole school's weeks as a table, one class per row and one slot per
 * column, and lets lessons be dragged or keyed along their row. The view turns mouse and keys into
 * picking up and dropping; the model asks the grid what each target would do, makes the move and
 * colours the cells. The window owns the grid and lends the model a bare pointer, so the model
 * must be detached before the grid is replaced. Saving, locking, proposals and printing start from
 * the window's buttons, and updateButtons() has to follow each change of state.
 */
#include "gradegridui/GradeGridWindow.h"

#include "arrangement/ClashMarks.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "domain/StaffStore.h"
#include "export/SchoolSheet.h"
#include "export/SchoolTimetable.h"
#include "planning/AutoArrange.h"
#include "planning/ClassPlanStore.h"
#include "shell/Controls.h"
#include "shell/NameCompleter.h"
#include "shell/Twips.h"
#include "shell/UiServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace gradegridui {

namespace {

using gradegrid::MoveCheck;
using gradegrid::Verdict;

const QString kTitle = QStringLiteral("年级课表");

// Held in a function so that it is constructed on first use, whatever the order in which static
// objects start. All windows share this one planner; it stays empty until setReplanner() fills it.
GradeGridWindow::Replanner &replanner()
{
    static GradeGridWindow::Replanner installed;
    return installed;
}
const QString kWholeSchool = QStringLiteral("全校");

// A firmer line before each day's first period: the columns read as days.
class DayLines : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The cell is painted first, as its background would otherwise cover the line.
        QStyledItemDelegate::paint(painter, option, index);
        // Column 0 is the grid's left edge and gets no line; the next one falls on column
        // kPeriods, the first period of the second day. The painter is shared with the other
        // cells, so the pen is put back.
        if (index.column() % week::kPeriods == 0 && index.column() > 0) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::WindowText), 2));
            painter->drawLine(option.rect.topLeft(), option.rect.bottomLeft());
            painter->restore();
        }
    }
};

} // namespace

// ---- GridModel ----

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Columns count from 0 and run day by day, while weekdays and periods count from 1. Column
// kPeriods + 2 gives weekday 1 + 1 = 2 and period 2 + 1 = 3.
int GridModel::slotOfColumn(int column)
{
    return week::slotOf(column / week::kPeriods + 1, column % week::kPeriods + 1);
}

// The inverse of slotOfColumn(): weekday 2, period 3 gives (2 - 1) * kPeriods + 3 - 1, which is
// column kPeriods + 2. The two must be changed together.
int GridModel::columnOfSlot(int slot)
{
    return (week::weekdayOfSlot(slot) - 1) * week::kPeriods + week::periodOfSlot(slot) - 1;
}

// NotAMove gives an invalid colour, which data() takes as a sign to go on to the cell's ordinary
// colours. The switch has no default, so a compiler that warns of unhandled enumerators points
// here when a Verdict is added.
QColor GridModel::colourOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Free:
    case Verdict::Swap:
        return QColor(170, 230, 170);
    case Verdict::TeacherBusy:
        return QColor(240, 120, 120);
    case Verdict::OverDailyMax:
        return QColor(245, 180, 90);
    case Verdict::TeacherUnavailable:
        return QColor(200, 150, 220);
    case Verdict::Locked:
        return QColor(190, 190, 190);
    case Verdict::NotAMove:
        break;
    }
    return {};
}

QColor GridModel::pickedColour()
{
    return QColor(140, 180, 240);
}

QColor GridModel::filterColour()
{
    return QColor(255, 240, 150);
}

QColor GridModel::lockedColour()
{
    return QColor(225, 225, 225);
}

QColor GridModel::proposedColour()
{
    return QColor(205, 235, 250);
}

// Keeps the pointer without owning the grid, so the caller passes nullptr before the grid is
// destroyed or replaced. A pick is dropped without emitting picked(), and callers bring the
// buttons up to date themselves. The teacher filter outlasts the change.
void GridModel::setGrid(gradegrid::GradeGrid *grid)
{
    beginResetModel();
    m_grid = grid;
    m_pickRow = m_pickSlot = -1;
    endResetModel();
}

void GridModel::refresh()
{
    // The rows stay the same: the current cell and the scroll position stay too.
    if (rowCount() == 0)
        return;
    // Repaints every cell, since one move can make or clear a clash in another row, and the row
    // headers for their change mark. The stored targets of a picked lesson are not worked out
    // again here, so a pick is cancelled before the grid changes.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// Keeps the name's key, not the text, because cells are compared key to key. An empty key switches
// the highlighting off.
void GridModel::setTeacherFilter(const QString &teacher)
{
    m_filterKey = domain::nameKey(teacher);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Counts slots of the shown classes, not hours of the teacher's week: 3 lessons in one row and 2
// in another give 5, even if two of them fall at the same time. The result therefore changes with
// the grade shown.
int GridModel::filterMatches() const
{
    if (!m_grid || m_filterKey.isEmpty())
        return 0;
    int count = 0;
    for (int row = 0; row < m_grid->classCount(); ++row) {
        for (int slot = 0; slot < week::kSlots; ++slot)
            count += domain::nameKey(m_grid->teacherAt(row, slot)) == m_filterKey ? 1 : 0;
    }
    return count;
}

// Refuses an empty cell or an invalid index and leaves the state as it was. The check of the whole
// row is done once here and kept in m_targets, so painting and tool tips during the drag only look
// it up. Those results hold until the grid changes.
bool GridModel::pickUp(const QModelIndex &index)
{
    if (!m_grid || !index.isValid())
        return false;
    const int slot = slotOfColumn(index.column());
    if (m_grid->subjectAt(index.row(), slot).isEmpty())
        return false;
    m_pickRow = index.row();
    m_pickSlot = slot;
    m_targets = m_grid->targets(m_pickRow, m_pickSlot);
    emit dataChanged(this->index(m_pickRow, 0), this->index(m_pickRow, columnCount() - 1));
    emit picked(true);
    return true;
}

// Without a pick, outside the grid or in another class's row, the answer is a default MoveCheck:
// NotAMove with an empty reason. This also keeps m_targets from being read for a row it was not
// computed for.
MoveCheck GridModel::targetOf(const QModelIndex &index) const
{
    if (!isPicked() || !index.isValid() || index.row() != m_pickRow)
        return {};
    return m_targets[slotOfColumn(index.column())];
}

// Returns whether the move was made; a cell in another row counts as a refusal. The keyboard
// passes true to keep the lesson picked up after a refusal, so that another slot can be tried. The
// mouse passes false, since letting go of the button ends the drag.
bool GridModel::drop(const QModelIndex &index, bool keepPickedOnRefusal)
{
    if (!isPicked())
        return false;
    const bool done = index.isValid() && index.row() == m_pickRow
                      && m_grid->move(m_pickRow, m_pickSlot, slotOfColumn(index.column()));
    if (!done && keepPickedOnRefusal)
        return false;
    // The pick goes before moved() is emitted: its targets were worked out for the week before the
    // move, and the handler repaints the whole grid.
    cancelPick();
    if (done)
        emit moved();
    return done;
}

// Does nothing without a pick, so callers need not ask first. They call it before undo, save or a
// change of grade, because the stored row and targets would no longer fit the grid.
void GridModel::cancelPick()
{
    if (!isPicked())
        return;
    // The row is remembered because it must still be repainted to lose its target colours. The
    // pick is cleared before the signals, so that a handler asking isPicked() gets the new state.
    const int row = m_pickRow;
    m_pickRow = m_pickSlot = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit picked(false);
}

QString GridModel::cellName(const QModelIndex &index) const
{
    const int slot = slotOfColumn(index.column());
    QString name = QStringLiteral("%1班 %2").arg(m_grid->classCode(index.row()), gradegrid::slotName(slot));
    const QString subject = m_grid->subjectAt(index.row(), slot);
    if (subject.isEmpty())
        return name + QStringLiteral(" 空");
    name += QLatin1Char(' ') + subject;
    const QString teacher = m_grid->teacherAt(index.row(), slot);
    if (!teacher.isEmpty())
        name += QLatin1Char(' ') + teacher;
    if (m_grid->isLocked(index.row(), slot))
        name += QStringLiteral(" 已锁定");
    if (m_grid->isProposed(index.row(), slot))
        name += QStringLiteral(" 方案新排");
    return name;
}

// A table has no child rows, hence 0 under a valid parent. Without a grid there are no rows
// either, but columnCount() keeps its value, so the day headers still appear over an empty table.
int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_grid ? 0 : m_grid->classCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : week::kSlots;
}

// While a lesson is picked up, its row answers tool tips and colours from the stored targets; the
// other rows keep their usual ones. The text and font stay the same in both cases.
QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!m_grid || !index.isValid())
        return {};
    const int row = index.row();
    const int slot = slotOfColumn(index.column());
    const QString subject = m_grid->subjectAt(row, slot);
    const bool pickedRow = isPicked() && row == m_pickRow;
    switch (role) {
    case Qt::DisplayRole: {
        if (subject.isEmpty())
            return QString();
        QString text = subject;
        if (m_grid->isLocked(row, slot))
            text += QStringLiteral(" (锁)");
        const QString teacher = m_grid->teacherAt(row, slot);
        return teacher.isEmpty() ? text : text + QLatin1Char('\n') + teacher;
    }
    case Qt::AccessibleTextRole:
        return cellName(index);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        // During a move the reason for or against a target takes the place of the clash text, also
        // where the slot's own lesson clashes. Screen readers get the same words through the
        // description role.
        if (pickedRow)
            return slot == m_pickSlot ? QStringLiteral("正在移动的课") : m_targets[slot].reason;
        const auto clash = m_grid->clashAt(row, slot);
        if (!clash.isEmpty())
            return clashes::Clashes::describe(m_grid->teacherAt(row, slot), clash);
        if (!subject.isEmpty() && m_grid->isProposed(row, slot))
            return QStringLiteral("排课方案新排的课");
        return {};
    }
    // The first match wins: picked lesson, target verdict, clash, highlighted teacher, proposed,
    // locked. A newly placed lesson of the highlighted teacher is thus yellow, not light blue, and
    // takes the clash colour if it also clashes. A free slot is coloured only as a target of the
    // picked lesson.
    case Qt::BackgroundRole: {
        if (pickedRow) {
            if (slot == m_pickSlot)
                return pickedColour();
            const QColor colour = colourOf(m_targets[slot].verdict);
            if (colour.isValid())
                return colour;
        }
        if (subject.isEmpty())
            return {};
        if (!m_grid->clashAt(row, slot).isEmpty())
            return arrangement::ClashMarks::markColour();
        if (!m_filterKey.isEmpty() && domain::nameKey(m_grid->teacherAt(row, slot)) == m_filterKey)
            return filterColour();
        if (m_grid->isProposed(row, slot))
            return proposedColour();
        if (m_grid->isLocked(row, slot))
            return lockedColour();
        return {};
    }
    case Qt::ForegroundRole:
        // The fills above are fixed colours, so the text is fixed as well and does not follow the
        // palette.
        return subject.isEmpty() ? QVariant() : QColor(Qt::black);
    // Bold is a second sign of the highlighted teacher. It still shows where a clash, a target
    // colour or the pick hides the yellow.
    case Qt::FontRole: {
        if (!m_filterKey.isEmpty() && !subject.isEmpty()
            && domain::nameKey(m_grid->teacherAt(row, slot)) == m_filterKey) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const int slot = slotOfColumn(section);
        const int weekday = week::weekdayOfSlot(slot);
        const int period = week::periodOfSlot(slot);
        // Each header has two lines so that the period numbers stand level: the third period is an
        // empty line and then "3", and only the first carries the day's name above it.
        if (role == Qt::DisplayRole) {
            // The day's name over its first period; the others only numbered.
            return period == 1 ? QStringLiteral("%1\n%2").arg(week::weekdayName(weekday)).arg(period)
                               : QStringLiteral("\n%1").arg(period);
        }
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return gradegrid::slotName(slot);
        return {};
    }
    // Row headers need a class to name, whereas the column headers above are answered without a
    // grid.
    if (!m_grid || section >= m_grid->classCount())
        return {};
    if (role == Qt::DisplayRole) {
        const QString code = m_grid->classCode(section) + QStringLiteral("班");
        return m_grid->isChanged(section) ? code + QStringLiteral(" *") : code;
    }
    if (role == Qt::ToolTipRole && m_grid->isChanged(section))
        return QStringLiteral("有未保存的修改");
    return {};
}

// ---- GridView ----

GridView::GridView(GridModel *model, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
{
    // Setting the model also creates the selection model, which the window connects to after
    // building the view.
    setModel(model);
    setItemDelegate(new DayLines(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Cells are not edited in place; a lesson changes its slot through picking up and dropping,
    // where the grid checks the move.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Tab leaves the grid for the next control; the arrow keys move between the cells.
    setTabKeyNavigation(false);
    setMouseTracking(true);
    // Fixed sections cannot be resized by the user; showGrade() sets their sizes from the font.
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
}

// A press only remembers the cell and the position. The lesson is picked up in mouseMoveEvent()
// once the pointer has travelled far enough, so a plain click just selects the cell.
void GridView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = indexAt(event->position().toPoint());
        m_pressPos = event->position().toPoint();
        m_dragging = false;
    }
    QTableView::mousePressEvent(event);
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The distance is the sum of both directions: with a drag distance of 10 pixels, a pointer 6
    // to the right and 4 down starts the drag.
    if (!m_dragging && m_pressed.isValid() && (event->buttons() & Qt::LeftButton)
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = m_model->pickUp(m_pressed);
        // Cleared whether or not a lesson was there, so each press tries to pick up once. A drag
        // begun on an empty cell then goes to the base class as ordinary mouse movement.
        m_pressed = QPersistentModelIndex();
    }
    if (!m_dragging) {
        QTableView::mouseMoveEvent(event);
        return;
    }
    // Near an edge the grid scrolls, so that a lesson can travel to a day
    // out of sight.
    const int edge = horizontalHeader()->defaultSectionSize() / 2;
    // Within half a column of either side, each mouse move scrolls by one step. Scrolling comes
    // before indexAt() below, so that the target is the cell now under the pointer.
    if (pos.x() > viewport()->width() - edge)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + horizontalScrollBar()->singleStep());
    else if (pos.x() < edge)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - horizontalScrollBar()->singleStep());
    const QModelIndex over = indexAt(pos);
    // The tip and the signal are renewed only when the pointer enters another cell, not on every
    // pixel. An empty reason, as in another class's row, takes the tip away.
    if (over != m_hover) {
        m_hover = over;
        const MoveCheck target = m_model->targetOf(over);
        if (target.reason.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), target.reason, viewport(), visualRect(over));
        emit targetChanged(over);
    }
    event->accept();
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = QPersistentModelIndex();
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QTableView::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    m_hover = QPersistentModelIndex();
    QToolTip::hideText();
    const QModelIndex over = indexAt(event->position().toPoint());
    // The drop ends the pick in either case. Only then is the current cell moved, so
    // currentChanged() finds nothing picked and does not announce a target over the refusal's
    // message.
    dropAt(over, false);
    if (over.isValid())
        setCurrentIndex(over);
    event->accept();
}

// Shared by mouse and keyboard. A mouse drop that was no move, such as one in another row, ends
// quietly; a refused target beeps and gives its reason. With the keyboard every refusal beeps.
void GridView::dropAt(const QModelIndex &index, bool keyboard)
{
    // Read before drop(), because a refused mouse drop cancels the pick and targetOf() would then
    // have no reason left to give.
    const MoveCheck target = m_model->targetOf(index);
    if (m_model->drop(index, keyboard))
        return;
    if (target.verdict != Verdict::NotAMove || keyboard) {
        shell::ui().beep();
        emit refused(target.reason);
    }
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Enter on the number pad arrives with KeypadModifier and has to count as an unmodified key.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // The same keys pick up and put down. Pressed again on the lesson's own slot they cancel
        // the move, without the beep of a refusal.
        if (m_model->isPicked()) {
            if (currentIndex().row() == m_model->pickedRow()
                && GridModel::slotOfColumn(currentIndex().column()) == m_model->pickedSlot())
                m_model->cancelPick();
            else
                dropAt(currentIndex(), true);
        } else if (!m_model->pickUp(currentIndex())) {
            shell::ui().beep();
        } else {
            emit targetChanged(currentIndex());
        }
        event->accept();
        return;
    }
    if (m_model->isPicked()) {
        // Accepted here, so that Escape ends the move and does not travel on to the window, whose
        // cancel button is 关闭.
        if (key == Qt::Key_Escape) {
            m_model->cancelPick();
            event->accept();
            return;
        }
        // A lesson stays in its class: only along the row.
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// This reports the targets when the arrow keys move a picked lesson along its row. A mouse drag
// leaves the current cell alone and reports them from mouseMoveEvent().
void GridView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_model->isPicked())
        emit targetChanged(current);
}

// ---- GradeGridWindow ----

GradeGridWindow::GradeGridWindow()
    : Form(kFormName)
{
    setWindowTitle(kTitle);
    shell::setBackColor(this, shell::vbColor(shell::kActiveBorder));
    setClientSizeTw(14400, 8400);
    setDesignPositionTw(600, 600);

    auto *gradeLabel = new QLabel(QStringLiteral("年级(&G)："), this);
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setAccessibleName(QStringLiteral("年级"));
    gradeLabel->setBuddy(Combo1);

    auto *teacherLabel = new QLabel(QStringLiteral("教师(&T)："), this);
    Combo2 = shell::makeCombo(this, QStringLiteral("Combo2"));
    Combo2->setEditable(true);
    shell::keepTextAsTyped(Combo2);
    shell::offerNameSuggestions(Combo2);
    Combo2->setAccessibleName(QStringLiteral("突出显示教师"));
    Combo2->setMinimumWidth(Combo2->fontMetrics().horizontalAdvance(QStringLiteral("教")) * 8);
    teacherLabel->setBuddy(Combo2);

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // The label repeats the name typed into Combo2; as plain text, any markup in it is shown and
    // not interpreted.
    Label3->setTextFormat(Qt::PlainText);

    m_model = new GridModel(this);
    Grid1 = new GridView(m_model, this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(kTitle);

    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setTextFormat(Qt::PlainText);
    Label4->setWordWrap(true);

    Command1 = new QPushButton(QStringLiteral("锁定(&L)"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("撤销"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setToolTip(QStringLiteral("Ctrl+Z"));
    Command3 = new QPushButton(QStringLiteral("重做"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setToolTip(QStringLiteral("Ctrl+Y"));
    Command4 = new QPushButton(QStringLiteral("保存(&S)"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command7 = new QPushButton(QStringLiteral("刷新(&R)"), this);
    Command7->setObjectName(QStringLiteral("Command7"));
    Command6 = new QPushButton(QStringLiteral("打印(&P)…"), this);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command5 = new QPushButton(QStringLiteral("关闭"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    setCancelButton(Command5);

    LabelProposal = new QLabel(this);
    LabelProposal->setObjectName(QStringLiteral("LabelProposal"));
    LabelProposal->setTextFormat(Qt::PlainText);
    LabelProposal->setWordWrap(true);
    cmdAccept = new QPushButton(QStringLiteral("写入方案(&W)"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdAccept->setToolTip(QStringLiteral("写入前会先自动备份数据库"));
    cmdDiscard = new QPushButton(QStringLiteral("放弃方案(&D)"), this);
    cmdDiscard->setObjectName(QStringLiteral("cmdDiscard"));
    cmdReplan = new QPushButton(QStringLiteral("重新排课(&A)…"), this);
    cmdReplan->setObjectName(QStringLiteral("cmdReplan"));
    cmdReplan->setToolTip(QStringLiteral("按课时设置重新排本表的班级，锁定的课留在原处；先在这里看方案，再决定是否写入"));
    // Decided once, when the window is built: a planner installed later does not bring the button
    // into windows already open.
    cmdReplan->setVisible(bool(replanner()));

    auto *top = new QHBoxLayout;
    top->addWidget(gradeLabel);
    top->addWidget(Combo1);
    top->addSpacing(16);
    top->addWidget(teacherLabel);
    top->addWidget(Combo2);
    top->addWidget(Label3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label4, 1);
    for (QPushButton *button : {Command1, cmdReplan, Command2, Command3, Command4, Command7, Command6, Command5})
        buttons->addWidget(button);
    auto *proposalRow = new QHBoxLayout;
    proposalRow->addWidget(LabelProposal, 1);
    proposalRow->addWidget(cmdAccept);
    proposalRow->addWidget(cmdDiscard);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid1, 1);
    layout->addLayout(proposalRow);
    layout->addLayout(buttons);

    setTabOrder(Combo1, Combo2);
    setTabOrder(Combo2, Grid1);
    setTabOrder(Grid1, cmdAccept);
    setTabOrder(cmdAccept, cmdDiscard);
    setTabOrder(cmdDiscard, Command1);
    setTabOrder(Command1, cmdReplan);
    setTabOrder(cmdReplan, Command2);

    connect(Command1, &QPushButton::clicked, this, &GradeGridWindow::onCommand1Clicked);
    connect(Command2, &QPushButton::clicked, this, &GradeGridWindow::onCommand2Clicked);
    connect(Command3, &QPushButton::clicked, this, &GradeGridWindow::onCommand3Clicked);
    connect(Command4, &QPushButton::clicked, this, [this] { onCommand4Clicked(); });
    connect(Command5, &QPushButton::clicked, this, &QWidget::close);
    connect(Command6, &QPushButton::clicked, this, &GradeGridWindow::onCommand6Clicked);
    connect(Command7, &QPushButton::clicked, this, &GradeGridWindow::onCommand7Clicked);
    connect(cmdAccept, &QPushButton::clicked, this, [this] { onAcceptClicked(); });
    connect(cmdDiscard, &QPushButton::clicked, this, &GradeGridWindow::onDiscardClicked);
    connect(cmdReplan, &QPushButton::clicked, this, &GradeGridWindow::onReplanClicked);
    // The shortcuts work even while the buttons are disabled, which is why the undo and redo slots
    // test canUndo() and canRedo() themselves. Redo has two key combinations, Ctrl+Y and
    // Ctrl+Shift+Z.
    for (const auto &[keys, slot] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Z), &GradeGridWindow::onCommand2Clicked},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::Key_Y), &GradeGridWindow::onCommand3Clicked},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                               &GradeGridWindow::onCommand3Clicked}}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, slot);
    }
    // This also fires when code changes the index. readGrid() and openProposal() block it and call
    // showGrade() once themselves, while showClass() relies on it.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { showGrade(); });
    connect(Combo2, &QComboBox::editTextChanged, this, &GradeGridWindow::applyFilter);
    connect(Grid1, &GridView::targetChanged, this, &GradeGridWindow::showTarget);
    connect(Grid1, &GridView::refused, this, [this](const QString &reason) {
        Label4->setText(reason.isEmpty() ? QString() : QStringLiteral("不能放在这里：") + reason);
    });
    connect(m_model, &GridModel::picked, this, [this](bool on) {
        if (on)
            Label4->setText(QStringLiteral("正在移动：方向键选择节次，空格或回车放下，Esc 取消"));
        updateButtons();
    });
    // The model has already ended the pick when this arrives. The whole grid is refreshed, since
    // the teacher's clashes in other rows and the class's change mark may differ now.
    connect(m_model, &GridModel::moved, this, [this] {
        Label4->clear();
        m_model->refresh();
        updateButtons();
    });
    // The connection lasts as long as the view keeps its model. New data comes in through
    // GridModel::setGrid(), which resets the same model and does not replace it.
    connect(Grid1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateButtons(); });
    showProposalState();
    updateButtons();
}

GradeGridWindow::~GradeGridWindow() = default;

void GradeGridWindow::onFormLoad()
{
    {
        shell::BusyPointer busy(this);
        try {
            m_connection.Open(db::windowConnectionString(db::appFolder()));
            shell::shareNameList(Combo2, {Combo2}, domain::StaffStore(m_connection).names());
            // Filling the list may select a name; the field starts empty so that no teacher is
            // highlighted.
            Combo2->setCurrentIndex(-1);
            Combo2->clearEditText();
        } catch (const db::DbError &error) {
            shell::MsgBox(this, QStringLiteral("无法读取课程表，年级课表不能显示。\n\n") + error.userMessage(),
                          shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        }
    }
    // If the connection opened but the staff names could not be read, the grid is still tried.
    // Without a connection, showGrade() sets up the empty window and its buttons.
    if (m_connection.isOpen())
        readGrid();
    else
        showGrade();
    fitScreen();
}

// Reads everything anew and drops unsaved moves, locks and any proposal without asking; the
// callers ask first. If reading fails, the window is left without a grid and does not go on
// showing the old one.
void GradeGridWindow::readGrid()
{
    const QString grade = Combo1->currentData().toString();
    // An empty grade stands both for the whole school and for a list not filled yet, and the count
    // tells them apart. On the first load the selection falls to the first entry, later the whole
    // school stays selected.
    const bool chosen = Combo1->count() > 0;
    // The model points into m_grid, so it lets go before the contents are replaced. showGrade()
    // attaches it again at the end.
    m_model->setGrid(nullptr);
    {
        shell::BusyPointer busy(this);
        try {
            m_grid = gradegrid::GradeGrid::read(m_connection);
        } catch (const db::DbError &error) {
            m_grid.reset();
            shell::MsgBox(this, QStringLiteral("无法读取课程表，年级课表不能显示。\n\n") + error.userMessage(),
                          shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        }
    }
    // Clearing and filling the list changes its index, and each change would run showGrade() on a
    // half-filled list. The one call below replaces them.
    const QSignalBlocker blocker(Combo1);
    Combo1->clear();
    if (m_grid) {
        for (const QString &g : m_grid->grades())
            Combo1->addItem(g + QStringLiteral("年级"), g);
    }
    // Carries an empty string as its data, the grid's sign for every class. It comes last, so with
    // no grades it is also the first entry and is selected.
    Combo1->addItem(kWholeSchool, QString());
    // A grade chosen before stays chosen.
    const int again = chosen ? Combo1->findData(grade) : -1;
    // With grades 1, 2 and 3 listed, a former choice of "3" is found at index 2 and kept. A grade
    // that no longer has classes gives -1, and the first entry is taken.
    Combo1->setCurrentIndex(again >= 0 ? again : 0);
    showGrade();
}

void GradeGridWindow::onCommand7Clicked()
{
    if (!m_connection.isOpen())
        return;
    if (hasUnsavedEdit()
        && shell::MsgBox(this, QStringLiteral("重新读取将放弃未保存的修改，是否继续？"), shell::MsgButtons::YesNo,
                         shell::MsgIcon::Question, kTitle)
               != shell::vbYes)
        return;
    readGrid();
    Label4->clear();
}

void GradeGridWindow::fitScreen()
{
    // Large fonts or a small screen: the window is never bigger than the
    // screen, so its buttons stay in reach; the grid scrolls instead.
    const QScreen *where = screen();
    if (!where)
        return;
    const QRect room = where->availableGeometry();
    // What the title bar and borders add to the client area. On a free area of 1366 by 728 with a
    // frame of 2 by 32, the client area may be at most 1348 by 680, which leaves 16 pixels to
    // spare. The window is only ever made smaller here.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize fitted = size().boundedTo(room.size() - frame - QSize(16, 16));
    if (fitted != size())
        resize(fitted);
    if (!room.contains(QRect(pos(), fitted + frame)))
        move(room.topLeft() + QPoint(8, 8));
}

void GradeGridWindow::showGrade()
{
    // The picked row is a number in the old list of classes and would mean another class in the
    // new one.
    m_model->cancelPick();
    if (!m_grid) {
        m_model->setGrid(nullptr);
        updateButtons();
        return;
    }
    m_grid->showGrade(Combo1->currentData().toString());
    // The reset makes the view ask for the rows again, as their number and classes may have
    // changed. The pointer goes to the object inside the optional and holds until the next read.
    m_model->setGrid(&*m_grid);
    const QFontMetrics metrics(Grid1->font());
    // Room for two lines, the subject above the teacher: a font height of 16 gives rows of 38
    // pixels. The columns are as wide as a day's name.
    Grid1->verticalHeader()->setDefaultSectionSize(metrics.height() * 2 + 6);
    Grid1->horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("星期一")) + 8);
    // The highlighting itself carries over, but the count beside the name covers the shown classes
    // and has to be taken again.
    applyFilter();
    // The model reset cleared the current cell. Setting one lets the keyboard and the lock button
    // work at once.
    if (m_model->rowCount() > 0)
        Grid1->setCurrentIndex(m_model->index(0, 0));
    updateButtons();
}

void GradeGridWindow::applyFilter()
{
    const QString teacher = Combo2->currentText().trimmed();
    m_model->setTeacherFilter(teacher);
    Label3->setText(teacher.isEmpty() ? QString()
                                      : QStringLiteral("%1：本表 %2 节").arg(teacher).arg(m_model->filterMatches()));
}

// A target without a reason leaves the label's text standing, so the hint on how to move is not
// wiped.
void GradeGridWindow::showTarget(const QModelIndex &index)
{
    if (!m_model->isPicked())
        return;
    const gradegrid::MoveCheck target = m_model->targetOf(index);
    if (!target.reason.isEmpty())
        Label4->setText(target.reason);
}

// Works out every button from the present state, not from what has just happened, so it can be
// called at any time. It has to run after a change of the grid, the current cell or the pick.
void GradeGridWindow::updateButtons()
{
    const bool loaded = m_grid.has_value();
    const QModelIndex current = Grid1->currentIndex();
    const bool onLesson = loaded && current.isValid()
                          && !m_grid->subjectAt(current.row(), GridModel::slotOfColumn(current.column())).isEmpty();
    const bool locked = onLesson && m_grid->isLocked(current.row(), GridModel::slotOfColumn(current.column()));
    Command1->setText(locked ? QStringLiteral("解锁(&L)") : QStringLiteral("锁定(&L)"));
    Command1->setEnabled(onLesson && !m_model->isPicked());
    Command2->setEnabled(loaded && m_grid->canUndo());
    Command3->setEnabled(loaded && m_grid->canRedo());
    const bool proposal = loaded && m_grid->hasProposal();
    // Locks are not changed while a proposal is shown.
    Command1->setEnabled(Command1->isEnabled() && !proposal);
    // A proposal is written whole by 写入方案, never class by class.
    Command4->setEnabled(loaded && m_grid->hasChanges() && !proposal);
    Command6->setEnabled(loaded && m_grid->classCount() > 0);
    // Stays enabled when no grid could be read, so that reading can be tried again. A shown
    // proposal has to be written or discarded first.
    Command7->setEnabled(!proposal);
    cmdReplan->setEnabled(loaded && !proposal && !m_model->isPicked() && m_grid->classCount() > 0);
    showProposalState();
}

void GradeGridWindow::setReplanner(Replanner planner)
{
    replanner() = std::move(planner);
}

// Hands over this window and the chosen grade, an empty string for the whole school. A running
// pick is cancelled first, and a proposal already shown is not planned over.
void GradeGridWindow::onReplanClicked()
{
    if (!replanner() || !m_grid || showsProposal())
        return;
    m_model->cancelPick();
    replanner()(*this, Combo1->currentData().toString());
}

void GradeGridWindow::showProposalState()
{
    const bool proposal = m_grid && m_grid->hasProposal();
    setWindowTitle(proposal ? kTitle + QStringLiteral(" — 排课方案（未写入）") : kTitle);
    for (QWidget *widget : {static_cast<QWidget *>(LabelProposal), static_cast<QWidget *>(cmdAccept),
                            static_cast<QWidget *>(cmdDiscard)})
        widget->setVisible(proposal);
    if (!proposal) {
        LabelProposal->clear();
        return;
    }
    // Asked only while there is a proposal. Moving a proposed lesson comes through here again, so
    // the figures follow the weeks as rearranged by hand.
    const planning::WeekCost cost = m_grid->proposalCost();
    // QString reads %10 as the tenth place, not as %1 and a zero. The values filled in are
    // numbers, so none can bring in a place mark of its own. The note is appended after the last
    // arg(), which leaves any percent sign in it untouched.
    LabelProposal->setText(
        QStringLiteral("排课方案：%1 个班放入 %2 节课（浅蓝色格子），还没有写入数据库。\n"
                       "空节 %3，第 8 节后的课 %4，教师空档 %5（一天最多 %6），教师连上最多 %7 节，"
                       "同一节次三天以上 %8，主科排在第 6 节后 %9，未满足的愿望 %10")
            .arg(m_grid->proposedClassCount())
            .arg(m_grid->proposedCount())
            .arg(cost.holes)
            .arg(cost.late)
            .arg(cost.teacherGaps)
            .arg(cost.maxGapsADay)
            .arg(cost.longestRun)
            .arg(cost.stripes)
            .arg(cost.mainLate)
            .arg(cost.wishesUnmet())
        + (m_proposalNote.isEmpty() ? QString() : QLatin1Char('\n') + m_proposalNote));
}

void GradeGridWindow::showClass(const QString &classCode)
{
    if (!m_grid)
        return;
    const QString grade = planning::ClassPlanStore::gradeOf(domain::normalizedCode(classCode));
    const int at = Combo1->findData(grade);
    // Changing the index runs showGrade() before this call returns, so the loop below already sees
    // the class's own grade. This also leaves the whole-school view when the grade is listed.
    if (at >= 0 && at != Combo1->currentIndex())
        Combo1->setCurrentIndex(at);
    for (int row = 0; row < m_grid->classCount(); ++row) {
        // Both codes are compared by key, after the one asked for has been normalized. If no row
        // matches, the current cell stays and the grid just takes the focus.
        if (domain::nameKey(m_grid->classCode(row)) == domain::nameKey(domain::normalizedCode(classCode))) {
            const QModelIndex first = m_model->index(row, 0);
            Grid1->setCurrentIndex(first);
            Grid1->scrollTo(first, QAbstractItemView::PositionAtTop);
            break;
        }
    }
    Grid1->setFocus();
}

// Returns false with no proposal shown when there is no connection, when the user keeps the
// present edits, or when the weeks cannot be read again.
bool GradeGridWindow::openProposal(const planning::SolverInput &input,
                                   const QList<planning::ClassProposal> &proposals, const QString &note)
{
    if (!m_connection.isOpen())
        return false;
    if (hasUnsavedEdit()
        && shell::MsgBox(this,
                         showsProposal() ? QStringLiteral("年级课表中的排课方案还没有写入。放弃它，显示新的方案吗？")
                                         : QStringLiteral("年级课表中有没有保存的修改。放弃这些修改，显示排课方案吗？"),
                         shell::MsgButtons::YesNo, shell::MsgIcon::Question, kTitle)
               != shell::vbYes)
        return false;
    // A fresh read gives showProposal() the grid without unsaved moves that it expects, and drops
    // an earlier proposal.
    readGrid();
    if (!m_grid)
        return false;
    // Detached while the proposal changes the weeks; showGrade() attaches the model again with a
    // full reset.
    m_model->setGrid(nullptr);
    m_proposalNote = note;
    m_grid->showProposal(input, proposals);
    // The proposal's grade, or the whole school when it spans several.
    QStringList grades;
    for (const planning::ClassInput &cls : input.classes) {
        const QString grade = planning::ClassPlanStore::gradeOf(cls.code);
        if (!grades.contains(grade))
            grades << grade;
    }
    // Classes 3.1 and 3.2 give the one grade "3", which is selected; 3.1 and 4.1 give two, and the
    // entry with empty data, the whole school, is taken. If the grade is not listed, the last
    // entry serves, which is the whole school too.
    const int at = grades.size() == 1 ? Combo1->findData(grades.first()) : Combo1->findData(QString());
    {
        // With the signal blocked, showGrade() is called by hand below. It must run even if the
        // index stays the same, when no signal would come.
        const QSignalBlocker blocker(Combo1);
        Combo1->setCurrentIndex(at >= 0 ? at : Combo1->count() - 1);
    }
    showGrade();
    Label4->setText(QStringLiteral("可以拖动方案中的课；按“写入方案”存入数据库，按“放弃方案”不写入。"));
    return true;
}

// Returns true only once the proposal is written. After a failed backup or a refusal it returns
// false and the proposal stays in the window, so it can be tried again or discarded.
bool GradeGridWindow::onAcceptClicked()
{
    if (!showsProposal())
        return false;
    m_model->cancelPick();
    shell::BusyPointer busy(this);
    QString backup;
    try {
        // The backup comes before any write, and without one nothing is written. Its path is kept
        // for the closing message.
        backup = planning::backupBeforeWrite(m_connection);
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("无法备份数据库，方案没有写入。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return false;
    }
    // Counts the proposal's lessons and is therefore taken before the proposal is accepted.
    const int placed = m_grid->proposedCount();
    QStringList written;
    try {
        written = m_grid->acceptProposal(m_connection);
    } catch (const planning::StaleClass &stale) {
        shell::MsgBox(this, stale.userMessage(), shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return false;
    } catch (const db::DbError &error) {
        shell::MsgBox(this, QStringLiteral("方案没有写入，数据库没有改动。\n\n") + error.userMessage(),
                      shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
        return false;
    }
    m_model->refresh();
    updateButtons();
    Label4->setText(QStringLiteral("已写入 %1 个班的课表").arg(written.size()));
    shell::MsgBox(this,
                  QStringLiteral("已写入 %1 个班的课表，共 %2 节课。\n写入前的数据库已备份为：\n%3")
                      .arg(written.size())
                      .arg(placed)
                      .arg(QDir::toNativeSeparators(backup)),
                  shell::MsgButtons::Ok, shell::MsgIcon::Information, kTitle);
    // Sent last, when the grid, the buttons and the label already show the written state.
    emit proposalWritten(written);
    return true;
}

// Asks no question, since the button itself says what it does. The classes shown stay the same, so
// a refresh is enough and the current cell is kept.
void GradeGridWindow::onDiscardClicked()
{
    if (!showsProposal())
        return;
    m_model->cancelPick();
    m_grid->discardProposal();
    m_model->refresh();
    updateButtons();
    Label4->setText(QStringLiteral("排课方案已放弃，数据库没有改动。"));
}

bool GradeGridWindow::hasUnsavedEdit() const
{
    return m_grid && m_grid->hasChanges();
}

void GradeGridWindow::onCommand1Clicked()
{
    const QModelIndex current = Grid1->currentIndex();
    if (!m_grid || !current.isValid())
        return;
    const int slot = GridModel::slotOfColumn(current.column());
    const bool lock = !m_grid->isLocked(current.row(), slot);
    // The question comes only when a lock is being set and no table exists. A refusal is
    // remembered for as long as the window lives; a table that could not be created is not, so the
    // next lock asks again.
    if (lock && !m_grid->locksStored() && !m_lockTableDeclined) {
        // The lock table is the feature's own: it comes only with consent.
        if (shell::MsgBox(this,
                          QStringLiteral("数据库中还没有存放锁定的课的表（lessonlock）。现在添加吗？原有的数据不会改变。\n"
                                         "不添加，锁定只在这个窗口中有效，自动排课不会保留它。"),
                          shell::MsgButtons::YesNo, shell::MsgIcon::Question, kTitle)
            == shell::vbYes) {
            try {
                m_grid->createLockTable(m_connection);
            } catch (const db::DbError &error) {
                shell::MsgBox(this, QStringLiteral("无法添加存放锁定的表。\n\n") + error.userMessage(),
                              shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
            }
        } else {
            m_lockTableDeclined = true;
        }
    }
    // Reached after consent, refusal and failure alike: without the table the lock still holds in
    // this window.
    m_grid->setLocked(current.row(), slot, lock);
    emit m_model->dataChanged(current, current);
    updateButtons();
    // The click took the focus to the button; giving it back lets the arrow keys go on from the
    // same lesson.
    Grid1->setFocus();
}

void GradeGridWindow::onCommand2Clicked()
{
    if (!m_grid || !m_grid->canUndo())
        return;
    // The targets of a picked lesson were checked against the week before the undo, so the pick
    // must not outlast it.
    m_model->cancelPick();
    m_grid->undo();
    m_model->refresh();
    updateButtons();
}

void GradeGridWindow::onCommand3Clicked()
{
    if (!m_grid || !m_grid->canRedo())
        return;
    m_model->cancelPick();
    m_grid->redo();
    m_model->refresh();
    updateButtons();
}

// Returns true when nothing is left unsaved, also when there was nothing to save, and false when a
// class was refused. onFormUnload() uses this to decide whether the window may close.
bool GradeGridWindow::onCommand4Clicked()
{
    if (!m_grid || !m_grid->hasChanges())
        return true;
    m_model->cancelPick();
    gradegrid::SaveResult result;
    {
        shell::BusyPointer busy(this);
        result = m_grid->save(m_connection);
    }
    m_model->refresh();
    updateButtons();
    if (result.refused.isEmpty()) {
        // There were changes, no class was refused and none had its week written, so only locks
        // were saved.
        Label4->setText(result.saved.isEmpty() ? QStringLiteral("已保存锁定的课")
                                               : QStringLiteral("已保存 %1 个班的课表").arg(result.saved.size()));
        return true;
    }
    QStringList lines;
    for (const gradegrid::Refusal &refusal : result.refused)
        lines << refusal.message;
    // The separator supplies the word after every code but the last, and the pattern adds that
    // one: 3.1 and 3.2 give "已保存：3.1班、3.2班。".
    QString text = result.saved.isEmpty() ? QString()
                                          : QStringLiteral("已保存：%1班。\n\n").arg(result.saved.join(QStringLiteral("班、")));
    text += QStringLiteral("以下班级没有保存，修改仍保留在表中：\n") + lines.join(QLatin1Char('\n'));
    Label4->setText(QStringLiteral("%1 个班没有保存").arg(result.refused.size()));
    shell::MsgBox(this, text, shell::MsgButtons::Ok, shell::MsgIcon::Warning, kTitle);
    return false;
}

// Copies the shown classes as they stand in the grid, unsaved moves included, so that a print
// matches the screen. Returns null without a grid.
std::shared_ptr<exporting::SchoolTimetable> GradeGridWindow::shownSchool() const
{
    if (!m_grid)
        return {};
    QList<exporting::ClassWeek> classes;
    for (int row = 0; row < m_grid->classCount(); ++row) {
        exporting::ClassWeek cls;
        cls.code = m_grid->classCode(row);
        for (int slot = 0; slot < week::kSlots; ++slot)
            cls.subjects[slot] = m_grid->subjectAt(row, slot);
        cls.teachers = m_grid->teachersOf(row);
        classes.append(std::move(cls));
    }
    return std::make_shared<exporting::SchoolTimetable>(
        exporting::SchoolTimetable::fromParts(std::move(classes), m_grid->staff()));
}

void GradeGridWindow::onCommand6Clicked()
{
    const std::shared_ptr<exporting::SchoolTimetable> school = shownSchool();
    if (!school)
        return;
    m_model->cancelPick();
    exporting::SheetOptions options;
    options.showTeachers = true;
    auto *preview = new QPrintPreviewDialog(this);
    preview->setObjectName(QStringLiteral("gridPreview"));
    // The preview is not modal and deletes itself on closing, so the grid can be edited while it
    // is open.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(kTitle);
    preview->setWindowModality(Qt::NonModal);
    preview->printer()->setFullPage(true);
    preview->printer()->setDocName(kTitle);
    preview->printer()->setPageLayout(exporting::SchoolSheet(*school, options).pageLayout());
    // The lambda shares ownership of the copy. The preview can ask for its pages again at any
    // time, and gets the weeks as they were when it was opened, even after the grid has been read
    // anew.
    connect(preview, &QPrintPreviewDialog::paintRequested, preview, [school, options](QPrinter *printer) {
        const exporting::SchoolSheet sheet(*school, options);
        QPainter painter;
        if (!painter.begin(printer))
            return;
        // The sheet measures from the paper's corner, the painter from the printable area's.
        const QPageLayout paper = printer->pageLayout();
        // A printable area that begins at (40, 40) shifts the painter by (-40, -40), so that its
        // zero point lies on the paper's corner.
        painter.translate(paper.fullRectPixels(printer->logicalDpiX()).topLeft()
                          - paper.paintRectPixels(printer->logicalDpiX()).topLeft());
        for (int page = 0; page < sheet.pageCount(); ++page) {
            // A page break goes between pages only: three pages need two, and no blank sheet
            // follows the last.
            if (page > 0)
                printer->newPage();
            sheet.paintPage(page, painter);
        }
        painter.end();
    });
    preview->show();
}

// Setting cancel keeps the window open. A proposal can only be given up or kept here, as writing
// it has its own button; the return then skips the question about unsaved changes.
void GradeGridWindow::onFormUnload(bool &cancel)
{
    if (showsProposal()) {
        if (shell::MsgBox(this, QStringLiteral("排课方案还没有写入。放弃这个方案吗？"), shell::MsgButtons::YesNo,
                          shell::MsgIcon::Question, kTitle)
            == shell::vbYes)
            m_grid->discardProposal();
        else
            cancel = true;
        return;
    }
    if (!hasUnsavedEdit())
        return;
    const int answer = shell::MsgBox(this, QStringLiteral("年级课表有未保存的修改，是否保存？"), shell::MsgButtons::YesNo,
                                     shell::MsgIcon::Question, kTitle);
    // Answering no closes the window and drops the edits. Answering yes closes it only if every
    // class was saved, so that refused ones can still be dealt with.
    if (answer == shell::vbYes && !onCommand4Clicked())
        cancel = true;
}

} // namespace gradegridui
