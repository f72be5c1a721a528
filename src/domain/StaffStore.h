#pragma once

#include <QStringList>

namespace db {
class Connection;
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

    static const QString &namesSql();

private:
    db::Connection &m_connection;
};

} // namespace domain
