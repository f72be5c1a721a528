#include "reports/PeriodRows.h"

#include "data/Recordset.h"

namespace reports {

namespace {

int wholeNumber(const QVariant &value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : 0;
}

} // namespace

void assembleTenPeriods(db::Recordset &lessons, const std::function<void()> &clearCells,
                        const std::function<void(int weekday)> &takeLesson,
                        const std::function<void(int period)> &writePeriod)
{
    clearCells();
    int period = 1;
    if (lessons.RecordCount() > 0) {
        for (lessons.MoveFirst(); !lessons.eof(); lessons.MoveNext()) {
            const int rowPeriod = wholeNumber(lessons.value(QStringLiteral("iTimeN")));
            const int weekday = wholeNumber(lessons.value(QStringLiteral("iTimeW")));
            if (rowPeriod < 1 || rowPeriod > kPeriods || weekday < 1 || weekday > kWeekdays)
                continue;
            // The rows come ordered by period; "<" rather than "!=" keeps a
            // stray order from running past period ten.
            while (period < rowPeriod) {
                writePeriod(period);
                clearCells();
                ++period;
            }
            takeLesson(weekday);
        }
    }
    writePeriod(period);
    clearCells();
    while (period < kPeriods) {
        ++period;
        writePeriod(period);
    }
}

} // namespace reports
