#include "export/SchoolCalendar.h"

#include "cover/Calendar.h"

namespace exporting {

CalendarSettings schoolCalendar(db::Connection &connection, const QString &folder)
{
    CalendarSettings settings = CalendarSettings::load(folder);
    const cover::CalendarStore store(connection);
    if (!store.hasTables())
        return settings;
    const cover::CalendarStore::AsRead stored = store.read();
    settings.setTerm(stored.term.first, stored.term.last);
    for (int period = 1; period <= CalendarSettings::kPeriodCount; ++period) {
        const cover::BellTime &bell = stored.bells[period - 1];
        if (bell.start.isValid() && bell.end.isValid() && bell.start < bell.end)
            settings.setPeriod(period, bell.start, bell.end);
    }
    settings.setTeachingDays(settings.hasTermDates() ? cover::CalendarStore::teachingDays(stored.term, stored.days,
                                                                                          stored.term.first,
                                                                                          stored.term.last)
                                                     : QList<cover::TeachingDay>());
    return settings;
}

} // namespace exporting
