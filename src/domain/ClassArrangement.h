#pragma once

#include "data/Week.h"

#include <QString>
#include <QStringList>

#include <array>

namespace db {
class Connection;
}

namespace domain {

// One class's teachers and week, keyed by class code ("3.2"): trclass holds
// a teacher per subject, classarray a subject per slot. Where a file holds
// several rows for one subject or slot, the first stored is the one read.
class ClassArrangement
{
public:
    using Week = std::array<QString, week::kSlots>;

    struct Loaded
    {
        QStringList teachers; // one per subject asked for, empty when none
        Week cells;
    };

    // The statement texts, as the layer runs them.
    struct Statements
    {
        QString teacherOfSubject, subjectOfSlot, deleteTeachers, insertTeacher, deleteSlots, insertSlot;
        QString teachersOfClass, slotsOfClass;
    };
    static const Statements &statements();

    explicit ClassArrangement(db::Connection &connection) : m_connection(connection) {}

    // Each throws db::DbError.
    QString teacherOf(const QString &classCode, const QString &subject) const;
    QString subjectOf(const QString &classCode, int slot) const;
    // A whole class in two reads, one range scan of each table's rows of the
    // class in stored order; each box gets exactly what teacherOf/subjectOf
    // would give it. teachersOf reads trclass, weekOf classarray; load is
    // both, teachers first.
    QStringList teachersOf(const QString &classCode, const QStringList &subjects) const;
    Week weekOf(const QString &classCode) const;
    Loaded load(const QString &classCode, const QStringList &subjects) const;

    // Each rewrites one table's rows of the class as one transaction: a
    // failure leaves the previous rows in place. Texts are stored trimmed;
    // a subject without a teacher and an empty slot get no row.
    void saveTeachers(const QString &classCode, const QStringList &subjects, const QStringList &teachers);
    void saveTimetable(const QString &classCode, const Week &cells);

private:
    db::Connection &m_connection;
};

} // namespace domain
