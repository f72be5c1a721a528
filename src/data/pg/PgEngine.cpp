#include "data/pg/PgEngine.h"

#include "data/ServerSeat.h"
#include "data/pg/PgSchema.h"
#include "data/pg/PgSession.h"

#include <optional>
#include <unordered_map>

namespace pg {

namespace {

class ServerDialect final : public db::Dialect
{
public:
    QString translate(const QString &jetSql) const override { return m_dialect.translate(jetSql); }
    QString rowKey() const override { return m_dialect.rowKey(); }
    QString caseBlind(const QString &expression) const override { return m_dialect.caseBlind(expression); }
    QString trimmed(const QString &expression) const override { return m_dialect.trimmed(expression); }

private:
    PgDialect m_dialect;
};

const ServerDialect &serverDialect()
{
    static const ServerDialect dialect;
    return dialect;
}

class ServerQuery final : public db::Query
{
public:
    explicit ServerQuery(PgQuery &query) : m_query(query) {}
    void run(const QVariantList &params) override { m_query.run(params); }
    bool next() override { return m_query.next(); }
    void finish() override { m_query.finish(); }
    int columnCount() const override { return m_query.columnCount(); }
    QString columnName(int column) const override { return m_query.columnName(column); }
    QVariant value(int column) const override { return m_query.value(column); }

private:
    PgQuery &m_query;
};

class ServerSession final : public db::Session
{
public:
    explicit ServerSession(std::unique_ptr<PgSession> session) : m_session(std::move(session)) {}
    ~ServerSession() override { close(); }

    const db::Dialect &dialect() const override { return serverDialect(); }
    const QString &location() const override { return m_session->location(); }

    db::Query &run(const QString &sql, const QVariantList &params) override
    {
        PgQuery &query = m_session->run(sql, params);
        auto &adapter = m_queries[&query];
        if (!adapter)
            adapter = std::make_unique<ServerQuery>(query);
        return *adapter;
    }
    qint64 lastInsertId() const override { return m_session->lastInsertId(); }

    void begin() override { m_session->begin(); }
    void commit() override { m_session->commit(); }
    void rollback() noexcept override { m_session->rollback(); }
    bool inTransaction() const override { return m_session->inTransaction(); }
    QStringList columnsOf(const QString &table) override { return m_session->columnsOf(table); }

    void close() noexcept override
    {
        m_queries.clear();
        if (m_session)
            m_session->close();
    }

    bool refusesWrites() override
    {
        if (!m_mayChange.has_value())
            m_mayChange = mayChange(*m_session);
        return !*m_mayChange;
    }

    void lockUnit(const QString &unit) override
    {
        // Held to the end of the transaction: the second saver of the same
        // unit reads what the first committed, and finds it changed.
        m_session->run(QStringLiteral("select pg_advisory_xact_lock(hashtext(?))"), {unit}).finish();
    }

private:
    std::unique_ptr<PgSession> m_session;
    std::unordered_map<PgQuery *, std::unique_ptr<ServerQuery>> m_queries;
    std::optional<bool> m_mayChange;
};

class ServerEngine final : public db::Engine
{
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    const db::Dialect &dialect() const override { return serverDialect(); }
    std::unique_ptr<db::Session> open(const QString &location) const override
    {
        return std::make_unique<ServerSession>(PgSession::open(location));
    }
};

} // namespace

const db::Engine &serverEngine()
{
    static const ServerEngine engine;
    return engine;
}

void installServerEngine()
{
    db::setServerEngine(&serverEngine());
}

} // namespace pg
