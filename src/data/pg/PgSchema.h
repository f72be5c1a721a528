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
// in one transaction, with the save lock table and what keeps a look-only
// role from more than looking (no temporary tables of its own, no large
// objects). Refuses (AlreadyExists) a database that has any of them, and
// one whose encoding is not UTF-8. Returns what only the server's
// superuser may do and is left to it (empty when this role is one).
// Throws PgError.
QStringList createServerSchema(PgSession &session);

// Brings a school made by an older version up to date: the save lock
// table, the report work tables for look-only seats, temporary tables and
// large objects taken from PUBLIC; an added table made without the column
// that keeps its rows' order gets it; the tables and rows stay as they are.
// Returns what is left to the superuser. Throws PgError.
QStringList updateServerSchema(PgSession &session);
// False for a school that still needs that update.
bool serverSchemaUpToDate(PgSession &session);

// The school's texts stored in two spellings that this server took for one
// before it compared them as the file does (A-Z folded, nothing else; see
// PgDialect): "class|1.1|１.１", a kind (class, teacher, subject) and the
// two texts. Nothing is rewritten: the office decides which is meant.
// Throws PgError.
QStringList textsNowKeptApart(PgSession &session);

// Throws PgError(MissingTable) unless every table is there with its
// columns in order (extra columns after them, such as id, are ignored).
void verifyServerSchema(PgSession &session);

// Makes a role that may log in and read the school but change nothing
// (or gives an existing role exactly that); it reads every table the office
// added (db::addedTables()) as well where they are there. It has no password: the
// administrator sets one (\password in psql) or lets it in by pg_hba.conf.
// Brings the school up to date first (updateServerSchema) and returns
// what it leaves to the superuser. Throws PgError.
QStringList createLookOnlyRole(PgSession &session, const QString &role);

// True when the session's role may change the school's working tables.
bool mayChange(PgSession &session);

// Opens the server and checks its version and tables; the failure, if any.
// readOnly, when given, says whether the role may only look.
std::optional<PgError> checkServer(const QString &conninfo, bool *readOnly = nullptr);

} // namespace pg
