#include "domain/TeacherWeek.h"

#include "data/Connection.h"
#include "data/Lessons.h"
#include "data/Week.h"

#include <array>

namespace domain {

Lessons TeacherWeek::read(const QString &sql, const QString &teacher) const
{
    db::Recordset rows = m_connection.Execute(sql, {teacher, teacher});
    Lessons lessons;
    lessons.reserve(rows.RecordCount());
    for (; !rows.eof(); rows.MoveNext())
        lessons.append({rows.text(0), rows.text(1), rows.value(2).toInt(), rows.value(3).toInt()});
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
