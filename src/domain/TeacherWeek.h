#pragma once

#include "domain/Lesson.h"

#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace domain {

// One teacher's lessons across every class: the trclass rows naming the
// teacher met with the class's classarray rows of that subject, each lesson
// once even when the name is on the staff list twice (see data/Lessons.h).
class TeacherWeek
{
public:
    explicit TeacherWeek(db::Connection &connection) : m_connection(connection) {}

    // The name is bound as given (a name stored oddly is found as it is
    // stored); callers pass it trimmed. Each throws db::DbError.
    Lessons lessons(const QString &teacher) const;          // in stored order
    Lessons lessonsByPeriod(const QString &teacher) const;  // by period, then stored order

    // The slots of the week holding more than one of the lessons, ascending.
    // Lessons outside the week are not counted.
    static QList<int> doubleBookedSlots(const Lessons &lessons);

private:
    Lessons read(const QString &sql, const QString &teacher) const;

    db::Connection &m_connection;
};

} // namespace domain
