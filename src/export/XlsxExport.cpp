#include "export/XlsxExport.h"

#include "export/WritersModule.h"

namespace exporting {

ExportResult writeSchoolXlsx(const SchoolTimetable &school, const QString &path, const Progress &progress)
{
    QString problem;
    if (const WritersModule *writers = loadWritersModule(&problem))
        return writers->writeSchoolXlsx(school, path, progress);
    return ExportResult::failed(path, problem);
}

} // namespace exporting
