#include "data/Connection.h"
#include "data/LookupIndexes.h"

#include "data/AppFolder.h"
#include "data/FileCheck.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/ServerSeat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace db {

namespace {

std::atomic<int> g_connectionCounter{0};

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
    if (const QString server = serverDescriptionFor(folder); !server.isEmpty())
        return server;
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
    if (const QString server = serverOf(connectionString); !server.isNull()) {
        openServer(server);
        return;
    }

    const QString source = dataSourceOf(connectionString);
    if (source.isEmpty())
        throw DbError(DbError::Kind::FileMissing, QStringLiteral("no data source in the connection description"));
    const QString path = resolveDatabaseFile(source);

    const QFileInfo info(path);
    if (!info.exists())
        throw DbError(DbError::Kind::FileMissing, QStringLiteral("the file does not exist"), path);
    if (!info.isFile())
        throw DbError(DbError::Kind::FileUnreadable, QStringLiteral("not a file"), path);
    // The engine would take an empty file for an empty database.
    if (info.size() == 0)
        throw DbError(DbError::Kind::NotADatabase, QStringLiteral("the file is empty"), path);

    m_session = sqliteEngine().open(path);
    m_path = path;
    m_open = true;

    try {
        verifySchema(*m_session);
        // Durable commits: a saved class survives a power cut.
        m_session->run(QStringLiteral("PRAGMA synchronous=FULL"));
        // Every window holds a connection of its own, and each would keep
        // up to 2 MB of pages it has read. Its reads are indexed and touch a
        // few pages; whole-school reads stream the file, which the system
        // keeps in its own cache once for all of them.
        m_session->run(QStringLiteral("PRAGMA cache_size=-512"));
        addMissingLookupIndexes(*m_session);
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
        Query &mode = m_session->run(QStringLiteral("PRAGMA journal_mode"));
        const bool wal = mode.next() && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        mode.finish();
        if (!wal) {
            Query &set = m_session->run(QStringLiteral("PRAGMA journal_mode=WAL"));
            set.next();
            set.finish();
        }
    } catch (const DbError &) {
    }
}

void Connection::openServer(const QString &conninfo)
{
    const Engine *engine = serverEngine();
    if (!engine)
        throw DbError(DbError::Kind::FileUnreadable, QStringLiteral("this program has no database server engine"));
    m_session = engine->open(conninfo);
    m_path = m_session->location();
    m_server = true;
    m_open = true;
    try {
        verifySchema(*m_session);
    } catch (...) {
        Close();
        throw;
    }
}

bool Connection::Close() noexcept
{
    if (!m_open)
        return false;
    m_open = false;
    m_server = false;
    // A transaction left open is undone; the engine would do so on close.
    m_session->rollback();
    m_session->close();
    m_session.reset();
    return true;
}

Session &Connection::session() const
{
    if (!m_open)
        throw DbError(DbError::Kind::NotOpen, QStringLiteral("the connection is not open"), m_path);
    return *m_session;
}

Recordset Connection::Execute(const QString &sql, const QVariantList &params)
{
    Recordset rs;
    rs.Open(sql, *this, CursorType::ForwardOnly, LockType::ReadOnly, params);
    return rs;
}

Query &Connection::run(const QString &sql, const QVariantList &params)
{
    Session &s = session();
    return s.run(s.dialect().translate(sql), params);
}

bool Connection::isReadOnly() const
{
    if (m_server)
        return m_open && m_session->refusesWrites();
    if (m_path.isEmpty())
        return false;
    // A write also needs the folder, for the journal beside the file.
    return !QFileInfo(m_path).isWritable() || !QFileInfo(QFileInfo(m_path).absolutePath()).isWritable();
}

bool checkDatabase(const QString &folder)
{
    // Two spellings, a damaged file or a journal of another file: refused
    // before any connection could write into it.
    const QString path = resolveDatabaseFile(databaseFilePath(folder));
    if (QFileInfo(path).isFile() && QFileInfo(path).size() > 0) {
        try {
            checkFileBeforeUse(path);
        } catch (const DbError &error) {
            // Who holds the file, or a full disk, is said as the windows say it.
            if (error.kind() == DbError::Kind::Locked || error.kind() == DbError::Kind::DiskFull)
                throw DbError(error.kind(), QStringLiteral("opening"), error.path());
            throw;
        }
    }
    Connection probe;
    try {
        probe.Open(windowConnectionString(folder));
    } catch (const DbError &error) {
        if (error.kind() == DbError::Kind::Locked || error.kind() == DbError::Kind::DiskFull)
            throw DbError(error.kind(), QStringLiteral("opening"), error.path());
        throw;
    }
    const bool writable = !probe.isReadOnly();
    probe.Close();
    return writable;
}

} // namespace db
