#pragma once

#include "data/pg/PgError.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pg {

class PgSession;

// The statements of server-schema.sql.
QString serverSchemaSql();

// Makes the six tables (and the case-blind collation) in an empty database,
// in one transaction. Refuses (AlreadyExists) a database that has any of
// them, and one whose encoding is not UTF-8. Throws PgError.
void createServerSchema(PgSession &session);

// Throws PgError(MissingTable) unless every table is there with its
// columns in order (extra columns after them, such as id, are ignored).
void verifyServerSchema(PgSession &session);

// Makes a role that may log in and read the school but change nothing
// (or gives an existing role exactly that). It has no password: the
// administrator sets one (\password in psql) or lets it in by pg_hba.conf.
// Throws PgError.
void createLookOnlyRole(PgSession &session, const QString &role);

// True when the session's role may change the school's working tables.
bool mayChange(PgSession &session);

// Opens the server and checks its version and tables; the failure, if any.
// readOnly, when given, says whether the role may only look.
std::optional<PgError> checkServer(const QString &conninfo, bool *readOnly = nullptr);

} // namespace pg
