#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace pg {

class PgSession;

// What one table held after a copy, read back from the target and compared
// with what was read from the source.
struct TableTally
{
    QString table;
    qint64 rows = 0;
    QByteArray checksum; // SHA-256 over the rows in order, hex
};

struct CopyReport
{
    QList<TableTally> tables;
    QByteArray checksum; // over the six tables and every added table with rows, hex
};

// Called after each table with the table's name and its rows; returning
// false cancels the copy, which then leaves the target as it was.
using CopyProgress = std::function<bool(const QString &table, qint64 rows)>;

// Copies a school, the six tables and every table the office added that the
// source holds (db::addedTables(); made on the target where it has none),
// rows in their stored order, in one transaction on the target; reads the target back inside it and compares
// row counts and checksums before committing. Refuses a target that holds
// any row. Throws db::DbError (PgError for the server side); on any failure,
// a cancel or a mismatch, the target is left as it was.
//
// The file's folder: its dataUse.mdb is the source, or the target (an empty
// one is replaced, one with rows refused; see copyServerToNewFile).
CopyReport copyFileToServer(const QString &folder, PgSession &target, const CopyProgress &progress = {});
CopyReport copyServerToFile(PgSession &source, const QString &folder, const CopyProgress &progress = {});
// The server's school into a new database file at path, a backup that opens
// or restores anywhere: written in a hidden part folder beside it, read back
// and compared, and only then renamed over path. On a failure or a cancel
// path is as it was and nothing is left behind.
CopyReport copyServerToNewFile(PgSession &source, const QString &path, const CopyProgress &progress = {});

// Replaces the school on the server by the one in a backup file (a database
// file like dataUse.mdb): the server's school is first written to
// safetyFile (as copyServerToNewFile), then, in one transaction with the
// school's tables locked against writes, every row is replaced by the
// backup's, read back and compared before the commit. An added table the
// backup holds is made on the server if it has none (refused, naming it,
// when the role may not make tables); one the backup does not hold is
// left empty. The server's change triggers tell
// every seat. On any failure the server is left as it was (safetyFile may
// stay, a copy of it).
CopyReport restoreServerFromFile(PgSession &target, const QString &backupFile, const QString &safetyFile,
                                 const CopyProgress &progress = {});

// The same tallies of a school as it stands, without copying (for checking
// a backup against the server later).
CopyReport tallyServer(PgSession &session);
CopyReport tallyFile(const QString &folder);

} // namespace pg
