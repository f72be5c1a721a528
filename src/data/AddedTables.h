#pragma once

#include "data/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

// A table the office agreed to add beside the six (class plans, arranging
// rules, locked lessons, the school calendar, the cover records). This is
// the one description of them: the stores make them from it, the file
// check knows them by it, and the copies between file and server carry
// every one of them that is there.
struct AddedTable
{
    enum class Order {
        Stored, // rows keep the order they were stored in (rowid; id on a server)
        Key,    // numbered by their own key column, iid (the file's rowid too)
        None,   // read ordered by their contents; the order stored means nothing
    };
    TableShape shape;         // name and columns in table order
    QStringList types;        // each column's type, in the file's spelling
    Order order = Order::Stored;
    QStringList indexes;      // create index statements, the same in both engines

    const QString &name() const { return shape.name; }
    bool isInteger(const QString &column) const;
    // The statements that make the table (if it is not there) and its indexes,
    // in the program's spelling (the server's dialect says them its way). A
    // server table gets the column that keeps its order: an identity id, or
    // the key numbered by the server itself.
    QStringList createStatements(bool onServer) const;
};

// Every added table, in the order the copies take them.
const QList<AddedTable> &addedTables();
// The one of that name (any letter case), or nullptr.
const AddedTable *addedTable(const QString &name);
// The statements that make the named tables and their indexes, where they
// are not there yet.
QStringList createStatementsFor(const QStringList &tables, bool onServer);

} // namespace db
