// The real executable on a server seat: with the engine's module beside it
// the program starts on the server; without it, it says so in a box before
// anything else and never reaches the server.
#include "PgTestServer.h"
#include "ProcessMaps.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestServerProgram : public QObject
{
    Q_OBJECT

    static int seatSessions(const pgtest::ScratchDatabase &school, qint64 pid)
    {
        auto admin = pg::PgSession::open(school.conninfo());
        pg::PgQuery &q = admin->run(QStringLiteral("select count(*) from pg_stat_activity where application_name = ?"),
                                    {QStringLiteral("tarnwell %1").arg(pid)});
        const int count = q.next() ? q.value(0).toInt() : -1;
        q.finish();
        return count;
    }

private slots:
    void startsOnTheServerOnlyWithTheModule_data()
    {
        QTest::addColumn<bool>("module");
        QTest::newRow("module beside the program") << true;
        QTest::newRow("no module") << false;
    }
    void startsOnTheServerOnlyWithTheModule()
    {
        QFETCH(bool, module);
        pgtest::ScratchDatabase school(QStringLiteral("program"));
        QTemporaryDir dir;
        const QDir folder(dir.path());
        QStringList files{QStringLiteral(TARNWELL_EXE)};
        if (module)
            files << QStringLiteral(TARNWELL_SERVER_MODULE);
        for (const QString &file : files)
            QVERIFY(QFile::copy(file, folder.filePath(file.section(QLatin1Char('/'), -1))));
        const QString exe = folder.filePath(QStringLiteral("tarnwell"));
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile ini(folder.filePath(QStringLiteral("tarnwell.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[database]\nengine=postgresql\nconnection=" + school.conninfo().toUtf8() + "\n");
        ini.close();
        const QString trace = folder.filePath(QStringLiteral("paint-trace.txt"));

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARNWELL_TRACE_PAINT"), trace);
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(folder.path());
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        const auto painted = [&trace](const QByteArray &window) {
            QFile file(trace);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains(" " + window + " ");
        };
        // The menu on the server; or a box (no name of its own) and nothing after it.
        const QByteArray awaited = module ? "fmStart" : "-";
        QTRY_VERIFY_WITH_TIMEOUT(painted(awaited) || program.state() == QProcess::NotRunning, 30000);
        QVERIFY2(program.state() == QProcess::Running, program.readAllStandardError().constData());
        const QStringList mapped = mappedFiles(QString::number(program.processId()));
        const int sessions = seatSessions(school, program.processId());
        const bool menu = painted("fmStart");
        program.kill();
        program.waitForFinished();

        QCOMPARE(menu, module);
        QCOMPARE(mappedAmong(mapped, {QStringLiteral("libtarnwell-solver"), QStringLiteral("libgecode")}), QStringList());
        QCOMPARE(mappedAmong(mapped, {QStringLiteral("libtarnwell-server")}).size(), module ? 1 : 0);
        QCOMPARE(mappedAmong(mapped, {QStringLiteral("libpq.so")}).size(), module ? 1 : 0);
        // The seat listens for other seats' changes on a session of its own.
        if (module)
            QVERIFY2(sessions >= 1, qPrintable(QString::number(sessions)));
        else
            QCOMPARE(sessions, 0);
    }
};

TARNWELL_TEST_MAIN(TestServerProgram)
#include "tst_serverprogram.moc"
