#pragma once

#include "export/ExportFile.h"
#include "export/WritersModuleVersion.h"

#include <QByteArray>
#include <QString>

// The workbook and calendar writers live in a module of their own
// (libtarnwell-writers.so beside the executable, on Linux) that the program
// loads the first time it writes such a file, so that a run that never
// exports maps neither libxlsxwriter nor libical, nor the OpenSSL that
// libxlsxwriter brings. The Windows build links them in. Only values and
// references to the program's own types cross.

namespace domain {
struct TeacherLessons;
}

namespace exporting {

class CalendarSettings;
class SchoolTimetable;
struct TableData;
using TeacherWeek = domain::TeacherLessons;

struct WritersModule
{
    ExportResult (*writeSchoolXlsx)(const SchoolTimetable &school, const QString &path, const Progress &progress);
    QByteArray (*teacherCalendar)(const TeacherWeek &teacher, const CalendarSettings &settings);
    ExportResult (*writeTableXlsx)(const TableData &table, const QString &path);
};

// The fingerprint of WritersModule and the types it passes, taken by the
// build: a module from another build is refused rather than called.
inline constexpr int kWritersModuleVersion = TARNWELL_WRITERS_MODULE_VERSION;
inline constexpr char kWritersModuleEntry[] = "tarnwell_writers_module";

// Loads the module the first time and keeps it; nullptr when it cannot be
// loaded, with a sentence for the user naming the file in *problem.
const WritersModule *loadWritersModule(QString *problem = nullptr);

namespace detail {
// The writers themselves, inside the module.
ExportResult buildSchoolXlsx(const SchoolTimetable &school, const QString &path, const Progress &progress);
QByteArray buildTeacherCalendar(const TeacherWeek &teacher, const CalendarSettings &settings);
ExportResult buildTableXlsx(const TableData &table, const QString &path);
} // namespace detail

} // namespace exporting
