#pragma once

#include "data/Engine.h"

namespace pg {

// The database server behind the data layer's engine interface: each
// Session is one PgSession, each Query one of its prepared statements. The
// location is the conninfo of tarnwell.ini; the session's location() then
// names the server as the office reads it ("host:port/database").
const db::Engine &serverEngine();

// Hands the server engine to the data layer (once per process is enough).
void installServerEngine();

} // namespace pg
