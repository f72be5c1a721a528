// The server stopped in the middle of a session, and started again: on a
// cluster of this test's own, so that no other test loses its server.

#include "PgTestServer.h"

using pg::Failure;
using pg::PgError;
using pg::PgSession;

namespace {

const char *kState = "TARNWELL_PG_RESTART_STATE";

bool cluster(const QString &command)
{
    QProcess process;
    process.start(QStringLiteral("bash"), {qEnvironmentVariable("TARNWELL_PG_SCRIPT"), command, pgtest::stateDir(kState)});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

class TestPgRestart : public QObject
{
    Q_OBJECT

private slots:
    void serverStoppedMidSession_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("between saves") << false;
        QTest::newRow("in the middle of a save") << true;
    }
    void serverStoppedMidSession()
    {
        QFETCH(bool, inTransaction);
        pgtest::ScratchDatabase db(QStringLiteral("restart"), true, kState);
        auto seat = PgSession::open(db.conninfo());
        const QString insert = QStringLiteral("insert into subject values (?)");
        seat->run(insert, {QStringLiteral("before")});
        if (inTransaction) {
            seat->begin();
            seat->run(insert, {QStringLiteral("half")});
        }

        QVERIFY(cluster(QStringLiteral("pause")));
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                seat->run(insert, {QStringLiteral("while down")});
                QFAIL("a statement went through with the server stopped");
            } catch (const PgError &e) {
                QCOMPARE(e.failure(), Failure::ConnectionLost);
                QCOMPARE(e.kind(), db::DbError::Kind::NotOpen);
                QVERIFY2(e.serverMessage().contains(seat->location()), qPrintable(e.serverMessage()));
                QVERIFY(e.serverMessage().contains(QStringLiteral("请确认服务器正在运行")));
            }
            QVERIFY(!seat->inTransaction());
        }
        seat->rollback(); // nothing to undo, and no failure either
        QVERIFY(cluster(QStringLiteral("resume")));

        // The very next call works, with the statement it had prepared before.
        seat->run(insert, {QStringLiteral("after")});
        auto &q = seat->run(QStringLiteral("select * from subject"));
        QStringList got;
        while (q.next())
            got << q.value(0).toString();
        QCOMPARE(got, (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    }
};

QTEST_GUILESS_MAIN(TestPgRestart)
#include "tst_pgrestart.moc"
