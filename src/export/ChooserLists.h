#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace exporting {

// What a chooser of class and teacher timetables offers, read by a few
// aggregate statements instead of the school's whole week: the class codes
// and the staff with lessons, by the very rules SchoolTimetable applies.
struct ChooserLists
{
    // Every class code in trclass, or with a lesson in classarray, spelt as
    // first stored: by grade, then class (SchoolTimetable::classCodeLess).
    QStringList classCodes;
    // Staff members with at least one lesson, in staff order, trimmed; a
    // name on the list twice once.
    QStringList teachersWithLessons;

    // Throws db::DbError.
    static ChooserLists read(db::Connection &connection);

    // The grades present ("1", "2", …) in grade order.
    QStringList grades() const;
    // The codes of one grade (all of them for none) in class order.
    QStringList classCodesOf(const QString &grade = {}) const;

    // The grade part of a class code: what comes before the dot, trimmed.
    static QString gradeOf(const QString &classCode);
};

} // namespace exporting
