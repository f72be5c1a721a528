/*
 * Creates the database file and checks existing ones, both against the same schema text. The
 * expected tables and columns are not listed by hand: the schema is run in an in-memory database,
 * which is then asked what it contains. verifySchema compares a session with that result, and
 * createDatabase runs the same statements on a new file, adding the lookup indexes.
 */
#include "data/Schema.h"

#include "SchemaText.h"
#include "data/AppFolder.h"
#include "data/DbError.h"
#include "data/LookupIndexes.h"
#include "data/SqliteEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace db {

namespace {

QStringList schemaStatements()
{
    // Comments go first because a semicolon inside one would split a statement. The split knows
    // nothing of quoting, so the schema text must not hold "--" or ";" within a literal or a
    // trigger body.
    QString text = schemaSql();
    // Drop comments, then split into statements.
    text.remove(QRegularExpression(QStringLiteral("--[^\n]*")));
    QStringList statements;
    for (const QString &part : text.split(QLatin1Char(';'))) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty())
            statements << statement;
    }
    return statements;
}

void runAll(Session &session, const QStringList &statements)
{
    for (const QString &statement : statements)
        session.run(statement);
}

QList<TableShape> readShapes()
{
    const std::unique_ptr<Session> memory = openSqliteInMemory();
    runAll(*memory, schemaStatements());
    // The names are gathered in full before columnsOf puts further questions to the same session.
    QStringList names;
    Query &tables = memory->run(QStringLiteral("select name from sqlite_master where type = 'table' order by rowid"));
    while (tables.next())
        names << tables.value(0).toString();
    QList<TableShape> shapes;
    for (const QString &name : std::as_const(names))
        shapes << TableShape{name, memory->columnsOf(name)};
    return shapes;
}

} // namespace

QString schemaSql()
{
    return QString::fromUtf8(detail::kSchemaSql);
}

const QList<TableShape> &expectedTables()
{
    // Built on the first call and shared afterwards; if building throws, the next call tries
    // again.
    static const QList<TableShape> shapes = readShapes();
    return shapes;
}

void verifySchema(Session &session)
{
    for (const TableShape &shape : expectedTables()) {
        const QStringList actual = session.columnsOf(shape.name);
        if (actual.isEmpty())
            throw DbError(DbError::Kind::SchemaMismatch,
                          QStringLiteral("缺少表 %1。").arg(shape.name), session.location());
        for (qsizetype i = 0; i < shape.columns.size(); ++i) {
            // The size test comes first, so a table with too few columns is reported rather than
            // read past its end. Expecting a, b and finding a, c, b fails at column 2.
            if (i >= actual.size() || actual.at(i).compare(shape.columns.at(i), Qt::CaseInsensitive) != 0)
                throw DbError(DbError::Kind::SchemaMismatch,
                              QStringLiteral("表 %1 的第 %2 列应为 %3。").arg(shape.name).arg(i + 1).arg(shape.columns.at(i)),
                              session.location());
        }
    }
}

void createDatabase(const QString &folder)
{
    // Any spelling of the name is the database: a second one beside it
    // would split the program's windows between two files.
    const QStringList existing = databaseSpellings(folder);
    // These refusals stand outside the try block, because the cleanup at the end deletes the file
    // at the path and must not reach one that was there before.
    if (!existing.isEmpty())
        throw DbError(DbError::Kind::AlreadyExists, QStringLiteral("the file already exists"), existing.first());
    const QString path = databaseFilePath(folder);
    if (!QFileInfo(folder).isDir())
        throw DbError(DbError::Kind::FileUnreadable, QStringLiteral("the folder does not exist"), path);

    QString failure;
    try {
        const std::unique_ptr<Session> session = createSqliteFile(path);
        // SQLite cannot switch to WAL inside a transaction, so this precedes begin. The mode is
        // stored in the file and holds for later connections.
        Query &mode = session->run(QStringLiteral("PRAGMA journal_mode=WAL"));
        mode.next();
        mode.finish();
        // One transaction, so the tables and indexes appear together or not at all.
        session->begin();
        runAll(*session, schemaStatements());
        runAll(*session, lookupIndexSql(session->dialect()));
        session->commit();
        session->close();
        return;
    } catch (const DbError &e) {
        failure = e.detail();
    }
    // The session ended with the try block, so it no longer holds the file open. The -wal and -shm
    // files are SQLite's companions to a WAL database and go with it.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    throw DbError(DbError::Kind::FileUnreadable, failure, path);
}

} // namespace db
