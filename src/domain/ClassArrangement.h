#pragma once

#include "data/Week.h"

#include <QString>
#include <QStringList>

#include <QHash>
#include <QVariantList>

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
    // both, teachers first. The rows read are kept as what the window shows,
    // for the stale check of a later save.
    QStringList teachersOf(const QString &classCode, const QStringList &subjects) const;
    Week weekOf(const QString &classCode) const;
    Loaded load(const QString &classCode, const QStringList &subjects) const;

    // Keeps the class's stored rows as they are now, as what the window
    // shows (teachersOf, weekOf and load do so with the rows they read). A later save of the class first checks,
    // inside its transaction, that the rows are still these.
    void remember(const QString &classCode) const;

    // Each rewrites one table's rows of the class as one transaction: a
    // failure leaves the previous rows in place. Texts are stored trimmed;
    // a subject without a teacher and an empty slot get no row. When the
    // class was remembered and another seat has since changed that table's
    // rows, nothing is written and DbError::Kind::Stale is thrown, its
    // message naming the class and the table; the kept rows stay as they
    // were, so saving again is refused until the class is read again.
    void saveTeachers(const QString &classCode, const QStringList &subjects, const QStringList &teachers);
    void saveTimetable(const QString &classCode, const Week &cells);

    using Rows = QList<QVariantList>;
    // The class's rows in each table in stored order, as this seat reads them now.
    Rows storedTeachers(const QString &classCode) const;
    Rows storedTimetable(const QString &classCode) const;

private:
    struct Seen
    {
        Rows teachers, timetable;
    };
    void checkUnchanged(const QString &classCode, bool teachers);

    db::Connection &m_connection;
    mutable QHash<QString, Seen> m_seen;
};

} // namespace domain
