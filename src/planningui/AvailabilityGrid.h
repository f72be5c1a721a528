#pragma once

#include "planning/PlanTypes.h"

#include <QStringList>
#include <QTableWidget>

namespace planningui {

// A small week of five weekdays by ten periods in which each slot is one of
// a few states, shown by its caption: a click, Space or Enter on a slot
// moves it to the next state. Slots are numbered as everywhere (week::slotOf).
class AvailabilityGrid : public QTableWidget
{
    Q_OBJECT

public:
    // captions[0] is the state every slot starts in.
    AvailabilityGrid(const QStringList &captions, QWidget *parent = nullptr);

    int state(int slot) const;
    void setState(int slot, int state);
    void cycle(int slot);
    // The slots in the state given.
    planning::BusyWeek slotsIn(int state) const;
    void setSlotsIn(int state, const planning::BusyWeek &chosen);
    void clearAll();

    static int slotOfCell(int row, int column) { return planning::slotOf(column + 1, row + 1); }

signals:
    void edited();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_captions;
};

} // namespace planningui
