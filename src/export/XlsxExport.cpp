#include "export/XlsxExport.h"

#include "export/TableExport.h"
#include "export/WritersModule.h"

namespace exporting {

ExportResult writeSchoolXlsx(const SchoolTimetable &school, const QString &path, const Progress &progress)
{
    QString problem;
    if (const WritersModule *writers = loadWritersModule(&problem))
        return writers->writeSchoolXlsx(school, path, progress);
    return ExportResult::failed(path, problem);
}

ExportResult writeTableXlsx(const TableData &table, const QString &path)
{
    QString problem;
    if (const WritersModule *writers = loadWritersModule(&problem))
        return writers->writeTableXlsx(table, path);
    return ExportResult::failed(path, problem);
}

} // namespace exporting
