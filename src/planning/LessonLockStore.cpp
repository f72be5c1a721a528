#include "planning/LessonLockStore.h"

#include "data/AddedTables.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/ServerSeat.h"
#include "data/Transaction.h"
#include "domain/ClassWeekWriter.h"

#include <algorithm>

namespace planning {

namespace {

const auto kTable = QStringLiteral("lessonlock");
const auto kAllLocks = QStringLiteral("select cclasscode, itimew, itimen, csjname from lessonlock order by rowid");
const auto kLocksOfClass =
    QStringLiteral("select itimew, itimen, csjname from lessonlock where cclasscode = ? order by rowid");
const auto kDeleteLocks = QStringLiteral("delete * from lessonlock where cclasscode = ?");
const auto kInsertLock =
    QStringLiteral("insert into lessonlock (cclasscode, itimew, itimen, csjname) values (?, ?, ?, ?)");

} // namespace

LessonLockStore::LessonLockStore(db::Connection &connection)
    : m_connection(connection)
{
}

const QString &LessonLockStore::tableName()
{
    return kTable;
}

bool LessonLockStore::hasTable() const
{
    return !m_connection.session().columnsOf(kTable).isEmpty();
}

void LessonLockStore::createTable()
{
    // On a server the locks keep their order in an identity column, which
    // the statements' rowid names there.
    const bool onServer = !db::serverOf(m_connection.connectionString()).isNull();
    db::Transaction transaction(m_connection);
    for (const QString &statement : db::createStatementsFor({kTable}, onServer))
        m_connection.Execute(statement);
    transaction.commit();
}

QHash<QString, ClassLocks> LessonLockStore::all() const
{
    QHash<QString, ClassLocks> locks;
    if (!hasTable())
        return locks;
    db::Recordset rs = m_connection.Execute(kAllLocks);
    for (; !rs.eof(); rs.MoveNext()) {
        const int slot = week::slotOfStored(rs.value(1), rs.value(2));
        if (slot >= 0)
            locks[foldName(rs.text(0))].append({slot, rs.text(3).trimmed()});
    }
    return locks;
}

ClassLocks LessonLockStore::locksOf(const QString &classCode) const
{
    ClassLocks locks;
    db::Recordset rs = m_connection.Execute(kLocksOfClass, {classCode});
    for (; !rs.eof(); rs.MoveNext()) {
        const int slot = week::slotOfStored(rs.value(0), rs.value(1));
        if (slot >= 0)
            locks.append({slot, rs.text(2).trimmed()});
    }
    return locks;
}

BusyWeek LessonLockStore::lockedIn(const ClassLocks &locks, const Week &week)
{
    BusyWeek locked;
    for (const LessonLock &lock : locks) {
        if (lock.slot >= 0 && lock.slot < kSlots && !lock.subject.isEmpty()
            && foldName(week[lock.slot]) == foldName(lock.subject))
            locked.set(lock.slot);
    }
    return locked;
}

void LessonLockStore::write(const QList<Change> &changes)
{
    if (changes.isEmpty())
        return;
    QList<Change> ordered = changes;
    // Units are taken in one order by every writer: by the class's name key.
    std::sort(ordered.begin(), ordered.end(), [](const Change &a, const Change &b) {
        return domain::nameKey(a.classCode) < domain::nameKey(b.classCode);
    });
    db::Transaction transaction(m_connection);
    for (const Change &change : std::as_const(ordered))
        m_connection.session().lockUnit(domain::ClassWeekWriter::classUnit(change.classCode));
    for (const Change &change : std::as_const(ordered)) {
        const QString code = domain::normalizedCode(change.classCode);
        if (locksOf(code) != change.asRead)
            throw domain::StaleChange(domain::StaleChange::Part::Week, code, QString(), m_connection.filePath());
        m_connection.Execute(kDeleteLocks, {code});
        for (const LessonLock &lock : change.locks) {
            if (lock.slot >= 0 && lock.slot < kSlots && !lock.subject.trimmed().isEmpty())
                m_connection.Execute(kInsertLock, {code, weekdayOfSlot(lock.slot), periodOfSlot(lock.slot),
                                                   lock.subject.trimmed()});
        }
    }
    transaction.commit();
}

} // namespace planning
