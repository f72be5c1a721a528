#include "data/Connection.h"

#include "data/AppFolder.h"
#include "data/JetDialect.h"
#include "data/Recordset.h"
#include "data/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>

namespace db {

namespace {

int g_connectionCounter = 0;

QString resolveCaseInsensitive(const QString &path)
{
    const QFileInfo info(path);
#ifndef Q_OS_WIN
    if (info.exists())
        return info.absoluteFilePath();
#endif
    // The old files spell the name in varying case; on a case-sensitive file
    // system the data environment must still reach the windows' file. Windows
    // reaches it in any case; there it is named as it is spelled on disk.
    const QDir dir = info.absoluteDir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(entry);
    }
    return info.absoluteFilePath();
}

// Names a file the engine refused for what it is. Only called once the
// engine has let go of the file: opening and closing a descriptor of a file
// drops every lock this process holds on it, also those of other open
// connections, which would let another program checkpoint under their feet.
DbError classifyForeignFile(const QString &path, const DbError &engineError)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DbError(DbError::Kind::FileUnreadable, file.errorString(), path);
    const QByteArray head = file.read(100);
    const QByteArray jetMark = head.mid(4, 15);
    if (jetMark == "Standard Jet DB" || jetMark == "Standard ACE DB")
        return DbError(DbError::Kind::ForeignFormat, QStringLiteral("an Access (Jet) database file"), path);
    return engineError;
}

} // namespace

QString windowConnectionString(const QString &folder)
{
    return QStringLiteral("provider=Microsoft.Jet.OLEDB.4.0; data source= ")
           + QDir::toNativeSeparators(databaseFilePath(folder));
}

QString dataSourceOf(const QString &connectionString)
{
    const QStringList parts = connectionString.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed();
        if (key.compare(QLatin1String("data source"), Qt::CaseInsensitive) == 0)
            return QDir::fromNativeSeparators(part.mid(eq + 1).trimmed());
    }
    return {};
}

Connection::Connection()
    : m_name(QStringLiteral("tarnwell-%1").arg(++g_connectionCounter))
{
}

Connection::~Connection()
{
    Close();
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

void Connection::Open()
{
    Open(m_connectionString);
}

void Connection::Open(const QString &connectionString, const QString &userId, const QString &password)
{
    Q_UNUSED(userId)
    Q_UNUSED(password)
    if (m_open)
        Close();
    m_connectionString = connectionString;

    const QString source = dataSourceOf(connectionString);
    if (source.isEmpty())
        throw DbError(DbError::Kind::FileMissing, QStringLiteral("no data source in the connection description"));
    const QString path = resolveCaseInsensitive(source);

    const QFileInfo info(path);
    if (!info.exists())
        throw DbError(DbError::Kind::FileMissing, QStringLiteral("the file does not exist"), path);
    if (!info.isFile())
        throw DbError(DbError::Kind::FileUnreadable, QStringLiteral("not a file"), path);
    // The engine would take an empty file for an empty database.
    if (info.size() == 0)
        throw DbError(DbError::Kind::NotADatabase, QStringLiteral("the file is empty"), path);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // mode=rw: a missing file is an error, never created.
        db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            const QSqlError err = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            DbError::Kind kind = errorKindOf(err.nativeErrorCode().toInt());
            if (kind == DbError::Kind::Statement)
                kind = DbError::Kind::FileUnreadable;
            throw DbError(kind, err.text(), path);
        }
    }
    {
        const QVariant handle = QSqlDatabase::database(m_name, false).driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_handle = *static_cast<sqlite3 *const *>(handle.constData());
    }
    m_path = path;
    m_open = m_handle != nullptr;
    if (!m_open) {
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(DbError::Kind::FileUnreadable, QStringLiteral("the SQLite driver gave no handle"), path);
    }
    m_alive = std::make_shared<int>(0);

    try {
        verifySchema(*this);
        // Durable commits: a saved class survives a power cut.
        exec(QStringLiteral("PRAGMA synchronous=FULL"));
    } catch (const DbError &error) {
        Close();
        if (error.kind() == DbError::Kind::NotADatabase)
            throw classifyForeignFile(path, DbError(DbError::Kind::NotADatabase,
                                                    QStringLiteral("not an SQLite database file"), path));
        throw;
    } catch (...) {
        Close();
        throw;
    }
    // Several connections of the one process write the file in turn; WAL
    // lets the readers go on meanwhile. A file that refuses it still works.
    try {
        Statement &mode = run(QStringLiteral("PRAGMA journal_mode"), {});
        const bool wal = mode.next() && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        mode.finish();
        if (!wal) {
            Statement &set = run(QStringLiteral("PRAGMA journal_mode=WAL"), {});
            set.next();
            set.finish();
        }
    } catch (const DbError &) {
    }
}

void Connection::dropCache()
{
    // Every statement goes before the engine may close the file.
    m_prepared.clear();
}

bool Connection::Close() noexcept
{
    if (!m_open)
        return false;
    m_open = false;
    m_alive.reset();
    m_txDepth = 0;
    m_handle = nullptr;
    try {
        dropCache();
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    } catch (...) {
        return false;
    }
    return true;
}

void Connection::checkOpen() const
{
    if (!m_open)
        throw DbError(DbError::Kind::NotOpen, QStringLiteral("the connection is not open"), m_path);
}

Statement &Connection::run(const QString &sqliteSql, const QVariantList &params)
{
    checkOpen();
    auto it = m_prepared.find(sqliteSql);
    if (it == m_prepared.end())
        it = m_prepared.emplace(sqliteSql, std::make_unique<Statement>(m_handle, sqliteSql, m_path)).first;
    Statement &statement = *it->second;
    statement.run(params);
    return statement;
}

void Connection::exec(const QString &sqliteSql)
{
    Statement &statement = run(sqliteSql, {});
    if (statement.isSelect()) {
        while (statement.next()) {
        }
    }
}

Recordset Connection::Execute(const QString &sql, const QVariantList &params)
{
    Recordset rs;
    rs.openOn(*this, sql, params, CursorType::ForwardOnly, LockType::ReadOnly);
    return rs;
}

bool Connection::isReadOnly() const
{
    if (m_path.isEmpty())
        return false;
    // A write also needs the folder, for the journal beside the file.
    return !QFileInfo(m_path).isWritable() || !QFileInfo(QFileInfo(m_path).absolutePath()).isWritable();
}

bool checkDatabase(const QString &folder)
{
    Connection probe;
    probe.Open(windowConnectionString(folder));
    const bool writable = !probe.isReadOnly();
    probe.Close();
    return writable;
}

} // namespace db
