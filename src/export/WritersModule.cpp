// Finds the writers: the module beside the executable, loaded once, or the
// ones linked into the program.
#include "export/WritersModule.h"

#ifdef TARNWELL_WRITERS_MODULE_FILE
#include "data/LoadableModule.h"

#include <QCoreApplication>
#include <QDir>
#else
extern "C" const exporting::WritersModule *tarnwell_writers_module(int version);
#endif

namespace exporting {

namespace {

struct Loaded
{
#ifdef TARNWELL_WRITERS_MODULE_FILE
    db::LoadedModule<WritersModule> loaded;
#endif
    const WritersModule *module = nullptr;
    QString problem;
};

Loaded load()
{
    Loaded result;
#ifdef TARNWELL_WRITERS_MODULE_FILE
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TARNWELL_WRITERS_MODULE_FILE));
    result.loaded = db::loadModule<WritersModule>(path, kWritersModuleEntry, kWritersModuleVersion);
    result.module = result.loaded.module;
    QString why;
    switch (result.loaded.problem) {
    case db::ModuleProblem::None:
        return result;
    case db::ModuleProblem::Missing:
        why = QStringLiteral("不在程序的文件夹中。");
        break;
    case db::ModuleProblem::Unloadable:
        why = QStringLiteral("无法载入（%1）。").arg(result.loaded.loadError);
        break;
    case db::ModuleProblem::OtherVersion:
        why = QStringLiteral("与本程序的版本不符。");
        break;
    }
    result.problem = QStringLiteral("无法写出 Excel 工作簿或日历文件：导出组件 %1 %2\n\n"
                                    "没有写出任何文件，数据库没有改动；PDF 和 CSV 照常可用。"
                                    "请重新安装 Tarnwell，使该组件与程序放在同一文件夹中。")
                         .arg(QDir::toNativeSeparators(path), why);
#else
    result.module = tarnwell_writers_module(kWritersModuleVersion);
#endif
    return result;
}

} // namespace

const WritersModule *loadWritersModule(QString *problem)
{
    // Loaded once, on whichever thread asks first.
    static const Loaded loaded = load();
    if (problem)
        *problem = loaded.problem;
    return loaded.module;
}

} // namespace exporting
