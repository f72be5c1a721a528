#pragma once

#include "data/DbError.h"
#include "data/Engine.h"
#include "data/Recordset.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace db {

// The description every window opens its connection with.
QString windowConnectionString(const QString &folder);

// The file a connection description names ("data source=..."), empty if none.
QString dataSourceOf(const QString &connectionString);

// One connection to the database file, in the manner of ADO's Connection.
// Every window owns one (the report choosers two); each has a name of its own
// so that several stay open side by side in the one process.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setConnectionString(const QString &connectionString) { m_connectionString = connectionString; }
    const QString &connectionString() const { return m_connectionString; }

    // Opens the file the description names. The file must already exist and
    // hold the six tables: nothing is ever created. Throws DbError.
    void Open(const QString &connectionString, const QString &userId = {}, const QString &password = {});
    void Open();

    // Ends the connection. Returns false when there was nothing to close or
    // the close failed; callers releasing resources ignore that.
    bool Close() noexcept;

    bool isOpen() const { return m_open; }

    // Runs one statement with its values bound in order. A select yields a
    // read-only snapshot of its rows; any other statement an empty, closed set.
    Recordset Execute(const QString &sql, const QVariantList &params = {});
    // The same statement straight on the session, in the engine's spelling:
    // its rows are stepped through once, not kept as a row set, for reads
    // and writes run many times a click. The query stays the session's.
    Query &run(const QString &sql, const QVariantList &params = {});

    // The database file this connection reaches.
    const QString &filePath() const { return m_path; }
    // True when the file or its folder refuses writes: reading works, every
    // change fails with DbError::Kind::ReadOnly.
    bool isReadOnly() const;
    const QString &name() const { return m_name; }

    // The engine session every statement of this connection goes through.
    // Throws DbError(NotOpen) when the connection is closed.
    Session &session() const;
    // For a row set that may outlive its connection: it fails cleanly
    // instead of reaching a closed session.
    std::weak_ptr<Session> sessionRef() const { return m_session; }

private:
    void openServer(const QString &conninfo);

    QString m_name;
    QString m_connectionString;
    QString m_path;
    bool m_open = false;
    bool m_server = false;
    std::shared_ptr<Session> m_session;
};

// Opens and closes a connection to the folder's database, to say early and
// clearly what is wrong with the file. Throws DbError; returns false when
// the file can be read but not written.
bool checkDatabase(const QString &folder);

} // namespace db
