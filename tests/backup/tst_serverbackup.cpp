// 备份数据库, 恢复数据库 and the daily copy on a seat whose school is on a
// server, with the old dataUse.mdb still beside the program (as an install
// leaves it): every copy holds the server's school, never the stale file,
// and a restore replaces the server's school, never the stale file. The server's copy tool
// cut off by a kill leaves no school file behind.
#include "AddedRows.h"
#include "DatabaseFiles.h"
#include "MenuDriver.h"
#include "PgTestServer.h"
#include "RecordingUi.h"
#include "TestMain.h"

#include "app/AllWindows.h"
#include "backup/Backup.h"
#include "backupui/BackupWindow.h"
#include "backupui/RestoreWindow.h"
#include "data/AddedTables.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/FileCheck.h"
#include "data/Schema.h"
#include "data/ServerSeat.h"
#include "data/pg/ChangeWatch.h"
#include "data/pg/SchoolCopy.h"
#include "planning/ClassPlanStore.h"
#include "shell/Forms.h"
#include "shell/SeatNotes.h"
#include "shell/SplashWindow.h"
#include "shell/StartupBackup.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

using backupui::BackupWindow;
using backupui::RestoreWindow;

// Checks whole copies of a school between a PostgreSQL database and .mdb files, driving the
// program's own windows, its backup functions and its command-line tools. Qt Test runs init()
// before each private test slot and cleanup() after it, so every test begins with a new folder, a
// new scratch database and the same few rows. The two sides are compared through checksums and
// per-table tallies, which can be taken from a server session or from a folder holding a school
// file. Tests that need the program running call startUp() first; the others work on database
// sessions and files directly. The recording UI stands in for message boxes: answers are queued
// before the click that asks for them.
class TestServerBackup : public QObject
{
    Q_OBJECT

    RecordingUi m_ui;
    // Made in init() and dropped in cleanup(). It is the app folder for one test, so the ini, the
    // stale file and the backups/ folder all disappear with it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<pgtest::ScratchDatabase> m_server;

    // Path of the stale school file. The day's copy and the copies kept before a restore are also
    // located from this path, even though their contents come from the server.
    QString localFile() const { return db::databaseFilePath(m_folder->path()); }

    void exec(const QString &sql)
    {
        auto admin = pg::PgSession::open(m_server->conninfo());
        admin->execute(sql);
    }
    // One checksum over the whole school on the server. It can be compared directly with the
    // checksum from pg::tallyFile, which is how the tests show that a file and the server hold the
    // same data.
    QByteArray serverSchool() const
    {
        auto admin = pg::PgSession::open(m_server->conninfo());
        return pg::tallyServer(*admin).checksum;
    }
    // Each table as "name rows checksum", the six and every added one there.
    static QStringList tallies(const pg::CopyReport &report)
    {
        QStringList out;
        for (const pg::TableTally &t : report.tables)
            out << QStringLiteral("%1 %2 %3").arg(t.table).arg(t.rows).arg(QString::fromLatin1(t.checksum));
        return out;
    }
    // The per-table form of serverSchool(): when two schools differ, the failed comparison shows
    // which table is off and by how many rows.
    QStringList serverTallies() const
    {
        auto admin = pg::PgSession::open(m_server->conninfo());
        return tallies(pg::tallyServer(*admin));
    }
    // pg::tallyFile takes a folder and not a file name, so the backup is first copied into an
    // empty folder under the school file's usual name. A failed copy gives an empty list, which
    // cannot equal the tallies of a filled school.
    static QStringList fileTallies(const QString &file)
    {
        QTemporaryDir asSchool;
        if (!QFile::copy(file, db::databaseFilePath(asSchool.path())))
            return {};
        return tallies(pg::tallyFile(asSchool.path()));
    }
    static QStringList teachersIn(const QString &file) { return contentsOf(file).filter(QStringLiteral("teacher|")); }

    // Start-up as the program does it, through to the menu and the day's copy.
    void startUp(const QString &connection = {}, int boxes = 0)
    {
        // The ini has to be complete and closed before the splash window is shown, since the check
        // right after the show already expects the seat to be on the server. An empty connection
        // means the scratch database's own conninfo; a test passes another one to start as a
        // different role.
        QFile ini(QDir(m_folder->path()).filePath(QStringLiteral("tarnwell.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[database]\nengine=postgresql\nconnection="
                  + (connection.isEmpty() ? m_server->conninfo() : connection).toUtf8() + "\n");
        ini.close();
        auto *splash = qobject_cast<shell::SplashWindow *>(shell::forms().show(QStringLiteral("fmloading")));
        QVERIFY(splash);
        QVERIFY(db::usesServerDatabase());
        // Calls the timer handler directly instead of waiting for the timer, then has the daily
        // backup finished, so that the day's copy can be looked at as soon as startUp() returns.
        splash->onTimer1Tick();
        shell::finishDailyBackup();
        // boxes is the number of messages expected during start-up: 0 for an ordinary seat, 1 for
        // the look-only role. They are cleared afterwards, so a test counts from zero.
        QVERIFY2(m_ui.messages.size() == boxes, qPrintable(m_ui.lastText()));
        m_ui.reset();
    }

private slots:
    // Windows are opened by name, such as fmloading in startUp(), so they are registered once
    // before any test runs.
    void initTestCase() { registerAllWindows(shell::forms()); }
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        db::setAppFolder(m_folder->path());
        m_server = std::make_unique<pgtest::ScratchDatabase>(QStringLiteral("srvbackup"));
        // The server's school: two subjects, two teachers, one class assignment and one lesson.
        // The tests compare against these exact rows and counts, so a change here must be carried
        // into them.
        exec(QStringLiteral("insert into subject (csjname) values ('语文'), ('数学'); "
                            "insert into teacher (cTrName, cTrAge, cTrInfo) values ('张伟', '41', ''), ('李娜', '35', ''); "
                            "insert into trclass (cclasscode, csubject, cteacher) values ('1.1', '语文', '张伟'); "
                            "insert into classarray (cclasscode, itimew, itimen, csjname) values ('1.1', 1, 1, '语文')"));
        // The school as it was before it moved to the server.
        db::createDatabase(m_folder->path());
        // This teacher exists in the local file and not on the server. If a copy were taken from
        // the wrong source, the name would turn up in it and the expected teacher lists would not
        // match.
        QVERIFY(runOn(localFile(), QStringLiteral("insert into teacher values ('旧文件里的人', '60', '')")));
        m_ui.reset();
    }
    void cleanup()
    {
        // Order matters here. The windows go first, with their deferred deletions carried out at
        // once, then the program-wide settings and the seat's notes are put back, and the scratch
        // database and the folder go last. Otherwise something still alive could reach for a
        // database or folder that is gone.
        shell::forms().discardAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db::useServerDatabase(QString(), QString());
        shell::seatNotes().stop();
        db::setAppFolder(QString());
        m_ui.reset();
        m_server.reset();
        m_folder.reset();
    }

    void theDailyCopyIsTheServersSchool()
    {
        const QStringList stale = contentsOf(localFile());
        startUp();
        const QString today = backup::dailyBackupPath(localFile(), QDate::currentDate());
        QVERIFY(QFileInfo::exists(today));
        QCOMPARE(backup::checkBackup(today), QString());
        // The whole teacher list is compared, so an extra row from the stale file fails the test
        // just as a missing one would.
        QCOMPARE(teachersIn(today), (QStringList{QStringLiteral("teacher|张伟|41|"), QStringLiteral("teacher|李娜|35|")}));
        QCOMPARE(contentsOf(today).filter(QStringLiteral("classarray|")).size(), 1);
        QCOMPARE(contentsOf(localFile()), stale);
    }

    void theBackupWindowCopiesTheServersSchool()
    {
        startUp();
        const QStringList stale = contentsOf(localFile());
        QTemporaryDir stick;
        const QString target = stick.filePath(QStringLiteral("服务器备份.mdb"));
        auto *w = qobject_cast<BackupWindow *>(openFromMenu(QStringLiteral("备份数据库")));
        QVERIFY(w);
        w->setTargetFile(target);
        QTest::mouseClick(w->backupButton, Qt::LeftButton);

        QCOMPARE(m_ui.messages.size(), 1);
        QCOMPARE(m_ui.messages.last().icon, shell::MsgIcon::Information);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("数据库服务器上的数据")) && m_ui.lastText().contains(m_server->name())
                     && m_ui.lastText().contains(QDir::toNativeSeparators(target)),
                 qPrintable(m_ui.lastText()));
        // The same school, in the file format every seat can open or restore.
        QCOMPARE(backup::checkBackup(target), QString());
        QCOMPARE(teachersIn(target), (QStringList{QStringLiteral("teacher|张伟|41|"), QStringLiteral("teacher|李娜|35|")}));
        // Hidden entries are listed too, so a working file left beside the finished backup would
        // be noticed.
        QCOMPARE(QDir(stick.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("服务器备份.mdb")});
        QCOMPARE(contentsOf(localFile()), stale);
    }

    // The office role puts a backup back on the server: asked first, naming
    // the server and what the backup holds; the server's school kept before;
    // the other seats told through the server's notices.
    void aRestoreReplacesTheServersSchool()
    {
        startUp();
        QTemporaryDir stick;
        const QString file = stick.filePath(QStringLiteral("old.mdb"));
        // The backup starts as a copy of the stale file and then gets rows of its own, so its
        // contents differ from both the server's school and the local file. Each of the three can
        // then be told apart after the restore.
        QVERIFY(backup::backupTo(localFile(), file).ok);
        QVERIFY(runOn(file, QStringLiteral("insert into teacher values ('备份里的人', '50', '')")));
        QVERIFY(runOn(file, QStringLiteral("insert into trclass values ('3.1', '语文', '备份里的人')")));
        QVERIFY(runOn(file, QStringLiteral("insert into classarray values ('3.1', 2, 3, '语文')")));
        QTemporaryDir asSchool;
        QVERIFY(QFile::copy(file, db::databaseFilePath(asSchool.path())));
        const QByteArray backupSchool = pg::tallyFile(asSchool.path()).checksum;
        const QByteArray serverBefore = serverSchool();
        const QStringList stale = contentsOf(localFile());
        // The other seat listens on a thread of its own, as another computer
        // would: it must look the sender up while the restoring seat is busy.
        QThread seatThread;
        // Has no work of its own: it lives in seatThread, so functions invoked with it as context
        // run on that thread.
        QObject inThread;
        inThread.moveToThread(&seatThread);
        seatThread.start();
        QMutex toldLock;
        QStringList told;
        pg::ChangeWatch *otherSeat = nullptr;
        // The watch is created on the thread it is to live in. The blocking call returns after
        // otherSeat is set and connected, which makes capturing locals by reference sound and
        // ensures the watch exists before the restore begins.
        QMetaObject::invokeMethod(
            &inThread,
            [&] {
                otherSeat = new pg::ChangeWatch(m_server->conninfo());
                // With otherSeat as context the handler runs on the seat's thread while the test
                // reads told from the main thread, hence the lock on both sides.
                connect(otherSeat, &pg::ChangeWatch::changed, otherSeat, [&](const QString &table, const QString &) {
                    QMutexLocker locked(&toldLock);
                    told << table;
                });
            },
            Qt::BlockingQueuedConnection);
        // Runs on an early return from a failed check as well. The watch is deleted on its own
        // thread while that thread's event loop still runs, and only then is the thread stopped.
        // Being declared after told and toldLock, the guard finishes before they are destroyed.
        const auto endOtherSeat = qScopeGuard([&] {
            QMetaObject::invokeMethod(&inThread, [&] { delete otherSeat; }, Qt::BlockingQueuedConnection);
            seatThread.quit();
            seatThread.wait();
        });
        const auto toldOf = [&](const QString &table) {
            QMutexLocker locked(&toldLock);
            return told.contains(table);
        };

        auto *w = qobject_cast<RestoreWindow *>(openFromMenu(QStringLiteral("恢复数据库")));
        QVERIFY(w);
        // The file beside the program is not the school in use here: it may go on the server.
        w->chooseFile(localFile());
        QCOMPARE(w->checkLabel->text(), QStringLiteral("备份文件完好，可以恢复。"));
        w->chooseFile(file);
        QVERIFY(w->restoreButton->isEnabled());
        m_ui.answerNext(shell::vbYes);
        QTest::mouseClick(w->restoreButton, Qt::LeftButton);

        // One box asks, one reports. The question is copied out, but done below refers into the
        // recorded list, so the list must stay unchanged until its last use.
        QCOMPARE(m_ui.messages.size(), 2);
        const QString question = m_ui.messages.first().text;
        QCOMPARE(m_ui.messages.first().buttons, shell::MsgButtons::YesNo);
        // The counts come from the chosen file: the stale teacher plus the one added above make 2,
        // with 1 class assignment and 1 lesson. The server also has two teachers, so the checksum
        // comparison below is what proves which school ended up there.
        QVERIFY2(question.contains(QStringLiteral("替换数据库服务器上的全部数据")) && question.contains(m_server->name())
                     && question.contains(QStringLiteral("有 2 位教职员、1 个班级的任课和课程表（共 1 节课）")),
                 qPrintable(question));
        const shell::MessageRequest &done = m_ui.messages.last();
        QCOMPARE(done.icon, shell::MsgIcon::Information);
        QVERIFY2(done.text.contains(QStringLiteral("数据库服务器上的数据已从备份恢复")), qPrintable(done.text));

        QCOMPARE(serverSchool(), backupSchool);
        // The server's school of before, kept in backups/ and named in the box.
        const QDir folder(backup::backupsFolder(localFile()));
        const QStringList safety = folder.entryList({QStringLiteral("dataUse-before-restore-*.mdb")}, QDir::Files);
        QCOMPARE(safety.size(), 1);
        QVERIFY(done.text.contains(QDir::toNativeSeparators(folder.filePath(safety.first()))));
        QTemporaryDir kept;
        QVERIFY(QFile::copy(folder.filePath(safety.first()), db::databaseFilePath(kept.path())));
        // The safety copy must equal the server's school as it was before the click, not the
        // backup that replaced it.
        QCOMPARE(pg::tallyFile(kept.path()).checksum, serverBefore);
        QCOMPARE(contentsOf(localFile()), stale);
        // The notices arrive on the other thread at a time of their own, so the check is repeated
        // while events are processed instead of being made once.
        QTRY_VERIFY(toldOf(QStringLiteral("teacher")) && toldOf(QStringLiteral("classarray")));
    }

    // Every table the office added goes with the server's school: into a
    // backup that opens as a school, back onto a server emptied of them
    // (made again there), and into the day's copy.
    void theAddedTablesGoWithTheSchool()
    {
        const pgtest::ToolRun made = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"),
                                                     {QStringLiteral("update"), m_server->conninfo()});
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        {
            auto admin = pg::PgSession::open(m_server->conninfo());
            for (const auto &[sql, values] : pgtest::addedRows())
                admin->run(sql, values).finish();
        }
        const QStringList before = serverTallies();
        // Guards against an empty proof: each added table must have at least one row. A tally
        // beginning "calterm 1 " matches, "calterm 0 " does not, and the space after the name
        // keeps a longer table name from matching.
        for (const db::AddedTable &added : db::addedTables()) {
            const QStringList row = before.filter(QRegularExpression(QStringLiteral("^%1 [1-9]").arg(added.name())));
            QVERIFY2(row.size() == 1, qPrintable(added.name()));
        }
        const QByteArray school = serverSchool();

        QTemporaryDir stick;
        const QString file = stick.filePath(QStringLiteral("服务器备份.mdb"));
        {
            auto admin = pg::PgSession::open(m_server->conninfo());
            pg::copyServerToNewFile(*admin, file);
        }
        QCOMPARE(backup::checkBackup(file), QString());
        QVERIFY(db::checkFileBeforeUse(file).complete);
        QCOMPARE(fileTallies(file), before);
        {
            // It opens as a school: the plan's subjects in the order entered.
            QTemporaryDir asSchool;
            QVERIFY(QFile::copy(file, db::databaseFilePath(asSchool.path())));
            // The copy is opened through the same kind of connection the windows use, and the plan
            // is read through its store, so more is tested here than matching checksums.
            db::Connection c;
            c.Open(db::windowConnectionString(asSchool.path()));
            QStringList subjects;
            for (const planning::PlanEntry &entry : planning::ClassPlanStore(c).planOf(QStringLiteral("1.1")))
                subjects << entry.subject;
            QCOMPARE(subjects, (QStringList{QStringLiteral("语文"), QStringLiteral("数学"), QStringLiteral("Art")}));
            c.Close();
        }

        QStringList added;
        for (const db::AddedTable &table : db::addedTables())
            added << table.name();
        // All added tables are named in a single drop, so PostgreSQL would accept it even if some
        // of them referred to one another. The basic tables stay but lose their rows.
        exec(QStringLiteral("drop table %1; delete from teacher; delete from subject; delete from trclass; "
                            "delete from classarray")
                 .arg(added.join(QStringLiteral(", "))));
        // Shows that the emptied school really has another checksum; without this the equality
        // after the restore would prove nothing.
        QVERIFY(serverSchool() != school);
        {
            auto admin = pg::PgSession::open(m_server->conninfo());
            pg::restoreServerFromFile(*admin, file, stick.filePath(QStringLiteral("before.mdb")));
        }
        QCOMPARE(serverTallies(), before);
        QCOMPARE(serverSchool(), school);
        {
            // The next absence recorded is numbered after those put back.
            auto admin = pg::PgSession::open(m_server->conninfo());
            // The table was dropped and made again, so its numbering would begin afresh unless the
            // restore moves it past the rows put back. Getting 10 shows that it was moved.
            pg::PgQuery &q = admin->run(QStringLiteral("insert into coverabsence (cteacher) values (?) returning iid"),
                                        {QStringLiteral("王芳")});
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), 10);
            q.finish();
            // The trial row is taken out again, since the day's copy below is compared with the
            // tallies taken before it.
            admin->execute(QStringLiteral("delete from coverabsence where iid = 10"));
        }

        startUp();
        const QString today = backup::dailyBackupPath(localFile(), QDate::currentDate());
        QCOMPARE(backup::checkBackup(today), QString());
        QCOMPARE(fileTallies(today), before);
    }

    // A backup holding an added table the server lacks, restored by a role
    // that may not make tables: refused, the table named, nothing changed.
    void aRestoreNeedingATableItMayNotMakeIsRefused()
    {
        QTemporaryDir stick;
        const QString file = stick.filePath(QStringLiteral("backup.mdb"));
        {
            auto admin = pg::PgSession::open(m_server->conninfo());
            // The table is made just long enough to get into the backup and is then dropped,
            // leaving a file that needs calterm and a server without it.
            for (const QString &statement : db::createStatementsFor({QStringLiteral("calterm")}, true))
                admin->run(statement).finish();
            admin->run(QStringLiteral("insert into calterm (dfirst, dlast, lalternate) values (?, ?, ?)"),
                       {QStringLiteral("2027-02-22"), QStringLiteral("2027-07-09"), 0})
                .finish();
            pg::copyServerToNewFile(*admin, file);
            admin->execute(QStringLiteral("drop table calterm"));
        }
        // PostgreSQL roles belong to the whole server and not to one database, so the process id
        // keeps test runs at the same time from using the same name.
        const QString role = QStringLiteral("office_%1").arg(QCoreApplication::applicationPid());
        // The role may read and change rows in all six basic tables, so the refusal cannot be put
        // down to missing rights on those.
        exec(QStringLiteral("create role %1 login; grant select, insert, update, delete on teacher, subject, trclass, "
                            "classarray, tempct, temptt to %1; revoke create on schema public from %1")
                 .arg(role));
        // A role that still holds grants cannot be dropped, so drop owned by clears them first.
        // The guard does this even when a check fails and the test returns early.
        const auto dropRole = qScopeGuard([&] { exec(QStringLiteral("drop owned by %1; drop role %1").arg(role)); });
        const QByteArray before = serverSchool();
        QString why;
        try {
            auto office = pg::PgSession::open(m_server->asUser(role));
            pg::restoreServerFromFile(*office, file, stick.filePath(QStringLiteral("before.mdb")));
        } catch (const pg::PgError &e) {
            // If the restore went through without an error, why would stay empty and the check on
            // its text would fail.
            why = e.serverMessage();
        }
        QVERIFY2(why.contains(QStringLiteral("服务器上没有表 calterm")) && why.contains(role), qPrintable(why));
        QCOMPARE(serverSchool(), before);
        auto admin = pg::PgSession::open(m_server->conninfo());
        QVERIFY(admin->columnsOf(QStringLiteral("calterm")).isEmpty());
    }

    void aLookOnlySeatCannotRestore()
    {
        const QString role = QStringLiteral("viewer_%1").arg(QCoreApplication::applicationPid());
        const pgtest::ToolRun made = pgtest::runTool(QStringLiteral("tarnwell-pgadmin"),
                                                     {QStringLiteral("look-only-role"), m_server->conninfo(), role});
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        startUp(m_server->asUser(role), 1); // told at start that it may only look
        QTemporaryDir stick;
        const QString file = stick.filePath(QStringLiteral("old.mdb"));
        // A sound backup file, so that the refusal must come from the role's rights and not from
        // the file.
        QVERIFY(backup::backupTo(localFile(), file).ok);
        const QByteArray before = serverSchool();

        auto *w = qobject_cast<RestoreWindow *>(openFromMenu(QStringLiteral("恢复数据库")));
        QVERIFY(w);
        w->chooseFile(file);
        m_ui.answerNext(shell::vbYes);
        QTest::mouseClick(w->restoreButton, Qt::LeftButton);
        QCOMPARE(m_ui.messages.last().icon, shell::MsgIcon::Warning);
        QVERIFY2(m_ui.lastText().startsWith(QStringLiteral("没有恢复，服务器上的数据未改动"))
                     && m_ui.lastText().contains(QStringLiteral("只能查看")),
                 qPrintable(m_ui.lastText()));
        QCOMPARE(serverSchool(), before);
        // The refusal also has to come before any safety copy is written, so no such file may be
        // in backups/.
        QVERIFY(QDir(backup::backupsFolder(localFile())).entryList({QStringLiteral("*before-restore*")}).isEmpty());
    }

    void aKilledServerCopyLeavesNoSchoolFile()
    {
        // Enough rows that the copy is still at work after its first table.
        exec(QStringLiteral("insert into classarray (cclasscode, itimew, itimen, csjname) "
                            "select g.i % 12 + 1 || '.' || g.i % 20 + 1, g.i % 5 + 1, g.i % 10 + 1, '语文' "
                            "from generate_series(1, 60000) as g(i)"));
        QTemporaryDir target;
        QProcess copy;
        // Started directly and not through runTool, because the test needs the running process in
        // order to kill it.
        copy.start(QDir(qEnvironmentVariable("TARNWELL_TOOLS_DIR")).filePath(QStringLiteral("tarnwell-pgcopy")),
                   {QStringLiteral("to-file"), m_server->conninfo(), target.path()});
        // waitForReadyRead watches the current read channel alone, and the tool's progress is read
        // from standard error.
        copy.setReadChannel(QProcess::StandardError);
        QVERIFY(copy.waitForStarted());
        QByteArray told;
        // Output is gathered because a table name may arrive split over two reads. The loop ends
        // once teacher has been named, or when nothing more comes within a minute or the tool
        // exits; the check after it tells these apart.
        while (!told.contains("teacher") && copy.waitForReadyRead(60000))
            told += copy.readAllStandardError();
        QVERIFY2(told.contains("teacher"), told.constData());
        copy.kill();
        QVERIFY(copy.waitForFinished());
        // Confirms that the kill caught the tool at work. Had it finished by itself, the exit
        // would be normal and the empty folder check would not be about an interrupted copy.
        QCOMPARE(copy.exitStatus(), QProcess::CrashExit);
        // Looks for the school file's name in any spelling. A partial file under another name is
        // allowed at this point; the failure text lists what is in the folder.
        QVERIFY2(db::databaseSpellings(target.path()).isEmpty(),
                 qPrintable(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden).join(QLatin1Char(' '))));

        // Run again to the end: the school under its name, and the next
        // start clears what the kill left.
        const pgtest::ToolRun again = pgtest::runTool(QStringLiteral("tarnwell-pgcopy"),
                                                      {QStringLiteral("to-file"), m_server->conninfo(), target.path()});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(pg::tallyFile(target.path()).checksum, serverSchool());
        // The time passed lies an hour ahead, so a part written moments ago counts as old enough
        // to clear. Exactly one is expected: the killed run left one and the completed run left
        // none.
        QCOMPARE(backup::removeLeftoverParts(target.path(), QDateTime::currentDateTime().addSecs(3600)).size(), 1);
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("dataUse.mdb")});
    }
};

TARNWELL_TEST_MAIN(TestServerBackup)
#include "tst_serverbackup.moc"
