/*
 * Keeps the process-wide choice between a database server and the file, plus the server engine it
 * was handed. A connection description is built from the stored conninfo only for the seat's own
 * folder, and serverOf() takes such a description apart again.
 */
#include "data/ServerSeat.h"

#include "data/DbError.h"

#include <QDir>

namespace db {

namespace {

const Engine *g_serverEngine = nullptr;
QString g_folder;
QString g_conninfo;

const QString &serverPrefix()
{
    static const QString prefix = QStringLiteral("provider=PostgreSQL; server=");
    return prefix;
}

QString normalFolder(const QString &folder)
{
    // Folders are compared as text, so both sides pass through here: "/srv/app/../app/" and
    // "/srv/app" both give "/srv/app". Symbolic links are not resolved.
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

void setServerEngine(const Engine *engine)
{
    g_serverEngine = engine;
}

const Engine *serverEngine()
{
    return g_serverEngine;
}

void useServerDatabase(const QString &folder, const QString &conninfo)
{
    g_folder = conninfo.isEmpty() ? QString() : normalFolder(folder);
    g_conninfo = conninfo;
}

bool usesServerDatabase()
{
    return !g_conninfo.isEmpty();
}

QString serverDescriptionFor(const QString &folder)
{
    if (g_conninfo.isEmpty() || normalFolder(folder) != g_folder)
        return {};
    return serverPrefix() + g_conninfo;
}

QString serverOf(const QString &connectionString)
{
    if (!connectionString.startsWith(serverPrefix(), Qt::CaseInsensitive))
        return {};
    // The conninfo may hold ';' inside quotes: everything after the key is it.
    return connectionString.mid(serverPrefix().size()).trimmed() + QString(QLatin1String(""));
}

} // namespace db
