// The server tools as the administrator runs them: making the tables,
// a look-only role, and moving a school between dataUse.mdb and a server.

#include "AddedRows.h"
#include "PgTestServer.h"

#include "data/AddedTables.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/FileCheck.h"
#include "data/Schema.h"
#include "data/Transaction.h"
#include "data/pg/SchoolCopy.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

using pg::PgSession;

namespace {

// SHA-256 of the file's bytes, or an empty array if it cannot be opened. The copy test takes it
// before and after a refused copy to show that the file was left alone.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// What the file holds, table by table, in stored order.
QStringList fileRows(const QString &folder)
{
    db::Connection c;
    c.Open(db::windowConnectionString(folder));
    QStringList out;
    for (const db::TableShape &shape : db::expectedTables()) {
        // Columns are named in the order of the shape, and rowid gives the stored order, so the
        // list shows a change in either.
        db::Recordset rs = c.Execute(QStringLiteral("select %1 from %2 order by rowid").arg(shape.columns.join(QStringLiteral(", ")), shape.name));
        for (; !rs.eof(); rs.MoveNext()) {
            // The table's name starts each line, so equal rows of two tables still differ in the
            // list.
            QStringList row{shape.name};
            // A null is spelled out to keep it apart from an empty text. The teacher added in
            // makeSchool with an empty age and no third value reads "teacher|张三||<null>".
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << (rs.value(i).isValid() ? rs.value(i).toString() : QStringLiteral("<null>"));
            out << row.join(QLatin1Char('|'));
        }
        rs.Close();
    }
    c.Close();
    return out;
}

// Gives the server's rows in the same form as fileRows, so that the two lists can be compared
// directly. Both walk expectedTables(), which fixes the order of the tables.
QStringList serverRows(PgSession &s)
{
    QStringList out;
    for (const db::TableShape &shape : db::expectedTables()) {
        // With the star, the server's own column order decides the line. It has to agree with
        // shape.columns, or the comparison with the file fails.
        auto &q = s.run(QStringLiteral("select * from %1").arg(shape.name));
        while (q.next()) {
            QStringList row{shape.name};
            for (int i = 0; i < q.columnCount(); ++i)
                row << (q.value(i).isValid() ? q.value(i).toString() : QStringLiteral("<null>"));
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The sample school, and the rows that are easy to lose on the way: a
// missing age beside an empty one, quotes, several lines, a work table.
void makeSchool(const QString &folder)
{
    // The folder must not need any preparation: the tool makes the database file in it and fills
    // in the sample rows. Its error output is shown if it fails.
    const pgtest::ToolRun made = pgtest::runTool(QStringLiteral("tarnwell-createdb"), {QStringLiteral("--sample"), folder});
    QVERIFY2(made.exitCode == 0, qPrintable(made.err));
    db::Connection c;
    c.Open(db::windowConnectionString(folder));
    db::Transaction tx(c);
    // The age is null here. The last value mixes a bare \n with \r\n, so a copy that tidies line
    // ends would be noticed.
    c.Execute(QStringLiteral("insert into teacher values (?, ?, ?)"), {QStringLiteral("O'Neil \"Jo\""), QVariant(), QStringLiteral("a\nb\r\nc")});
    // The opposite case: the age is an empty text and the last value is null. A copy that treats
    // the two alike changes one of these rows.
    c.Execute(QStringLiteral("insert into teacher values (?, ?, ?)"), {QStringLiteral("张三"), QStringLiteral(""), QVariant()});
    // Lone spaces are lost if a copy trims, and the emoji lies outside the 16-bit range, so it
    // takes two units in a QString and four bytes in UTF-8.
    c.Execute(QStringLiteral("insert into tempCT values (?, ?, ?, ?, ?, ?)"), {1, QStringLiteral(" "), QStringLiteral("语文"), QStringLiteral(" "), QStringLiteral("😀"), QStringLiteral(" ")});
    tx.commit();
    c.Close();
}

} // namespace

// The class has no fields, so the tests share no state through it. Those that need a database make
// a scratch one of their own and can run in any order.
class TestPgTools : public QObject
{
    Q_OBJECT

private slots:
    // Runs create twice on one database. The first run must make everything; the second must
    // refuse and leave the row inserted in between where it is.
    void createTables()
    {
        // The variable db does not get in the way of db::addedTables() below: a name in front of
        // :: is looked up among namespaces and types, not variables.
        pgtest::ScratchDatabase db(QStringLiteral("create"), false);
        const pgtest::ToolRun first = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("create"), db.conninfo()});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        auto session = PgSession::open(db.conninfo());
        pg::verifyServerSchema(*session);
        // Text compares case-blind through the collation the tool made.
        auto &c = session->run(QStringLiteral("select collisdeterministic, colliculocale from pg_collation where collname = ?"),
                               {QStringLiteral("tarnwell_ci")});
        QVERIFY(c.next());
        // Only a nondeterministic collation lets PostgreSQL treat texts with different bytes as
        // equal, which comparing without regard to case requires.
        QCOMPARE(c.value(0).toBool(), false);
        // Level 2 of the ICU comparison ignores case but still tells accents apart: "Art" equals
        // "ART", while "e" and "é" differ.
        QCOMPARE(c.value(1).toString(), QStringLiteral("und-u-ks-level2"));
        c.finish();
        // With every table the office may add; those read in the order
        // stored keep it in an id column, which the statements' rowid names.
        for (const db::AddedTable &added : db::addedTables()) {
            QStringList columns;
            for (const QString &column : session->columnsOf(added.name()))
                columns << column.toLower();
            // Just the leading columns are compared, since a table read in stored order has its id
            // column besides those of the shape.
            QVERIFY2(columns.mid(0, added.shape.columns.size()) == added.shape.columns, qPrintable(added.name()));
            // Checked both ways: the id column must be there for tables read in stored order and
            // must be absent from the others.
            QCOMPARE(columns.contains(QStringLiteral("id")), added.order == db::AddedTable::Order::Stored);
        }
        // A row for the second run to endanger. The count at the end must still be 1.
        session->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("语文")});

        const pgtest::ToolRun second = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("create"), db.conninfo()});
        QCOMPARE(second.exitCode, 1);
        QVERIFY2(second.err.contains(QStringLiteral("已经有学校的表")), qPrintable(second.err));
        QVERIFY(second.err.contains(session->location()));
        auto &n = session->run(QStringLiteral("select count(*) from subject"));
        QVERIFY(n.next());
        QCOMPARE(n.value(0).toLongLong(), 1);
    }

    // As README sets it up: the office's role owns the database and is no
    // superuser. The tables, the lock table and the taking back of temporary
    // tables are its to make; what only the superuser may do is printed.
    void createAsTheDatabaseOwner()
    {
        pgtest::ScratchDatabase db(QStringLiteral("owner"), false);
        const QString office = QStringLiteral("office_%1").arg(QCoreApplication::applicationPid());
        auto admin = PgSession::open(db.conninfo());
        // The role has to own the database before the tool runs, because the tool then connects as
        // that role and not as the administrator.
        admin->execute(QStringLiteral("create role %1 login; alter database %2 owner to %1").arg(office, db.name()));
        const pgtest::ToolRun run = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("create"), db.asUser(office)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("still to do as the server's superuser")) && run.out.contains(QStringLiteral("lo_create")),
                 qPrintable(run.out));
        // Taking the right from public must not take it from the office, which holds it as the
        // database's owner. to_regclass gives null for a missing table instead of an error, so the
        // last column is a plain yes or no.
        auto &q = admin->run(QStringLiteral("select has_database_privilege('public', current_database(), 'temporary'), "
                                            "has_database_privilege(?, current_database(), 'temporary'), "
                                            "to_regclass('tarnwell_lock') is not null"),
                             {office});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toBool(), false);
        QCOMPARE(q.value(1).toBool(), true);
        QCOMPARE(q.value(2).toBool(), true);
        q.finish();
        // The database goes back to the administrator first, since a role that owns one cannot be
        // dropped. The tables the tool made belong to the role and go with "drop owned".
        admin->execute(QStringLiteral("alter database %2 owner to current_user; drop owned by %1; drop role %1").arg(office, db.name()));
    }

    // Takes one database through three states: without tables the check fails, with fresh tables
    // it says just "ok", and with names that are nearly alike it still succeeds but lists them.
    void checkSaysWhatASeatWouldBeTold()
    {
        pgtest::ScratchDatabase bare(QStringLiteral("checkbare"), false);
        const pgtest::ToolRun before = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("check"), bare.conninfo()});
        QCOMPARE(before.exitCode, 1);
        QVERIFY2(before.err.contains(QStringLiteral("缺少表 teacher")) && before.err.contains(bare.name()), qPrintable(before.err));
        QCOMPARE(pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("create"), bare.conninfo()}).exitCode, 0);
        const pgtest::ToolRun after = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("check"), bare.conninfo()});
        QCOMPARE(after.exitCode, 0);
        QCOMPARE(after.out.trimmed(), QStringLiteral("ok"));

        // Texts an older version took for one are named, and left as stored.
        auto session = PgSession::open(bare.conninfo());
        session->run(QStringLiteral("insert into trclass values (?, ?, ?)"),
                     {QStringLiteral("1.1"), QStringLiteral("数学"), QStringLiteral("Émile")});
        // The class begins with a full-width digit one, and the subject ends in a zero-width
        // space. Both look much like the names in the trclass row above, yet are stored as
        // different texts.
        session->run(QStringLiteral("insert into classarray values (?, 1, 1, ?)"),
                     {QStringLiteral("１.１"), QStringLiteral("数学\u200B")});
        session->run(QStringLiteral("insert into teacher values (?, null, null)"), {QStringLiteral("émile")});
        session->run(QStringLiteral("insert into teacher values (?, null, null)"), {QStringLiteral("ÉMILE")});
        const pgtest::ToolRun odd = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("check"), bare.conninfo()});
        // Names that are nearly alike are a notice and not a failure, so the exit code stays 0.
        QCOMPARE(odd.exitCode, 0);
        // A console on Windows ends its lines with \r\n.
        const QStringList lines = odd.out.trimmed().split(QRegularExpression(QStringLiteral("\r?\n")));
        // Six lines: "ok", one line that is not compared here, and four pairs. Three spellings of
        // the one teacher give two of the pairs, each set against "émile".
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines.at(0), QStringLiteral("ok"));
        QStringList named{QStringLiteral("  class \"1.1\" and \"１.１\""),
                          QStringLiteral("  subject \"数学\" and \"数学\u200B\""),
                          QStringLiteral("  teacher \"ÉMILE\" and \"émile\""),
                          QStringLiteral("  teacher \"Émile\" and \"émile\"")};
#ifdef Q_OS_WIN
        // The console's code page has no zero-width space: the tool writes
        // what that code page makes of the names.
        for (QString &line : named)
            line = QString::fromLocal8Bit(line.toLocal8Bit());
#endif
        // Skips "ok" and the line after it. The pairs are compared in order, so the order in which
        // the tool prints them matters as well.
        QCOMPARE(lines.mid(2), named);
    }

    // A single school table is enough for create to refuse. The message names the table found, and
    // teacher must not exist afterwards, so nothing was made before the refusal.
    void createRefusesPartOfASchool()
    {
        pgtest::ScratchDatabase db(QStringLiteral("partial"), false);
        auto session = PgSession::open(db.conninfo());
        session->execute(QStringLiteral("create table subject (csjname text)"));
        const pgtest::ToolRun run = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("create"), db.conninfo()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("subject")));
        QVERIFY(session->columnsOf(QStringLiteral("teacher")).isEmpty());
    }

    // The third row hides the password in a dbname that is itself a connection string, which libpq
    // would expand.
    void toolsRefuseAPassword_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("pgadmin") << "tarnwell-pgadmin" << QStringList{QStringLiteral("create"), QStringLiteral("host=h password=x")};
        QTest::newRow("pgcopy") << "tarnwell-pgcopy" << QStringList{QStringLiteral("to-file"), QStringLiteral("host=h password=x"), QStringLiteral("/tmp")};
        QTest::newRow("in a quoted dbname")
            << "tarnwell-pgadmin" << QStringList{QStringLiteral("check"), QStringLiteral("host=h dbname='host=h password=x'")};
    }
    // The host "h" need not exist: the message wanted is the one about passwords, not one about a
    // failed connection.
    void toolsRefuseAPassword()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        const pgtest::ToolRun run = pgtest::runTool(tool, args);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains(QStringLiteral("不要写密码")));
    }

    // Makes the role with the tool, then works as that role: reading must succeed on the school's
    // tables and the added ones, and the writes tried must fail.
    void lookOnlyRole()
    {
        pgtest::ScratchDatabase db(QStringLiteral("lookrole"));
        const QString role = QStringLiteral("viewer_%1").arg(QCoreApplication::applicationPid());
        const pgtest::ToolRun run = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("look-only-role"), db.conninfo(), role});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        auto admin = PgSession::open(db.conninfo());
        // Added by the administrator so that the viewer's select has a row to find. An empty table
        // would not show that reading works.
        admin->run(QStringLiteral("insert into teacher values (?, ?, ?)"), {QStringLiteral("林"), QVariant(), QVariant()});
        {
            // The viewer's session lives in this block and is closed at its end, before the role
            // is dropped.
            auto viewer = PgSession::open(db.asUser(role));
            auto &q = viewer->run(QStringLiteral("select * from teacher"));
            QVERIFY(q.next());
            QVERIFY_THROWS_EXCEPTION(pg::PgError, viewer->run(QStringLiteral("update teacher set cTrAge = ?"), {QStringLiteral("1")}));
            // The added tables read, not written.
            for (const db::AddedTable &added : db::addedTables()) {
                auto &rows = viewer->run(QStringLiteral("select count(*) from %1").arg(added.name()));
                QVERIFY(rows.next());
                rows.finish();
            }
            QVERIFY_THROWS_EXCEPTION(pg::PgError, viewer->run(QStringLiteral("insert into classplan (cclasscode) values (?)"),
                                                              {QStringLiteral("1.1")}));
            QVERIFY_THROWS_EXCEPTION(pg::PgError, viewer->run(QStringLiteral("insert into coverabsence (cteacher) values (?)"),
                                                              {QStringLiteral("林")}));
            // Written out instead of using the macro because the kind of failure counts. "delete
            // *" is not PostgreSQL's own syntax, so a plain syntax error has to be told apart from
            // a refusal for lack of rights.
            try {
                viewer->run(QStringLiteral("delete * from tempTT"));
                QFAIL("the viewer emptied a table");
            } catch (const pg::PgError &e) {
                QCOMPARE(e.failure(), pg::Failure::ReadOnly);
            }
        }
        admin->execute(QStringLiteral("drop owned by %1; drop role %1").arg(role));
    }

    // A school made by an older version: its tables only, a look-only role
    // that may make temporary tables and lock nothing of the office's.
    // The update brings the rest; the rows and the role's reading stay.
    void updateBringsAnOlderSchoolUpToDate()
    {
        pgtest::ScratchDatabase db(QStringLiteral("update"), false);
        const QString role = QStringLiteral("oldview_%1").arg(QCoreApplication::applicationPid());
        auto admin = PgSession::open(db.conninfo());
        // The tables are made straight from the schema's statements and not by the tool, which
        // would bring the lock table and the added tables along and leave nothing to update.
        admin->begin();
        admin->execute(pg::serverSchemaSql());
        admin->commit();
        admin->execute(QStringLiteral("create role %1 login; grant select on teacher, subject, trclass, classarray, "
                                      "tempct, temptt to %1").arg(role));
        admin->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("语文")});
        // The plans and locks as an older seat made them, with no column
        // keeping the order their statements read them in.
        admin->execute(QStringLiteral("create table classplan (cclasscode text, csjname text, nweekly integer, nperday integer); "
                                      "insert into classplan values ('1.1', '语文', 6, 2), ('1.1', '数学', 5, 1); "
                                      "create table lessonlock (cclasscode text, itimew integer, itimen integer, csjname text)"));
        // Tells whether the old role may run a statement. Each call opens a new session, so rights
        // are looked at afresh and a temporary table from one call is gone by the next. Any
        // PgError counts as no.
        auto viewerMay = [&](const QString &sql) {
            auto viewer = PgSession::open(db.asUser(role));
            try {
                viewer->execute(sql);
            } catch (const pg::PgError &) {
                return false;
            }
            return true;
        };
        // The starting point for the same question after the update, where the answer must have
        // turned to no. Without it, that later no could have been true all along.
        QVERIFY(viewerMay(QStringLiteral("create temp table mine (a integer)")));
        // The check says what to run.
        const pgtest::ToolRun old = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("check"), db.conninfo()});
        // A school that lacks only the newer parts is still usable, so the check succeeds and
        // prints the command to run.
        QCOMPARE(old.exitCode, 0);
        QVERIFY2(old.out.contains(QStringLiteral("tarnwell-pgadmin update \"%1\"").arg(db.conninfo())), qPrintable(old.out));

        QVERIFY(admin->columnsOf(QStringLiteral("coverassign")).isEmpty());
        const pgtest::ToolRun run = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("update"), db.conninfo()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(admin->columnsOf(QStringLiteral("coverassign")).value(0), QStringLiteral("iid"));
        // The id column is added behind the columns that are already there, so it comes last in
        // both tables.
        QCOMPARE(admin->columnsOf(QStringLiteral("classplan")).last(), QStringLiteral("id"));
        QCOMPARE(admin->columnsOf(QStringLiteral("lessonlock")).last(), QStringLiteral("id"));
        // The session reads rowid as the id column. The rows that were there before must be
        // numbered in the order they were inserted: 语文 first, then 数学.
        auto &plan = admin->run(QStringLiteral("select csjname from classplan where cclasscode = ? order by rowid"),
                                {QStringLiteral("1.1")});
        QVERIFY(plan.next());
        QCOMPARE(plan.value(0).toString(), QStringLiteral("语文"));
        QVERIFY(plan.next());
        QCOMPARE(plan.value(0).toString(), QStringLiteral("数学"));
        plan.finish();
        QVERIFY(!viewerMay(QStringLiteral("create temp table mine (a integer)")));
        // Called with 0, lo_create has the server pick a number for a new large object. The role
        // must be refused this form of writing too.
        QVERIFY(!viewerMay(QStringLiteral("select lo_create(0)")));
        QVERIFY(!viewerMay(QStringLiteral("insert into tarnwell_lock values ('subject')")));
        QVERIFY(viewerMay(QStringLiteral("select * from subject")));
        // Its work tables for printing come through the school's function.
        QVERIFY(viewerMay(QStringLiteral("select tarnwell_work_tables(); insert into tempct (iTimeN) values (1)")));
        // Without a schema in front, tempct means the session's temporary table, which PostgreSQL
        // looks for first. With public in front it is the school's own table, and writing there
        // must stay refused.
        QVERIFY(!viewerMay(QStringLiteral("insert into public.tempct (iTimeN) values (1)")));
        auto &n = admin->run(QStringLiteral("select count(*) from subject"));
        QVERIFY(n.next());
        QCOMPARE(n.value(0).toLongLong(), 1);
        n.finish();
        // Running it again changes nothing more.
        QCOMPARE(pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("update"), db.conninfo()}).exitCode, 0);
        QCOMPARE(pgtest::runTool(QStringLiteral("tarnwell-pgadmin"), {QStringLiteral("check"), db.conninfo()}).out.trimmed(),
                 QStringLiteral("ok"));
        admin.reset();
        auto cleanup = PgSession::open(db.conninfo());
        cleanup->execute(QStringLiteral("drop owned by %1; drop role %1").arg(role));
    }

    // Takes a school from file to server to a new file, and compares rows and checksums after each
    // step. fileRows and serverRows cover the expected tables; the tallies cover the added ones as
    // well.
    void copyThereAndBack()
    {
        QTemporaryDir source, back;
        makeSchool(source.path());
        {
            // Rows in every table the office may add.
            db::Connection c;
            c.Open(db::windowConnectionString(source.path()));
            for (const auto &[sql, values] : pgtest::addedRows())
                c.Execute(sql, values);
            c.Close();
        }
        const QStringList original = fileRows(source.path());
        // Makes sure that there is something to compare. Two empty lists would be equal too.
        QVERIFY(original.size() > 200);
        pgtest::ScratchDatabase db(QStringLiteral("copy"));

        const pgtest::ToolRun up = pgtest::runTool(QStringLiteral("tarnwell-pgcopy"), {QStringLiteral("to-server"), source.path(), db.conninfo()});
        QVERIFY2(up.exitCode == 0, qPrintable(up.err));
        QVERIFY(up.out.contains(QStringLiteral("verified")));
        auto session = PgSession::open(db.conninfo());
        QCOMPARE(serverRows(*session), original);
        const pg::CopyReport onFile = pg::tallyFile(source.path());
        const pg::CopyReport onServer = pg::tallyServer(*session);
        // The two tallies are worked out separately, one from the file and one from the server, so
        // equal checksums mean equal contents and not a number handed on by the copy.
        QCOMPARE(onServer.checksum, onFile.checksum);
        QVERIFY(up.out.contains(QString::fromLatin1(onFile.checksum)));
        QCOMPARE(onServer.tables.at(0).rows, 14); // a dozen sample teachers and two more
        QCOMPARE(onServer.tables.size(), db::expectedTables().size() + db::addedTables().size());
        // The expected tables come first in a tally and the added ones after them. Each added
        // table must hold at least one row, or its copy would not be tested.
        for (qsizetype i = 0; i < onFile.tables.size(); ++i) {
            QCOMPARE(onServer.tables.at(i).table, onFile.tables.at(i).table);
            QVERIFY2(i < db::expectedTables().size() || onServer.tables.at(i).rows > 0, qPrintable(onServer.tables.at(i).table));
            QCOMPARE(onServer.tables.at(i).checksum, onFile.tables.at(i).checksum);
        }

        const pgtest::ToolRun down = pgtest::runTool(QStringLiteral("tarnwell-pgcopy"), {QStringLiteral("to-file"), db.conninfo(), back.path()});
        QVERIFY2(down.exitCode == 0, qPrintable(down.err));
        // back started as an empty folder, so what is read here can only have come from the
        // server.
        QCOMPARE(fileRows(back.path()), original);
        QCOMPARE(pg::tallyFile(back.path()).checksum, onFile.checksum);
        QCOMPARE(pg::tallyFile(back.path()).tables.size(), onFile.tables.size());
        // The copy opens as a school, with nothing the program does not know.
        QCOMPARE(db::checkFileBeforeUse(db::databaseFilePath(back.path())).complete, true);
    }

    // Tries both directions with a target that already holds something. Each must exit with 1, say
    // so at the start of its message, and leave the target as it was.
    void copyRefusesANonEmptyTarget()
    {
        QTemporaryDir source;
        makeSchool(source.path());
        pgtest::ScratchDatabase db(QStringLiteral("refuse"));
        auto session = PgSession::open(db.conninfo());
        // One row in a work table, with the school's other tables empty, is enough to make the
        // server count as not empty.
        session->run(QStringLiteral("insert into tempTT (iTimeN) values (?)"), {1});
        const QByteArray serverBefore = pg::tallyServer(*session).checksum;

        const pgtest::ToolRun up = pgtest::runTool(QStringLiteral("tarnwell-pgcopy"), {QStringLiteral("to-server"), source.path(), db.conninfo()});
        QCOMPARE(up.exitCode, 1);
        QVERIFY2(up.err.contains(QStringLiteral("不是空的")) && up.err.contains(QStringLiteral("tempTT")), qPrintable(up.err));
        // The reason comes first, not a sentence about tables it is meant to have.
        QVERIFY2(up.err.startsWith(QStringLiteral("tarnwell-pgcopy: 目标 ")), qPrintable(up.err));
        QCOMPARE(pg::tallyServer(*session).checksum, serverBefore);

        const QString file = db::databaseFilePath(source.path());
        const QByteArray fileBefore = fileHash(file);
        // Here the target is the folder the school was made in, so the copy would have to
        // overwrite that school's file.
        const pgtest::ToolRun down = pgtest::runTool(QStringLiteral("tarnwell-pgcopy"), {QStringLiteral("to-file"), db.conninfo(), source.path()});
        QCOMPARE(down.exitCode, 1);
        QVERIFY2(down.err.startsWith(QStringLiteral("tarnwell-pgcopy: 目标 ") + file) && down.err.contains(QStringLiteral("不是空的")),
                 qPrintable(down.err));
        // Compares the file's bytes and not just its rows, so even a change that no query shows
        // would be found.
        QCOMPARE(fileHash(file), fileBefore);
    }

    void copyIntoAnEmptyFile()
    {
        pgtest::ScratchDatabase db(QStringLiteral("emptyfile"));
        auto session = PgSession::open(db.conninfo());
        // Neither alphabetical nor in code order, so a copy that sorts would give a different list
        // at the end.
        for (const QString &s : {QStringLiteral("数学"), QStringLiteral("Art"), QStringLiteral("语文")})
            session->run(QStringLiteral("insert into subject values (?)"), {s});
        QTemporaryDir target;
        // Unlike the refused case above, this file exists with its tables but without rows, and
        // the copy must accept it.
        db::createDatabase(target.path());
        const pg::CopyReport report = pg::copyServerToFile(*session, target.path());
        QCOMPARE(report.tables.at(1).table, QStringLiteral("subject"));
        QCOMPARE(report.tables.at(1).rows, 3);
        // The whole file is compared, so this also shows that the other tables received no rows.
        QCOMPARE(fileRows(target.path()), (QStringList{QStringLiteral("subject|数学"), QStringLiteral("subject|Art"), QStringLiteral("subject|语文")}));
    }

    void cancelledCopyLeavesNothing_data()
    {
        QTest::addColumn<bool>("toServer");
        QTest::newRow("to the server") << true;
        QTest::newRow("to a new file") << false;
    }
    // Stops a copy at its third table, in one direction per row. The rows for teacher and subject
    // have had their turn by then and must not remain.
    void cancelledCopyLeavesNothing()
    {
        QFETCH(bool, toServer);
        QTemporaryDir source, target;
        makeSchool(source.path());
        pgtest::ScratchDatabase db(QStringLiteral("cancel"));
        auto session = PgSession::open(db.conninfo());
        QStringList seen;
        // Passed to the copy as its progress callback. It notes each table reported and returns
        // false at trclass, which asks the copy to stop there.
        const auto stopAtTrclass = [&](const QString &table, qint64) {
            seen << table;
            return table != QLatin1String("trclass");
        };
        // Turns the exception of a cancelled copy into its message. A copy that runs to its end
        // gives an empty text, and the startsWith check below then fails.
        const auto refusal = [](const std::function<void()> &copy) {
            try {
                copy();
            } catch (const pg::PgError &e) {
                return e.serverMessage();
            }
            return QString();
        };
        QString why;
        if (toServer) {
            why = refusal([&] { pg::copyFileToServer(source.path(), *session, stopAtTrclass); });
            QVERIFY(serverRows(*session).isEmpty());
        } else {
            // Fills the server first, without the callback, so that seen records just the copy
            // that is cancelled.
            pg::copyFileToServer(source.path(), *session);
            why = refusal([&] { pg::copyServerToFile(*session, target.path(), stopAtTrclass); });
            // The file did not exist before the copy, so leaving nothing means that there is no
            // file at all, not one with empty tables.
            QVERIFY(!QFileInfo::exists(db::databaseFilePath(target.path())));
        }
        // Said as it is: cancelled, not a target that already holds a school.
        QVERIFY2(why.startsWith(QStringLiteral("复制已取消")), qPrintable(why));
        // The list ends with trclass, so the copy reported no further table after being told to
        // stop.
        QCOMPARE(seen, (QStringList{QStringLiteral("teacher"), QStringLiteral("subject"), QStringLiteral("trclass")}));
        // The session outlives the failed copy, so a transaction left open would catch whatever is
        // run on it next.
        QVERIFY(!session->inTransaction());
    }
};

QTEST_GUILESS_MAIN(TestPgTools)
#include "tst_pgtools.moc"
