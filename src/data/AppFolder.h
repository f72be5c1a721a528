#pragma once

#include <QString>
#include <QStringList>

namespace db {

inline constexpr auto kDatabaseFileName = "dataUse.mdb";

// The folder that holds the executable, its pictures and dataUse.mdb. The
// program never asks anywhere else; tests point it at a temporary folder.
QString appFolder();
void setAppFolder(const QString &folder);

// The file every part of the program opens: the one entry of the folder
// named dataUse.mdb in any case of its letters, or dataUse.mdb itself when
// there is none. Where two spellings exist, databaseSpellings says which.
QString databaseFilePath(const QString &folder);

// Every entry of the folder whose name is dataUse.mdb in some case of its
// letters, in name order (more than one only where names are case-sensitive).
QStringList databaseSpellings(const QString &folder);

// The one file a path names, found case-blind in its folder. Throws
// DbError(TwoSpellings) naming both when two spellings exist; a path
// without any match comes back as it is.
QString resolveDatabaseFile(const QString &path);

} // namespace db
