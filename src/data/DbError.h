#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

namespace db {

// A failure of the data layer. The windows catch it and decide what to tell
// the user; the layer itself never shows anything.
class DbError : public std::exception
{
public:
    enum class Kind {
        FileMissing,      // no database file at the path
        FileUnreadable,   // exists but cannot be opened or read
        NotADatabase,     // not an SQLite file (random bytes, an empty file)
        ForeignFormat,    // an Access (Jet) database file
        SchemaMismatch,   // a table or column is missing
        Locked,           // another program holds the file
        ReadOnly,         // the file or its folder refuses writes
        DiskFull,         // no room left to write
        NoCurrentRecord,  // a row set has no current row
        NotUpdatable,     // a read-only row set was asked to change
        NotOpen,          // the connection or row set is not open
        AlreadyExists,    // the creator refuses to overwrite a file
        Statement,        // any other failure of a statement
        Stale,            // another seat changed what the window read; nothing was written
        TwoSpellings,     // two files named dataUse.mdb in different letter case
        Damaged,          // the file's pages fail the start-up check
        ForeignJournal,   // the -wal beside the file was written for another file
        Replaced,         // the path no longer names the file the program opened
    };

    DbError(Kind kind, QString detail, QString path = {});

    Kind kind() const noexcept { return m_kind; }
    const QString &detail() const noexcept { return m_detail; }
    const QString &path() const noexcept { return m_path; }

    // A sentence for the office: what is wrong, with which file, and the fix.
    QString userMessage() const;
    // Words of the failure's own that userMessage() gives instead (a server's
    // message names the server, a stale save names what changed).
    void setUserMessage(const QString &message) { m_message = message; }

    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_detail;
    QString m_path;
    QString m_message;
    QByteArray m_what;
};

// How to get back to a good file: the daily copies in backups/ beside it.
QString restoreAdvice(const QString &databasePath);

// The tool that makes an empty database, as the user would type it.
QString createDatabaseCommand(const QString &folder);

} // namespace db
