#include "data/Schema.h"

#include "SchemaText.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/DbError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace db {

namespace {

QStringList schemaStatements()
{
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

void runAll(QSqlDatabase &database, const QStringList &statements, const QString &path)
{
    for (const QString &statement : statements) {
        QSqlQuery query(database);
        if (!query.exec(statement))
            throw DbError(DbError::Kind::Statement, query.lastError().text(), path);
    }
}

QList<TableShape> readShapes()
{
    const QString name = QStringLiteral("tarnwell-schema-shapes");
    QList<TableShape> shapes;
    {
        QSqlDatabase memory = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        memory.setDatabaseName(QStringLiteral(":memory:"));
        if (!memory.open())
            throw DbError(DbError::Kind::Statement, memory.lastError().text());
        runAll(memory, schemaStatements(), {});
        QSqlQuery tables(memory);
        tables.exec(QStringLiteral("select name from sqlite_master where type = 'table' order by rowid"));
        while (tables.next()) {
            TableShape shape;
            shape.name = tables.value(0).toString();
            QSqlQuery info(memory);
            info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(shape.name));
            while (info.next())
                shape.columns << info.value(1).toString();
            shapes << shape;
        }
        memory.close();
    }
    QSqlDatabase::removeDatabase(name);
    return shapes;
}

} // namespace

QString schemaSql()
{
    return QString::fromUtf8(detail::kSchemaSql);
}

const QList<TableShape> &expectedTables()
{
    static const QList<TableShape> shapes = readShapes();
    return shapes;
}

void verifySchema(Connection &connection)
{
    for (const TableShape &shape : expectedTables()) {
        Statement &info = connection.run(QStringLiteral("PRAGMA table_info(%1)").arg(shape.name), {});
        QStringList actual;
        while (info.next())
            actual << info.value(1).toString();
        if (actual.isEmpty())
            throw DbError(DbError::Kind::SchemaMismatch,
                          QStringLiteral("缺少表 %1。").arg(shape.name), connection.filePath());
        for (qsizetype i = 0; i < shape.columns.size(); ++i) {
            if (i >= actual.size() || actual.at(i).compare(shape.columns.at(i), Qt::CaseInsensitive) != 0)
                throw DbError(DbError::Kind::SchemaMismatch,
                              QStringLiteral("表 %1 的第 %2 列应为 %3。").arg(shape.name).arg(i + 1).arg(shape.columns.at(i)),
                              connection.filePath());
        }
    }
}

void createDatabase(const QString &folder)
{
    const QString path = databaseFilePath(folder);
    if (QFileInfo::exists(path))
        throw DbError(DbError::Kind::AlreadyExists, QStringLiteral("the file already exists"), path);
    if (!QFileInfo(folder).isDir())
        throw DbError(DbError::Kind::FileUnreadable, QStringLiteral("the folder does not exist"), path);

    const QString name = QStringLiteral("tarnwell-create");
    bool ok = false;
    QString failure;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        if (database.open()) {
            try {
                QSqlQuery wal(database);
                wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
                wal.finish();
                QStringList statements = schemaStatements();
                statements.prepend(QStringLiteral("BEGIN"));
                statements.append(QStringLiteral("COMMIT"));
                runAll(database, statements, path);
                ok = true;
            } catch (const DbError &e) {
                failure = e.detail();
            }
            database.close();
        } else {
            failure = database.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        throw DbError(DbError::Kind::FileUnreadable, failure, path);
    }
}

} // namespace db
