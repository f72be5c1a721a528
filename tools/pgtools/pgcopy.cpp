// Moves a school between dataUse.mdb and a PostgreSQL database.
//
//   tarnwell-pgcopy to-server FOLDER CONNINFO   FOLDER/dataUse.mdb into an empty server database
//   tarnwell-pgcopy to-file CONNINFO FOLDER     the server's school into FOLDER/dataUse.mdb (a backup)
//
// All six tables and every table the office added (class plans, rules,
// locks, calendar, covers), rows in order, checked after the copy by row
// counts and checksums; a target that holds any row is refused. Ctrl+C cancels and
// leaves the target as it was.

#include "data/pg/DatabaseSettings.h"
#include "data/pg/PgSession.h"
#include "data/pg/SchoolCopy.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> cancelled{false};

void onInterrupt(int)
{
    cancelled = true;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "tarnwell-pgcopy: %s\n", qPrintable(message));
    return 1;
}

bool progress(const QString &table, qint64 rows)
{
    std::fprintf(stderr, "  %-12s %lld rows\n", qPrintable(table), static_cast<long long>(rows));
    return !cancelled;
}

void print(const pg::CopyReport &report)
{
    for (const pg::TableTally &t : report.tables)
        std::printf("%-12s %6lld rows  sha256 %s\n", qPrintable(t.table), static_cast<long long>(t.rows),
                    t.checksum.constData());
    std::printf("school       sha256 %s\nverified\n", report.checksum.constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 || (args.at(0) != QLatin1String("to-server") && args.at(0) != QLatin1String("to-file"))) {
        std::fprintf(stderr, "usage: tarnwell-pgcopy to-server FOLDER CONNINFO\n"
                             "       tarnwell-pgcopy to-file CONNINFO FOLDER\n");
        return 2;
    }
    const bool toServer = args.at(0) == QLatin1String("to-server");
    const QString folder = QDir(toServer ? args.at(1) : args.at(2)).absolutePath();
    const QString conninfo = toServer ? args.at(2) : args.at(1);
    if (pg::hasPassword(conninfo))
        return fail(QStringLiteral("连接设置中不要写密码：请把密码写入 ~/.pgpass（或 PGPASSFILE 所指的文件）。"));
    std::signal(SIGINT, onInterrupt);
    try {
        auto session = pg::PgSession::open(conninfo);
        print(toServer ? pg::copyFileToServer(folder, *session, progress)
                       : pg::copyServerToFile(*session, folder, progress));
        return 0;
    } catch (const pg::PgError &e) {
        return fail(e.serverMessage());
    } catch (const db::DbError &e) {
        return fail(e.userMessage());
    }
}
