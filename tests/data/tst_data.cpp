#include "TempDatabase.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Engine.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Transaction.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <QtTest>

#include <sqlite3.h>

using db::CursorType;
using db::DbError;
using db::LockType;

namespace {

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

template <typename F>
DbError::Kind failureKind(F &&f)
{
    try {
        f();
    } catch (const DbError &e) {
        return e.kind();
    }
    return DbError::Kind::Statement; // no failure: callers compare against a real kind
}

} // namespace

class TestData : public QObject
{
    Q_OBJECT

private:
    void addTeachers(TempDatabase &fixture, const QStringList &names)
    {
        for (const QString &name : names)
            QVERIFY(fixture.exec(QStringLiteral("insert into teacher values (?, ?, ?)"), {name, QVariant(), QVariant()}));
    }

    void openTeachers(db::Connection &conn, db::Recordset &rs)
    {
        conn.Open(db::windowConnectionString(db::appFolder()));
        rs.Open(QStringLiteral("select * from teacher"), conn, CursorType::Static, LockType::Optimistic);
    }

private slots:
    void staticCursorIsASnapshotWithExactCount()
    {
        TempDatabase fixture;
        addTeachers(fixture, {"甲", "乙", "丙"});
        db::Connection conn;
        db::Recordset rs;
        openTeachers(conn, rs);
        QCOMPARE(rs.RecordCount(), 3);

        // Another connection's insert does not reach an open snapshot.
        addTeachers(fixture, {"丁"});
        QCOMPARE(rs.RecordCount(), 3);
        rs.MoveLast();
        QCOMPARE(rs.text(0), QStringLiteral("丙"));

        db::Recordset fresh;
        fresh.Open(QStringLiteral("select * from teacher"), conn, CursorType::Static, LockType::Optimistic);
        QCOMPARE(fresh.RecordCount(), 4);
    }

    void bofAndEofAtBothEnds()
    {
        TempDatabase fixture;
        db::Connection conn;
        db::Recordset rs;
        openTeachers(conn, rs);
        QVERIFY(rs.bof());
        QVERIFY(rs.eof());
        QCOMPARE(failureKind([&] { rs.MoveFirst(); }), DbError::Kind::NoCurrentRecord);
        rs.Close();

        addTeachers(fixture, {"a", "b"});
        openTeachers(conn, rs);
        QVERIFY(!rs.bof());
        QVERIFY(!rs.eof());
        QCOMPARE(rs.text(0), QStringLiteral("a"));
        rs.MovePrevious();
        QVERIFY(rs.bof());
        QVERIFY(!rs.eof());
        QVERIFY(!rs.hasCurrentRecord());
        QCOMPARE(failureKind([&] { rs.value(0); }), DbError::Kind::NoCurrentRecord);
        QCOMPARE(failureKind([&] { rs.MovePrevious(); }), DbError::Kind::NoCurrentRecord);
        rs.MoveLast();
        QCOMPARE(rs.text(0), QStringLiteral("b"));
        rs.MoveNext();
        QVERIFY(rs.eof());
        QVERIFY(!rs.bof());
        QCOMPARE(failureKind([&] { rs.MoveNext(); }), DbError::Kind::NoCurrentRecord);
        rs.MoveFirst();
        QCOMPARE(rs.text(0), QStringLiteral("a"));
    }

    void deleteKeepsThePlaceOfTheDeletedRow()
    {
        TempDatabase fixture;
        addTeachers(fixture, {"a", "b", "c"});
        db::Connection conn;
        db::Recordset rs;
        openTeachers(conn, rs);
        rs.MoveNext();
        rs.Delete();
        QVERIFY(!rs.hasCurrentRecord());
        QVERIFY(!rs.bof());
        QVERIFY(!rs.eof());
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(failureKind([&] { rs.text(0); }), DbError::Kind::NoCurrentRecord);
        QCOMPARE(failureKind([&] { rs.Delete(); }), DbError::Kind::NoCurrentRecord);
        QCOMPARE(fixture.scalar(QStringLiteral("select count(*) from teacher where cTrName = 'b'")).toInt(), 0);

        rs.MoveNext();
        QCOMPARE(rs.text(0), QStringLiteral("c"));

        // Deleting the last row leaves the place after it: the next move
        // before it finds the row before.
        rs.Delete();
        rs.MovePrevious();
        QCOMPARE(rs.text(0), QStringLiteral("a"));
        rs.Delete();
        QVERIFY(rs.bof());
        QVERIFY(rs.eof());
        QCOMPARE(fixture.scalar(QStringLiteral("select count(*) from teacher")).toInt(), 0);
    }

    void addNewAppendsAtTheEnd()
    {
        TempDatabase fixture;
        addTeachers(fixture, {"z", "a"});
        db::Connection conn;
        db::Recordset rs;
        openTeachers(conn, rs);
        rs.AddNew();
        rs.setValue(0, QStringLiteral("m"));
        rs.setValue(1, QStringLiteral(" 30"));
        rs.Update();
        QVERIFY(rs.hasCurrentRecord());
        QCOMPARE(rs.text(0), QStringLiteral("m"));
        QCOMPARE(rs.RecordCount(), 3);
        rs.MoveNext();
        QVERIFY(rs.eof());

        const auto rows = fixture.rows(QStringLiteral("select cTrName, cTrAge, cTrInfo from teacher order by rowid"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2).at(0).toString(), QStringLiteral("m"));
        QCOMPARE(rows.at(2).at(1).toString(), QStringLiteral(" 30"));
        QVERIFY(rows.at(2).at(2).isNull()); // never set: stored as null, read as empty text
        rs.MoveLast();
        QCOMPARE(rs.text(2), QString());
        QVERIFY(rs.value(2).isNull());
    }

    void cancelUpdateRestoresThePosition()
    {
        TempDatabase fixture;
        addTeachers(fixture, {"a", "b"});
        db::Connection conn;
        db::Recordset rs;
        openTeachers(conn, rs);
        rs.MoveLast();
        rs.AddNew();
        rs.setValue(0, QStringLiteral("x"));
        rs.CancelUpdate();
        QCOMPARE(rs.text(0), QStringLiteral("b"));
        QCOMPARE(rs.RecordCount(), 2);
        QCOMPARE(fixture.scalar(QStringLiteral("select count(*) from teacher")).toInt(), 2);
    }

    void readsWithoutOrderComeInInsertionOrder()
    {
        TempDatabase fixture;
        // Indexed column, inserted out of alphabetical order.
        const QStringList names = {"zhou", "An", "li", "AN", "bai"};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(fixture.exec(QStringLiteral("insert into teacher values (?, ?, null)"), {names.at(i), QString::number(i)}));
        db::Connection conn;
        conn.Open(db::windowConnectionString(db::appFolder()));

        db::Recordset all = conn.Execute(QStringLiteral("select ctrname from teacher"));
        QStringList read;
        while (!all.eof()) {
            read << all.text(QStringLiteral("cTrName"));
            all.MoveNext();
        }
        QCOMPARE(read, names);

        // A lookup by name is case-insensitive and keeps table order.
        db::Recordset some = conn.Execute(QStringLiteral("select * from teacher where cTrName = ?"), {QStringLiteral("an")});
        QCOMPARE(some.RecordCount(), 2);
        QCOMPARE(some.text(1), QStringLiteral("1"));
        some.MoveNext();
        QCOMPARE(some.text(1), QStringLiteral("3"));
    }

    void oddTextPassesThroughUnchanged_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien");
        QTest::newRow("quotes") << QStringLiteral("say \"hi\" and 'bye'");
        QTest::newRow("injection") << QStringLiteral("'; drop table teacher; --");
        QTest::newRow("question mark") << QStringLiteral("why? ?1 :name");
        QTest::newRow("lines") << QStringLiteral("第一行\n第二行\r\n\t第三行");
        QTest::newRow("emoji") << QStringLiteral("王老师 \U0001F600 \U00020BB7");
        QTest::newRow("right to left") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627");
        QTest::newRow("control chars") << QStringLiteral("a\u0001b\u001Fc");
        QTest::newRow("long") << QString(10000, QChar(u'课'));
        QTest::newRow("spaces") << QStringLiteral("  ");
    }

    void oddTextPassesThroughUnchanged()
    {
        QFETCH(QString, text);
        TempDatabase fixture;
        db::Connection conn;
        db::Recordset rs;
        openTeachers(conn, rs);
        rs.AddNew();
        rs.setValue(0, text);
        rs.setValue(2, text);
        rs.Update();

        db::Recordset found = conn.Execute(QStringLiteral("select * from teacher where cTrName = ?"), {text});
        QCOMPARE(found.RecordCount(), 1);
        QCOMPARE(found.text(0), text);
        QCOMPARE(found.text(2), text);
        QCOMPARE(fixture.scalar(QStringLiteral("select count(*) from sqlite_master where name = 'teacher'")).toInt(), 1);
    }

    // Bytes another program stored, well-formed or not, read as the engine
    // itself turns them into UTF-16.
    void storedBytesReadAsTheEngineReadsThem_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::newRow("plain") << QByteArray("e8afade69687");            // 语文
        QTest::newRow("four bytes") << QByteArray("f09f9880");           // U+1F600
        QTest::newRow("noncharacter") << QByteArray("61efbfbe62efbfbf");  // U+FFFE, U+FFFF
        QTest::newRow("lone continuation") << QByteArray("6180c262");
        QTest::newRow("overlong") << QByteArray("c0afe08080");
        QTest::newRow("surrogate in three bytes") << QByteArray("eda080edb080");
        QTest::newRow("cut short") << QByteArray("61e8af");
        QTest::newRow("past the last character") << QByteArray("f4908080");
        QTest::newRow("stray lead bytes") << QByteArray("f8fe61ff");
    }

    void storedBytesReadAsTheEngineReadsThem()
    {
        QFETCH(QByteArray, hex);
        TempDatabase fixture;
        QVERIFY(fixture.exec(QStringLiteral("insert into subject values (cast(x'%1' as text))").arg(QString::fromLatin1(hex))));
        fixture.closeConnection();
        sqlite3 *handle = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(fixture.filePath()).constData(), &handle, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(handle, "select csjname from subject", -1, &stmt, nullptr);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        const QString engine = QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_text16(stmt, 0)),
                                                  sqlite3_column_bytes16(stmt, 0) / 2);
        sqlite3_finalize(stmt);
        sqlite3_close_v2(handle);

        db::Connection conn;
        conn.Open(db::windowConnectionString(db::appFolder()));
        QCOMPARE(conn.Execute(QStringLiteral("select * from subject")).text(0), engine);
    }

    void loneSurrogateIsStoredAsAQuestionMark()
    {
        // Not pairable text must not swallow the character after it.
        TempDatabase fixture;
        db::Connection conn;
        conn.Open(db::windowConnectionString(db::appFolder()));
        const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        conn.Execute(QStringLiteral("insert into subject values (?)"), {broken});
        QCOMPARE(conn.Execute(QStringLiteral("select * from subject")).text(0), QStringLiteral("a?b"));
    }

    void jetDeleteAllAndBoundInserts()
    {
        TempDatabase fixture;
        db::Connection conn;
        conn.Open(db::windowConnectionString(db::appFolder()));
        conn.Execute(QStringLiteral("insert into classarray values (?, ?, ?, ?)"), {QStringLiteral("3.2"), 3, 2, QStringLiteral("数学")});
        conn.Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("语文")});
        conn.Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("数学")});
        conn.Execute(QStringLiteral("delete * from subject"));
        QCOMPARE(fixture.scalar(QStringLiteral("select count(*) from subject")).toInt(), 0);
        const auto slot = fixture.rows(QStringLiteral("select typeof(itimew), itimew, itimen from classarray"));
        QCOMPARE(slot.at(0).at(0).toString(), QStringLiteral("integer"));
        QCOMPARE(slot.at(0).at(1).toInt(), 3);
        QCOMPARE(slot.at(0).at(2).toInt(), 2);
    }

    void transactionRollsBackUnlessCommitted()
    {
        TempDatabase fixture;
        db::Connection conn;
        conn.Open(db::windowConnectionString(db::appFolder()));
        conn.Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("old")});
        {
            db::Transaction tx(conn);
            conn.Execute(QStringLiteral("delete * from subject"));
            conn.Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("new")});
            // no commit: a failure part way leaves the old list
        }
        QCOMPARE(fixture.rows(QStringLiteral("select csjname from subject")).size(), 1);
        QCOMPARE(fixture.scalar(QStringLiteral("select csjname from subject")).toString(), QStringLiteral("old"));
        {
            db::Transaction outer(conn);
            conn.Execute(QStringLiteral("delete * from subject"));
            {
                db::Transaction inner(conn, db::Transaction::Nesting::Join); // joins the outer one
                conn.Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("new")});
                inner.commit();
            }
            outer.commit();
        }
        QCOMPARE(fixture.scalar(QStringLiteral("select csjname from subject")).toString(), QStringLiteral("new"));
    }

    void transactionNestingIsSaidNotGuessed()
    {
        TempDatabase fixture;
        db::Connection conn;
        conn.Open(db::windowConnectionString(db::appFolder()));
        conn.Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("old")});
        {
            db::Transaction outer(conn);
            conn.Execute(QStringLiteral("delete * from subject"));
            // A plain guard inside another refuses instead of joining.
            QVERIFY_THROWS_EXCEPTION(DbError, db::Transaction{conn});
            {
                // A joined guard dropped without commit undoes the whole rewrite.
                db::Transaction inner(conn, db::Transaction::Nesting::Join);
                conn.Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("new")});
            }
            QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
        }
        QCOMPARE(fixture.scalar(QStringLiteral("select csjname from subject")).toString(), QStringLiteral("old"));
        // Joining with nothing open begins a transaction of its own.
        {
            db::Transaction alone(conn, db::Transaction::Nesting::Join);
            conn.Execute(QStringLiteral("delete * from subject"));
            alone.commit();
        }
        QCOMPARE(fixture.rows(QStringLiteral("select csjname from subject")).size(), 0);
    }

    void severalConnectionsSeeEachOthersWrites()
    {
        TempDatabase fixture;
        db::Connection a;
        db::Connection b;
        a.Open(db::windowConnectionString(db::appFolder()));
        b.Open(db::windowConnectionString(db::appFolder()));
        QVERIFY(a.name() != b.name());
        db::Recordset held;
        held.Open(QStringLiteral("select * from teacher"), a, CursorType::Static, LockType::Optimistic);
        b.Execute(QStringLiteral("insert into teacher values (?, null, null)"), {QStringLiteral("x")});
        QCOMPARE(a.Execute(QStringLiteral("select * from teacher")).RecordCount(), 1);
        QVERIFY(a.Close());
        QVERIFY(!a.Close()); // a second close reports nothing to close
        QCOMPARE(failureKind([&] { a.Execute(QStringLiteral("select * from teacher")); }), DbError::Kind::NotOpen);
        // A row set that outlived its connection fails cleanly.
        QCOMPARE(failureKind([&] { held.AddNew(); }), DbError::Kind::NotOpen);
    }

    // The commit mark: the same while nothing is committed, whichever
    // session looks; moved by every commit of any session or program, with
    // either journal; empty inside a transaction, whose rows are not yet
    // the file's.
    void commitMarkMovesWithEveryCommit_data()
    {
        QTest::addColumn<QString>("journal");
        QTest::newRow("rollback journal") << QStringLiteral("delete");
        QTest::newRow("wal") << QStringLiteral("wal");
    }

    void commitMarkMovesWithEveryCommit()
    {
        QFETCH(QString, journal);
        TempDatabase fixture;
        QCOMPARE(fixture.scalar(QStringLiteral("PRAGMA journal_mode=") + journal).toString(), journal);
        const std::unique_ptr<db::Session> a = db::sqliteEngine().open(fixture.filePath());
        const std::unique_ptr<db::Session> b = db::sqliteEngine().open(fixture.filePath());
        const auto read = [](db::Session &session) {
            db::Query &count = session.run(QStringLiteral("select count(*) from teacher"));
            QVERIFY(count.next());
            count.finish();
        };
        read(*a);
        read(*b);
        QByteArray mark = a->commitMark();
        QVERIFY(!mark.isEmpty());
        QCOMPARE(b->commitMark(), mark);
        read(*a);
        QCOMPARE(a->commitMark(), mark);
        QSet<QByteArray> seen{mark};
        const auto moved = [&] {
            const QByteArray now = a->commitMark();
            if (now.isEmpty() || seen.contains(now) || b->commitMark() != now)
                return false;
            seen << now;
            mark = now;
            return true;
        };

        b->run(QStringLiteral("insert into teacher values ('x', null, null)"));
        QVERIFY(moved());
        // A file with a rollback journal gains no -wal index by being looked at.
        QCOMPARE(QFile::exists(fixture.filePath() + QStringLiteral("-shm")), journal == QLatin1String("wal"));
        b->begin();
        b->run(QStringLiteral("update teacher set cTrAge = '1'"));
        QVERIFY(b->commitMark().isEmpty());
        QCOMPARE(a->commitMark(), mark);
        b->commit();
        QVERIFY(moved());
        // Another program's commit (the fixture's own driver).
        QVERIFY(fixture.exec(QStringLiteral("delete from teacher")));
        QVERIFY(moved());
        b->begin();
        b->run(QStringLiteral("insert into teacher values ('y', null, null)"));
        b->rollback();
        QCOMPARE(a->commitMark(), mark);
        QCOMPARE(b->commitMark(), mark);
    }

    // What the idle program gives back: the pages the sessions read, not
    // rows, snapshots or an open transaction.
    void cachedPagesGoBackAndNothingElseChanges()
    {
        TempDatabase fixture;
        const QString details(300, QLatin1Char('x'));
        QVERIFY(fixture.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                                            "insert into teacher select '教师' || i, i % 60, ? from n"),
                             {details}));
        db::Connection reader;
        db::Connection writer;
        reader.Open(db::windowConnectionString(db::appFolder()));
        writer.Open(db::windowConnectionString(db::appFolder()));
        const auto all = [&reader] {
            db::Recordset rs;
            rs.Open(QStringLiteral("select * from teacher order by cTrName"), reader, CursorType::Static,
                    LockType::ReadOnly);
            QStringList rows;
            for (; !rs.eof(); rs.MoveNext())
                rows << rs.text(0) + QLatin1Char('|') + rs.text(1) + QLatin1Char('|') + rs.text(2);
            return rows;
        };
        db::Recordset held;
        held.Open(QStringLiteral("select * from teacher"), reader, CursorType::Static, LockType::ReadOnly);
        const QStringList before = all();
        QCOMPARE(before.size(), 1000);

        db::Transaction open(writer);
        writer.Execute(QStringLiteral("insert into teacher values (?, null, null)"), {QStringLiteral("新来的")});
        const sqlite3_int64 cached = sqlite3_memory_used();
        db::releaseCachedPages();
        // The reader alone had read some 80 pages of 4 KiB.
        QVERIFY2(sqlite3_memory_used() < cached - 200 * 1024,
                 qPrintable(QStringLiteral("%1 → %2 bytes").arg(cached).arg(sqlite3_memory_used())));

        QCOMPARE(all(), before);
        QCOMPARE(held.RecordCount(), 1000);
        held.MoveLast();
        QCOMPARE(held.text(0), QStringLiteral("教师1000"));
        open.commit();
        QCOMPARE(all().size(), 1001);
        QCOMPARE(fixture.rows(QStringLiteral("select count(*) from teacher")).value(0).value(0).toInt(), 1001);
    }

    void readOnlyRowSetRefusesChanges()
    {
        TempDatabase fixture;
        addTeachers(fixture, {"a"});
        db::Connection conn;
        conn.Open(db::windowConnectionString(db::appFolder()));
        db::Recordset rs;
        rs.Open(QStringLiteral("select * from teacher where cTrName = ?"), conn, CursorType::Static, LockType::Unspecified,
                {QStringLiteral("a")});
        QCOMPARE(rs.RecordCount(), 1);
        QCOMPARE(failureKind([&] { rs.Delete(); }), DbError::Kind::NotUpdatable);
    }

    void dataEnvironmentSpellingReachesTheSameFile()
    {
        TempDatabase fixture;
        addTeachers(fixture, {"a"});
        db::Connection conn;
        conn.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=;Data Source=%1/DataUse.mdb;Persist Security Info=True")
                                     .arg(fixture.folder()));
        conn.Open();
        QCOMPARE(conn.filePath(), fixture.filePath());
        QCOMPARE(conn.Execute(QStringLiteral("select * from teacher")).RecordCount(), 1);
    }

    void badFilesAreNamedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kind");
        QTest::newRow("random bytes") << QByteArray::fromHex("8f1c22a0d94e7b3301ff00aa55") .repeated(40)
                                      << int(DbError::Kind::NotADatabase);
        QTest::newRow("empty file") << QByteArray() << int(DbError::Kind::NotADatabase);
        QByteArray jet(2048, '\0');
        jet.replace(4, 15, "Standard Jet DB");
        QTest::newRow("jet file") << jet << int(DbError::Kind::ForeignFormat);
    }

    void badFilesAreNamedAndLeftAlone()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, kind);
        TempDatabase fixture(false);
        QFile file(fixture.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const QByteArray before = fileDigest(fixture.filePath());

        db::Connection conn;
        try {
            conn.Open(db::windowConnectionString(fixture.folder()));
            QFAIL("a foreign file opened");
        } catch (const DbError &e) {
            QCOMPARE(int(e.kind()), kind);
            QCOMPARE(e.path(), fixture.filePath());
            QVERIFY(e.userMessage().contains(QDir::toNativeSeparators(fixture.filePath())));
            QVERIFY(e.userMessage().contains(QStringLiteral("tarnwell-createdb")));
        }
        QCOMPARE(fileDigest(fixture.filePath()), before);
        QVERIFY(!QFile::exists(fixture.filePath() + QStringLiteral("-wal")));
        QVERIFY(!conn.isOpen());
    }

    void missingFileIsNotCreated()
    {
        TempDatabase fixture(false);
        db::Connection conn;
        try {
            conn.Open(db::windowConnectionString(fixture.folder()));
            QFAIL("a missing file opened");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::FileMissing);
            QVERIFY(e.userMessage().contains(QDir::toNativeSeparators(fixture.filePath())));
        }
        QVERIFY(!QFile::exists(fixture.filePath()));
        QCOMPARE(QDir(fixture.folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);
    }

    void missingTableOrColumnIsNamed_data()
    {
        QTest::addColumn<QString>("sabotage");
        QTest::addColumn<QString>("named");
        QTest::newRow("table") << QStringLiteral("drop table tempTT") << QStringLiteral("tempTT");
        QTest::newRow("column") << QStringLiteral("alter table classarray rename column itimen to period")
                                << QStringLiteral("itimen");
    }

    void missingTableOrColumnIsNamed()
    {
        QFETCH(QString, sabotage);
        QFETCH(QString, named);
        TempDatabase fixture;
        QVERIFY(fixture.exec(sabotage));
        fixture.closeConnection();
        const QByteArray before = fileDigest(fixture.filePath());
        db::Connection conn;
        try {
            conn.Open(db::windowConnectionString(fixture.folder()));
            QFAIL("a file without its tables opened");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::SchemaMismatch);
            QVERIFY2(e.userMessage().contains(named), qPrintable(e.userMessage()));
        }
        QCOMPARE(fileDigest(fixture.filePath()), before);
    }

    void creatorRefusesToOverwrite()
    {
        TempDatabase fixture;
        QVERIFY(fixture.exec(QStringLiteral("insert into subject values ('keep')")));
        QCOMPARE(failureKind([&] { db::createDatabase(fixture.folder()); }), DbError::Kind::AlreadyExists);
        QCOMPARE(fixture.scalar(QStringLiteral("select csjname from subject")).toString(), QStringLiteral("keep"));

        // The schema's tables, columns in order.
        const auto &tables = db::expectedTables();
        QStringList names;
        for (const auto &t : tables)
            names << t.name;
        QCOMPARE(names, (QStringList{"teacher", "subject", "trclass", "classarray", "tempCT", "tempTT"}));
        QCOMPARE(tables.at(3).columns, (QStringList{"cclasscode", "itimew", "itimen", "csjname"}));
        QCOMPARE(tables.at(5).columns.size(), 11);
    }

    void failedStatementSaysWhichFile()
    {
        TempDatabase fixture;
        QVERIFY(fixture.exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT ON subject BEGIN SELECT RAISE(ABORT, 'forced'); END")));
        db::Connection conn;
        conn.Open(db::windowConnectionString(db::appFolder()));
        try {
            conn.Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("x")});
            QFAIL("the insert went through");
        } catch (const DbError &e) {
            QCOMPARE(e.path(), fixture.filePath());
            QVERIFY(e.detail().contains(QStringLiteral("forced")));
        }
        // The connection is still usable after a failed statement.
        QCOMPARE(conn.Execute(QStringLiteral("select * from subject")).RecordCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
