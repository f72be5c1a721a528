#pragma once

#include "data/Engine.h"

#include <QString>

namespace db {

// A seat whose tarnwell.ini names a database server. Start-up checks the
// server and then says so here; from then on every window's connection
// description for the program's folder names the server instead of
// dataUse.mdb. Without it nothing changes: the file, as always.
//
// The server engine lives in its own library and is handed in, so that the
// data layer names no engine above its interface.
void setServerEngine(const Engine *engine);
const Engine *serverEngine();

// conninfo: the libpq description from tarnwell.ini; empty goes back to the file.
void useServerDatabase(const QString &folder, const QString &conninfo);
bool usesServerDatabase();

// "provider=PostgreSQL; server=<conninfo>" for the seat's folder; empty for
// any other folder, or when the seat uses the file.
QString serverDescriptionFor(const QString &folder);
// The conninfo of a server description; a null text when it names none.
QString serverOf(const QString &connectionString);

} // namespace db
