#include "data/pg/ServerModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QSettings>

#include <memory>

namespace pg {

namespace {

struct Loaded
{
    // Kept for the rest of the run (deleting a QLibrary leaves it loaded).
    std::unique_ptr<QLibrary> library;
    const ServerModule *module = nullptr;
    QString problem;
};

Loaded load()
{
    const QString path = serverModulePath();
    const QString shown = QDir::toNativeSeparators(path);
    const auto refuse = [&](const QString &why) {
        Loaded refused;
        refused.problem = QStringLiteral("Tarnwell 无法载入数据库服务器组件 %1：%2\n\n"
                                         "本机的 tarnwell.ini 要求使用数据库服务器。请重新安装 Tarnwell，"
                                         "使该组件与程序放在同一文件夹中；"
                                         "或在 tarnwell.ini 中改为 engine=sqlite，使用程序旁的 dataUse.mdb。")
                              .arg(shown, why);
        return refused;
    };
    if (!QFileInfo::exists(path))
        return refuse(QStringLiteral("找不到该文件。"));
    // The windows hold its sessions: it stays loaded for the rest of the run.
    auto library = std::make_unique<QLibrary>(path);
    if (!library->load())
        return refuse(QStringLiteral("该文件无法载入（%1）。").arg(library->errorString()));
    const auto entry = reinterpret_cast<ServerModuleEntry>(library->resolve(kServerModuleEntry));
    const ServerModule *module = entry ? entry(kServerModuleVersion) : nullptr;
    if (!module) {
        library->unload();
        return refuse(QStringLiteral("该文件与本程序的版本不符。"));
    }
    Loaded loaded;
    loaded.module = module;
    loaded.library = std::move(library);
    return loaded;
}

} // namespace

QString serverModulePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TARNWELL_SERVER_MODULE_FILE));
}

const ServerModule *loadServerModule(QString *problem)
{
    static const Loaded loaded = load();
    if (problem)
        *problem = loaded.problem;
    return loaded.module;
}

bool settingsMayNameServer(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("tarnwell.ini"));
    if (!QFileInfo::exists(path))
        return false;
    if (!QFileInfo(path).isReadable())
        return true;
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return true;
    ini.beginGroup(QStringLiteral("database"));
    // A password line is refused whatever the engine: the settings check says so.
    if (!ini.value(QStringLiteral("password")).toString().isEmpty())
        return true;
    return ini.value(QStringLiteral("engine"), QStringLiteral("sqlite")).toString().trimmed().toLower()
           != QLatin1String("sqlite");
}

} // namespace pg
