#pragma once

#include <QString>

#include <optional>

namespace pg {

// Which database a seat uses, from tarnwell.ini beside the executable:
//
//   [database]
//   engine=postgresql
//   connection=host=school-server port=5432 dbname=tarnwell user=office sslmode=prefer
//   ; or: connection=service=tarnwell   (a name in ~/.pg_service.conf / PGSERVICEFILE)
//
// Without the file, or with engine=sqlite, the seat uses dataUse.mdb as it
// always has. A password never goes into the file: libpq takes it from
// ~/.pgpass, PGPASSFILE or the service's password file.
struct DatabaseSettings
{
    enum class Engine { Sqlite, Postgresql };
    Engine engine = Engine::Sqlite;
    QString connection;   // libpq connection description (Postgresql only)
    QString settingsFile; // the file read; empty when there was none
    // How the office names the server before connecting: a service name,
    // or host:port/dbname as far as the description says.
    QString serverLabel() const;
};

struct SettingsRead
{
    DatabaseSettings settings;
    QString problem; // a sentence for the office; empty when the file is usable
    bool ok() const { return problem.isEmpty(); }
};

QString settingsFilePath(const QString &folder);
// True when a connection description carries a password (then refused).
bool hasPassword(const QString &conninfo);
SettingsRead readDatabaseSettings(const QString &folder);
// The same for a file given by path (the tools take --settings FILE).
SettingsRead readDatabaseSettingsFile(const QString &path);

// What start-up needs to know before the first window opens.
struct StartupCheck
{
    DatabaseSettings settings;
    QString problem;       // one message naming the database and the fix; empty when fine
    bool readOnly = false; // opens, but every change will be refused
    bool ok() const { return problem.isEmpty(); }
};

// Reads the settings and opens the database they name once: the file
// (missing, unreadable, wrong tables...) or the server (unreachable, wrong
// credentials, missing table, too old). Shows nothing and changes nothing.
StartupCheck checkConfiguredDatabase(const QString &folder);

} // namespace pg
