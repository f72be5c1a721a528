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

pg::SchoolFileCopy copySchoolToFile(const QString &conninfo, const QString &file, const pg::CopyStep &step)
{
    pg::SchoolFileCopy result;
    // The six and, at most, every table the office may add.
    const int total = int(db::expectedTables().size() + db::addedTables().size());
    int done = 0;
    try {
        auto session = pg::PgSession::open(conninfo);
        pg::copyServerToNewFile(*session, file, [&](const QString &, qint64) {
            if (step && !step(++done, total)) {
                result.cancelled = true;
                return false;
            }
            return true;
        });
        result.ok = true;
    } catch (const pg::PgError &e) {
        if (!result.cancelled)
            result.error = e.serverMessage();
    } catch (const db::DbError &e) {
        result.error = e.userMessage();
    }
    return result;
}

pg::SchoolFileCopy restoreSchoolFromFile(const QString &conninfo, const QString &backupFile, const QString &safetyFile,
                                         const pg::CopyStep &step)
{
    pg::SchoolFileCopy result;
    // The six and, at most, every table the office may add.
    const int total = int(db::expectedTables().size() + db::addedTables().size());
    int done = 0;
    try {
        bool readOnly = false;
        if (const auto failure = pg::checkServer(conninfo, &readOnly)) {
            result.error = failure->serverMessage();
            return result;
        }
        if (readOnly) {
            result.error = QStringLiteral("本机登录数据库服务器的用户只能查看，不能替换服务器上的数据。"
                                          "请在使用可以修改的用户（办公室的用户）的电脑上恢复。");
            return result;
        }
        auto session = pg::PgSession::open(conninfo);
        pg::restoreServerFromFile(*session, backupFile, safetyFile, [&](const QString &, qint64) {
            if (step && !step(++done, total)) {
                result.cancelled = true;
                return false;
            }
            return true;
        });
        result.ok = true;
    } catch (const pg::PgError &e) {
        if (!result.cancelled)
            result.error = e.serverMessage();
    } catch (const db::DbError &e) {
        result.error = e.userMessage();
    }
    return result;
}

const pg::ServerModule kModule{checkSeat, pg::serverEngine, watchChanges, copySchoolToFile, restoreSchoolFromFile};

} // namespace

extern "C" Q_DECL_EXPORT const pg::ServerModule *tarnwell_server_module(int version)
{
    return version == pg::kServerModuleVersion ? &kModule : nullptr;
}
