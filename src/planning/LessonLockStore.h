#pragma once

#include "planning/PlanTypes.h"

#include <QHash>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace planning {

// A lesson the office locked: the class keeps this subject at this slot
// when the automatic arrangement plans the class again.
struct LessonLock
{
    int slot = -1;
    QString subject; // as stored, trimmed

    friend bool operator==(const LessonLock &, const LessonLock &) = default;
};
using ClassLocks = QList<LessonLock>;

// The locked lessons, kept in lessonlock(cclasscode, itimew, itimen,
// csjname), one row per locked lesson. Like the plan table it is the
// feature's own: it exists only once the office agreed to add it (or the
// creator tool made the file); without it nothing is locked and nothing
// else changes. A lock names its subject: once the class's week holds
// another subject at that slot, the lock no longer holds. Throws
// db::DbError.
class LessonLockStore
{
public:
    explicit LessonLockStore(db::Connection &connection);

    static const QString &tableName();

    bool hasTable() const;
    // Adds the table (and its lookup index) if it is missing; nothing else.
    void createTable();

    // Every class's locks, by folded class code, each in stored order;
    // empty without the table.
    QHash<QString, ClassLocks> all() const;

    // The slots of a week whose lesson is still the one locked there.
    static BusyWeek lockedIn(const ClassLocks &locks, const Week &week);

    // A class's locks to replace: those read, and the new ones.
    struct Change
    {
        QString classCode;
        ClassLocks asRead;
        ClassLocks locks;
    };
    // Replaces the classes' locks in one transaction, under each class's
    // lock (the same unit as its week's writer). A class whose stored locks
    // are no longer those read is refused with domain::StaleChange and
    // nothing is written.
    void write(const QList<Change> &changes);

private:
    ClassLocks locksOf(const QString &classCode) const;

    db::Connection &m_connection;
};

} // namespace planning
