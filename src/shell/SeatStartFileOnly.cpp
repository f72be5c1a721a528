#include "shell/SeatStart.h"

#include "shell/UiServices.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace shell {

// This build has no server engine: dataUse.mdb is the only database, and a
// tarnwell.ini that names a server stops the start with that said plainly,
// rather than quietly opening the file beside the program instead.
SeatStart startConfiguredSeat(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("tarnwell.ini"));
    if (!QFileInfo::exists(path))
        return SeatStart::File;
    QSettings ini(path, QSettings::IniFormat);
    const QString engine =
        ini.value(QStringLiteral("database/engine"), QStringLiteral("sqlite")).toString().trimmed().toLower();
    if (engine == QLatin1String("sqlite"))
        return SeatStart::File;
    MsgBox(nullptr,
           QStringLiteral("设置文件 %1 选择了 engine=%2，但此版本的 Tarnwell 不含数据库服务器引擎，"
                          "只能使用程序旁的 dataUse.mdb。\n\n"
                          "请在该文件中改为 engine=sqlite，或删去该文件。")
               .arg(QDir::toNativeSeparators(path), engine),
           MsgButtons::Ok, MsgIcon::Warning, QStringLiteral("Tarnwell"));
    return SeatStart::Failed;
}

} // namespace shell
