#include "data/pg/PgSchema.h"

#include "ServerSchemaText.h"
#include "data/AddedTables.h"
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

// What makes the school safe from a role that may only look, beyond the
// six tables: run when the tables are made and again by the administrator's
// update of an older school (each statement may run twice).
//
// The save lock is a row of tarnwell_lock, held to the end of the saving
// transaction. Locking a row needs the right to change the table, which a
// look-only role never gets, so it cannot hold a unit and stop every
// seat's saves, as it could with the server's advisory locks (which every
// role may take, in this database and under any key). Revoking EXECUTE on
// those functions would need the cluster's superuser and touch every
// other program on the server.
//
// Temporary tables are no longer everyone's: a look-only seat still prints,
// through tarnwell_work_tables(), which makes exactly the two report work
// tables in the caller's own session, as the office role, and lets the
// caller use them.
const char *const kSafetySql = R"sql(
CREATE TABLE IF NOT EXISTS tarnwell_lock (
    unit text COLLATE "C" PRIMARY KEY
);
REVOKE ALL ON tarnwell_lock FROM PUBLIC;
CREATE OR REPLACE FUNCTION tarnwell_work_tables() RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    CREATE TEMP TABLE IF NOT EXISTS tempct (LIKE public.tempct INCLUDING ALL);
    CREATE TEMP TABLE IF NOT EXISTS temptt (LIKE public.temptt INCLUDING ALL);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON pg_temp.tempct, pg_temp.temptt TO %I',
                   session_user);
END $$;
)sql";

QString currentDatabase(PgSession &session)
{
    PgQuery &db = session.run(QStringLiteral("select current_database()"));
    db.next();
    const QString database = quotedIdentifier(session, db.value(0).toString());
    db.finish();
    return database;
}

// Inside the caller's transaction. What needs the cluster's superuser is
// left to it when this role is not one, and said.
QStringList secureSchool(PgSession &session)
{
    session.execute(QString::fromUtf8(kSafetySql));
    const QString database = currentDatabase(session);
    session.execute(QStringLiteral("revoke temporary on database %1 from public").arg(database));
    session.execute(QStringLiteral("grant temporary on database %1 to current_user").arg(database));

    // Large objects: every role may make them (the server has no privilege
    // for it), and so fill the server's disk, unless the functions that make
    // them are taken away; they belong to the superuser.
    const QString largeObjects = QStringLiteral(
        "revoke execute on function lo_creat(integer), lo_create(oid), lo_from_bytea(oid, bytea), "
        "lo_import(text), lo_import(text, oid) from public");
    PgQuery &super = session.run(QStringLiteral("select rolsuper from pg_roles where rolname = current_user"));
    const bool superuser = super.next() && super.value(0).toBool();
    super.finish();
    if (superuser) {
        session.execute(largeObjects);
        return {};
    }
    return {QStringLiteral("as the server's superuser, in this database: %1").arg(largeObjects)};
}

// Added tables an older version made on a server without the column that
// keeps their rows' order, which the program's statements read them by
// (its rowid is id there): the column is added, numbering the rows as
// they lie.
void addRowOrder(PgSession &session)
{
    for (const db::AddedTable &added : db::addedTables()) {
        if (added.order != db::AddedTable::Order::Stored)
            continue;
        const QStringList columns = session.columnsOf(added.name());
        if (!columns.isEmpty() && !columns.contains(QStringLiteral("id"), Qt::CaseInsensitive))
            session.execute(QStringLiteral("alter table %1 add column id bigint generated always as identity primary key")
                                .arg(added.name()));
    }
}

} // namespace

QString serverSchemaSql()
{
    return QString::fromUtf8(detail::kServerSchemaSql);
}

QStringList createServerSchema(PgSession &session)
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
        const QStringList left = secureSchool(session);
        session.commit();
        return left;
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

QStringList updateServerSchema(PgSession &session)
{
    verifyServerSchema(session);
    session.begin();
    try {
        const QStringList left = secureSchool(session);
        addRowOrder(session);
        session.commit();
        return left;
    } catch (...) {
        session.rollback();
        throw;
    }
}

bool serverSchemaUpToDate(PgSession &session)
{
    PgQuery &q = session.run(QStringLiteral("select to_regclass('public.tarnwell_lock') is not null "
                                            "and to_regprocedure('public.tarnwell_work_tables()') is not null"));
    const bool upToDate = q.next() && q.value(0).toBool();
    q.finish();
    return upToDate;
}

QStringList textsNowKeptApart(PgSession &session)
{
    // Each text under "C", so that the union keeps every spelling; two are
    // listed when the collation takes them as one and A-Z folding does not.
    PgQuery &q = session.run(QStringLiteral(
        "with v(kind, t) as ("
        "select 'class', cclasscode collate \"C\" from trclass union select 'class', cclasscode collate \"C\" from classarray "
        "union select 'teacher', cTrName collate \"C\" from teacher union select 'teacher', cteacher collate \"C\" from trclass "
        "union select 'subject', csjname collate \"C\" from subject union select 'subject', csubject collate \"C\" from trclass "
        "union select 'subject', csjname collate \"C\" from classarray) "
        "select a.kind, a.t, b.t from v as a inner join v as b on a.kind = b.kind and a.t < b.t "
        "and a.t = b.t collate tarnwell_ci and lower(a.t) <> lower(b.t) "
        "order by a.kind, a.t, b.t"));
    QStringList found;
    while (q.next())
        found << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join(QLatin1Char('|'));
    q.finish();
    return found;
}

QStringList createLookOnlyRole(PgSession &session, const QString &role)
{
    const QString who = quotedIdentifier(session, role);
    PgQuery &exists = session.run(QStringLiteral("select 1 from pg_roles where rolname = ?"), {role});
    const bool there = exists.next();
    exists.finish();
    const QString database = currentDatabase(session);

    session.begin();
    try {
        const QStringList left = secureSchool(session);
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
        // The tables the office added, where the school has them: a
        // look-only seat reads the plans, rules, locks, calendar and cover
        // sheet too.
        for (const db::AddedTable &added : db::addedTables()) {
            const QString &table = added.name();
            if (!session.columnsOf(table).isEmpty()) {
                session.execute(QStringLiteral("revoke all on %1 from %2").arg(table, who));
                session.execute(QStringLiteral("grant select on %1 to %2").arg(table, who));
            }
        }
        // Taken back where an older version of the role had it.
        session.execute(QStringLiteral("revoke all on tarnwell_lock from %1").arg(who));
        session.execute(QStringLiteral("revoke temporary on database %1 from %2").arg(database, who));
        session.commit();
        return left;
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
