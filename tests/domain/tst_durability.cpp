// Which commits wait for the disk: every change the user made, and none of
// the report work tables' rewrites. Seen from below the engine, as the
// syncs it asks of the file system for each file.

#include "TempDatabase.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Recordset.h"
#include "data/Transaction.h"
#include "data/Week.h"
#include "domain/ClassArrangement.h"
#include "domain/SubjectList.h"
#include "domain/WorkTables.h"

#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <functional>

namespace {

// The default file system for the engine, counting the syncs of the
// journal (-wal) and of the database file; everything else passes through.
struct SyncCountingVfs
{
    // The wrapped file system and the counters belong to the whole process, as every connection
    // goes through the one default file system. The counters only go up, so a test takes them
    // before and after a step and looks at the difference.
    static inline sqlite3_vfs *real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline int journalSyncs = 0;
    static inline int fileSyncs = 0;
    // Files opened meanwhile offer no shared memory, which the -wal
    // journal needs: the engine keeps a rollback journal.
    static inline bool withoutSharedMemory = false;

    // The engine allocates szOsFile bytes for each open file and sees only the sqlite3_file at
    // their start. base therefore has to stay the first member, or the cast in self() would read
    // the wrong bytes.
    struct File
    {
        sqlite3_file base;
        sqlite3_file *inner;
        // Points at the counter for this kind of file, or is null where syncs are not counted.
        int *syncs;
        // Each file has a table of its own, because withoutSharedMemory may change between two
        // opens. base.pMethods points into it, so it lives exactly as long as the File.
        sqlite3_io_methods methods;
    };

    static File *self(sqlite3_file *f) { return reinterpret_cast<File *>(f); }
    static sqlite3_file *in(sqlite3_file *f) { return self(f)->inner; }

    // Opens the real file behind a wrapper: the real handle goes in a block of its own, and the
    // engine is given a method table that unwraps the handle and passes each call on.
    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
    {
        File *file = self(f);
        file->inner = static_cast<sqlite3_file *>(sqlite3_malloc(real->szOsFile));
        // Zeroed so that pMethods reads as null below if the real open never sets it.
        std::memset(file->inner, 0, size_t(real->szOsFile));
        // The flags tell the kind of file. A -wal journal and a main database are counted; a
        // rollback journal or a temporary file has other flags and gets null.
        file->syncs = (flags & SQLITE_OPEN_WAL) ? &journalSyncs : (flags & SQLITE_OPEN_MAIN_DB) ? &fileSyncs : nullptr;
        const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
        // The test is on pMethods and not on rc: the engine calls xClose after a failed open too
        // if pMethods is set. With no methods there will be no close, so the inner block is freed
        // here and the wrapper's own pointer cleared.
        if (!file->inner->pMethods) {
            sqlite3_free(file->inner);
            file->inner = nullptr;
            file->base.pMethods = nullptr;
            return rc;
        }
        sqlite3_io_methods &m = file->methods;
        // The copy brings the real table's iVersion along, which tells the engine how many of the
        // methods it may use. The methods themselves are all replaced, because the real ones
        // expect the inner handle and not the wrapper.
        m = *file->inner->pMethods;
        // The inner block is freed here, whatever the real close answers; the File around it
        // belongs to the engine.
        m.xClose = [](sqlite3_file *f) {
            sqlite3_file *inner = in(f);
            const int rc = inner->pMethods->xClose(inner);
            sqlite3_free(inner);
            return rc;
        };
        m.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return in(f)->pMethods->xRead(in(f), b, n, o); };
        m.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) { return in(f)->pMethods->xWrite(in(f), b, n, o); };
        m.xTruncate = [](sqlite3_file *f, sqlite3_int64 s) { return in(f)->pMethods->xTruncate(in(f), s); };
        // Counted before the call is passed on, so a sync that fails still counts as one asked
        // for.
        m.xSync = [](sqlite3_file *f, int flags) {
            if (self(f)->syncs)
                ++*self(f)->syncs;
            return in(f)->pMethods->xSync(in(f), flags);
        };
        m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *s) { return in(f)->pMethods->xFileSize(in(f), s); };
        m.xLock = [](sqlite3_file *f, int l) { return in(f)->pMethods->xLock(in(f), l); };
        m.xUnlock = [](sqlite3_file *f, int l) { return in(f)->pMethods->xUnlock(in(f), l); };
        m.xCheckReservedLock = [](sqlite3_file *f, int *r) { return in(f)->pMethods->xCheckReservedLock(in(f), r); };
        m.xFileControl = [](sqlite3_file *f, int op, void *a) { return in(f)->pMethods->xFileControl(in(f), op, a); };
        m.xSectorSize = [](sqlite3_file *f) { return in(f)->pMethods->xSectorSize(in(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file *f) { return in(f)->pMethods->xDeviceCharacteristics(in(f)); };
        m.xShmMap = [](sqlite3_file *f, int r, int s, int e, void volatile **p) { return in(f)->pMethods->xShmMap(in(f), r, s, e, p); };
        m.xShmLock = [](sqlite3_file *f, int o, int n, int fl) { return in(f)->pMethods->xShmLock(in(f), o, n, fl); };
        m.xShmBarrier = [](sqlite3_file *f) { in(f)->pMethods->xShmBarrier(in(f)); };
        m.xShmUnmap = [](sqlite3_file *f, int d) { return in(f)->pMethods->xShmUnmap(in(f), d); };
        m.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return in(f)->pMethods->xFetch(in(f), o, n, p); };
        m.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) { return in(f)->pMethods->xUnfetch(in(f), o, p); };
        // Version 1 of the table ends before the shared memory methods, so the engine does not
        // look for them. The choice is made at open: a file keeps it after the flag has changed
        // back.
        if (withoutSharedMemory) {
            m.iVersion = 1;
            m.xShmMap = nullptr;
            m.xShmLock = nullptr;
            m.xShmBarrier = nullptr;
            m.xShmUnmap = nullptr;
            m.xFetch = nullptr;
            m.xUnfetch = nullptr;
        }
        file->base.pMethods = &m;
        return rc;
    }

    // Puts the wrapper in as the default. Only connections opened afterwards go through it, so it
    // has to run before the first one.
    static void install()
    {
        // Looked up before the wrapper is registered; afterwards the default would be the wrapper
        // itself, and open() would call itself without end.
        real = sqlite3_vfs_find(nullptr);
        // Whatever is not replaced below, such as deleting a file or asking for the time, stays
        // the real file system's function.
        vfs = *real;
        vfs.zName = "syncCounting";
        // The engine allocates by this size, so it has to cover the whole File and not just the
        // real handle.
        vfs.szOsFile = int(sizeof(File));
        vfs.xOpen = &SyncCountingVfs::open;
        sqlite3_vfs_register(&vfs, 1);
    }
};

int synchronousOf(db::Connection &connection)
{
    // The engine answers this pragma when it prepares it: a text of its
    // own each time, so that a kept statement cannot answer from before.
    static int asked = 0;
    db::Query &query = connection.session().run(QStringLiteral("PRAGMA synchronous -- %1").arg(++asked));
    // Without a row the answer is -1, which equals neither kFull nor kNormal and so fails the
    // comparison.
    const int level = query.next() ? query.value(0).toInt() : -1;
    query.finish();
    return level;
}

const QStringList kSubjects{QStringLiteral("语文"), QStringLiteral("数学")};

domain::ClassArrangement::Week weekOf(const QString &subject)
{
    domain::ClassArrangement::Week cells;
    // Fills slots 0, 7, 14 and so on, and leaves the others as a new Week has them.
    for (int slot = 0; slot < week::kSlots; slot += 7)
        cells[slot] = subject;
    return cells;
}

constexpr int kFull = 2;
constexpr int kNormal = 1;

} // namespace

class TestDurability : public QObject
{
    Q_OBJECT

private:
    // Declared before the connections, so that it is destroyed after them; cleanup() keeps to the
    // same order.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<db::Connection> m_reader;
    std::unique_ptr<db::Connection> m_writer;

    std::unique_ptr<db::Connection> opened()
    {
        auto connection = std::make_unique<db::Connection>();
        connection->Open(db::windowConnectionString(db::appFolder()));
        return connection;
    }

private slots:
    // Runs once, ahead of the first init(), so every connection these tests open is counted.
    void initTestCase() { SyncCountingVfs::install(); }

    void init()
    {
        // Runs before each data row, so every row starts from a new database with one teacher and
        // one lesson: class 3.2, weekday 1, period 2.
        m_db = std::make_unique<TempDatabase>();
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('林书言', null, null)")));
        QVERIFY(m_db->exec(QStringLiteral("insert into trclass values ('3.2', '语文', '林书言')")));
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('3.2', 1, 2, '语文')")));
        m_reader = opened();
        m_writer = opened();
        // The journal's first frames (and their header's one sync) come
        // before anything is counted.
        m_writer->Execute(QStringLiteral("insert into subject values (?)"), {QStringLiteral("语文")});
    }
    void cleanup()
    {
        m_writer.reset();
        m_reader.reset();
        m_db.reset();
    }

    // Each change the user made waits for the journal to reach the disk; a
    // work table's rewrite does not, and leaves the connection as durable
    // as it was, also when the rewrite failed.
    void userChangesWaitForTheDiskWorkTablesDoNot_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("durable");
        QTest::newRow("class timetable saved") << QStringLiteral("timetable") << true;
        QTest::newRow("class teachers saved") << QStringLiteral("teachers") << true;
        QTest::newRow("subject list saved") << QStringLiteral("subjects") << true;
        QTest::newRow("row added through a row set") << QStringLiteral("rowset") << true;
        QTest::newRow("class report work table") << QStringLiteral("classReport") << false;
        QTest::newRow("teacher report work table") << QStringLiteral("teacherReport") << false;
        QTest::newRow("timetable saved after a report fill") << QStringLiteral("fillThenTimetable") << true;
        QTest::newRow("row set change after a failed fill") << QStringLiteral("failedFillThenRowset") << true;
    }
    // Prepares everything, notes the counters, makes the one change named by the row, and
    // compares. The checks after that hold for every row: synchronous at FULL and no transaction
    // left open.
    void userChangesWaitForTheDiskWorkTablesDoNot()
    {
        QFETCH(QString, change);
        QFETCH(bool, durable);
        domain::WorkTables tables(*m_reader, *m_writer);
        domain::ClassArrangement arrangement(*m_writer);
        // Loading comes before the counters are noted, so whatever it does is not taken for part
        // of the change.
        arrangement.load(QStringLiteral("3.2"), kSubjects);
        domain::SubjectList subjects(*m_writer);
        subjects.read();

        // What comes before the change counted.
        if (change == QLatin1String("fillThenTimetable"))
            tables.fillTeacherTable(QStringLiteral("林书言"));
        if (change == QLatin1String("failedFillThenRowset")) {
            // The trigger makes the fill's first insert into tempCT fail, so the fill breaks off
            // with a DbError after it has begun. The row set change that follows must then be
            // durable all the same.
            QVERIFY(m_db->exec(QStringLiteral(
                "CREATE TRIGGER boom BEFORE INSERT ON tempCT BEGIN SELECT RAISE(ABORT, 'forced'); END")));
            QVERIFY_THROWS_EXCEPTION(db::DbError, tables.fillClassTable(QStringLiteral("3.2")));
        }

        const int journalBefore = SyncCountingVfs::journalSyncs;
        const int fileBefore = SyncCountingVfs::fileSyncs;
        // The two timetable rows make the same change; they differ only in the report fill that
        // went before. The row set rows are paired in the same way.
        if (change == QLatin1String("timetable") || change == QLatin1String("fillThenTimetable")) {
            arrangement.saveTimetable(QStringLiteral("3.2"), weekOf(QStringLiteral("数学")));
        } else if (change == QLatin1String("teachers")) {
            arrangement.saveTeachers(QStringLiteral("3.2"), kSubjects, {QStringLiteral("林书言"), QStringLiteral("林书言")});
        } else if (change == QLatin1String("subjects")) {
            subjects.save({QStringLiteral("语文"), QStringLiteral("物理")});
        } else if (change == QLatin1String("rowset") || change == QLatin1String("failedFillThenRowset")) {
            db::Recordset staff;
            staff.Open(QStringLiteral("select * from teacher"), *m_writer, db::CursorType::Keyset,
                       db::LockType::Optimistic);
            staff.AddNew();
            staff.setValue(0, QStringLiteral("周明"));
            staff.Update();
        } else if (change == QLatin1String("classReport")) {
            tables.fillClassTable(QStringLiteral("3.2"));
        } else if (change == QLatin1String("teacherReport")) {
            tables.fillTeacherTable(QStringLiteral("林书言"));
        }
        const int journalSyncs = SyncCountingVfs::journalSyncs - journalBefore;
        const int fileSyncs = SyncCountingVfs::fileSyncs - fileBefore;

        // At least one and not exactly one, as a commit may sync the journal more than once. For a
        // work table both counters must stand still; the database file is included so that a
        // checkpoint's sync would show as well.
        if (durable)
            QVERIFY2(journalSyncs >= 1, qPrintable(QStringLiteral("journal syncs: %1").arg(journalSyncs)));
        else
            QCOMPARE(journalSyncs + fileSyncs, 0);
        QCOMPARE(synchronousOf(*m_writer), kFull);
        QVERIFY(!m_writer->session().inTransaction());
        // No syncs could also mean that nothing was written, so the row is read back through the
        // other connection. The lesson on weekday 1 in period 2 shows up in the columns numbered 1
        // of the row with iTimeN 2.
        if (change == QLatin1String("teacherReport")) {
            // The rewrite went in all the same.
            QCOMPARE(m_db->rows(QStringLiteral("select cSubject1, cClassCode1 from tempTT where iTimeN = 2")),
                     (QList<QVariantList>{{QStringLiteral("语文"), QStringLiteral("3.2")}}));
        }
    }

    // A scratch transaction gives up waiting for the disk only with the
    // -wal journal (a power cut then loses the last commits, never the
    // file); with a rollback journal it commits as every other. A durable
    // change never joins it; a scratch step does.
    void scratchOnlyWhereTheJournalKeepsTheFileWhole_data()
    {
        QTest::addColumn<bool>("wal");
        // The synchronous level expected while the scratch transaction is open.
        QTest::addColumn<int>("during");
        QTest::newRow("-wal journal") << true << kNormal;
        QTest::newRow("rollback journal") << false << kFull;
    }
    void scratchOnlyWhereTheJournalKeepsTheFileWhole()
    {
        QFETCH(bool, wal);
        QFETCH(int, during);
        if (!wal) {
            // The file back to a rollback journal, and a connection that
            // cannot turn it to a -wal again.
            m_reader.reset();
            m_writer.reset();
            m_db->closeConnection();
            sqlite3 *handle = nullptr;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(m_db->filePath()).constData(), &handle, SQLITE_OPEN_READWRITE,
                                     nullptr),
                     SQLITE_OK);
            const int rc = sqlite3_exec(handle, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
            sqlite3_close_v2(handle);
            QCOMPARE(rc, SQLITE_OK);
            // Leaving the -wal mode writes the journal back into the database and deletes it, so a
            // file still there would mean the switch did not happen.
            QVERIFY(!QFile::exists(m_db->filePath() + QStringLiteral("-wal")));
            // Set only around the opening: the writer's database file keeps the shortened method
            // table from then on, and later files get the full one again.
            SyncCountingVfs::withoutSharedMemory = true;
            m_writer = opened();
            SyncCountingVfs::withoutSharedMemory = false;
            db::Query &now = m_writer->session().run(QStringLiteral("PRAGMA journal_mode"));
            QVERIFY(now.next());
            QCOMPARE(now.value(0).toString(), QStringLiteral("delete"));
            now.finish();
        }
        {
            // The block ends the transaction before the levels are looked at again.
            db::Transaction scratch(*m_writer, db::Durability::Scratch);
            QCOMPARE(m_writer->session().durability(), db::Durability::Scratch);
            QCOMPARE(synchronousOf(*m_writer), during);
            // A join that does not name Scratch counts as durable and is refused by the
            // constructor. The refusal leaves the outer transaction usable, as the step after it
            // shows.
            QVERIFY_THROWS_EXCEPTION(db::DbError, db::Transaction(*m_writer, db::Transaction::Nesting::Join));
            db::Transaction step(*m_writer, db::Transaction::Nesting::Join, db::Durability::Scratch);
            m_writer->Execute(QStringLiteral("delete * from tempCT"));
            step.commit();
            scratch.commit();
        }
        QCOMPARE(m_writer->session().durability(), db::Durability::Durable);
        QCOMPARE(synchronousOf(*m_writer), kFull);
        {
            // Undone, it leaves the connection durable too.
            db::Transaction scratch(*m_writer, db::Durability::Scratch);
            m_writer->Execute(QStringLiteral("delete * from tempCT"));
        }
        QCOMPARE(synchronousOf(*m_writer), kFull);
        // A plain transaction after two scratch ones, one committed and one undone, must be back
        // at the full level under either journal.
        db::Transaction durable(*m_writer);
        QCOMPARE(m_writer->session().durability(), db::Durability::Durable);
        QCOMPARE(synchronousOf(*m_writer), kFull);
    }
};

// The moc output is included below because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDurability)
#include "tst_durability.moc"
