#pragma once

#include "PgTestServer.h"
#include "TempDatabase.h"
#include "data/Connection.h"
#include "data/ServerSeat.h"
#include "data/pg/PgEngine.h"

#include <QtTest>

#include <memory>

namespace seattest {

using Rows = QList<QVariantList>;

// One school reached by several seats: dataUse.mdb in a temporary folder
// (each seat a copy of the program on the one file) or a scratch database on
// the test cluster. The statements are the program's own spelling; each seat
// opens its own connection.
class School
{
public:
    explicit School(const QString &engine)
    {
        if (engine == QLatin1String("server")) {
            pg::installServerEngine();
            m_server = std::make_unique<pgtest::ScratchDatabase>(QStringLiteral("seats"));
            m_description = QStringLiteral("provider=PostgreSQL; server=") + m_server->conninfo();
        } else {
            m_file = std::make_unique<TempDatabase>();
            m_description = db::windowConnectionString(m_file->folder());
        }
        m_admin = seat();
    }
    ~School()
    {
        m_admin.reset();
        m_server.reset();
        m_file.reset();
    }

    bool onServer() const { return m_server != nullptr; }
    const QString &description() const { return m_description; }
    pgtest::ScratchDatabase *server() const { return m_server.get(); }
    std::unique_ptr<db::Connection> seat(const QString &description = {}) const
    {
        auto c = std::make_unique<db::Connection>();
        c->Open(description.isEmpty() ? m_description : description);
        return c;
    }
    void exec(const QString &sql, const QVariantList &values = {}) { m_admin->Execute(sql, values); }
    // Every insert into the table fails from now on, in the engine's own words.
    void failInsertsInto(const QString &table)
    {
        if (!m_server) {
            exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'forced'); END").arg(table));
            return;
        }
        auto admin = pg::PgSession::open(m_server->conninfo());
        admin->execute(QStringLiteral("create or replace function boom() returns trigger language plpgsql as "
                                      "$$ begin raise exception 'forced'; end $$; "
                                      "create trigger boom before insert on %1 for each row execute function boom()")
                           .arg(table));
    }
    Rows rows(const QString &sql, const QVariantList &values = {})
    {
        db::Recordset rs = m_admin->Execute(sql, values);
        Rows out;
        for (; !rs.eof(); rs.MoveNext()) {
            QVariantList row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << rs.value(i);
            out << row;
        }
        return out;
    }

private:
    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<pgtest::ScratchDatabase> m_server;
    QString m_description;
    std::unique_ptr<db::Connection> m_admin;
};

inline void engines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("server") << QStringLiteral("server");
}

} // namespace seattest
