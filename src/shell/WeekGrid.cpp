#include "shell/WeekGrid.h"

namespace shell::weekgrid {

QString headerCaption(int index)
{
    if (index >= week::kWeekdays)
        return QStringLiteral("课节");
    return QStringLiteral("星期") + QStringLiteral("一二三四五").at(index);
}

QString cellAccessibleName(int slot)
{
    return QStringLiteral("星期%1 第%2节")
        .arg(QStringLiteral("一二三四五").at(week::weekdayOfSlot(slot) - 1))
        .arg(week::periodOfSlot(slot));
}

} // namespace shell::weekgrid
