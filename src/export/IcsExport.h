#pragma once

#include "export/ExportFile.h"

#include <QByteArray>
#include <QString>

namespace domain {
struct TeacherLessons;
}

namespace exporting {

class CalendarSettings;
using TeacherWeek = domain::TeacherLessons;

// One teacher's week as an iCalendar text: one event per lesson, repeating
// weekly from its first day in the term to the term's last day, at the
// times of the bell schedule (local times, as the school's clock shows them).
// With the school calendar's teaching days (schoolCalendar), a date it
// does not teach the weekday is left out of the series (EXDATE: a holiday, a
// day taught as another weekday) and a make-up day taught as the weekday
// added to it (RDATE).
// Empty when the settings hold no term dates, or when the writers module
// cannot be loaded (writeTeacherIcs says why).
QByteArray teacherCalendar(const TeacherWeek &teacher, const CalendarSettings &settings);

// Writes teacherCalendar() to the file. Fails, writing nothing, when no term
// dates are set: ask the user for them first (CalendarSettings::hasTermDates).
ExportResult writeTeacherIcs(const TeacherWeek &teacher, const CalendarSettings &settings, const QString &path);

} // namespace exporting
