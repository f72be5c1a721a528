// The entry point of libtarnwell-server.so, the one symbol it exports.
#include "data/AddedTables.h"
#include "data/Schema.h"
#include "data/pg/ChangeWatch.h"
#include "data/pg/DatabaseSettings.h"
#include "data/pg/PgEngine.h"
#include "data/pg/PgSchema.h"
#include "data/pg/PgSession.h"
#include "data/pg/SchoolCopy.h"
#include "data/pg/ServerModule.h"

namespace {

pg::ServerSeatCheck checkSeat(const QString &folder)
{
    pg::ServerSeatCheck seat;
    const pg::SettingsRead read = pg::readDatabaseSettings(folder);
    if (!read.ok()) {
        seat.problem = read.problem;
        return seat;
    }
    if (read.settings.engine == pg::DatabaseSettings::Engine::Sqlite) {
        seat.usesFile = true;
        return seat;
    }
    seat.connection = read.settings.connection;
    seat.serverLabel = read.settings.serverLabel();
    if (const auto failure = pg::checkServer(seat.connection, &seat.readOnly))
        seat.problem = failure->serverMessage();
    return seat;
}

QObject *watchChanges(const QString &conninfo, QObject *parent, pg::ChangeNote note)
{
    try {
        auto *watch = new pg::ChangeWatch(conninfo, parent);
        QObject::connect(watch, &pg::ChangeWatch::changed, watch, std::move(note));
        return watch;
    } catch (const pg::PgError &) {
        return nullptr;
    }
}

// Runs one copy between the server and a file, counting its tables for
// the progress (the six and, at most, every table the office may add) and
// mapping what went wrong to the office's message; a cancel is no error.
template<typename Copy>
pg::SchoolFileCopy countedCopy(const pg::CopyStep &step, Copy copy)
{
    pg::SchoolFileCopy result;
    const int total = int(db::expectedTables().size() + db::addedTables().size());
    int done = 0;
    const auto table = [&](const QString &, qint64) {
        if (step && !step(++done, total)) {
            result.cancelled = true;
            return false;
        }
        return true;
    };
    try {
        result.ok = copy(table, result);
    } catch (const pg::PgError &e) {
        if (!result.cancelled)
            result.error = e.serverMessage();
    } catch (const db::DbError &e) {
        result.error = e.userMessage();
    }
    return result;
}

pg::SchoolFileCopy copySchoolToFile(const QString &conninfo, const QString &file, const pg::CopyStep &step)
{
    return countedCopy(step, [&](const auto &table, pg::SchoolFileCopy &) {
        auto session = pg::PgSession::open(conninfo);
        pg::copyServerToNewFile(*session, file, table);
        return true;
    });
}

pg::SchoolFileCopy restoreSchoolFromFile(const QString &conninfo, const QString &backupFile, const QString &safetyFile,
                                         const pg::CopyStep &step)
{
    return countedCopy(step, [&](const auto &table, pg::SchoolFileCopy &result) {
        bool readOnly = false;
        if (const auto failure = pg::checkServer(conninfo, &readOnly)) {
            result.error = failure->serverMessage();
            return false;
        }
        if (readOnly) {
            result.error = QStringLiteral("本机登录数据库服务器的用户只能查看，不能替换服务器上的数据。"
                                          "请在使用可以修改的用户（办公室的用户）的电脑上恢复。");
            return false;
        }
        auto session = pg::PgSession::open(conninfo);
        pg::restoreServerFromFile(*session, backupFile, safetyFile, table);
        return true;
    });
}

const pg::ServerModule kModule{checkSeat, pg::serverEngine, watchChanges, copySchoolToFile, restoreSchoolFromFile};

} // namespace

extern "C" Q_DECL_EXPORT const pg::ServerModule *tarnwell_server_module(int version)
{
    return version == pg::kServerModuleVersion ? &kModule : nullptr;
}
