#pragma once

#include "data/Week.h"
#include "domain/Lesson.h"

#include <QString>
#include <QVariantList>

#include <array>
#include <functional>

namespace db {
class Connection;
}

namespace domain {

// The two work tables the printed reports read: tempCT, a class's week as
// ten period rows of five weekday cells, and tempTT, a teacher's week with a
// subject and a class per cell. The choosers hold two connections: the
// rows a report prints without a table are read on the first, a fill reads
// and writes on the second, in its own transaction.
class WorkTables
{
public:
    using Cells = std::array<QString, week::kWeekdays>;

    WorkTables(db::Connection &reader, db::Connection &writer) : m_reader(reader), m_writer(writer) {}

    // Each empties its table and writes the ten period rows as one
    // transaction: a failure leaves the previous rows in place, never half
    // a week. An empty cell holds one blank. The transaction is of scratch
    // durability (db::Durability): a power cut may undo the last fill, never
    // a change the user made. Throws db::DbError.
    void fillClassTable(const QString &classCode);
    // A teacher booked in two or more classes at once gets every lesson in
    // the cell, joined by doubleBookingSeparator(): "1.1/1.2" beside
    // "数学/数学", so that whoever reads the table sees each lesson.
    void fillTeacherTable(const QString &teacher);

    // The ten rows a fill writes, as values in the columns of tableFields():
    // for printing a page without going through the table. Throws db::DbError.
    QList<QVariantList> classPeriodRows(const QString &classCode) const;
    QList<QVariantList> teacherPeriodRows(const QString &teacher) const;
    static QStringList classTableFields();
    static QStringList teacherTableFields();
    static QString doubleBookingSeparator() { return QStringLiteral("/"); }

    // The class's lessons by period; within a period, in stored order.
    Lessons classLessonsByPeriod(const QString &classCode) const;

    // Turns lessons ordered by period into exactly ten period rows, handed to
    // writePeriod in order 1 to 10 with the cells take filled for that
    // period. A later lesson in the same cell wins. Lessons outside the week
    // are passed over; a stray order never runs past period ten.
    template <typename CellsT>
    static void assembleTenPeriods(const Lessons &lessons, const CellsT &blank,
                                   const std::function<void(CellsT &, const Lesson &)> &take,
                                   const std::function<void(int period, const CellsT &)> &writePeriod);

private:
    db::Connection &m_reader;
    db::Connection &m_writer;
};

template <typename CellsT>
void WorkTables::assembleTenPeriods(const Lessons &lessons, const CellsT &blank,
                                    const std::function<void(CellsT &, const Lesson &)> &take,
                                    const std::function<void(int period, const CellsT &)> &writePeriod)
{
    CellsT cells = blank;
    int period = 1;
    for (const Lesson &lesson : lessons) {
        if (!week::isPeriod(lesson.period) || !week::isWeekday(lesson.weekday))
            continue;
        // "<" rather than "!=" keeps a stray order from running past period ten.
        while (period < lesson.period) {
            writePeriod(period, cells);
            cells = blank;
            ++period;
        }
        take(cells, lesson);
    }
    writePeriod(period, cells);
    cells = blank;
    while (period < week::kPeriods) {
        ++period;
        writePeriod(period, cells);
    }
}

} // namespace domain
