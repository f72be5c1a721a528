#include "domain/DataEnv.h"

#include "data/AppFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace domain {

namespace {

std::unique_ptr<DataEnv> &slot()
{
    static std::unique_ptr<DataEnv> env;
    return env;
}

bool &postRoutineInstalled()
{
    static bool installed = false;
    return installed;
}

} // namespace

QString dataEnvConnectionString(const QString &folder)
{
    // The reports' description spells the file DataUse.mdb; the data layer matches
    // the windows' dataUse.mdb whatever the case of its letters.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=;Data Source=") + QDir::toNativeSeparators(folder)
           + QDir::separator() + QStringLiteral("DataUse.mdb") + QStringLiteral(";Persist Security Info=True");
}

DataEnv &DataEnv::instance()
{
    std::unique_ptr<DataEnv> &env = slot();
    if (!env) {
        env.reset(new DataEnv);
        env->DataEnvironment_Initialize();
        // The connection must close while the SQL plugin is still loaded.
        if (!postRoutineInstalled() && QCoreApplication::instance()) {
            qAddPostRoutine(&DataEnv::release);
            postRoutineInstalled() = true;
        }
    }
    return *env;
}

bool DataEnv::exists()
{
    return bool(slot());
}

void DataEnv::release()
{
    slot().reset();
}

DataEnv::DataEnv()
    : m_commands{{QStringLiteral("trCommand"), QStringLiteral("select * from tempTT")},
                 {QStringLiteral("ct"), QStringLiteral("select * from tempCT")},
                 {QStringLiteral("TeacherCom"), QStringLiteral("select * from teacher")}}
{
}

DataEnv::~DataEnv()
{
    for (auto &entry : m_results)
        entry.second.Close();
    m_ctCon.Close();
}

void DataEnv::DataEnvironment_Initialize()
{
    m_ctCon.setConnectionString(dataEnvConnectionString(db::appFolder()));
}

QStringList DataEnv::commandNames() const
{
    QStringList names;
    for (const Command &command : m_commands)
        names << command.name;
    return names;
}

QString DataEnv::commandText(const QString &command) const
{
    for (const Command &c : m_commands) {
        if (c.name == command)
            return c.sql;
    }
    return {};
}

db::Recordset &DataEnv::result(const QString &command)
{
    return m_results[command];
}

db::Recordset &DataEnv::run(const QString &command)
{
    const QString sql = commandText(command);
    if (sql.isEmpty())
        throw db::DbError(db::DbError::Kind::Statement, QStringLiteral("no command %1 in DataEnv").arg(command));
    if (!m_ctCon.isOpen())
        m_ctCon.Open();
    db::Recordset &rows = result(command);
    rows.Close();
    rows.Open(sql, m_ctCon, db::CursorType::Static, db::LockType::ReadOnly);
    return rows;
}

} // namespace domain
