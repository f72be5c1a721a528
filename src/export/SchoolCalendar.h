#pragma once

#include "export/CalendarSettings.h"

#include <QString>

namespace db {
class Connection;
}

namespace exporting {

// The calendar a teacher's .ics is written with. Where the database holds
// the school calendar's tables (cover::CalendarStore), the term's first and
// last day and its teaching days come from there, and so do the bell times
// the office set (a period without one keeps the file's or the usual time);
// the settings file is not read for the term then, so that a stale file
// never moves the school's dates. Without the tables it is
// CalendarSettings::load(folder), as before. Throws db::DbError.
CalendarSettings schoolCalendar(db::Connection &connection, const QString &folder);

} // namespace exporting
