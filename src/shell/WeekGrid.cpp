#include "shell/WeekGrid.h"

namespace shell::weekgrid {

QString headerCaption(int index)
{
    if (index >= week::kWeekdays)
        return QStringLiteral("课节");
    return week::weekdayName(index + 1);
}

QString cellAccessibleName(int slot)
{
    return week::weekdayName(week::weekdayOfSlot(slot)) + QStringLiteral(" 第%1节").arg(week::periodOfSlot(slot));
}

} // namespace shell::weekgrid
