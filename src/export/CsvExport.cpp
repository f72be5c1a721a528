#include "export/CsvExport.h"

#include "export/SchoolTimetable.h"
#include "export/TableExport.h"

#include <QSaveFile>

namespace exporting {

QString csvField(const QString &text)
{
    // A spreadsheet takes a cell that starts like this for a formula (and
    // runs it: =HYPERLINK(...), =cmd|...); the apostrophe makes it text,
    // shown without the apostrophe.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    const QString value = !text.isEmpty() && kFormulaStarts.contains(text.front()) ? QLatin1Char('\'') + text : text;
    const bool quote = value.contains(QLatin1Char(',')) || value.contains(QLatin1Char('"'))
                       || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))
                       || (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!quote)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

template <typename Fields>
void appendRow(QByteArray &out, const Fields &fields)
{
    bool first = true;
    for (const QString &field : fields) {
        if (!first)
            out += ',';
        first = false;
        out += csvField(field).toUtf8();
    }
    out += "\r\n";
}

void appendRow(QByteArray &out, std::initializer_list<QString> fields)
{
    appendRow<std::initializer_list<QString>>(out, fields);
}

} // namespace

ExportResult writeLessonsCsv(const SchoolTimetable &school, const QString &path, const Progress &progress)
{
    return writeAtomically(path, [&](QSaveFile &file) {
        QByteArray out("\xEF\xBB\xBF");
        appendRow(out, {QStringLiteral("班级"), QStringLiteral("星期"), QStringLiteral("节次"), QStringLiteral("科目"),
                        QStringLiteral("教师")});
        const auto &classes = school.classes();
        const int total = int(classes.size());
        for (int c = 0; c < total; ++c) {
            if (!keepGoing(progress, c, total))
                return ExportResult::cancelledAt(path);
            const ClassWeek &week = classes.at(c);
            for (int period = 1; period <= kPeriods; ++period) {
                for (int weekday = 1; weekday <= kWeekdays; ++weekday) {
                    const int slot = slotOf(weekday, period);
                    if (week.subjects[slot].isEmpty())
                        continue;
                    appendRow(out, {week.code, weekdayName(weekday), QString::number(period), week.subjects[slot],
                                    week.teacherAt(slot)});
                }
            }
            if (out.size() > (1 << 16)) {
                if (file.write(out) != out.size())
                    return ExportResult::failed(path, cannotWriteMessage(path, file));
                out.clear();
            }
        }
        if (file.write(out) != out.size())
            return ExportResult::failed(path, cannotWriteMessage(path, file));
        keepGoing(progress, total, total);
        return ExportResult::written(path);
    });
}

ExportResult writeTableCsv(const TableData &table, const QString &path)
{
    return writeAtomically(path, [&](QSaveFile &file) {
        QByteArray out("\xEF\xBB\xBF");
        appendRow(out, table.headings);
        for (const QStringList &row : table.rows)
            appendRow(out, row);
        if (file.write(out) != out.size())
            return ExportResult::failed(path, cannotWriteMessage(path, file));
        return ExportResult::written(path);
    });
}

} // namespace exporting
