#include "data/AppFolder.h"

#include "data/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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

namespace {

QStringList spellingsOf(const QDir &dir, const QString &name)
{
    QStringList found;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            found << dir.absoluteFilePath(entry);
    }
    return found;
}

} // namespace

QStringList databaseSpellings(const QString &folder)
{
    return spellingsOf(QDir(folder), QString::fromLatin1(kDatabaseFileName));
}

QString databaseFilePath(const QString &folder)
{
    const QStringList found = databaseSpellings(folder);
    if (found.size() == 1)
        return QDir(folder).filePath(QFileInfo(found.first()).fileName());
    return QDir(folder).filePath(QString::fromLatin1(kDatabaseFileName));
}

QString resolveDatabaseFile(const QString &path)
{
    const QFileInfo info(path);
    const QStringList found = spellingsOf(info.absoluteDir(), info.fileName());
    if (found.size() > 1)
        throw DbError(DbError::Kind::TwoSpellings, found.join(QLatin1Char('\n')), found.first());
    if (found.size() == 1)
        return found.first();
    return info.absoluteFilePath();
}

} // namespace db
