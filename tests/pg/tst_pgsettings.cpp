// tarnwell.ini and what start-up says about the database it names.

#include "PgTestServer.h"

#include "data/Schema.h"
#include "data/pg/DatabaseSettings.h"

#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <winsock2.h>
#endif

using Engine = pg::DatabaseSettings::Engine;

namespace {

// QVERIFY returns from the function it stands in when it fails, with no value, so a helper that
// uses it has to return void. An existing file is emptied first, and the text goes out as UTF-8.
void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// The number of a local TCP port, as text. Binding to port 0 lets the system pick a free one, and
// getsockname then tells which it was. On Windows the text is empty if Winsock does not start, or
// if bind or getsockname fails.
QString freePort()
{
    // A port nothing listens on: bound and let go again.
#ifdef Q_OS_WIN
    WSADATA wsa;
    // Winsock has to be started before any socket call in the process. The WSACleanup below pairs
    // with this call.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0)
        return {};
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    // The braces zero the whole address, so the port field is 0, which asks the system for a free
    // port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Winsock takes this length as a pointer to int, and getsockname reads it as the room
    // available, so it must hold the size beforehand.
    int length = sizeof address;
    QString port;
    // The second call writes the chosen port into the same address. It comes in network byte
    // order, hence ntohs before it is made into text.
    if (bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = QString::number(ntohs(address.sin_port));
    closesocket(s);
    WSACleanup();
    return port;
#else
    // Here a short Python script does the same bind to port 0. The socket closes when the script
    // ends, and trimmed() takes the line end off the printed number.
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                        QStringLiteral("import socket; s = socket.socket(); s.bind(('127.0.0.1', 0)); "
                                                       "print(s.getsockname()[1])")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
#endif
}

} // namespace

class TestPgSettings : public QObject
{
    Q_OBJECT

private:
    // Used by the start-up, look-only and password tests as a school whose tables are in place.
    std::unique_ptr<pgtest::ScratchDatabase> m_school;
    // Made with false as its second argument, so it has no school tables. The "tables missing" row
    // depends on that.
    std::unique_ptr<pgtest::ScratchDatabase> m_bare;
    // Nothing is written in this folder. It supplies paths to files that do not exist, and its own
    // path must stay valid for as long as the environment variables name it.
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_school = std::make_unique<pgtest::ScratchDatabase>(QStringLiteral("settings"));
        m_bare = std::make_unique<pgtest::ScratchDatabase>(QStringLiteral("bare"), false);
        // No password or service file of the machine's own gets in the way.
        qputenv("PGPASSFILE", m_home.filePath(QStringLiteral("none")).toUtf8());
        // libpq reads both variables from the environment of the process when it connects.
        // startup() points them elsewhere for a single check and puts these same two values back.
        qputenv("PGSERVICEFILE", m_home.filePath(QStringLiteral("none.conf")).toUtf8());
    }
    void cleanupTestCase()
    {
        m_school.reset();
        m_bare.reset();
    }

    // A folder without tarnwell.ini selects the file engine and leaves settingsFile empty. The
    // database check still applies: it fails while dataUse.mdb is missing and passes once
    // createDatabase has made it.
    void noFileMeansTheFile()
    {
        QTemporaryDir folder;
        const pg::SettingsRead read = pg::readDatabaseSettings(folder.path());
        QVERIFY(read.ok());
        QCOMPARE(read.settings.engine, Engine::Sqlite);
        QVERIFY(read.settings.settingsFile.isEmpty());

        // Start-up then checks dataUse.mdb exactly as without a server.
        pg::StartupCheck check = pg::checkConfiguredDatabase(folder.path());
        QVERIFY(check.problem.contains(QStringLiteral("找不到数据库文件")));
        db::createDatabase(folder.path());
        check = pg::checkConfiguredDatabase(folder.path());
        QVERIFY2(check.ok(), qPrintable(check.problem));
        QVERIFY(!check.readOnly);
    }

    // In rows with a problem, parsing() does not look at server or label, so their values there
    // decide nothing. In rows without one, label matters only when server is true.
    void parsing_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("label");   // when usable
        QTest::addColumn<QString>("problem"); // part of the message, when not
        QTest::newRow("file engine") << "[database]\nengine=sqlite\n" << false << "" << "";
        QTest::newRow("no engine named") << "[database]\n" << false << "" << "";
        // Only the first equals sign parts key from value; the rest belongs to the description.
        // Host, port and dbname make the label school-server:5433/tarnwell, while user and sslmode
        // stay out of it.
        QTest::newRow("server by address")
            << "[database]\nengine=postgresql\nconnection=host=school-server port=5433 dbname=tarnwell user=office sslmode=require\n"
            << true << "school-server:5433/tarnwell" << "";
        // The engine's name is matched whatever its case. With no port in the description the
        // label has none either: h/d.
        QTest::newRow("engine in capitals") << "[database]\nengine=PostgreSQL\nconnection=host=h dbname=d\n" << true << "h/d" << "";
        // The comma must come through the reading of the file as part of one value, or the second
        // host would be lost from the label.
        QTest::newRow("two hosts") << "[database]\nengine=postgresql\nconnection=host=a,b dbname=d\n" << true << "a,b/d" << "";
        // A description that names just a service has no host or database to show, so the label is
        // the service itself.
        QTest::newRow("service") << "[database]\nengine=postgresql\nconnection=service=tarnwell\n" << true << "service=tarnwell" << "";
        QTest::newRow("password in the description")
            << "[database]\nengine=postgresql\nconnection=host=h dbname=d password=secret\n" << true << "" << "写有密码";
        QTest::newRow("password in a URI")
            << "[database]\nengine=postgresql\nconnection=postgresql://office:secret@h/d\n" << true << "" << "写有密码";
        // libpq expands a dbname that is itself a connection string, so a password nested inside
        // the quotes would count. Looking at the outer keys alone would miss it.
        QTest::newRow("password in a quoted dbname")
            << "[database]\nengine=postgresql\nconnection=host=h dbname='host=h dbname=d password=secret'\n" << true << ""
            << "写有密码";
        QTest::newRow("URI with a password as the dbname")
            << "[database]\nengine=postgresql\nconnection=dbname='postgresql://office:secret@h/d'\n" << true << ""
            << "写有密码";
        // Here the password stands beside connection and not within it, and the file is refused
        // all the same.
        QTest::newRow("password key of its own")
            << "[database]\nengine=postgresql\nconnection=host=h\npassword=secret\n" << false << "" << "写有密码";
        QTest::newRow("unknown engine") << "[database]\nengine=oracle\n" << false << "" << "engine=oracle";
        QTest::newRow("server without description") << "[database]\nengine=postgresql\n" << true << "" << "没有写 connection";
        // A bare word without an equals sign is a syntax error to libpq, so this row covers a
        // description that cannot be taken apart at all.
        QTest::newRow("description libpq cannot read")
            << "[database]\nengine=postgresql\nconnection=host\n" << true << "" << "connection 无法识别";
    }
    // Writes the row's text as tarnwell.ini in a fresh folder and reads it back. A refusal must
    // name the file, keep the password out of the message, and be the same text that start-up
    // gives.
    void parsing()
    {
        QFETCH(QString, ini);
        QFETCH(bool, server);
        QFETCH(QString, label);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        writeFile(pg::settingsFilePath(folder.path()), ini);
        const pg::SettingsRead read = pg::readDatabaseSettings(folder.path());
        // The path is filled in for refused files as well, so it is compared before the rows part
        // ways.
        QCOMPARE(read.settings.settingsFile, pg::settingsFilePath(folder.path()));
        if (problem.isEmpty()) {
            QVERIFY2(read.ok(), qPrintable(read.problem));
            QCOMPARE(read.settings.engine == Engine::Postgresql, server);
            if (server)
                QCOMPARE(read.settings.serverLabel(), label);
        } else {
            QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));
            // Each password in the rows is the word "secret", so this one search covers them all.
            QVERIFY(!read.problem.contains(QLatin1String("secret")));
            QVERIFY(read.problem.contains(QDir::toNativeSeparators(pg::settingsFilePath(folder.path()))));
            // Start-up refuses it with the same message, before any connection.
            QCOMPARE(pg::checkConfiguredDatabase(folder.path()).problem, read.problem);
        }
    }

    // Qt Test runs initTestCase before it asks for these rows, so m_school and m_bare already
    // exist and can supply names and connection strings.
    void startup_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("passwordFile"); // contents of PGPASSFILE
        QTest::addColumn<QString>("serviceFile");  // contents of PGSERVICEFILE
        QTest::addColumn<QStringList>("expected"); // parts of the message; none: fine

        const QString password = pgtest::readState(QStringLiteral("password"));
        const QString port = pgtest::readState(QStringLiteral("port"));
#ifdef Q_OS_WIN
        // No Unix socket from Windows: the service names the server's trusted address instead.
        const QString socket = QStringLiteral("::1");
#else
        const QString socket = pgtest::readState(QStringLiteral("socket"));
#endif
        const QString school = m_school->name();
        // One line of a libpq password file: host, port, database, user, password. The star
        // matches whatever the scratch database is called, while the host has to be written as the
        // connection writes it.
        const QString pgpass = QStringLiteral("127.0.0.1:%1:*:tarnwell:%2\n").arg(port, password);

        QTest::newRow("school over the socket") << m_school->conninfo() << "" << "" << QStringList();
        QTest::newRow("password from the password file") << m_school->tcpConninfo() << pgpass << "" << QStringList();
        // The connection says nothing but service=office. Host, port, user and database all come
        // from the [office] section that PGSERVICEFILE leads to.
        QTest::newRow("service")
            << "service=office" << ""
            << QStringLiteral("[office]\nhost=%1\nport=%2\nuser=tarnwell\ndbname=%3\n").arg(socket, port, school)
            << QStringList();
        // Kept in a variable because the same number goes into the connection and into the message
        // expected from it.
        const QString closed = freePort();
        QTest::newRow("unreachable")
            << QStringLiteral("host=127.0.0.1 port=%1 dbname=tarnwell user=tarnwell connect_timeout=5").arg(closed) << "" << ""
            << QStringList{QStringLiteral("无法连接数据库服务器 127.0.0.1:%1/tarnwell").arg(closed),
                           QStringLiteral("tarnwell.ini")};
        // The entry matches the connection, so a password is sent and the server turns it down.
        // The message names server, database and user, and points to ~/.pgpass.
        QTest::newRow("wrong password")
            << m_school->tcpConninfo() << QStringLiteral("127.0.0.1:%1:*:tarnwell:wrong\n").arg(port) << ""
            << QStringList{QStringLiteral("数据库服务器 127.0.0.1:%1/%2 拒绝了用户 tarnwell").arg(port, school),
                           QStringLiteral("~/.pgpass")};
        // With passwordFile empty, PGPASSFILE keeps naming the file that does not exist, so libpq
        // finds no password to send.
        QTest::newRow("no password at all")
            << m_school->tcpConninfo() << "" << ""
            << QStringList{QStringLiteral("拒绝了用户 tarnwell"), QStringLiteral("~/.pgpass")};
        QTest::newRow("no such role")
            << m_school->asUser(QStringLiteral("nobody_here")) << "" << ""
            << QStringList{QStringLiteral("拒绝了用户 nobody_here")};
        QTest::newRow("no such database")
            << pgtest::withDatabase(pgtest::readState(QStringLiteral("conninfo")), QStringLiteral("no_school")) << "" << ""
            << QStringList{QStringLiteral("没有这个数据库"), QStringLiteral("no_school")};
        // The server answers and lets the user in; what fails is the look at the tables. The
        // message has to name a missing table, the command that makes them, and the database.
        QTest::newRow("tables missing")
            << m_bare->conninfo() << "" << ""
            << QStringList{QStringLiteral("缺少必需的表或列"), QStringLiteral("缺少表 teacher"), QStringLiteral("tarnwell-pgadmin create"),
                           QStringLiteral("/") + m_bare->name()};
    }
    // Sets up tarnwell.ini and, where the row has them, a password or service file, then runs the
    // start-up check once. An empty list of expected parts means that the check must pass.
    void startup()
    {
        QFETCH(QString, connection);
        QFETCH(QString, passwordFile);
        QFETCH(QString, serviceFile);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        writeFile(pg::settingsFilePath(folder.path()),
                  QStringLiteral("[database]\nengine=postgresql\nconnection=%1\n").arg(connection));
        if (!passwordFile.isEmpty()) {
            const QString path = folder.filePath(QStringLiteral("pgpass"));
            writeFile(path, passwordFile);
            // On Unix libpq ignores a password file that group or others may read, so without this
            // the password would not be used and the rows with one would fail.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            qputenv("PGPASSFILE", path.toUtf8());
        }
        if (!serviceFile.isEmpty()) {
            writeFile(folder.filePath(QStringLiteral("services.conf")), serviceFile);
            qputenv("PGSERVICEFILE", folder.filePath(QStringLiteral("services.conf")).toUtf8());
        }
        const pg::StartupCheck check = pg::checkConfiguredDatabase(folder.path());
        // Put back before the first comparison, because a failing QCOMPARE returns at once. The
        // next row would otherwise inherit paths into a folder that goes away with this one.
        qputenv("PGPASSFILE", m_home.filePath(QStringLiteral("none")).toUtf8());
        qputenv("PGSERVICEFILE", m_home.filePath(QStringLiteral("none.conf")).toUtf8());

        // The engine is reported even when the check fails, so the caller can tell a server's
        // problem from a file's.
        QCOMPARE(check.settings.engine, Engine::Postgresql);
        if (expected.isEmpty()) {
            QVERIFY2(check.ok(), qPrintable(check.problem));
            return;
        }
        for (const QString &part : expected)
            QVERIFY2(check.problem.contains(part), qPrintable(part + QStringLiteral(" not in: ") + check.problem));
        // The server's own password never reaches the message.
        QVERIFY(!check.problem.contains(pgtest::readState(QStringLiteral("password"))));
    }

    void lookOnlySeatStartsReadOnly()
    {
        // Roles belong to the whole server and not to one database, so the process id keeps runs
        // at the same time from using one name.
        const QString role = QStringLiteral("startlook_%1").arg(QCoreApplication::applicationPid());
        auto admin = pg::PgSession::open(m_school->conninfo());
        pg::createLookOnlyRole(*admin, role);
        QTemporaryDir folder;
        // The office's own role on a server that refuses every write (a
        // standby, or one set read only) looks only too.
        const QList<QPair<QString, bool>> seats{
            {m_school->asUser(role), true},
            {m_school->conninfo(), false},
            {m_school->conninfo() + QStringLiteral(" options='-c default_transaction_read_only=on'"), true}};
        // The middle seat is the counterexample: the same school without a restriction must come
        // out as not read only. The third differs from it just by the option added to its
        // connection.
        for (const auto &[connection, lookOnly] : seats) {
            writeFile(pg::settingsFilePath(folder.path()),
                      QStringLiteral("[database]\nengine=postgresql\nconnection=%1\n").arg(connection));
            const pg::StartupCheck check = pg::checkConfiguredDatabase(folder.path());
            QVERIFY2(check.ok(), qPrintable(check.problem));
            QVERIFY2(check.readOnly == lookOnly, qPrintable(connection));
        }
        // A role that still holds rights cannot be dropped. The first statement takes them away in
        // this database, so the second can succeed.
        admin->execute(QStringLiteral("drop owned by %1; drop role %1").arg(role));
    }

    // A password typed when asked opens the session; a wrong one is refused
    // as wrong credentials, and nothing of it reaches the message.
    void typedPassword_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("right") << true;
        QTest::newRow("wrong") << false;
    }
    // The password goes in through SessionOptions and not through the connection string. PgError
    // is how open reports a refusal, so each outcome has its own branch and checks there that it
    // was the expected one.
    void typedPassword()
    {
        QFETCH(bool, right);
        pg::SessionOptions options;
        options.password = right ? pgtest::readState(QStringLiteral("password")) : QStringLiteral("not-it-at-all");
        try {
            auto session = pg::PgSession::open(m_school->tcpConninfo(), options);
            // Reached only when the session opened, so with the wrong password this line fails the
            // test.
            QVERIFY(right);
            auto &q = session->run(QStringLiteral("select current_user"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("tarnwell"));
        } catch (const pg::PgError &e) {
            // An exception with the right password is a failure too, and its text is shown as the
            // reason.
            QVERIFY2(!right, e.what());
            QCOMPARE(e.failure(), pg::Failure::BadCredentials);
            QVERIFY(!e.serverMessage().contains(options.password));
        }
    }

    // The numbers are in the form the server reports. From version 10 on that is major times 10000
    // plus minor, so 15.20 is 150020. Before that it has three parts: 9.6.24 is 9 * 10000 + 6 *
    // 100 + 24 = 90624.
    void versions_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("refused");
        QTest::newRow("15.0") << 150000 << "";
        QTest::newRow("15.20") << 150020 << "";
        QTest::newRow("17.2") << 170002 << "";
        QTest::newRow("14.10") << 140010 << "14.10";
        QTest::newRow("9.6.24") << 90624 << "9.6.24";
    }
    // An empty text means that the version is supported. For a refused one the error built from
    // that text must name the server, the version found and the lowest version accepted.
    void versions()
    {
        QFETCH(int, number);
        QFETCH(QString, refused);
        QCOMPARE(pg::unsupportedVersionText(number), refused);
        if (!refused.isEmpty()) {
            const pg::PgError e(pg::Failure::UnsupportedVersion, refused, QStringLiteral("srv:5432/school"));
            QVERIFY(e.serverMessage().contains(QStringLiteral("srv:5432/school")));
            QVERIFY(e.serverMessage().contains(refused));
            QVERIFY(e.serverMessage().contains(QStringLiteral("PostgreSQL 15 或更高版本")));
        }
    }

    // Checks the limit against a number that a live server reports, where versions() uses numbers
    // written by hand.
    void theServerInUseIsNotTooOld()
    {
        auto session = pg::PgSession::open(m_school->conninfo());
        QVERIFY(session->serverVersion() >= pg::kMinimumServerVersion);
    }
};

QTEST_GUILESS_MAIN(TestPgSettings)
#include "tst_pgsettings.moc"
