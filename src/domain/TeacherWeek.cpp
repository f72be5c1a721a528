#include "domain/TeacherWeek.h"

#include "data/Connection.h"
#include "data/Lessons.h"
#include "data/Week.h"

#include <array>

namespace domain {

Lessons TeacherWeek::read(const QString &sql, const QString &teacher) const
{
    // Straight from the session into plain values: the rows are read once,
    // not kept as a row set and then copied.
    db::Query &query = m_connection.run(sql, {teacher, teacher});
    const auto text = [&query](int column) {
        const QVariant value = query.value(column);
        return value.isNull() ? QString(QLatin1String("")) : value.toString();
    };
    Lessons lessons;
    while (query.next())
        lessons.append({text(0), text(1), query.value(2).toInt(), query.value(3).toInt()});
    return lessons;
}

Lessons TeacherWeek::lessons(const QString &teacher) const
{
    return read(db::lessonsOfTeacherSql(m_connection.session().dialect()), teacher);
}

Lessons TeacherWeek::lessonsByPeriod(const QString &teacher) const
{
    return read(db::lessonsOfTeacherByPeriodSql(m_connection.session().dialect()), teacher);
}

QList<int> TeacherWeek::doubleBookedSlots(const Lessons &lessons)
{
    std::array<int, week::kSlots> count{};
    for (const Lesson &lesson : lessons) {
        if (week::isWeekday(lesson.weekday) && week::isPeriod(lesson.period))
            ++count[week::slotOf(lesson.weekday, lesson.period)];
    }
    QList<int> cells;
    for (int slot = 0; slot < week::kSlots; ++slot) {
        if (count[slot] > 1)
            cells << slot;
    }
    return cells;
}

} // namespace domain
