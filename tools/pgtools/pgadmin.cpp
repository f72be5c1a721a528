// Prepares a PostgreSQL database for a school.
//
//   tarnwell-pgadmin create "CONNINFO"               the six tables in an empty database (and the
//                                                    added tables, as update)
//   tarnwell-pgadmin look-only-role "CONNINFO" ROLE  a role that may read the school (its plans, rules,
//                                                    locks, calendar and covers too), not change it
//   tarnwell-pgadmin update "CONNINFO"               a school made by an older version brought up to date,
//                                                    the class plans', rules', locks', calendar's and
//                                                    covers' tables added
//   tarnwell-pgadmin check "CONNINFO"                what a seat would be told at start-up
//
// CONNINFO is a libpq connection description ("host=... dbname=... user=..."
// or "service=..."); the password comes from ~/.pgpass or PGPASSFILE.

#include "cover/Cover.h"
#include "data/Connection.h"
#include "data/pg/DatabaseSettings.h"
#include "data/pg/PgEngine.h"
#include "data/pg/PgSchema.h"
#include "data/pg/PgSession.h"
#include "planning/ClassPlanStore.h"
#include "planning/LessonLockStore.h"
#include "planning/RuleStore.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: tarnwell-pgadmin create CONNINFO\n"
                 "       tarnwell-pgadmin look-only-role CONNINFO ROLE\n"
                 "       tarnwell-pgadmin update CONNINFO\n"
                 "       tarnwell-pgadmin check CONNINFO\n");
    return 2;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "tarnwell-pgadmin: %s\n", qPrintable(message));
    return 1;
}

// What only the server's superuser may do, for the administrator to run.
void tellLeftToSuperuser(const QStringList &left)
{
    for (const QString &step : left)
        std::printf("still to do %s\n", qPrintable(step));
}

// The tables the office may add, as a seat adds them with its consent;
// those there already stay as they are.
void addCalendarAndCoverTables(const QString &conninfo)
{
    pg::installServerEngine();
    db::Connection connection;
    connection.Open(QStringLiteral("provider=PostgreSQL; server=") + conninfo);
    planning::ClassPlanStore(connection).createTable();
    planning::LessonLockStore(connection).createTable();
    planning::RuleStore(connection).createTables();
    cover::CoverStore(connection).createTables();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return usage();
    const QString command = args.at(0);
    const QString conninfo = args.at(1);
    if (pg::hasPassword(conninfo))
        return fail(QStringLiteral("连接设置中不要写密码：请把密码写入 ~/.pgpass（或 PGPASSFILE 所指的文件）。"));

    try {
        if (command == QLatin1String("create") && args.size() == 2) {
            auto session = pg::PgSession::open(conninfo);
            const QStringList left = pg::createServerSchema(*session);
            addCalendarAndCoverTables(conninfo);
            std::printf("created the school's tables on %s\n", qPrintable(session->location()));
            tellLeftToSuperuser(left);
            return 0;
        }
        if (command == QLatin1String("update") && args.size() == 2) {
            auto session = pg::PgSession::open(conninfo);
            const QStringList left = pg::updateServerSchema(*session);
            addCalendarAndCoverTables(conninfo);
            std::printf("the school on %s is up to date: saves are locked only by roles that may change it, "
                        "temporary tables are the office's\n",
                        qPrintable(session->location()));
            tellLeftToSuperuser(left);
            return 0;
        }
        if (command == QLatin1String("look-only-role") && args.size() == 3) {
            auto session = pg::PgSession::open(conninfo);
            pg::verifyServerSchema(*session);
            addCalendarAndCoverTables(args.at(1));
            const QStringList left = pg::createLookOnlyRole(*session, args.at(2));
            std::printf("role %s may read the school on %s and change nothing;\n"
                        "give it a password with: psql -c '\\password %s'\n",
                        qPrintable(args.at(2)), qPrintable(session->location()), qPrintable(args.at(2)));
            tellLeftToSuperuser(left);
            return 0;
        }
        if (command == QLatin1String("check") && args.size() == 2) {
            if (const auto problem = pg::checkServer(conninfo))
                return fail(problem->serverMessage());
            std::printf("ok\n");
            auto session = pg::PgSession::open(conninfo);
            const QStringList apart = pg::textsNowKeptApart(*session);
            if (!apart.isEmpty()) {
                std::printf("stored in two spellings that an older version took for one and this one keeps apart, "
                            "as the file does (change the one not meant in the program):\n");
                for (const QString &pair : apart) {
                    const QStringList parts = pair.split(QLatin1Char('|'));
                    std::printf("  %s \"%s\" and \"%s\"\n", qPrintable(parts.value(0)), qPrintable(parts.value(1)),
                                qPrintable(parts.value(2)));
                }
            }
            if (!pg::serverSchemaUpToDate(*session))
                std::printf("made by an older version: a look-only role may still hold back saves and make "
                            "temporary tables until you run\n  tarnwell-pgadmin update \"%s\"\n",
                            qPrintable(conninfo));
            return 0;
        }
    } catch (const pg::PgError &e) {
        return fail(e.serverMessage());
    } catch (const db::DbError &e) {
        return fail(e.userMessage());
    }
    return usage();
}
