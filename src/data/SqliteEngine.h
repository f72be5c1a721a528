#pragma once

#include "data/DbError.h"
#include "data/Engine.h"

struct sqlite3;

namespace db {

// The SQLite side of Engine.h, for the data layer's own use: the schema
// reads its table shapes from a database in memory, and the creator makes a
// new file. Neither is open to the windows, which never create anything.
std::unique_ptr<Session> openSqliteInMemory();
// Makes the file, which must not exist yet. Throws DbError.
std::unique_ptr<Session> createSqliteFile(const QString &path);

// The failure an SQLite result code stands for.
DbError::Kind sqliteErrorKind(int engineCode);
// The same, told by the system's own reason where the engine gives none
// of its own (a full disk met while growing the journal's index).
DbError::Kind sqliteFailureKind(sqlite3 *handle, int engineCode);
bool isDiskFull(int systemErrno);

} // namespace db
