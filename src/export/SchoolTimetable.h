#pragma once

#include "data/Week.h"
#include "domain/School.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace db {
class Connection;
}

namespace exporting {

// The week as every part of the program numbers it.
using week::kPeriods;
using week::kSlots;
using week::kWeekdays;
using week::slotOf;

// "星期一" … "星期五" for weekday 1 … 5.
QString weekdayName(int weekday);

// The name a teacher is matched by: the school's name key
// (domain::nameKey), so that "Zhou " and "zhou" are one person.
QString teacherKey(const QString &name);

// A subject of a class and its teacher, as stored in the class's assignment.
using SubjectTeacher = domain::SubjectTeacher;

struct ClassWeek
{
    QString code;
    domain::ClassWeek subjects;           // empty where the slot is free
    QList<SubjectTeacher> teachers;       // in the order they were assigned

    // The teacher of a subject in this class (subjects compare without
    // regard to case), empty if none.
    QString teacherOf(const QString &subject) const;
    QString teacherAt(int slot) const { return teacherOf(subjects[slot]); }
};

// One slot of one class; the teacher is the class's teacher of the subject.
using Lesson = domain::Lesson;

// A teacher's week (domain::TeacherLessons): here the lessons by period,
// then weekday, then class order.
using TeacherWeek = domain::TeacherLessons;

// A teacher booked in two or more classes in one slot.
struct Clash
{
    QString teacher;
    int weekday = 0;
    int period = 0;
    QList<Lesson> lessons; // one per class, in class order
};

// The whole school's week read at one moment, as plain values.
class SchoolTimetable
{
public:
    // Reads the four working tables. Throws db::DbError.
    static SchoolTimetable read(db::Connection &connection);

    // Every class code in trclass or classarray, in the class order
    // (domain::classLess).
    const QList<ClassWeek> &classes() const { return m_classes; }
    // Every staff member, in staff order; a name on the list twice once.
    const QList<TeacherWeek> &teachers() const { return m_teachers; }
    // Staff members with at least one lesson.
    QList<TeacherWeek> teachersWithLessons() const;
    // Every lesson of the school with a subject, in class order, then by
    // period and weekday.
    QList<Lesson> lessons() const;
    int lessonCount() const;
    // By period, then weekday, then teacher order of first appearance.
    const QList<Clash> &clashes() const { return m_clashes; }
    // True when the class's lesson in that slot belongs to a clash.
    bool isClash(int classIndex, int slot) const;

    const ClassWeek *classByCode(const QString &code) const;
    const TeacherWeek *teacherByName(const QString &name) const;

    // Builds the derived lists from classes and staff; read() calls it.
    static SchoolTimetable fromParts(QList<ClassWeek> classes, const QStringList &staff);

private:
    QList<ClassWeek> m_classes;
    QList<TeacherWeek> m_teachers;
    QList<Clash> m_clashes;
    QList<QList<bool>> m_clashAt; // [class][slot]
};

} // namespace exporting
