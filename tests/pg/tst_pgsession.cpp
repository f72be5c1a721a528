// The server session: the program's statements in the server's words, values
// there and back, case-blind text, insertion order, transactions, and the
// failures a seat must tell apart.

#include "PgTestServer.h"

#include "data/Lessons.h"
#include "data/pg/PgDialect.h"

#include <libpq-fe.h>


using pg::Failure;
using pg::PgError;
using pg::PgSession;

#ifndef Q_OS_WIN
using pgtest::StoppedBackend;
#endif

class TestPgSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<pgtest::ScratchDatabase> m_db;
    std::unique_ptr<PgSession> m_session;

    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        auto &q = m_session->run(sql, params);
        if (!q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    static Failure failureOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const PgError &e) {
            return e.failure();
        }
        return Failure::BadSettings; // stands for "nothing failed"
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<pgtest::ScratchDatabase>(QStringLiteral("session"));
        m_session = PgSession::open(m_db->conninfo());
    }
    void cleanupTestCase()
    {
        m_session.reset();
        m_db.reset();
    }
    void init()
    {
        m_session->rollback();
        for (const char *table : {"teacher", "subject", "trclass", "classarray", "tempCT", "tempTT"})
            m_session->run(QStringLiteral("delete * from %1").arg(QLatin1String(table)));
    }

    void translation_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("server");
        QTest::newRow("select all in storage order")
            << "select * from teacher" << "select cTrName, cTrAge, cTrInfo from teacher order by id";
        QTest::newRow("select all with a condition")
            << "select * from teacher where cTrName = ?"
            << "select cTrName, cTrAge, cTrInfo from teacher where row(cTrName, lower(cTrName collate \"C\")) = "
               "row($1, lower($1 collate \"C\")) order by id";
        QTest::newRow("row key for a row set")
            << "select rowid, * from subject" << "select id, csjname from subject order by id";
        QTest::newRow("delete star") << "delete * from trclass where cclasscode = ?"
                                     << "delete from trclass where row(cclasscode, lower(cclasscode collate \"C\")) = "
                                        "row($1, lower($1 collate \"C\"))";
        QTest::newRow("explicit rowid order")
            << "select cteacher from trclass where cclasscode = ? and csubject = ? order by rowid limit 1"
            << "select cteacher from trclass where row(cclasscode, lower(cclasscode collate \"C\")) = "
               "row($1, lower($1 collate \"C\")) and row(csubject, lower(csubject collate \"C\")) = "
               "row($2, lower($2 collate \"C\")) order by id limit 1";
        QTest::newRow("report order") << "select * from classarray where cclasscode = ? order by itimen, rowid"
                                      << "select cclasscode, itimew, itimen, csjname from classarray "
                                         "where row(cclasscode, lower(cclasscode collate \"C\")) = "
                                         "row($1, lower($1 collate \"C\")) order by itimen, id";
        QTest::newRow("update by row key") << "update teacher set cTrName = ?, cTrAge = ? where rowid = ?"
                                           << "update teacher set cTrName = $1, cTrAge = $2 where id = $3";
        QTest::newRow("quotes untouched") << "select ctrname from teacher where cTrName = 'rowid? collate nocase'"
                                          << "select ctrname from teacher where row(cTrName, lower(cTrName collate \"C\")) = "
                                             "row('rowid? collate nocase', lower('rowid? collate nocase' collate \"C\")) "
                                             "order by id";
        QTest::newRow("no order for a count") << "select count(*) from subject" << "select count(*) from subject";
        QTest::newRow("server tables keep their order") << "select datname from pg_database where datname = ?"
                                                        << "select datname from pg_database where datname = $1";
        QTest::newRow("trim and nocase")
            << "select 1 from teacher where trim(teacher.cTrName, char(9, 32, 12288)) = ? collate nocase"
            << "select 1 from teacher where row(btrim(teacher.cTrName, (chr(9) || chr(32) || chr(12288))), "
               "lower(btrim(teacher.cTrName, (chr(9) || chr(32) || chr(12288))) collate \"C\")) = "
               "row($1 collate tarnwell_ci, lower($1 collate \"C\")) order by id";
        // Equal on the server only as in the file: what tarnwell_ci takes as
        // equal is lowered under "C" too (A-Z folded, nothing else). An
        // update's assignments stay; a grouping groups by the lowered text too.
        QTest::newRow("update keeps its assignments")
            << "update teacher set cTrName = ? where rowid = ? and cTrName is not distinct from ?"
            << "update teacher set cTrName = $1 where id = $2 and row(cTrName, lower(cTrName collate \"C\")) "
               "is not distinct from row($3, lower($3 collate \"C\"))";
        QTest::newRow("not equal") << "select count(*) from trclass where cteacher <> ? and itimew = ?"
                                   << "select count(*) from trclass where row(lower(cteacher collate \"C\")) <> "
                                      "row(lower($1 collate \"C\")) and itimew = $2";
        QTest::newRow("join and grouping")
            << "select t.cteacher, count(*) from trclass t inner join classarray a on a.cclasscode = t.cclasscode "
               "group by t.cteacher, a.itimew order by t.cteacher"
            << "select t.cteacher, count(*) from trclass t inner join classarray a on "
               "row(a.cclasscode, lower(a.cclasscode collate \"C\")) = row(t.cclasscode, lower(t.cclasscode collate \"C\")) "
               "group by t.cteacher, lower(t.cteacher collate \"C\"), a.itimew order by t.cteacher, "
               "lower(t.cteacher collate \"C\")";
        QTest::newRow("ranges and order follow the grouping")
            << "select cteacher from trclass where cteacher >= ? and cteacher < ? order by cteacher desc, itimew"
            << "select cteacher from trclass where row(cteacher, lower(cteacher collate \"C\")) >= "
               "row($1, lower($1 collate \"C\")) and row(cteacher, lower(cteacher collate \"C\")) < "
               "row($2, lower($2 collate \"C\")) order by cteacher desc, lower(cteacher collate \"C\") desc, itimew";
        QTest::newRow("distinct as a grouping")
            << "select distinct cclasscode as c, itimew from classarray where itimen = ? order by c"
            << "select cclasscode as c, itimew from classarray where itimen = $1 group by cclasscode, "
               "lower(cclasscode collate \"C\"), itimew order by c";
        QTest::newRow("numbers compare as they are") << "select 1 from classarray where itimew = ? and itimen = ?"
                                                     << "select 1 from classarray where itimew = $1 and itimen = $2 order by id";
    }
    void translation()
    {
        QFETCH(QString, program);
        QFETCH(QString, server);
        const pg::PgDialect dialect;
        QCOMPARE(dialect.serverSql(program), server);
        QCOMPARE(dialect.serverSql(server), server); // translating twice changes nothing more
        QCOMPARE(dialect.serverSql(dialect.translate(program)), server);
    }

    // A row set puts the row key before the star of the translated text.
    void rowKeyGoesBeforeTheStar()
    {
        const pg::PgDialect dialect;
        QString sql = dialect.translate(QStringLiteral("select * from teacher where cTrName = ?"));
        QCOMPARE(sql, QStringLiteral("select * from teacher where row(cTrName, lower(cTrName collate \"C\")) = "
                                     "row($1, lower($1 collate \"C\")) order by id"));
        const qsizetype star = sql.indexOf(QLatin1Char('*'));
        sql = sql.left(star) + dialect.rowKey() + QStringLiteral(", *") + sql.mid(star + 1);
        QCOMPARE(dialect.serverSql(sql),
                 QStringLiteral("select id, cTrName, cTrAge, cTrInfo from teacher where row(cTrName, lower(cTrName "
                                "collate \"C\")) = row($1, lower($1 collate \"C\")) order by id"));
    }

    // The staff editor keeps names as typed; the lookups compare them
    // trimmed of exactly what QString::trimmed() removes, case-blind.
    void trimmedLikeQString()
    {
        const pg::PgDialect dialect;
        QString blanks;
        for (char16_t c = 0; c < 0x3001; ++c) {
            if (QChar(c).isSpace())
                blanks += QChar(c);
        }
        QCOMPARE(QString(blanks + QStringLiteral("Lin") + blanks).trimmed(), QStringLiteral("Lin"));
        m_session->run(QStringLiteral("insert into teacher values (?, ?, ?)"), {blanks + QStringLiteral("Lin") + blanks, QVariant(), QVariant()});
        m_session->run(QStringLiteral("insert into teacher values (?, ?, ?)"), {QStringLiteral("\u00b7Lin"), QVariant(), QVariant()});
        const QString sql = QStringLiteral("select count(*) from teacher where %1")
                                .arg(dialect.caseBlind(dialect.trimmed(QStringLiteral("teacher.cTrName")) + QStringLiteral(" = ?")));
        // A middle dot is not a blank to QString either.
        QCOMPARE(QString(QStringLiteral("\u00b7Lin")).trimmed().size(), 4);
        QCOMPARE(count(sql, {QStringLiteral("LIN")}), 1);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QVariant>("age");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("apostrophe") << QVariant(QStringLiteral("O'Brien's")) << QVariant(QStringLiteral("O'Brien's"));
        QTest::newRow("chinese and emoji") << QVariant(QStringLiteral("四十五岁 😀")) << QVariant(QStringLiteral("四十五岁 😀"));
        QTest::newRow("several lines") << QVariant(QStringLiteral("一\n二\r\n三\t")) << QVariant(QStringLiteral("一\n二\r\n三\t"));
        QTest::newRow("question mark and dollar") << QVariant(QStringLiteral("? $1 '?'")) << QVariant(QStringLiteral("? $1 '?'"));
        QTest::newRow("null stays null") << QVariant() << QVariant();
        QTest::newRow("null string is empty text") << QVariant(QString()) << QVariant(QStringLiteral(""));
        QTest::newRow("number into text") << QVariant(45) << QVariant(QStringLiteral("45"));
    }
    void roundTrip()
    {
        QFETCH(QVariant, age);
        QFETCH(QVariant, expected);
        m_session->run(QStringLiteral("insert into teacher values (?, ?, ?)"), {QStringLiteral("甲"), age, QStringLiteral("x")});
        auto &q = m_session->run(QStringLiteral("select * from teacher where cTrName = ?"), {QStringLiteral("甲")});
        QCOMPARE(q.columnCount(), 3);
        QCOMPARE(q.columnName(0), QStringLiteral("cTrName"));
        QVERIFY(q.next());
        const QVariant got = q.value(1);
        QCOMPARE(got.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(got.typeId(), int(QMetaType::QString));
            QCOMPARE(got.toString(), expected.toString());
        }
        QVERIFY(!q.next());
    }

    void integersComeBackAsNumbers()
    {
        m_session->run(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) values (?, ?, ?, ?)"),
                       {QStringLiteral("3.2"), 5, QStringLiteral("10"), QStringLiteral("数学")});
        auto &q = m_session->run(QStringLiteral("select * from classarray where cclasscode = ? and itimew = ?"),
                                 {QStringLiteral("3.2"), 5});
        QVERIFY(q.next());
        QCOMPARE(q.value(1).typeId(), int(QMetaType::LongLong));
        QCOMPARE(q.value(1).toLongLong(), 5);
        QCOMPARE(q.value(2).toLongLong(), 10);
    }

    // A row set's edit cycle, as the staff list runs it: read with the row
    // key, add, change and delete rows by that key.
    void editCycleByRowKey()
    {
        m_session->run(QStringLiteral("insert into teacher (cTrName, cTrAge, cTrInfo) values (?, ?, ?)"),
                       {QStringLiteral("甲"), QStringLiteral("30"), QVariant()});
        const qint64 first = m_session->lastInsertId();
        m_session->run(QStringLiteral("insert into teacher (cTrName, cTrAge, cTrInfo) values (?, ?, ?)"),
                       {QStringLiteral("乙"), QVariant(), QStringLiteral("x")});
        const qint64 second = m_session->lastInsertId();
        QVERIFY(second > first);
        auto &rows = m_session->run(QStringLiteral("select rowid, * from teacher"));
        QCOMPARE(rows.columnCount(), 4);
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toLongLong(), first);
        QVERIFY(rows.next());
        QCOMPARE(rows.value(0).toLongLong(), second);
        m_session->run(QStringLiteral("update teacher set cTrName = ?, cTrAge = ?, cTrInfo = ? where rowid = ?"),
                       {QStringLiteral("丙"), QStringLiteral("31"), QVariant(), first});
        m_session->run(QStringLiteral("delete from teacher where rowid = ?"), {second});
        auto &after = m_session->run(QStringLiteral("select * from teacher"));
        QVERIFY(after.next());
        QCOMPARE(after.value(0).toString(), QStringLiteral("丙"));
        QCOMPARE(after.value(1).toString(), QStringLiteral("31"));
        QVERIFY(!after.next());
    }

    void caseBlind_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("same");
        QTest::newRow("latin") << "Wang Li" << "WANG li" << true;
        // As in the file (SQLite's NOCASE): only A-Z are folded.
        QTest::newRow("accented capital") << "É" << "é" << false;
        QTest::newRow("german") << "Müller" << "MÜLLER" << false;
        QTest::newRow("german, ascii part") << "Müller" << "MüLLER" << true;
        QTest::newRow("greek") << "Αλφα" << "αΛΦΑ" << false;
        QTest::newRow("cyrillic") << "Привет" << "ПРИВЕТ" << false;
        QTest::newRow("accent still counts") << "e" << "é" << false;
        QTest::newRow("full-width digits") << "１.１" << "1.1" << false;
        QTest::newRow("zero-width space") << "1.1\u200B" << "1.1" << false;
        QTest::newRow("different classes") << "3.2" << "03.2" << false;
        QTest::newRow("chinese") << "语文" << "语文" << true;
    }
    void caseBlind()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(bool, same);
        m_session->run(QStringLiteral("insert into trclass values (?, ?, ?)"), {stored, stored, stored});
        QCOMPARE(count(QStringLiteral("select count(*) from trclass where cclasscode = ? and csubject = ? and cteacher = ?"),
                       {asked, asked, asked}),
                 same ? 1 : 0);
    }

    // One row per text as the file's distinct gives it: A-Z folded only.
    void distinctAsTheFile()
    {
        for (const char *code : {"1.1", "１.１", "1.1\u200B", "3.A", "3.a", "Ä.1", "ä.1"})
            m_session->run(QStringLiteral("insert into classarray values (?, 1, 1, ?)"),
                           {QString::fromUtf8(code), QStringLiteral("数学")});
        auto &q = m_session->run(QStringLiteral("select distinct cclasscode, csjname from classarray order by cclasscode"));
        int rows = 0;
        while (q.next())
            ++rows;
        QCOMPARE(rows, 6);
    }

    void insertionOrder()
    {
        const QStringList first = {QStringLiteral("Zoo"), QStringLiteral("apple"), QStringLiteral("中文"),
                                   QStringLiteral("Mid"), QStringLiteral("b")};
        qint64 lastId = 0;
        for (const QString &s : first) {
            m_session->run(QStringLiteral("insert into subject values (?)"), {s});
            QVERIFY(m_session->lastInsertId() > lastId);
            lastId = m_session->lastInsertId();
        }
        m_session->run(QStringLiteral("delete * from subject where csjname = ?"), {QStringLiteral("APPLE")});
        m_session->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("apple")});
        auto &q = m_session->run(QStringLiteral("select rowid, * from subject"));
        QStringList got;
        qint64 idOfLast = 0;
        while (q.next()) {
            got << q.value(1).toString();
            idOfLast = q.value(0).toLongLong();
        }
        QCOMPARE(got, (QStringList{QStringLiteral("Zoo"), QStringLiteral("中文"), QStringLiteral("Mid"),
                                    QStringLiteral("b"), QStringLiteral("apple")}));
        QCOMPARE(idOfLast, m_session->lastInsertId());
    }

    void lessonsJoinRunsOnTheServer()
    {
        // The staff editor keeps names as typed; the join trims them.
        m_session->run(QStringLiteral("insert into teacher values (?, ?, ?)"), {QStringLiteral("\u3000林书言 \t"), QVariant(), QVariant()});
        m_session->run(QStringLiteral("insert into teacher values (?, ?, ?)"), {QStringLiteral("林书言"), QVariant(), QVariant()});
        m_session->run(QStringLiteral("insert into trclass values (?, ?, ?)"), {QStringLiteral("1.1"), QStringLiteral("Math"), QStringLiteral("林书言")});
        m_session->run(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {QStringLiteral("1.1"), 2, 3, QStringLiteral("MATH")});
        m_session->run(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {QStringLiteral("1.1"), 1, 1, QStringLiteral("math")});
        auto &q = m_session->run(db::lessonsOfTeacherByPeriodSql(), {QStringLiteral("林书言"), QStringLiteral("林书言")});
        QStringList got;
        while (q.next())
            got << QStringLiteral("%1 %2 %3.%4").arg(q.value(0).toString(), q.value(1).toString()).arg(q.value(2).toLongLong()).arg(q.value(3).toLongLong());
        // Once each, though the name is on the staff list twice; by period.
        QCOMPARE(got, (QStringList{QStringLiteral("1.1 Math 1.1"), QStringLiteral("1.1 Math 2.3")}));
    }

    void transactions()
    {
        m_session->begin();
        QVERIFY(m_session->inTransaction());
        m_session->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("gone")});
        m_session->rollback();
        QVERIFY(!m_session->inTransaction());
        QCOMPARE(count(QStringLiteral("select count(*) from subject")), 0);

        m_session->begin();
        m_session->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("kept")});
        m_session->commit();
        QCOMPARE(count(QStringLiteral("select count(*) from subject")), 1);

        // A statement failed inside: the commit says so and stores nothing.
        m_session->begin();
        m_session->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("half")});
        QCOMPARE(failureOf([&] { m_session->run(QStringLiteral("select nothing from subject")); }), Failure::MissingTable);
        QVERIFY_THROWS_EXCEPTION(PgError, m_session->commit());
        QVERIFY(!m_session->inTransaction());
        QCOMPARE(count(QStringLiteral("select count(*) from subject")), 1);
    }

    void columnsOf()
    {
        QCOMPARE(m_session->columnsOf(QStringLiteral("teacher")),
                 (QStringList{QStringLiteral("cTrName"), QStringLiteral("cTrAge"), QStringLiteral("cTrInfo"), QStringLiteral("id")}));
        QCOMPARE(m_session->columnsOf(QStringLiteral("TEMPct")).size(), 7);
        QVERIFY(m_session->columnsOf(QStringLiteral("nosuch")).isEmpty());
        pg::verifyServerSchema(*m_session);
    }

    void uniqueRefused()
    {
        m_session->execute(QStringLiteral("create table if not exists extra_key (k text primary key)"));
        m_session->execute(QStringLiteral("delete from extra_key"));
        m_session->run(QStringLiteral("insert into extra_key values (?)"), {QStringLiteral("a")});
        try {
            m_session->run(QStringLiteral("insert into extra_key values (?)"), {QStringLiteral("a")});
            QFAIL("a duplicate key went in");
        } catch (const PgError &e) {
            QCOMPARE(e.failure(), Failure::Unique);
            QCOMPARE(e.sqlState(), QByteArray("23505"));
            QCOMPARE(e.kind(), db::DbError::Kind::Statement);
        }
    }

    void lockHeldTooLong()
    {
        m_session->run(QStringLiteral("insert into trclass values (?, ?, ?)"), {QStringLiteral("3.2"), QStringLiteral("a"), QStringLiteral("b")});
        pg::SessionOptions patient;
        patient.lockTimeoutMs = 100;
        auto other = PgSession::open(m_db->conninfo(), patient);
        m_session->begin();
        m_session->run(QStringLiteral("delete * from trclass where cclasscode = ?"), {QStringLiteral("3.2")});
        try {
            other->begin();
            other->run(QStringLiteral("delete * from trclass where cclasscode = ?"), {QStringLiteral("3.2")});
            QFAIL("the second seat did not wait for the lock");
        } catch (const PgError &e) {
            QCOMPARE(e.failure(), Failure::LockTimeout);
            QCOMPARE(e.sqlState(), QByteArray("55P03"));
            QCOMPARE(e.kind(), db::DbError::Kind::Locked);
            QVERIFY(e.serverMessage().contains(m_session->location()));
        }
        other->rollback();
        m_session->rollback();
        // Once the first seat lets go, the second gets through.
        other->run(QStringLiteral("delete * from trclass where cclasscode = ?"), {QStringLiteral("3.2")});
        QCOMPARE(count(QStringLiteral("select count(*) from trclass")), 0);
    }

    void lookOnlyRoleMayNotWrite()
    {
        m_session->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("语文")});
        const QString role = QStringLiteral("look_%1").arg(QCoreApplication::applicationPid());
        pg::createLookOnlyRole(*m_session, role);
        auto look = PgSession::open(m_db->asUser(role));
        auto &q = look->run(QStringLiteral("select * from subject"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("语文"));
        for (const QString &sql : {QStringLiteral("insert into subject values (?)"),
                                   QStringLiteral("delete * from subject where csjname = ?")}) {
            try {
                look->run(sql, {QStringLiteral("数学")});
                QFAIL(qPrintable(QStringLiteral("a look-only seat could run: ") + sql));
            } catch (const PgError &e) {
                QCOMPARE(e.failure(), Failure::ReadOnly);
                QCOMPARE(e.kind(), db::DbError::Kind::ReadOnly);
                QVERIFY2(e.serverMessage().contains(role), qPrintable(e.serverMessage()));
            }
        }
        look.reset();
        m_session->execute(QStringLiteral("drop owned by %1; drop role %1").arg(role));
        QCOMPARE(count(QStringLiteral("select count(*) from subject")), 1);
    }

    void droppedConnectionComesBack()
    {
        auto seat = PgSession::open(m_db->conninfo());
        auto &q = seat->run(QStringLiteral("select pg_backend_pid()"));
        QVERIFY(q.next());
        const qint64 pid = q.value(0).toLongLong();
        seat->begin();
        seat->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("half")});
        m_session->run(QStringLiteral("select pg_terminate_backend(?::int)"), {pid});
        try {
            seat->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("half 2")});
            QFAIL("a dropped connection went unnoticed");
        } catch (const PgError &e) {
            QCOMPARE(e.failure(), Failure::ConnectionLost);
            QVERIFY(e.serverMessage().contains(QStringLiteral("连接中断")));
        }
        QVERIFY(!seat->inTransaction());
        QVERIFY(seat->transactionLost());
        // The rest of that save must not run on its own, nor seem to commit.
        QCOMPARE(failureOf([&] { seat->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("half 3")}); }),
                 Failure::ConnectionLost);
        QCOMPARE(failureOf([&] { seat->commit(); }), Failure::ConnectionLost);
        seat->rollback();
        // The next call connects again; the half-done transaction left nothing.
        seat->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("after")});
        QCOMPARE(count(QStringLiteral("select count(*) from subject")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from subject where csjname = ?"), {QStringLiteral("AFTER")}), 1);
    }

    // A server process that stops answering mid-save: the seat gives up
    // after its limit, says the server does not answer, keeps nothing of
    // the save, and its next action works on a new connection.
    void silentServerIsGivenUp()
    {
        pg::SessionOptions quick;
        quick.answerTimeoutMs = 1500;
        auto seat = PgSession::open(m_db->conninfo(), quick);
        auto &q = seat->run(QStringLiteral("select pg_backend_pid()"));
        QVERIFY(q.next());
        const qint64 pid = q.value(0).toLongLong();
        q.finish();
        seat->begin();
        seat->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("half")});
        {
#ifdef Q_OS_WIN
            // A Windows program cannot stop the Linux server's process (no
            // POSIX signals): a statement it works on past the limit is the
            // same silence to the seat.
            const QString stalled = QStringLiteral("select pg_sleep(?)");
            const QVariantList values{4};
#else
            StoppedBackend stopped(pid);
            const QString stalled = QStringLiteral("insert into subject values (?)");
            const QVariantList values{QStringLiteral("half 2")};
#endif
            try {
                seat->run(stalled, values);
                QFAIL("a stopped server was waited for");
            } catch (const PgError &e) {
                QCOMPARE(e.failure(), Failure::NoAnswer);
                QCOMPARE(e.kind(), db::DbError::Kind::NotOpen);
                QVERIFY2(e.serverMessage().contains(QStringLiteral("没有回应")), qPrintable(e.serverMessage()));
                QVERIFY(e.serverMessage().contains(seat->location()));
            }
            QVERIFY(seat->transactionLost());
            QCOMPARE(failureOf([&] { seat->commit(); }), Failure::ConnectionLost);
            seat->rollback();
            // Still stopped: the next action goes to a server process of its own.
            auto &again = seat->run(QStringLiteral("select pg_backend_pid(), count(*) from subject"));
            QVERIFY(again.next());
            QVERIFY(again.value(0).toLongLong() != pid);
            QCOMPARE(again.value(1).toLongLong(), 0);
            again.finish();
        }
        // Let go, the old server process finds its connection cut and ends,
        // its half of the save undone.
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), {pid}), 0,
                                  10000);
        QCOMPARE(count(QStringLiteral("select count(*) from subject")), 0);
    }

    // The test cluster is set to lose the last commits in a crash
    // (synchronous_commit = off); the program's sessions are not.
    void commitsWaitForTheDisk()
    {
        auto seat = PgSession::open(m_db->conninfo());
        auto setting = [&](const QString &sql) {
            auto &q = seat->run(sql);
            const QString value = q.next() ? q.value(0).toString() : QString();
            q.finish();
            return value;
        };
        QCOMPARE(setting(QStringLiteral("select reset_val from pg_settings where name = 'synchronous_commit'")),
                 QStringLiteral("off"));
        seat->begin();
        seat->run(QStringLiteral("insert into subject values (?)"), {QStringLiteral("语文")});
        QCOMPARE(setting(QStringLiteral("select current_setting('synchronous_commit')")), QStringLiteral("on"));
        seat->commit();
        // A stricter setting of the server's is kept.
        auto strict = PgSession::open(m_db->conninfo() + QStringLiteral(" options='-c synchronous_commit=remote_apply'"));
        auto &q = strict->run(QStringLiteral("select current_setting('synchronous_commit')"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("remote_apply"));
    }

    void missingTable()
    {
        pgtest::ScratchDatabase bare(QStringLiteral("bare"), false);
        auto session = PgSession::open(bare.conninfo());
        QCOMPARE(failureOf([&] { session->run(QStringLiteral("select * from teacher")); }), Failure::MissingTable);
        try {
            pg::verifyServerSchema(*session);
            QFAIL("an empty database passed as a school");
        } catch (const PgError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::SchemaMismatch);
            QVERIFY(e.detail().contains(QStringLiteral("缺少表 teacher")));
        }
    }
};

QTEST_GUILESS_MAIN(TestPgSession)
#include "tst_pgsession.moc"
