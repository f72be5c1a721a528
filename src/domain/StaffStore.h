#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>

namespace db {
class Connection;
class Recordset;
}

namespace domain {

// The teaching staff as the lists of the other windows see it.
class StaffStore
{
public:
    explicit StaffStore(db::Connection &connection) : m_connection(connection) {}

    // Every name as stored, in table order: duplicates and surrounding
    // blanks stay, so a list mirrors the staff table row for row. Throws
    // db::DbError.
    QStringList names() const;

    // A teacher's fields in table order: name, age, details. A null field
    // is left empty.
    using Fields = std::array<QVariant, 3>;

    // Opens the staff rows the teacher window browses and edits, in table
    // order. Throws db::DbError.
    void openRows(db::Recordset &rows) const;

    // The first teacher of that name in table order (compared without
    // regard to case), its fields as texts. A lookup that cannot run finds
    // nothing, like one that finds nothing.
    std::optional<std::array<QString, 3>> lookup(const QString &name) const;

    // Writes a new teacher at the end of the rows and the table (the edit
    // already begun with AddNew, or a new one), under the staff's lock.
    // Throws db::DbError.
    void add(db::Recordset &rows, const Fields &fields) const;

    // Saves a change to the teacher at row index: the changed teacher is
    // written as a new row at the end and the old row goes, both or neither,
    // so a failure never leaves the teacher twice. Afterwards the new row is
    // current. On failure the rows are read again with row index current,
    // and the DbError is thrown on.
    void changeSave(db::Recordset &rows, int index, const Fields &fields) const;

    static const QString &namesSql();

    // The lock every writer of new staff rows takes (db::Session::lockUnit),
    // so that one that checks the names first sees all the others stored.
    static const QString kUnit;

private:
    db::Connection &m_connection;
};

} // namespace domain
