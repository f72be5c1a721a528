#pragma once

#include "data/DbError.h"
#include "data/Engine.h"

namespace db {

// The SQLite side of Engine.h, for the data layer's own use: the schema
// reads its table shapes from a database in memory, and the creator makes a
// new file. Neither is open to the windows, which never create anything.
std::unique_ptr<Session> openSqliteInMemory();
// Makes the file, which must not exist yet. Throws DbError.
std::unique_ptr<Session> createSqliteFile(const QString &path);

// The failure an SQLite result code stands for.
DbError::Kind sqliteErrorKind(int engineCode);

} // namespace db
