#include "data/pg/PgSession.h"

#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <cerrno>
#include <memory>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#include <sys/socket.h>
#endif

namespace {

// libpq's socket is a Winsock one on Windows: Winsock's poll and shutdown.
#ifdef _WIN32
using PollFd = WSAPOLLFD;
int pollOne(PollFd *fd, int timeoutMs) { return WSAPoll(fd, 1, timeoutMs); }
bool pollInterrupted() { return false; }
void cutSocket(int socket) { ::shutdown(SOCKET(socket), SD_BOTH); }
#else
using PollFd = pollfd;
int pollOne(PollFd *fd, int timeoutMs) { return ::poll(fd, 1, timeoutMs); }
bool pollInterrupted() { return errno == EINTR; }
void cutSocket(int socket) { ::shutdown(socket, SHUT_RDWR); }
#endif

} // namespace

namespace pg {

namespace {

// Type numbers of the server's built-in types (pg_type.oid).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

QString fromUtf8(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString errorText(const PGconn *conn, const PGresult *result)
{
    QString text = result ? fromUtf8(PQresultErrorMessage(result)) : QString();
    if (text.trimmed().isEmpty() && conn)
        text = fromUtf8(PQerrorMessage(conn));
    return text.trimmed();
}

// The statement inserts into one of the school's tables and asks for
// nothing back: the new row's id is fetched along with it.
bool wantsInsertId(const QString &serverSql)
{
    static const QRegularExpression insertRe(QStringLiteral(R"(^\s*insert\s+into\s+([A-Za-z_][A-Za-z0-9_]*)\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression returningRe(QStringLiteral(R"(\breturning\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
    const auto m = insertRe.match(serverSql);
    return m.hasMatch() && isSchoolTable(m.captured(1)) && !returningRe.match(serverSql).hasMatch();
}

} // namespace

QString serverName(const PGconn *conn)
{
    if (!conn)
        return {};
    QString host = fromUtf8(PQhost(conn));
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        host = host.isEmpty() ? QStringLiteral("localhost") : host;
    const QString port = fromUtf8(PQport(conn));
    const QString database = fromUtf8(PQdb(conn));
    QString name = host;
    if (!port.isEmpty())
        name += QLatin1Char(':') + port;
    if (!database.isEmpty())
        name += QLatin1Char('/') + database;
    return name;
}

QString unsupportedVersionText(int serverVersion)
{
    if (serverVersion >= kMinimumServerVersion)
        return {};
    if (serverVersion >= 100000)
        return QStringLiteral("%1.%2").arg(serverVersion / 10000).arg(serverVersion % 10000);
    return QStringLiteral("%1.%2.%3").arg(serverVersion / 10000).arg(serverVersion / 100 % 100).arg(serverVersion % 100);
}

// ---------------------------------------------------------------- PgQuery

PgQuery::PgQuery(PgSession &session, QString serverSql, bool hiddenReturning)
    : m_session(session), m_serverSql(std::move(serverSql)), m_hiddenReturning(hiddenReturning)
{
    m_name = "tw" + QByteArray::number(++session.m_nextStatement);
}

PgQuery::~PgQuery()
{
    finish();
}

void PgQuery::prepare()
{
    PGconn *conn = m_session.m_conn;
    const QByteArray text = m_serverSql.toUtf8();
    PGresult *prepared = m_session.awaitResult(PQsendPrepare(conn, m_name.constData(), text.constData(), 0, nullptr));
    if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
        m_session.failWith(prepared);
    PQclear(prepared);

    // The types the server inferred for each parameter from its place in
    // the statement: values are then sent as text in that type.
    PGresult *described = m_session.awaitResult(PQsendDescribePrepared(conn, m_name.constData()));
    if (PQresultStatus(described) != PGRES_COMMAND_OK)
        m_session.failWith(described);
    m_paramTypes.clear();
    for (int i = 0; i < PQnparams(described); ++i)
        m_paramTypes.push_back(PQparamtype(described, i));
    PQclear(described);
    m_preparedFor = m_session.m_generation;
}

void PgQuery::run(const QVariantList &params)
{
    finish();
    m_insertedId = 0;
    m_session.ensureConnected();
    if (m_preparedFor != m_session.m_generation)
        prepare();

    const int count = int(m_paramTypes.size());
    if (params.size() != count)
        throw PgError(Failure::Statement,
                      QStringLiteral("%1 个参数，语句需要 %2 个：%3").arg(params.size()).arg(count).arg(m_serverSql),
                      m_session.m_location);

    std::vector<QByteArray> storage(count);
    std::vector<const char *> values(count, nullptr);
    std::vector<int> lengths(count, 0);
    std::vector<int> formats(count, 0);
    for (int i = 0; i < count; ++i) {
        const QVariant &v = params.at(i);
        if (!v.isValid())
            continue;
        const Oid type = m_paramTypes[i];
        if (type == kBytea) {
            storage[i] = v.toByteArray();
            formats[i] = 1;
        } else if (v.typeId() == QMetaType::Bool) {
            storage[i] = v.toBool() ? "t" : "f";
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            storage[i] = QByteArray::number(v.toDouble(), 'g', 17);
        } else {
            storage[i] = v.toString().toUtf8();
        }
        values[i] = storage[i].constData();
        lengths[i] = int(storage[i].size());
    }

    PGresult *result = m_session.awaitResult(PQsendQueryPrepared(m_session.m_conn, m_name.constData(), count,
                                                                 values.data(), lengths.data(), formats.data(), 0));
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        m_session.failWith(result);
    m_result = result;
    m_row = -1;
    if (m_hiddenReturning && PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)) {
        m_insertedId = QByteArray(PQgetvalue(result, 0, 0)).toLongLong();
        m_session.m_lastInsertId = m_insertedId;
    }
}

bool PgQuery::next()
{
    if (!m_result || m_hiddenReturning)
        return false;
    if (m_row + 1 >= PQntuples(m_result)) {
        m_row = PQntuples(m_result);
        return false;
    }
    ++m_row;
    return true;
}

void PgQuery::finish()
{
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    m_row = -1;
}

int PgQuery::rowCount() const
{
    return m_result && !m_hiddenReturning ? PQntuples(m_result) : 0;
}

int PgQuery::columnCount() const
{
    if (m_hiddenReturning)
        return 0;
    if (m_result)
        return PQnfields(m_result);
    return 0;
}

QString PgQuery::columnName(int column) const
{
    if (!m_result || column < 0 || column >= columnCount())
        return {};
    return canonicalColumnName(fromUtf8(PQfname(m_result, column)));
}

QVariant PgQuery::value(int column) const
{
    if (!m_result || m_row < 0 || m_row >= PQntuples(m_result) || column < 0 || column >= columnCount())
        return {};
    if (PQgetisnull(m_result, m_row, column))
        return {};
    const char *text = PQgetvalue(m_result, m_row, column);
    switch (PQftype(m_result, column)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(QByteArray(text).toLongLong());
    case kBool:
        return QVariant(text[0] == 't');
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return QVariant(QByteArray(text).toDouble());
    case kBytea: {
        size_t length = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
        QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return QVariant(data);
    }
    default:
        return QVariant(QString::fromUtf8(text, PQgetlength(m_result, m_row, column)));
    }
}

// -------------------------------------------------------------- PgSession

std::unique_ptr<PgSession> PgSession::open(const QString &conninfo, const SessionOptions &options)
{
    const QByteArray info = conninfo.toUtf8();
    const QByteArray timeout = QByteArray::number(options.connectTimeoutSeconds);
    // Our defaults first, the description's own values over them; the
    // client speaks UTF-8 whatever the description says.
    const QByteArray password = options.password.toUtf8();
    // Keepalives and the TCP user timeout let the system notice a server
    // whose cable was pulled; the answer limit covers one that is stopped.
    const QByteArray userTimeout = QByteArray::number(options.answerTimeoutMs);
    const QByteArray application = options.applicationName.isEmpty() ? QByteArray("tarnwell")
                                                                      : options.applicationName.toUtf8();
    const char *keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count",
                          "tcp_user_timeout", "application_name", "dbname", "client_encoding",
                          password.isEmpty() ? nullptr : "password", nullptr};
    const char *values[] = {timeout.constData(), "1", "10", "5", "3", userTimeout.constData(), application.constData(),
                            info.constData(), "UTF8", password.constData(), nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 1);
    if (!conn)
        throw PgError(Failure::Unreachable, QStringLiteral("out of memory"), conninfo);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString server = serverName(conn);
        const QString user = fromUtf8(PQuser(conn));
        const QString text = errorText(conn, nullptr);
        // libpq reports a refused login only in words; the server's own
        // wording is stable across versions for these two.
        Failure failure = Failure::Unreachable;
        if (text.contains(QLatin1String("password authentication failed"))
            || text.contains(QLatin1String("no password supplied"))
            || text.contains(QLatin1String("no pg_hba.conf entry"))
            || text.contains(QLatin1String("authentication failed"))
            || (text.contains(QLatin1String("role \"")) && text.contains(QLatin1String("does not exist")))
            || text.contains(QLatin1String("not permitted to log in")))
            failure = Failure::BadCredentials;
        else if (text.contains(QLatin1String("database \"")) && text.contains(QLatin1String("does not exist")))
            failure = Failure::NoSuchDatabase;
        PQfinish(conn);
        throw PgError(failure, text, server, {}, user);
    }
    std::unique_ptr<PgSession> session(new PgSession(conn, options));
    const QString old = unsupportedVersionText(PQserverVersion(conn));
    if (!old.isEmpty())
        throw PgError(Failure::UnsupportedVersion, old, session->location(), {}, session->user());
    session->afterConnect();
    return session;
}

PgSession::PgSession(PGconn *conn, SessionOptions options) : m_conn(conn), m_options(options)
{
    describeServer();
}

PgSession::~PgSession()
{
    close();
}

void PgSession::describeServer()
{
    m_location = serverName(m_conn);
    m_user = fromUtf8(PQuser(m_conn));
}

void PgSession::afterConnect()
{
    // Server notices (a table already there, ...) are not for the office.
    PQsetNoticeProcessor(m_conn, [](void *, const char *) {}, nullptr);
    // Never blocks in libpq: every wait for the server is the program's own,
    // with its limit (awaitResult).
    PQsetnonblocking(m_conn, 1);
    execute(QStringLiteral("set lock_timeout = %1; set statement_timeout = %2; set datestyle = 'ISO'")
                .arg(m_options.lockTimeoutMs)
                .arg(m_options.statementTimeoutMs));
    // A change the program reports saved must survive the server's crash,
    // whatever the server's own default: a server set to lose the last
    // commits (off, or local on a standby pair) keeps them for this session.
    // A stricter setting (remote_apply...) is left as it is.
    execute(QStringLiteral("select set_config('synchronous_commit', 'on', false) "
                           "where current_setting('synchronous_commit') in ('off', 'local')"));
}

int PgSession::serverVersion() const
{
    return m_conn ? PQserverVersion(m_conn) : 0;
}

bool PgSession::readOnlyServer()
{
    PgQuery &q = run(QStringLiteral("select pg_is_in_recovery() or current_setting('default_transaction_read_only') = 'on'"));
    const bool readOnly = q.next() && q.value(0).toBool();
    q.finish();
    return readOnly;
}

void PgSession::ensureConnected()
{
    if (!m_conn)
        throw PgError(Failure::ConnectionLost, QStringLiteral("the session is closed"), m_location, {}, m_user);
    if (m_transactionLost)
        throw PgError(Failure::ConnectionLost, QStringLiteral("the transaction was lost with the connection"),
                      m_location, {}, m_user);
    if (PQstatus(m_conn) == CONNECTION_OK && !m_abandoned)
        return;
    // Lost earlier: try once to connect again. Prepared statements died
    // with the old connection and are prepared again on their next run.
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw PgError(Failure::ConnectionLost, errorText(m_conn, nullptr), m_location, {}, m_user);
    m_abandoned = false;
    ++m_generation;
    m_inTransaction = false;
    afterConnect();
}

PgError PgSession::errorOf(const PGresult *result) const
{
    const QByteArray state = result ? QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QByteArray();
    Failure failure = failureOfSqlState(state);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        failure = Failure::ConnectionLost;
    return PgError(failure, errorText(m_conn, result), m_location, state, m_user);
}

PGresult *PgSession::awaitResult(int sent)
{
    if (!sent)
        failWith(nullptr);
    const int socket = PQsocket(m_conn);
    QDeadlineTimer deadline(m_options.answerTimeoutMs);
    auto waitFor = [&](short events) {
        PollFd fd{};
        fd.fd = decltype(fd.fd)(socket);
        fd.events = events;
        for (;;) {
            const qint64 left = deadline.remainingTime();
            if (left == 0)
                giveUpWaiting();
            const int ready = pollOne(&fd, int(qMin<qint64>(left, 60000)));
            if (ready > 0)
                return;
            if (ready < 0 && !pollInterrupted())
                failWith(nullptr);
        }
    };
    // What is still unsent goes out first (a long value, a full buffer).
    for (;;) {
        const int flushed = PQflush(m_conn);
        if (flushed == 0)
            break;
        if (flushed < 0)
            failWith(nullptr);
        waitFor(POLLIN | POLLOUT);
        if (!PQconsumeInput(m_conn))
            failWith(nullptr);
    }
    // The first failed result of several statements, else the last one.
    std::unique_ptr<PGresult, decltype(&PQclear)> kept(nullptr, &PQclear);
    auto failed = [](const PGresult *r) {
        const ExecStatusType status = PQresultStatus(r);
        return status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY;
    };
    for (;;) {
        while (PQisBusy(m_conn)) {
            waitFor(POLLIN);
            if (!PQconsumeInput(m_conn))
                failWith(nullptr);
        }
        PGresult *result = PQgetResult(m_conn);
        if (!result)
            break;
        if (kept && failed(kept.get()) && !failed(result))
            PQclear(result);
        else
            kept.reset(result);
    }
    if (!kept)
        failWith(nullptr);
    return kept.release();
}

PGresult *PgSession::exchange(const char *serverSql)
{
    return awaitResult(PQsendQuery(m_conn, serverSql));
}

void PgSession::giveUpWaiting()
{
    // The late answer must never be taken for the next statement's, and
    // whatever the server still does for this connection should stop as
    // soon as it runs again: the connection is cut here (its backend then
    // rolls back) and the next call outside a transaction connects anew.
    cutSocket(PQsocket(m_conn));
    m_abandoned = true;
    m_transactionLost = m_transactionLost || m_inTransaction;
    m_inTransaction = false;
    throw PgError(Failure::NoAnswer, QString::number((m_options.answerTimeoutMs + 999) / 1000), m_location, {},
                  m_user);
}

void PgSession::failWith(PGresult *result)
{
    PgError error = errorOf(result);
    PQclear(result);
    if (error.failure() == Failure::ConnectionLost) {
        m_transactionLost = m_transactionLost || m_inTransaction;
        m_inTransaction = false;
    }
    throw error;
}

PgQuery &PgSession::run(const QString &sql, const QVariantList &params)
{
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        QString serverSql = m_dialect.serverSql(sql);
        const bool hidden = wantsInsertId(serverSql);
        if (hidden)
            serverSql += QStringLiteral(" returning id");
        it = m_prepared.emplace(sql, std::unique_ptr<PgQuery>(new PgQuery(*this, serverSql, hidden))).first;
    }
    PgQuery &query = *it->second;
    query.run(params);
    return query;
}

void PgSession::execute(const QString &serverSql)
{
    ensureConnected();
    PGresult *result = exchange(serverSql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failWith(result);
    PQclear(result);
}

void PgSession::begin()
{
    m_transactionLost = false;
    execute(QStringLiteral("begin"));
    m_inTransaction = true;
}

void PgSession::commit()
{
    if (!m_conn)
        throw PgError(Failure::ConnectionLost, QStringLiteral("the session is closed"), m_location, {}, m_user);
    // After a failed statement the server only rolls back: say so, do not
    // let the caller believe the rows are stored.
    if (m_transactionLost)
        throw PgError(Failure::ConnectionLost, QStringLiteral("the transaction was lost with the connection"),
                      m_location, {}, m_user);
    if (!m_inTransaction)
        throw PgError(Failure::Statement, QStringLiteral("commit without a transaction"), m_location, {}, m_user);
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
        rollback();
        throw PgError(Failure::Statement, QStringLiteral("the transaction had failed and was rolled back"), m_location,
                      {}, m_user);
    }
    if (m_abandoned)
        throw PgError(Failure::ConnectionLost, QStringLiteral("the transaction was lost with the connection"),
                      m_location, {}, m_user);
    PGresult *result = exchange("commit");
    m_inTransaction = false;
    if (PQresultStatus(result) != PGRES_COMMAND_OK)
        failWith(result);
    PQclear(result);
}

void PgSession::rollback() noexcept
{
    m_inTransaction = false;
    m_transactionLost = false;
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK || m_abandoned)
        return;
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return;
    try {
        PQclear(exchange("rollback"));
    } catch (const PgError &) {
        // Gone or silent: the server rolls back the connection's work itself.
    }
}

QStringList PgSession::columnsOf(const QString &table)
{
    PgQuery &q = run(QStringLiteral(
                         "select a.attname from pg_attribute a join pg_class c on c.oid = a.attrelid "
                         "where c.relname = lower(?) and c.relkind = 'r' and pg_table_is_visible(c.oid) "
                         "and a.attnum > 0 and not a.attisdropped order by a.attnum"),
                     {table});
    QStringList columns;
    while (q.next())
        columns << canonicalColumnName(q.value(0).toString());
    q.finish();
    return columns;
}

void PgSession::close() noexcept
{
    m_prepared.clear();
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_inTransaction = false;
}

} // namespace pg
