#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {

class Session;

struct TableShape
{
    QString name;
    QStringList columns; // in table order
};

// The statements of schema.sql, the one description of the database.
QString schemaSql();

// The six tables with their columns in order, as schema.sql declares them.
const QList<TableShape> &expectedTables();

// Throws DbError(SchemaMismatch) unless every table of the schema is there
// with its columns in order (extra columns after them are ignored).
void verifySchema(Session &session);

// Makes an empty database file dataUse.mdb in the folder. Refuses to touch
// an existing file. Only the creator tool and tests call this: the program
// itself never creates the file or a table. Throws DbError.
void createDatabase(const QString &folder);

} // namespace db
