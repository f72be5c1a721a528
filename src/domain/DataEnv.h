#pragma once

#include "data/Connection.h"
#include "data/Recordset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace domain {

// The reports' shared data source: one connection, ctCon, and three named
// commands whose results the reports and the teacher list of TeacherReportWindow read.
// One instance serves the whole run; it is made the first time something
// binds to it.
class DataEnv
{
public:
    // The instance, made (and initialised) on first use.
    static DataEnv &instance();
    static bool exists();
    // Ends the instance: its results and ctCon close, and the next use makes
    // a new one, initialised afresh. Runs when the application ends; tests
    // call it between fixtures, since each fixture has a folder of its own.
    static void release();

    ~DataEnv();
    DataEnv(const DataEnv &) = delete;
    DataEnv &operator=(const DataEnv &) = delete;

    db::Connection &ctCon() { return m_ctCon; }

    QStringList commandNames() const;
    // The statement of a command; empty for an unknown name.
    QString commandText(const QString &command) const;

    // Runs a command on ctCon (opening it on first need; it then stays open)
    // and keeps the rows as a read-only snapshot under rs<command>. Each run
    // reads the tables afresh. Throws db::DbError.
    db::Recordset &run(const QString &command);

    // The last result of each command (closed until the command first ran).
    db::Recordset &rstrCommand() { return result(QStringLiteral("trCommand")); }
    db::Recordset &rsct() { return result(QStringLiteral("ct")); }
    db::Recordset &rsTeacherCom() { return result(QStringLiteral("TeacherCom")); }

private:
    DataEnv();
    void DataEnvironment_Initialize();
    db::Recordset &result(const QString &command);

    struct Command
    {
        QString name;
        QString sql;
    };

    db::Connection m_ctCon;
    QList<Command> m_commands;
    std::map<QString, db::Recordset> m_results;
};

// The description ctCon is given for a program folder.
QString dataEnvConnectionString(const QString &folder);

} // namespace domain
