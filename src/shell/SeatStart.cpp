#include "shell/SeatStart.h"

#include "data/ServerSeat.h"
#include "data/pg/ServerModule.h"
#include "shell/SeatNotes.h"
#include "shell/UiServices.h"

namespace shell {

// Here rather than in SeatNotes.cpp: only a build with the server engine
// watches a server.
void SeatNotes::watchServer(const QString &conninfo)
{
    stop();
    if (const pg::ServerModule *server = pg::loadServerModule(nullptr))
        m_watch = server->watchChanges(conninfo, this, [this](const QString &table, const QString &classCode) {
            emit changed(table, classCode);
        });
}

SeatStart startConfiguredSeat(const QString &folder)
{
    // A seat on the file never loads the server engine.
    if (!pg::settingsMayNameServer(folder))
        return SeatStart::File;
    const QString title = QStringLiteral("Tarnwell");
    QString problem;
    const pg::ServerModule *server = pg::loadServerModule(&problem);
    if (!server) {
        MsgBox(nullptr, problem, MsgButtons::Ok, MsgIcon::Warning, title);
        return SeatStart::Failed;
    }
    const pg::ServerSeatCheck check = server->checkSeat(folder);
    if (check.usesFile)
        return SeatStart::File;
    if (!check.problem.isEmpty()) {
        MsgBox(nullptr, check.problem, MsgButtons::Ok, MsgIcon::Warning, title);
        return SeatStart::Failed;
    }
    db::setServerEngine(&server->engine());
    db::useServerDatabase(folder, check.connection);
    seatNotes().watchServer(check.connection);
    if (check.readOnly)
        MsgBox(nullptr,
               QStringLiteral("本机在数据库服务器 %1 上只能查看和打印，修改无法保存。\n\n"
                              "如需修改，请请管理员授予写入权限，或在 tarnwell.ini 中改用可以修改的用户。")
                   .arg(check.serverLabel),
               MsgButtons::Ok, MsgIcon::Warning, title);
    return SeatStart::Server;
}

} // namespace shell
