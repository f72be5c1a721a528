#include "export/IcsExport.h"

#include "export/CalendarSettings.h"
#include "export/WritersModule.h"

#include <QSaveFile>

namespace exporting {

QByteArray teacherCalendar(const TeacherWeek &teacher, const CalendarSettings &settings)
{
    const WritersModule *writers = loadWritersModule();
    return writers ? writers->teacherCalendar(teacher, settings) : QByteArray();
}

ExportResult writeTeacherIcs(const TeacherWeek &teacher, const CalendarSettings &settings, const QString &path)
{
    if (!settings.hasTermDates())
        return ExportResult::failed(path, QStringLiteral("尚未设定学期的起止日期，无法导出日历。"));
    QString problem;
    const WritersModule *writers = loadWritersModule(&problem);
    if (!writers)
        return ExportResult::failed(path, problem);
    const QByteArray text = writers->teacherCalendar(teacher, settings);
    return writeAtomically(path, [&](QSaveFile &file) {
        if (file.write(text) != text.size())
            return ExportResult::failed(path, cannotWriteMessage(path, file));
        return ExportResult::written(path);
    });
}

} // namespace exporting
