#include "data/pg/PgSchema.h"

#include "ServerSchemaText.h"
#include "data/Schema.h"
#include "data/pg/PgSession.h"

#include <libpq-fe.h>

namespace pg {

namespace {

QString quotedIdentifier(PgSession &session, const QString &name)
{
    const QByteArray raw = name.toUtf8();
    char *quoted = PQescapeIdentifier(session.handle(), raw.constData(), size_t(raw.size()));
    if (!quoted)
        throw PgError(Failure::Statement, QStringLiteral("不能用作名称：%1").arg(name), session.location());
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

} // namespace

QString serverSchemaSql()
{
    return QString::fromUtf8(detail::kServerSchemaSql);
}

void createServerSchema(PgSession &session)
{
    PgQuery &encoding = session.run(QStringLiteral("select pg_encoding_to_char(encoding) from pg_database "
                                                   "where datname = current_database()"));
    const QString name = encoding.next() ? encoding.value(0).toString() : QString();
    encoding.finish();
    if (name != QLatin1String("UTF8"))
        throw PgError(Failure::Statement,
                      QStringLiteral("数据库的编码是 %1，学校的数据需要 UTF8：请用 createdb -E UTF8 -T template0 重新建库").arg(name),
                      session.location());

    QStringList present;
    for (const db::TableShape &shape : db::expectedTables()) {
        if (!session.columnsOf(shape.name).isEmpty())
            present << shape.name;
    }
    if (!present.isEmpty())
        throw PgError(Failure::AlreadyExists, present.join(QStringLiteral(", ")), session.location());

    session.begin();
    try {
        session.execute(serverSchemaSql());
        session.commit();
    } catch (...) {
        session.rollback();
        throw;
    }
}

void verifyServerSchema(PgSession &session)
{
    QStringList problems;
    for (const db::TableShape &shape : db::expectedTables()) {
        const QStringList actual = session.columnsOf(shape.name);
        if (actual.isEmpty()) {
            problems << QStringLiteral("缺少表 %1").arg(shape.name);
            continue;
        }
        for (qsizetype i = 0; i < shape.columns.size(); ++i) {
            if (i >= actual.size() || actual.at(i).compare(shape.columns.at(i), Qt::CaseInsensitive) != 0) {
                problems << QStringLiteral("表 %1 的第 %2 列应为 %3").arg(shape.name).arg(i + 1).arg(shape.columns.at(i));
                break;
            }
        }
    }
    if (!problems.isEmpty())
        throw PgError(Failure::MissingTable, problems.join(QLatin1Char('\n')), session.location(), {}, session.user());
}

void createLookOnlyRole(PgSession &session, const QString &role)
{
    const QString who = quotedIdentifier(session, role);
    PgQuery &exists = session.run(QStringLiteral("select 1 from pg_roles where rolname = ?"), {role});
    const bool there = exists.next();
    exists.finish();
    PgQuery &db = session.run(QStringLiteral("select current_database()"));
    db.next();
    const QString database = quotedIdentifier(session, db.value(0).toString());
    db.finish();

    session.begin();
    try {
        if (!there)
            session.execute(QStringLiteral("create role %1 login").arg(who));
        QStringList tables;
        for (const db::TableShape &shape : db::expectedTables())
            tables << shape.name;
        const QString list = tables.join(QStringLiteral(", "));
        session.execute(QStringLiteral("revoke all on %1 from %2").arg(list, who));
        session.execute(QStringLiteral("grant connect on database %1 to %2").arg(database, who));
        session.execute(QStringLiteral("grant usage on schema public to %1").arg(who));
        session.execute(QStringLiteral("grant select on %1 to %2").arg(list, who));
        session.commit();
    } catch (...) {
        session.rollback();
        throw;
    }
}

bool mayChange(PgSession &session)
{
    PgQuery &q = session.run(QStringLiteral(
        "select bool_and(has_table_privilege(t, 'insert') and has_table_privilege(t, 'delete') "
        "and has_table_privilege(t, 'update')) from unnest(array['teacher', 'subject', 'trclass', 'classarray']) as t"));
    const bool may = q.next() && q.value(0).toBool();
    q.finish();
    return may && !session.readOnlyServer();
}

std::optional<PgError> checkServer(const QString &conninfo, bool *readOnly)
{
    try {
        auto session = PgSession::open(conninfo);
        verifyServerSchema(*session);
        if (readOnly)
            *readOnly = !mayChange(*session);
    } catch (const PgError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace pg
