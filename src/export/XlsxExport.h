#pragma once

#include "export/ExportFile.h"

#include <QSet>
#include <QString>

namespace exporting {

class SchoolTimetable;

// Gives sheets names a spreadsheet accepts: at most 31 characters, none of
// []:*?/\, no apostrophe at either end, and each unique without regard to
// case (a repeat gets "(2)", "(3)", …). "History" is Excel's own and is
// never given.
class SheetNames
{
public:
    QString take(const QString &wanted);

private:
    QSet<QString> m_taken{QStringLiteral("history")}; // case-folded
};

// The whole school as one workbook: a sheet of all lessons (long format), a
// sheet of clashes, one sheet per class (the week as a grid, with the
// class's teachers below), one per teacher with lessons. Headings stay in
// view (frozen panes).
ExportResult writeSchoolXlsx(const SchoolTimetable &school, const QString &path, const Progress &progress = {});

} // namespace exporting
