#pragma once

#include <functional>

namespace db {
class Recordset;
}

namespace reports {

inline constexpr int kPeriods = 10;
inline constexpr int kWeekdays = 5;

// Turns lesson rows ordered by period (fields iTimeN and iTimeW) into
// exactly ten period rows, written in order 1 to 10. For each lesson,
// takeLesson is called with its weekday to put it into the cells of the
// period being assembled; writePeriod writes those cells as the row of a
// period, and clearCells blanks them for the next. Rows whose period is not
// 1..10 or whose weekday is not 1..5 (only old files hold them) are passed
// over, so the result is still ten rows.
void assembleTenPeriods(db::Recordset &lessons, const std::function<void()> &clearCells,
                        const std::function<void(int weekday)> &takeLesson,
                        const std::function<void(int period)> &writePeriod);

} // namespace reports
