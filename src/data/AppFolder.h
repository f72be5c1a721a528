#pragma once

#include <QString>

namespace db {

inline constexpr auto kDatabaseFileName = "dataUse.mdb";

// The folder that holds the executable, its pictures and dataUse.mdb. The
// program never asks anywhere else; tests point it at a temporary folder.
QString appFolder();
void setAppFolder(const QString &folder);

// The file every window opens: dataUse.mdb in the given folder.
QString databaseFilePath(const QString &folder);

} // namespace db
