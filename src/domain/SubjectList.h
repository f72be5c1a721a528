#pragma once

#include "data/DbError.h"
#include "data/Recordset.h"

#include <QStringList>

namespace db {
class Connection;
}

namespace domain {

// This term's subjects: the rows as last read or written, kept while the
// subject window is open, and the rewrite of the whole list.
class SubjectList
{
public:
    // Where a save stopped; the window words its message from it.
    enum class Step { Begin, Check, Delete, Reopen, Write, Commit };

    class SaveFailure : public db::DbError
    {
    public:
        SaveFailure(const db::DbError &error, Step step, int index)
            : db::DbError(error), m_step(step), m_index(index) {}
        Step step() const { return m_step; }
        // For Step::Write, the position in the saved list of the name that failed.
        int index() const { return m_index; }

    private:
        Step m_step;
        int m_index;
    };

    explicit SubjectList(db::Connection &connection) : m_connection(connection) {}

    // Reads the rows afresh. Throws db::DbError.
    void read();
    void close() { m_rows.Close(); }
    const db::Recordset &rows() const { return m_rows; }

    // The first names in table order, at most limit of them (a row read as
    // null reads as empty). Empty when the rows are not open.
    QStringList names(int limit);

    // Replaces the list by names, in order, as one transaction: a failure
    // anywhere leaves the previous list whole and the kept rows read again
    // from the table. When the stored list is no longer the one last read
    // (another seat saved it since), nothing is written: SaveFailure at
    // Step::Check, of kind DbError::Kind::Stale. Throws SaveFailure.
    void save(const QStringList &names);

    static const QString &selectSql();

private:
    void checkUnchanged();

    db::Connection &m_connection;
    db::Recordset m_rows;
};

} // namespace domain
