#include "shell/SeatStart.h"

#include "data/ServerSeat.h"
#include "data/pg/ChangeWatch.h"
#include "data/pg/PgError.h"
#include "data/pg/DatabaseSettings.h"
#include "data/pg/PgEngine.h"
#include "shell/SeatNotes.h"
#include "shell/UiServices.h"

namespace shell {

// Here rather than in SeatNotes.cpp: only a build with the server engine
// watches a server.
void SeatNotes::watchServer(const QString &conninfo)
{
    stop();
    try {
        auto *watch = new pg::ChangeWatch(conninfo, this);
        connect(watch, &pg::ChangeWatch::changed, this, &SeatNotes::changed);
        m_watch = watch;
    } catch (const pg::PgError &) {
    }
}

SeatStart startConfiguredSeat(const QString &folder)
{
    const pg::SettingsRead read = pg::readDatabaseSettings(folder);
    if (read.ok() && read.settings.engine == pg::DatabaseSettings::Engine::Sqlite)
        return SeatStart::File;
    const QString title = QStringLiteral("Tarnwell");
    if (!read.ok()) {
        MsgBox(nullptr, read.problem, MsgButtons::Ok, MsgIcon::Warning, title);
        return SeatStart::Failed;
    }
    const pg::StartupCheck check = pg::checkConfiguredDatabase(folder);
    if (!check.ok()) {
        MsgBox(nullptr, check.problem, MsgButtons::Ok, MsgIcon::Warning, title);
        return SeatStart::Failed;
    }
    pg::installServerEngine();
    db::useServerDatabase(folder, check.settings.connection);
    seatNotes().watchServer(check.settings.connection);
    if (check.readOnly)
        MsgBox(nullptr,
               QStringLiteral("本机在数据库服务器 %1 上只能查看和打印，修改无法保存。\n\n"
                              "如需修改，请请管理员授予写入权限，或在 tarnwell.ini 中改用可以修改的用户。")
                   .arg(check.settings.serverLabel()),
               MsgButtons::Ok, MsgIcon::Warning, title);
    return SeatStart::Server;
}

} // namespace shell
