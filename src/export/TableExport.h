#pragma once

#include "export/ExportFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace exporting {

// A list the office takes into a spreadsheet as it is shown: a heading row
// and one row per entry, under a title (the sheet's name in a workbook).
struct TableData
{
    QString title;
    QStringList headings;
    QList<QStringList> rows;
    // Columns whose cells are counts: a workbook stores them as numbers.
    QList<int> numberColumns;
};

// The table as CSV (csvField for each cell): UTF-8 with a byte-order mark,
// CRLF line ends, the headings first.
ExportResult writeTableCsv(const TableData &table, const QString &path);

// The table as a one-sheet workbook, the heading row frozen and filtered;
// through the writers module.
ExportResult writeTableXlsx(const TableData &table, const QString &path);

} // namespace exporting
