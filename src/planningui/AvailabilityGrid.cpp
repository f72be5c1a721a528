#include "planningui/AvailabilityGrid.h"

#include "shell/WeekGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace planningui {

namespace {

constexpr int kStateRole = Qt::UserRole;

// The further from "free to teach", the darker: a state reads without colour too.
QColor colourOf(int state, int states)
{
    if (state == 0)
        return QColor(255, 255, 255);
    if (state == states - 1)
        return QColor(255, 196, 180);
    return QColor(255, 236, 176);
}

} // namespace

AvailabilityGrid::AvailabilityGrid(const QStringList &captions, QWidget *parent)
    : QTableWidget(planning::kPeriods, planning::kWeekdays, parent)
    , m_captions(captions)
{
    QStringList weekdays;
    for (int d = 0; d < planning::kWeekdays; ++d)
        weekdays << shell::weekgrid::headerCaption(d);
    setHorizontalHeaderLabels(weekdays);
    QStringList periods;
    for (int p = 1; p <= planning::kPeriods; ++p)
        periods << QString::number(p);
    setVerticalHeaderLabels(periods);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    int widest = 0;
    for (const QString &caption : m_captions)
        widest = qMax(widest, fontMetrics().horizontalAdvance(caption));
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(qMax(widest, fontMetrics().horizontalAdvance(weekdays.first())) + 16);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            setItem(row, column, item);
            setState(slotOfCell(row, column), 0);
        }
    }
    setCurrentCell(0, 0);
    setFixedSize(verticalHeader()->sizeHint().width() + horizontalHeader()->length() + 2 * frameWidth(),
                 horizontalHeader()->sizeHint().height() + verticalHeader()->length() + 2 * frameWidth());
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(this, &QTableWidget::cellClicked, this,
            [this](int row, int column) { cycle(slotOfCell(row, column)); });
}

int AvailabilityGrid::state(int slot) const
{
    const QTableWidgetItem *cell = item(planning::periodOfSlot(slot) - 1, planning::weekdayOfSlot(slot) - 1);
    return cell ? cell->data(kStateRole).toInt() : 0;
}

void AvailabilityGrid::setState(int slot, int state)
{
    QTableWidgetItem *cell = item(planning::periodOfSlot(slot) - 1, planning::weekdayOfSlot(slot) - 1);
    if (!cell || state < 0 || state >= m_captions.size())
        return;
    cell->setData(kStateRole, state);
    // The first state is the usual one: left blank, so the others stand out.
    cell->setText(state == 0 ? QString() : m_captions.at(state));
    cell->setBackground(colourOf(state, int(m_captions.size())));
    cell->setData(Qt::AccessibleTextRole,
                  shell::weekgrid::cellAccessibleName(slot) + QStringLiteral("：") + m_captions.at(state));
    cell->setToolTip(m_captions.at(state));
}

void AvailabilityGrid::cycle(int slot)
{
    setState(slot, (state(slot) + 1) % int(m_captions.size()));
    emit edited();
}

planning::BusyWeek AvailabilityGrid::slotsIn(int wanted) const
{
    planning::BusyWeek chosen;
    for (int s = 0; s < planning::kSlots; ++s)
        chosen.set(s, state(s) == wanted);
    return chosen;
}

void AvailabilityGrid::setSlotsIn(int wanted, const planning::BusyWeek &chosen)
{
    for (int s = 0; s < planning::kSlots; ++s) {
        if (chosen.test(s))
            setState(s, wanted);
    }
}

void AvailabilityGrid::clearAll()
{
    for (int s = 0; s < planning::kSlots; ++s)
        setState(s, 0);
}

void AvailabilityGrid::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && currentRow() >= 0 && currentColumn() >= 0) {
        cycle(slotOfCell(currentRow(), currentColumn()));
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace planningui
