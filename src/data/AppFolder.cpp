#include "data/AppFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace db {

namespace {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString appFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

void setAppFolder(const QString &folder)
{
    overrideFolder() = folder;
}

QString databaseFilePath(const QString &folder)
{
    return QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName));
}

} // namespace db
