// Backups through the engine: a copy taken while others write is one
// consistent state; the daily copies rotate; a failure at start-up is a
// warning; a restore puts exactly the backup's rows back under open
// connections, and a damaged backup is refused with nothing touched.

#include "DatabaseFiles.h"
#include "TempDatabase.h"

#include "backup/Backup.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Transaction.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>


namespace {

const QDateTime kNoon(QDate(2026, 12, 22), QTime(12, 0));

// A class's lessons: one teacher per subject and a slot per subject, so
// that the tables only agree when every class was written whole.
void writeClass(db::Connection &connection, const QString &code, const QString &detail)
{
    db::Transaction transaction(connection, db::Transaction::Nesting::Join);
    const QString teacher = QStringLiteral("教师") + code;
    connection.Execute(QStringLiteral("insert into teacher values (?, ?, ?)"), {teacher, QStringLiteral("40"), detail});
    for (int s = 1; s <= 5; ++s) {
        const QString subject = QStringLiteral("科目%1").arg(s);
        connection.Execute(QStringLiteral("insert into trclass values (?, ?, ?)"), {code, subject, teacher});
        connection.Execute(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {code, s, 1, subject});
    }
    transaction.commit();
}

int scalarOn(db::Connection &connection, const QString &sql)
{
    db::Recordset rows = connection.Execute(sql);
    rows.MoveFirst();
    return rows.value(0).toInt();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<db::Connection> m_writer;

    // A school of `classes` classes whose teachers' details are long enough
    // to make the copy take many steps.
    void fillSchool(int classes, const QString &tag = QStringLiteral("甲"))
    {
        const QString detail = QString(600, QChar(u'详'));
        db::Transaction transaction(*m_writer);
        for (int c = 0; c < classes; ++c)
            writeClass(*m_writer, QStringLiteral("%1.%2").arg(tag).arg(c), detail);
        m_writer->Execute(QStringLiteral("insert into subject values (?)"), {tag});
        transaction.commit();
    }

    QString backupFolder() const { return backup::backupsFolder(m_db->filePath()); }

    backup::DailyOptions onDay(const QDate &day, int budgetMs = 10000) const
    {
        backup::DailyOptions options;
        options.clock = [day] { return QDateTime(day, QTime(7, 30)); };
        options.budgetMs = budgetMs;
        return options;
    }

    // A sound backup of the current state, the start of the damaged ones.
    QString goodBackup(const QString &name)
    {
        const QString path = m_db->folder() + QLatin1Char('/') + name;
        const auto outcome = backup::backupTo(m_db->filePath(), path);
        if (!outcome.ok)
            qWarning("%s", qPrintable(outcome.error));
        return path;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_writer = std::make_unique<db::Connection>();
        m_writer->Open(db::windowConnectionString(m_db->folder()));
    }

    void cleanup()
    {
        m_writer.reset();
        m_db.reset();
    }

    void copyWhileAnotherConnectionWrites()
    {
        fillSchool(300);
        const QStringList before = contentsOf(m_db->filePath());
        const QString target = m_db->folder() + QStringLiteral("/copy.mdb");

        // Another connection commits whole classes between the copy's steps.
        int writes = 0;
        QList<std::pair<int, int>> steps;
        const auto outcome = backup::backupTo(m_db->filePath(), target, [&](int done, int total) {
            steps.append({done, total});
            writeClass(*m_writer, QStringLiteral("乙.%1").arg(++writes), QString(600, QChar(u'新')));
            return true;
        });
        QVERIFY2(outcome.ok, qPrintable(outcome.error));
        QVERIFY2(writes >= 3, "the copy took one step: nothing was written during it");
        for (qsizetype i = 1; i < steps.size(); ++i)
            QVERIFY(steps.at(i).first > steps.at(i - 1).first);
        QCOMPARE(steps.last().first, steps.last().second);

        // The copy is the state the copy began with: sound, whole classes only.
        QString integrity;
        QCOMPARE(contentsOf(target, &integrity), before);
        QCOMPARE(integrity, QStringLiteral("ok"));
        QCOMPARE(backup::checkBackup(target), QString());
        QFile copy(target);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.read(20).mid(18, 2), QByteArray("\x01\x01")); // not in write-ahead-log mode
        // The writes all went to the live file.
        QCOMPARE(scalarOn(*m_writer, QStringLiteral("select count(*) from teacher")), 300 + writes);
        // No temporary file, journal or log is left beside the copy.
        QCOMPARE(filesIn(m_db->folder()).filter(QStringLiteral("copy")), QStringList{QStringLiteral("copy.mdb")});
    }

    void copyReplacesAnOlderFileAndCanBeCancelled()
    {
        fillSchool(200);
        const QString target = m_db->folder() + QStringLiteral("/copy.mdb");
        writeBytes(target, "an older file");

        int steps = 0;
        const auto cancelled = backup::backupTo(m_db->filePath(), target, [&](int, int) {
            ++steps;
            return true;
        }, [&] { return steps >= 1; });
        QVERIFY(!cancelled.ok);
        QVERIFY(cancelled.cancelled);
        QCOMPARE(steps, 1);
        // The older file stays as it was and nothing else is left.
        QFile older(target);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("an older file"));
        older.close();
        QCOMPARE(filesIn(m_db->folder()).filter(QStringLiteral("copy")), QStringList{QStringLiteral("copy.mdb")});

        // The progress itself may stop it too (domain::Progress answering false).
        steps = 0;
        const auto stopped = backup::backupTo(m_db->filePath(), target, [&](int, int) { return ++steps < 2; });
        QVERIFY(!stopped.ok);
        QVERIFY(stopped.cancelled);
        QCOMPARE(steps, 2);
        QFile stillOlder(target);
        QVERIFY(stillOlder.open(QIODevice::ReadOnly));
        QCOMPARE(stillOlder.readAll(), QByteArray("an older file"));
        stillOlder.close();

        const auto done = backup::backupTo(m_db->filePath(), target);
        QVERIFY2(done.ok, qPrintable(done.error));
        QCOMPARE(contentsOf(target), contentsOf(m_db->filePath()));
    }

    void copyFailuresAreSaid_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("says");

        QTest::newRow("no database") << QStringLiteral("none.mdb") << QStringLiteral("copy.mdb") << QStringLiteral("找不到数据库文件");
        QTest::newRow("no such folder") << QStringLiteral("dataUse.mdb") << QStringLiteral("missing/copy.mdb")
                                        << QStringLiteral("无法在文件夹");
        QTest::newRow("not a database") << QStringLiteral("text.mdb") << QStringLiteral("copy.mdb") << QStringLiteral("不是数据库文件");
        QTest::newRow("onto the live file") << QStringLiteral("dataUse.mdb") << QStringLiteral("dataUse.mdb")
                                            << QStringLiteral("就是正在使用的数据库");
    }

    void copyFailuresAreSaid()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, says);
        writeBytes(m_db->folder() + QStringLiteral("/text.mdb"), QByteArray(4096, 'x'));
        fillSchool(3);
        const QStringList live = contentsOf(m_db->filePath());
        const auto outcome = backup::backupTo(m_db->folder() + QLatin1Char('/') + source, m_db->folder() + QLatin1Char('/') + target);
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.cancelled);
        QVERIFY2(outcome.error.contains(says), qPrintable(outcome.error));
        QVERIFY(!QFileInfo::exists(m_db->folder() + QStringLiteral("/copy.mdb")));
        QCOMPARE(filesIn(m_db->folder()).filter(QStringLiteral(".part")), QStringList());
        QCOMPARE(contentsOf(m_db->filePath()), live);
        QCOMPARE(integrityOf(m_db->filePath()), QStringLiteral("ok"));
    }

    void rotationKeepsTheLastFourteenDays_data()
    {
        QTest::addColumn<QList<int>>("startDays");  // days after 1 Dec on which the program starts
        QTest::addColumn<QList<int>>("keptDays");

        QList<int> twenty;
        for (int d = 0; d < 20; ++d)
            twenty << d;
        QTest::newRow("twenty days in a row") << twenty << QList<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
        QTest::newRow("fewer than fourteen") << QList<int>{0, 1, 5} << QList<int>{0, 1, 5};
        QTest::newRow("several starts a day: one copy each day") << QList<int>{3, 3, 3, 4, 4} << QList<int>{3, 4};
        QList<int> everyOther;
        for (int d = 0; d <= 40; d += 2)
            everyOther << d;
        QTest::newRow("days off between: the copies of the last fourteen days")
            << everyOther << QList<int>{28, 30, 32, 34, 36, 38, 40};
        QTest::newRow("back after a long break: the old copies go") << QList<int>{0, 1, 20, 40} << QList<int>{40};
    }

    void rotationKeepsTheLastFourteenDays()
    {
        QFETCH(QList<int>, startDays);
        QFETCH(QList<int>, keptDays);
        const QDate first(2026, 12, 1);
        QDir().mkpath(backupFolder());
        const QStringList foreign{QStringLiteral("notes.txt"), QStringLiteral("dataUse-before-restore-2026-11-01-080000.mdb"),
                                  QStringLiteral("dataUse-2026-13-45.mdb"), QStringLiteral("other-2026-11-01.mdb")};
        for (const QString &name : foreign)
            writeBytes(QDir(backupFolder()).filePath(name), "kept");

        QMap<QDate, int> teachersAtFirstStart;
        int starts = 0;
        for (const int offset : startDays) {
            const QDate day = first.addDays(offset);
            // Each start finds the work done since the one before in the file.
            writeClass(*m_writer, QStringLiteral("%1.1").arg(++starts), QString());
            const int teachers = scalarOn(*m_writer, QStringLiteral("select count(*) from teacher"));
            const auto result = backup::dailyBackup(m_db->filePath(), onDay(day));
            QVERIFY2(result.warning.isEmpty(), qPrintable(result.warning));
            QCOMPARE(result.file, backup::dailyBackupPath(m_db->filePath(), day));
            if (!teachersAtFirstStart.contains(day)) {
                QCOMPARE(result.status, backup::DailyResult::Status::Written);
                teachersAtFirstStart.insert(day, teachers);
            } else {
                QCOMPARE(result.status, backup::DailyResult::Status::AlreadyToday);
            }
        }

        QStringList expected = foreign;
        for (const int offset : keptDays)
            expected << QStringLiteral("dataUse-%1.mdb").arg(first.addDays(offset).toString(Qt::ISODate));
        expected.sort();
        QCOMPARE(filesIn(backupFolder()), expected);
        // Each day's copy holds the state of that day's first start.
        for (const int offset : keptDays) {
            const QDate day = first.addDays(offset);
            const QString path = backup::dailyBackupPath(m_db->filePath(), day);
            QCOMPARE(backup::checkBackup(path), QString());
            QCOMPARE(contentsOf(path).filter(QStringLiteral("teacher|")).size(), teachersAtFirstStart.value(day));
        }
    }

    void dailyBackupNamesTheDay()
    {
        QCOMPARE(QFileInfo(backup::dailyBackupPath(m_db->filePath(), QDate(2026, 12, 22))).fileName(),
                 QStringLiteral("dataUse-2026-12-22.mdb"));
        QCOMPARE(QFileInfo(backup::dailyBackupPath(m_db->filePath(), QDate(2026, 12, 22))).absolutePath(),
                 QDir(m_db->folder()).filePath(QStringLiteral("backups")));
    }

    void dailyBackupWarnsAndGoesOn_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("says");
        QTest::newRow("backups is a file") << QStringLiteral("file") << QStringLiteral("无法建立备份文件夹");
        QTest::newRow("over the time budget") << QStringLiteral("budget") << QStringLiteral("用时过长");
        QTest::newRow("the database is not one") << QStringLiteral("garbage") << QStringLiteral("不是数据库文件");
    }

    void dailyBackupWarnsAndGoesOn()
    {
        QFETCH(QString, fault);
        QFETCH(QString, says);
        fillSchool(20);
        int budget = 10000;
        if (fault == QLatin1String("file")) {
            writeBytes(backupFolder(), "not a folder");
        } else if (fault == QLatin1String("budget")) {
            budget = 0;
        } else {
            m_writer.reset();
            m_db->closeConnection();
            writeBytes(m_db->filePath(), QByteArray(8192, '\x5a'));
        }

        backup::DailyResult result;
        try {
            result = backup::dailyBackup(m_db->filePath(), onDay(kNoon.date(), budget));
        } catch (...) {
            QFAIL("the daily backup threw");
        }
        QCOMPARE(result.status, backup::DailyResult::Status::Skipped);
        QVERIFY2(result.warning.contains(says), qPrintable(result.warning));
        QVERIFY(result.warning.contains(QStringLiteral("程序照常运行")));
        QVERIFY(!QFileInfo(result.file).isFile());
        if (QFileInfo(backupFolder()).isDir())
            QCOMPARE(filesIn(backupFolder()), QStringList());
    }

    void dailyBackupWithoutDatabaseDoesNothing()
    {
        m_writer.reset();
        m_db->closeConnection();
        QVERIFY(QFile::remove(m_db->filePath()));
        const auto result = backup::dailyBackup(m_db->filePath(), onDay(kNoon.date()));
        QCOMPARE(result.status, backup::DailyResult::Status::NoDatabase);
        QCOMPARE(result.warning, QString());
        QVERIFY(!QFileInfo::exists(backupFolder()));
        QVERIFY(!QFileInfo::exists(m_db->filePath()));
    }

    // Runs again as an ordinary user when the suite runs as root.
    void readOnlyBackupsFolder()
    {
        fillSchool(5);
        QVERIFY(QDir().mkpath(backupFolder()));
        const QString older = backup::dailyBackupPath(m_db->filePath(), kNoon.date().addDays(-20));
        writeBytes(older, "an old copy");
        QVERIFY(QFile::setPermissions(backupFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const auto restorePermissions = qScopeGuard([&] {
            QFile::setPermissions(backupFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        if (!permissionsBindUs(backupFolder()))
            QSKIP("file permissions do not bind this user (root); the unprivileged run checks this case");

        backup::DailyResult result;
        try {
            result = backup::dailyBackup(m_db->filePath(), onDay(kNoon.date()));
        } catch (...) {
            QFAIL("the daily backup threw");
        }
        QCOMPARE(result.status, backup::DailyResult::Status::Skipped);
        QVERIFY2(result.warning.contains(QStringLiteral("无法在文件夹")), qPrintable(result.warning));
        QVERIFY(result.warning.contains(QStringLiteral("程序照常运行")));
        // Without a fresh copy the old ones are not thinned out.
        QCOMPARE(filesIn(backupFolder()), QStringList{QFileInfo(older).fileName()});
        // The database is as it was and still takes writes.
        writeClass(*m_writer, QStringLiteral("9.9"), QString());
        QCOMPARE(scalarOn(*m_writer, QStringLiteral("select count(*) from teacher")), 6);
    }

    void checkBackup_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("sound") << QString() << QString();
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("找不到备份文件");
        QTest::newRow("empty") << QStringLiteral("empty") << QStringLiteral("是空的");
        QTest::newRow("a text file") << QStringLiteral("text") << QStringLiteral("不是本程序的数据库文件");
        QTest::newRow("cut short") << QStringLiteral("truncated") << QStringLiteral("已损坏");
        QTest::newRow("a page overwritten") << QStringLiteral("page") << QStringLiteral("已损坏");
        QTest::newRow("a table missing") << QStringLiteral("table") << QStringLiteral("缺少表 tempTT");
        QTest::newRow("a column missing") << QStringLiteral("column") << QStringLiteral("表 teacher 缺少列 cTrInfo");
        QTest::newRow("a trigger") << QStringLiteral("trigger") << QStringLiteral("不认识的触发器 t");
        QTest::newRow("a view") << QStringLiteral("view") << QStringLiteral("不认识的视图 staff");
        QTest::newRow("a table of its own") << QStringLiteral("extra table") << QStringLiteral("不认识的表 notes");
    }

    void checkBackup()
    {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        fillSchool(60);
        const QString path = damagedBackup(damage);
        const QString reason = backup::checkBackup(path);
        if (says.isEmpty()) {
            QCOMPARE(reason, QString());
        } else {
            QVERIFY2(reason.contains(says), qPrintable(reason));
        }
    }

    void restoreUnderOpenConnections()
    {
        fillSchool(150, QStringLiteral("甲"));
        const QString saved = goodBackup(QStringLiteral("saved.mdb"));
        const QStringList backupRows = contentsOf(saved);
        QVERIFY(!backupRows.isEmpty());

        // The day goes on: classes are rewritten, teachers added.
        m_writer->Execute(QStringLiteral("delete from trclass where cclasscode like '甲.1%'"));
        m_writer->Execute(QStringLiteral("delete from subject"));
        fillSchool(40, QStringLiteral("乙"));
        const QStringList liveRows = contentsOf(m_db->filePath());
        QVERIFY(liveRows != backupRows);

        // Windows keep their connections open, one with a snapshot in hand.
        db::Connection window;
        window.Open(db::windowConnectionString(m_db->folder()));
        db::Recordset staff;
        staff.Open(QStringLiteral("select * from teacher"), window, db::CursorType::Static, db::LockType::Optimistic);
        const int staffShown = staff.RecordCount();
        QCOMPARE(scalarOn(window, QStringLiteral("select count(*) from teacher")), staffShown);

        QList<int> progress;
        const auto result = backup::restoreFrom(saved, m_db->filePath(), [&](int done, int) {
            progress << done;
            return true;
        }, {},
                                                [] { return kNoon; });
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(progress.size() > 1);

        QString integrity;
        QCOMPARE(contentsOf(m_db->filePath(), &integrity), backupRows);
        QCOMPARE(integrity, QStringLiteral("ok"));
        // The state before is kept beside the database.
        QCOMPARE(QFileInfo(result.safetyCopy).absolutePath(), backupFolder());
        QCOMPARE(QFileInfo(result.safetyCopy).fileName(), QStringLiteral("dataUse-before-restore-2026-12-22-120000.mdb"));
        QCOMPARE(contentsOf(result.safetyCopy), liveRows);

        // Connections that stayed open read the restored rows and write on top.
        QCOMPARE(scalarOn(window, QStringLiteral("select count(*) from teacher")), 150);
        QCOMPARE(scalarOn(*m_writer, QStringLiteral("select count(*) from teacher")), 150);
        writeClass(*m_writer, QStringLiteral("丙.1"), QStringLiteral("after"));
        QCOMPARE(scalarOn(window, QStringLiteral("select count(*) from teacher where cTrName = '教师丙.1'")), 1);
        staff.Close();
        window.Close();
        m_writer.reset();
        QCOMPARE(integrityOf(m_db->filePath()), QStringLiteral("ok"));
        QCOMPARE(contentsOf(m_db->filePath()).size(), backupRows.size() + 11);
    }

    void damagedBackupIsRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a page overwritten") << QStringLiteral("page");
        QTest::newRow("cut short") << QStringLiteral("truncated");
        QTest::newRow("a table missing") << QStringLiteral("table");
        QTest::newRow("a text file") << QStringLiteral("text");
        QTest::newRow("the live file itself") << QStringLiteral("live");
        QTest::newRow("a trigger that empties the timetable") << QStringLiteral("trigger");
    }

    void damagedBackupIsRefused()
    {
        QFETCH(QString, damage);
        fillSchool(60);
        const QString path = damage == QLatin1String("live") ? m_db->filePath() : damagedBackup(damage);
        writeClass(*m_writer, QStringLiteral("after.1"), QStringLiteral("今天的工作"));
        const QStringList before = contentsOf(m_db->filePath());

        const auto result = backup::restoreFrom(path, m_db->filePath());
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("没有恢复，现有数据未改动")), qPrintable(result.error));
        QCOMPARE(result.safetyCopy, QString());
        QCOMPARE(contentsOf(m_db->filePath()), before);
        QCOMPARE(integrityOf(m_db->filePath()), QStringLiteral("ok"));
        QVERIFY(!QFileInfo::exists(backupFolder()));
        // Nothing of the backup came along: the next teacher leaves the timetable be.
        const int lessons = scalarOn(*m_writer, QStringLiteral("select count(*) from classarray"));
        QVERIFY(lessons > 0);
        m_writer->Execute(QStringLiteral("insert into teacher values ('新来的', '30', '')"));
        QCOMPARE(scalarOn(*m_writer, QStringLiteral("select count(*) from classarray")), lessons);
    }

    // Without the state before kept, nothing is restored. (Runs again as an
    // ordinary user when the suite runs as root.)
    void restoreWithoutSafetyCopyDoesNotGoAhead_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("backups is a file") << QStringLiteral("file");
        QTest::newRow("backups is read-only") << QStringLiteral("read-only");
    }

    void restoreWithoutSafetyCopyDoesNotGoAhead()
    {
        QFETCH(QString, obstacle);
        fillSchool(40);
        const QString saved = goodBackup(QStringLiteral("saved.mdb"));
        fillSchool(10, QStringLiteral("乙"));
        const QStringList before = contentsOf(m_db->filePath());
        QVERIFY(contentsOf(saved) != before);

        std::function<void()> undo = [] {};
        if (obstacle == QLatin1String("file")) {
            writeBytes(backupFolder(), "not a folder");
        } else {
            QVERIFY(QDir().mkpath(backupFolder()));
            QVERIFY(QFile::setPermissions(backupFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            undo = [this] {
                QFile::setPermissions(backupFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            };
        }
        const auto restorePermissions = qScopeGuard([&] { undo(); });
        if (obstacle == QLatin1String("read-only") && !permissionsBindUs(backupFolder()))
            QSKIP("file permissions do not bind this user (root); the unprivileged run checks this case");

        const auto result = backup::restoreFrom(saved, m_db->filePath(), {}, {}, [] { return kNoon; });
        QVERIFY(!result.ok);
        QVERIFY(!result.cancelled);
        QVERIFY2(result.error.contains(QStringLiteral("没有恢复，现有数据未改动")), qPrintable(result.error));
        QVERIFY2(result.error.contains(QStringLiteral("当前数据无法先行备份")), qPrintable(result.error));
        QCOMPARE(result.safetyCopy, QString());
        QCOMPARE(contentsOf(m_db->filePath()), before);
    }

    // Copies cut off by a kill leave hidden parts; the next start clears the
    // program's own once nothing writes to them, and nothing else.
    void leftoverPartsAreClearedAtTheNextStart()
    {
        fillSchool(3);
        QDir().mkpath(backupFolder());
        const QDir folder(backupFolder());
        const QDateTime now = QDateTime(kNoon.date(), QTime(7, 30));
        const QDateTime killedAt = now.addSecs(-3600);
        auto make = [&](const QString &name, const QDateTime &when) {
            writeBytes(folder.filePath(name), QByteArray(8192, 'p'));
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        };
        const QStringList cutOff{QStringLiteral(".dataUse-2026-12-21.mdb.Ab12Cd.part"),
                                 QStringLiteral(".dataUse-2026-12-21.mdb.Ab12Cd.part-journal"),
                                 QStringLiteral(".dataUse-before-restore-2026-12-21-101500.mdb.xYz789.part")};
        for (const QString &name : cutOff)
            make(name, killedAt);
        // The server's copy works in a folder of its own.
        QVERIFY(folder.mkpath(QStringLiteral(".dataUse-2026-12-20.mdb.Qw3rTy.part")));
        make(QStringLiteral(".dataUse-2026-12-20.mdb.Qw3rTy.part/dataUse.mdb"), killedAt);
        // Another seat's copy in progress, and files of the office's own.
        const QStringList kept{QStringLiteral(".dataUse-2026-12-22.mdb.Gh45Jk.part"), QStringLiteral(".notes.part"),
                               QStringLiteral("mine.mdb.Ab12Cd.part")};
        make(kept.at(0), now.addSecs(-30));
        make(kept.at(1), killedAt);
        make(kept.at(2), killedAt);
        QVERIFY(folder.mkpath(QStringLiteral(".photos.mdb.Zx98Cv.part")));
        make(QStringLiteral(".photos.mdb.Zx98Cv.part/holiday.jpg"), killedAt);

        const auto result = backup::dailyBackup(m_db->filePath(), onDay(now.date()));
        QVERIFY2(result.warning.isEmpty(), qPrintable(result.warning));
        QStringList expected = kept;
        expected << QFileInfo(result.file).fileName();
        expected.sort();
        QCOMPARE(filesIn(backupFolder()), expected);
        QVERIFY(!folder.exists(QStringLiteral(".dataUse-2026-12-20.mdb.Qw3rTy.part")));
        QVERIFY(folder.exists(QStringLiteral(".photos.mdb.Zx98Cv.part/holiday.jpg")));
    }

    void restoreCancelledHalfWayLeavesTheData()
    {
        fillSchool(200);
        const QString saved = goodBackup(QStringLiteral("saved.mdb"));
        // The live file grows past the backup, so a half copy would show.
        fillSchool(200, QStringLiteral("乙"));
        const QStringList before = contentsOf(m_db->filePath());

        int steps = 0;
        const auto result = backup::restoreFrom(saved, m_db->filePath(), [&](int, int) {
            ++steps;
            return true;
        }, [&] { return steps >= 1; });
        QVERIFY(!result.ok);
        QVERIFY(result.cancelled);
        QCOMPARE(steps, 1);
        QCOMPARE(contentsOf(m_db->filePath()), before);
        QCOMPARE(integrityOf(m_db->filePath()), QStringLiteral("ok"));
    }

private:
    // A backup spoiled in one way; `damage` empty for a sound one.
    QString damagedBackup(const QString &damage)
    {
        const QString path = m_db->folder() + QStringLiteral("/damaged.mdb");
        if (damage == QLatin1String("missing"))
            return path;
        if (damage == QLatin1String("empty")) {
            writeBytes(path, QByteArray());
            return path;
        }
        if (damage == QLatin1String("text")) {
            writeBytes(path, QByteArray("姓名,年龄\n").repeated(500));
            return path;
        }
        if (damage == QLatin1String("table") || damage == QLatin1String("column")) {
            // A file with the six tables but one of them short or missing.
            QString schema = db::schemaSql();
            if (damage == QLatin1String("table"))
                schema = schema.left(schema.indexOf(QStringLiteral("CREATE TABLE tempTT")));
            else
                schema.replace(QStringLiteral(",\n    cTrInfo  TEXT COLLATE NOCASE"), QString());
            {
                QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("short"));
                database.setDatabaseName(path);
                database.open();
                QSqlQuery query(database);
                for (const QString &statement : schema.split(QLatin1Char(';'))) {
                    if (!statement.trimmed().isEmpty() && !statement.contains(QLatin1String("INDEX")))
                        query.exec(statement);
                }
                database.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("short"));
            return path;
        }

        const auto outcome = backup::backupTo(m_db->filePath(), path);
        if (!outcome.ok)
            qWarning("%s", qPrintable(outcome.error));
        if (damage == QLatin1String("trigger"))
            runOn(path, QStringLiteral("create trigger t after insert on teacher begin delete from classarray; end"));
        else if (damage == QLatin1String("view"))
            runOn(path, QStringLiteral("create view staff as select cTrName from teacher"));
        else if (damage == QLatin1String("extra table"))
            runOn(path, QStringLiteral("create table notes (line text)"));
        if (damage == QLatin1String("truncated") || damage == QLatin1String("page")) {
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            const qint64 size = file.size();
            if (damage == QLatin1String("truncated")) {
                file.resize(size / 2);
            } else {
                // A page of the teachers' rows in the middle of the file.
                file.seek((size / 4096 / 2) * 4096);
                file.write(QByteArray(4096, '\x77'));
            }
        }
        return path;
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
