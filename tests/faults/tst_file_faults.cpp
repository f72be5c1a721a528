// The database file itself under faults: two spellings of its name, a
// damaged page, a journal left by another file, the file replaced while the
// program runs, a folder that refuses writes, a held lock or a full disk at
// start-up, and columns the program does not know.

#include "RecordingUi.h"
#include "SubjectForm.h"
#include "TempDatabase.h"
#include "TestMain.h"

#include "app/AllWindows.h"
#include "data/AddedTables.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Engine.h"
#include "data/FileCheck.h"
#include "domain/DataEnv.h"
#include "domain/StaffStore.h"
#include "shell/Forms.h"
#include "subjects/SubjectListWindow.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every file of the folder (and of its subfolders) with a digest of its bytes.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    // Keys are paths relative to the folder, and a subfolder is entered with the value "dir", so
    // new, missing and changed entries all show when two maps are compared. Times and permissions
    // are not part of it: a file rewritten with the same bytes counts as unchanged.
    QMap<QString, QByteArray> state;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        state.insert(QDir(folder).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                                    : QByteArray("dir"));
    }
    return state;
}

QByteArray digestOf(const QString &path)
{
    // A missing or unreadable file gives an empty digest, so after the file was deleted the digest
    // is empty and not an error.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

bool copyFile(const QString &from, const QString &to)
{
    // QFile::copy does not overwrite, so the target is removed first; it may be absent.
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Statements on a file through a handle of the test's own.
bool execOn(const QString &path, const char *sql)
{
    // Opened without SQLITE_OPEN_CREATE, so a wrong path is an error and not a new empty database.
    // sqlite3_exec takes several statements parted by semicolons, which some callers use. The
    // handle is closed after a failed open too, since SQLite can hand one out even then.
    sqlite3 *handle = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        qWarning("%s: %s", sql, sqlite3_errmsg(handle));
    sqlite3_close_v2(handle);
    return ok;
}

quint32 be32At(const QByteArray &bytes, qsizetype at)
{
    // The header and frame fields of the journal are big-endian on every machine. The caller has
    // to make sure that four bytes are there.
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

void walSum(bool bigEndian, const char *data, int size, quint32 &s1, quint32 &s2)
{
    // The engine's journal checksum: two running sums over pairs of 32-bit words, wrapping at
    // 2^32, each feeding the other. Starting from 0 and 0, the words 1, 2 give s1 = 1 and s2 = 3,
    // and the words 3, 4 after them give 7 and 14. The sums are passed by reference so that a
    // later call goes on from an earlier one. The size must be a multiple of 8, as a shorter rest
    // is not summed.
    for (int i = 0; i + 8 <= size; i += 8) {
        const quint32 a = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 b = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s1 += a + s2;
        s2 += b + s1;
    }
}

// Adds to a journal one more committed transaction, well formed in every
// checksum, that writes a page beyond the database size its commit gives:
// nothing the engine ever writes. False when the journal is not as expected.
bool appendPageBeyondCommit(const QString &walPath)
{
    QFile wal(walPath);
    if (!wal.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = wal.readAll();
    // The journal starts with a 32-byte header: a magic number whose lowest bit gives the byte
    // order for summing, the page size at byte 8, two salts at 16 and 20, and a sum over the first
    // 24 bytes. That sum is where the chain of frame sums begins.
    const bool big = be32At(bytes, 0) & 1u;
    const int pageSize = int(be32At(bytes, 8));
    quint32 s1 = 0, s2 = 0;
    walSum(big, bytes.constData(), 24, s1, s2);
    qsizetype end = 32;
    quint32 size = 0;
    quint32 c1 = s1, c2 = s2;
    // Each frame is a 24-byte header and one page, so with 4096-byte pages the frames start at 32,
    // 4152 and 8272. The walk ends at the first frame whose salts or sums do not fit, since
    // nothing from there on counts as part of the journal.
    for (qsizetype at = 32; at + 24 + pageSize <= bytes.size(); at += 24 + pageSize) {
        if (be32At(bytes, at + 8) != be32At(bytes, 16) || be32At(bytes, at + 12) != be32At(bytes, 20))
            break;
        // The sum covers the page number and the commit field, 8 bytes, and then the page; the
        // salts and the stored sums are left out.
        walSum(big, bytes.constData() + at, 8, s1, s2);
        walSum(big, bytes.constData() + at + 24, pageSize, s1, s2);
        if (s1 != be32At(bytes, at + 16) || s2 != be32At(bytes, at + 20))
            break;
        // A commit field other than 0 ends a transaction and gives the database size in pages. Its
        // end and its sums are kept, because frames after the last commit belong to no finished
        // transaction and are cut off below.
        if (const quint32 commit = be32At(bytes, at + 4); commit != 0) {
            size = commit;
            end = at + 24 + pageSize;
            c1 = s1;
            c2 = s2;
        }
    }
    if (size == 0)
        return false;
    QByteArray frame(24 + pageSize, '\0');
    // The frame names page size + 5 while its commit field says the database has size pages: with
    // 40 pages it writes page 45. The page itself is all zeros.
    qToBigEndian<quint32>(size + 5, frame.data());
    qToBigEndian<quint32>(size, frame.data() + 4);
    frame.replace(8, 8, bytes.mid(16, 8));
    // Summed on from c1 and c2 of the last commit, not from s1 and s2, which may already include
    // frames that are dropped. The engine takes a frame when it carries the salts of the journal's
    // header and its sum follows from the one before, so both have to be right for the size to be
    // the sole thing wrong.
    walSum(big, frame.constData(), 8, c1, c2);
    walSum(big, frame.constData() + 24, pageSize, c1, c2);
    qToBigEndian<quint32>(c1, frame.data() + 16);
    qToBigEndian<quint32>(c2, frame.data() + 20);
    bytes.truncate(end);
    bytes += frame;
    // The resize drops old bytes beyond the new end, as the file may have been longer than the
    // rebuilt journal.
    return wal.seek(0) && wal.write(bytes) == bytes.size() && wal.resize(bytes.size());
}

// A default file system for the engine whose journal index cannot grow, as
// on a full disk: the engine says "I/O error" and the system "no space".
struct FullDiskVfs
{
    // Everything is static because SQLite calls plain functions that get no object of this struct.
    // "real" is the file system that was the default before install, and the wrapper's calls end
    // up there.
    static inline sqlite3_vfs *real = nullptr;
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_io_methods methods{};
    static inline const sqlite3_io_methods *realMethods = nullptr;

    struct File
    {
        // base has to be the first member: SQLite allocates szOsFile bytes and passes them around
        // as a sqlite3_file, and inner() casts that pointer back. The size of the real file's
        // structure is known at run time alone, so it gets an allocation of its own.
        sqlite3_file base;
        sqlite3_file *inner;
    };

    static sqlite3_file *inner(sqlite3_file *f) { return reinterpret_cast<File *>(f)->inner; }

    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
    {
        auto *file = reinterpret_cast<File *>(f);
        file->inner = static_cast<sqlite3_file *>(sqlite3_malloc(real->szOsFile));
        // Zeroed so that a null pMethods after the call means that the real file system set none.
        std::memset(file->inner, 0, size_t(real->szOsFile));
        const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
        // SQLite closes a file whenever pMethods is set, even after a failed open, and otherwise
        // does not. So the test is on pMethods and not on rc: with methods, xClose frees the inner
        // file later; without them it has to be freed here.
        if (file->inner->pMethods) {
            realMethods = file->inner->pMethods;
            // Starting from a copy keeps the version number of the real table. The entries
            // replaced below look up the inner file's own table at each call, so one shared
            // "methods" serves all open files.
            methods = *realMethods;
            methods.xClose = [](sqlite3_file *f) {
                sqlite3_file *in = inner(f);
                const int rc = in->pMethods ? in->pMethods->xClose(in) : SQLITE_OK;
                sqlite3_free(in);
                return rc;
            };
            methods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xRead(inner(f), b, n, o); };
            methods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) { return inner(f)->pMethods->xWrite(inner(f), b, n, o); };
            methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 s) { return inner(f)->pMethods->xTruncate(inner(f), s); };
            methods.xSync = [](sqlite3_file *f, int fl) { return inner(f)->pMethods->xSync(inner(f), fl); };
            methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *s) { return inner(f)->pMethods->xFileSize(inner(f), s); };
            methods.xLock = [](sqlite3_file *f, int l) { return inner(f)->pMethods->xLock(inner(f), l); };
            methods.xUnlock = [](sqlite3_file *f, int l) { return inner(f)->pMethods->xUnlock(inner(f), l); };
            methods.xCheckReservedLock = [](sqlite3_file *f, int *r) { return inner(f)->pMethods->xCheckReservedLock(inner(f), r); };
            methods.xFileControl = [](sqlite3_file *f, int op, void *a) { return inner(f)->pMethods->xFileControl(inner(f), op, a); };
            methods.xSectorSize = [](sqlite3_file *f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
            methods.xDeviceCharacteristics = [](sqlite3_file *f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); };
            // The one call that is not passed on. SQLite asks for this shared memory to hold the
            // index of a journal in WAL mode, so a database in another journal mode would not meet
            // the fault.
            methods.xShmMap = [](sqlite3_file *, int, int, int, void volatile **) {
                errno = ENOSPC;
                return SQLITE_IOERR_SHMSIZE;
            };
            methods.xShmLock = [](sqlite3_file *f, int o, int n, int fl) { return inner(f)->pMethods->xShmLock(inner(f), o, n, fl); };
            methods.xShmBarrier = [](sqlite3_file *f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
            methods.xShmUnmap = [](sqlite3_file *f, int d) { return inner(f)->pMethods->xShmUnmap(inner(f), d); };
            methods.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return inner(f)->pMethods->xFetch(inner(f), o, n, p); };
            methods.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) { return inner(f)->pMethods->xUnfetch(inner(f), o, p); };
            file->base.pMethods = &methods;
        } else {
            sqlite3_free(file->inner);
            file->inner = nullptr;
            file->base.pMethods = nullptr;
        }
        return rc;
    }

    static void install()
    {
        real = sqlite3_vfs_find(nullptr);
        // What is not replaced below, such as deleting files or checking for them, stays the real
        // file system's function.
        vfs = *real;
        vfs.zName = "fulldisk";
        vfs.szOsFile = int(sizeof(File));
        vfs.xOpen = &FullDiskVfs::open;
        // SQLite asks this after an I/O error and keeps the answer for sqlite3_system_errno, so
        // whoever looks up the cause finds ENOSPC there.
        vfs.xGetLastError = [](sqlite3_vfs *, int, char *) { return ENOSPC; };
        // The 1 makes it the default, which a connection gets if it names no file system when it
        // opens. Connections already open keep the one they had.
        sqlite3_vfs_register(&vfs, 1);
    }
    static void remove()
    {
        // Unregistering alone would leave the choice of a new default open, so the real one is
        // registered again as the default.
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(real, 1);
    }
};

} // namespace

// Most tests here change the files behind the program's back, then show "fmloading" as the
// start-up does and read from m_ui what the user was told. The forms and the data source are
// shared by the whole process, so cleanup lets go of them after each test and each data row.
class TestFileFaults : public QObject
{
    Q_OBJECT

private:
    // Collects what the user would meet: messages, calls to end the program, busy signs. init
    // resets it, so a count such as messages.size() belongs to one test or data row.
    RecordingUi m_ui;
    // New for each test. Its connection has to be closed before a snapshot or a direct change to
    // the file, since an open one can still write or keep -wal and -shm files beside it; the next
    // exec or scalar opens it again.
    std::unique_ptr<TempDatabase> m_db;

    QStringList subjectsIn(const QString &path)
    {
        // Read-only by flag and by URI, so that looking does not change the file under test. The
        // path goes into the URI as it stands and must hold no "?", "#" or "%". A file that does
        // not open or has no subject table gives an empty list.
        QStringList names;
        sqlite3 *handle = nullptr;
        const QByteArray uri = "file:" + QFile::encodeName(path) + "?mode=ro";
        if (sqlite3_open_v2(uri.constData(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(handle, "select csjname from subject order by rowid", -1, &stmt, nullptr);
            while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            sqlite3_finalize(stmt);
        }
        sqlite3_close_v2(handle);
        return names;
    }

    void fillSchool(int classes)
    {
        // One transaction, as 40 classes alone make 2000 rows. Codes run twenty to a grade: c = 0
        // is 1.1, c = 24 is 2.5 and c = 39 is 2.20. Slot 49 is weekday 5, period 10. A second call
        // adds the 60 teachers again, which leftJournal counts on.
        QVERIFY(m_db->exec(QStringLiteral("begin")));
        for (int t = 0; t < 60; ++t)
            QVERIFY(m_db->exec(QStringLiteral("insert into teacher values (?, '40', '')"), {QStringLiteral("教师%1").arg(t)}));
        for (int c = 0; c < classes; ++c) {
            for (int slot = 0; slot < 50; ++slot)
                QVERIFY(m_db->exec(QStringLiteral("insert into classarray values (?, ?, ?, '语文')"),
                                   {QStringLiteral("%1.%2").arg(c / 20 + 1).arg(c % 20 + 1), slot % 5 + 1, slot / 5 + 1}));
        }
        QVERIFY(m_db->exec(QStringLiteral("commit")));
    }

    // The start-up refused, said so once naming the file, and left the folder as it was.
    void expectRefused(const QString &says, const QMap<QString, QByteArray> &before)
    {
        // Needs a test that has shown nothing yet, as exactly one message and one call to end are
        // expected. "before" has to be taken after the damage is done and with the test's own
        // connection closed, so that a difference can come from the refused start alone.
        QVERIFY(!shell::forms().show(QStringLiteral("fmloading")));
        QCOMPARE(m_ui.messages.size(), 1);
        const QString text = m_ui.messages.first().text;
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(m_db->filePath())), qPrintable(text));
        QCOMPARE(m_ui.endCalls, 1);
        QVERIFY(shell::forms().loadedNames().isEmpty());
        QCOMPARE(folderState(m_db->folder()), before);
    }

private slots:
    void initTestCase() { registerAllWindows(shell::forms()); }

    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_ui.reset();
    }

    void cleanup()
    {
        // Runs after a failed test too. The windows and the data source go first, since they may
        // have the file open, and the temporary database goes last.
        discardAllWindows();
        domain::DataEnv::release();
        m_db.reset();
    }

    // With dataUse.mdb and DataUse.mdb side by side nothing opens either;
    // with one of them, every part opens that one.
    void twoSpellingsStopTheStartUp()
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('林书言', null, null)")));
        // Closed before the copy so that nothing is pending and both spellings are whole databases
        // with the same row.
        m_db->closeConnection();
        const QString other = QDir(m_db->folder()).filePath(QStringLiteral("DataUse.mdb"));
        QVERIFY(QFile::copy(m_db->filePath(), other));
        if (QFileInfo(other).size() == 0 || QDir(m_db->folder()).entryList(QDir::Files).size() < 2)
            QSKIP("the file system ignores the case of names: one file only");
        const auto before = folderState(m_db->folder());

        expectRefused(QStringLiteral("字母大小写不同"), before);
        // expectRefused has looked for one of the names; the message has to give the other as
        // well, so that the user can see which two files clash.
        QVERIFY2(m_ui.lastText().contains(QDir::toNativeSeparators(other)), qPrintable(m_ui.lastText()));

        // The reports' data source, which spells the name DataUse.mdb, refuses too.
        QVERIFY_THROWS_EXCEPTION(db::DbError, domain::DataEnv::instance().run(QStringLiteral("TeacherCom")));
        // A window's connection is a separate way to the file and has to refuse by itself, without
        // relying on the start-up.
        db::Connection windowSide;
        QVERIFY_THROWS_EXCEPTION(db::DbError, windowSide.Open(db::windowConnectionString(m_db->folder())));

        // The creator, as the build and the installation run it, makes no third file.
        QProcess tool;
        tool.start(QStringLiteral(TARNWELL_CREATEDB), {QStringLiteral("--if-missing"), m_db->folder()});
        QVERIFY(tool.waitForFinished(30000));
        // --if-missing must not take two files for a database that is already there, so the tool
        // reports an error instead of ending quietly with 0.
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(tool.readAllStandardError()).contains(QDir::toNativeSeparators(other)));
        QCOMPARE(folderState(m_db->folder()), before);
    }

    void oneOtherSpellingIsTheFile()
    {
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('林书言', null, null)")));
        m_db->closeConnection();
        const QString other = QDir(m_db->folder()).filePath(QStringLiteral("DataUse.mdb"));
        // Only the spelling changes; the row of 林书言 goes along and is the one record counted
        // below.
        QVERIFY(QFile::rename(m_db->filePath(), other));

        QProcess tool;
        tool.start(QStringLiteral(TARNWELL_CREATEDB), {QStringLiteral("--if-missing"), m_db->folder()});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        // A single entry shows both that no dataUse.mdb was made and that the tool left no journal
        // beside the file.
        QCOMPARE(QDir(m_db->folder()).entryList(QDir::Files), QStringList{QStringLiteral("DataUse.mdb")});

        QVERIFY(shell::forms().show(QStringLiteral("fmloading")));
        QVERIFY(m_ui.messages.isEmpty());
        db::Connection windowSide;
        windowSide.Open(db::windowConnectionString(m_db->folder()));
        // The path comes back in the spelling found on the disk, not in the one used by filePath
        // of the temporary database.
        QCOMPARE(windowSide.filePath(), other);
        db::Recordset &staff = domain::DataEnv::instance().run(QStringLiteral("TeacherCom"));
        QCOMPARE(staff.RecordCount(), 1);
        QCOMPARE(domain::DataEnv::instance().ctCon().filePath(), other);
    }

    void damagedPageIsRefused_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("detail");
        // The engine trips on it while checking: refused all the same.
        QTest::newRow("a page of the week table") << QStringLiteral("classarray") << QStringLiteral("malformed");
        // The check reads past it and gives its own verdict, which is what refuses.
        QTest::newRow("a page of its lookup index") << QStringLiteral("classarray_by_slot")
                                                    << QStringLiteral("详细信息：*** in database main ***");
    }

    void damagedPageIsRefused()
    {
        QFETCH(QString, tree);
        QFETCH(QString, detail);
        fillSchool(40);
        // The root page is where each lookup in that tree starts. The check for more than 1
        // catches a name that was not found, which toInt turns into 0, and keeps off page 1, which
        // holds the file header and the schema.
        const int root = m_db->scalar(QStringLiteral("select rootpage from sqlite_master where name = ?"), {tree}).toInt();
        const int pageSize = m_db->scalar(QStringLiteral("PRAGMA page_size")).toInt();
        QVERIFY(root > 1);
        m_db->closeConnection();
        {
            // One page overwritten, as a failing disk leaves it.
            QFile file(m_db->filePath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Pages count from 1, so a root of 5 with 4096-byte pages starts at byte 16384.
            QVERIFY(file.seek(qint64(root - 1) * pageSize));
            file.write(QByteArray(pageSize, '\x5a'));
        }
        const auto before = folderState(m_db->folder());
        // The snapshot already holds the damaged page, so a start-up that tried to repair the file
        // would fail here as well.
        expectRefused(QStringLiteral("已损坏"), before);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("backups")), qPrintable(m_ui.lastText()));
        QVERIFY2(m_ui.lastText().contains(detail), qPrintable(m_ui.lastText()));
    }

    // An index that lost entries passes the engine's quick look, while a
    // class vanishes from every lookup through it: one of the six tables'
    // indexes, or one of a table the office added.
    void anIndexMissingEntriesIsRefused_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("index");
        QTest::newRow("class weeks") << QStringLiteral("classarray") << QStringLiteral("classarray_by_slot");
        QTest::newRow("class plans") << QStringLiteral("classplan") << QStringLiteral("classplan_by_class");
    }
    void anIndexMissingEntriesIsRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, index);
        fillSchool(40);
        // classplan has to be made first, from the program's own statements. It then gets one row
        // for each lesson in classarray, so class 1.1 has 50 rows in either table.
        if (table == QLatin1String("classplan")) {
            for (const QString &statement : db::addedTable(table)->createStatements(false))
                QVERIFY(execOn(m_db->filePath(), statement.toUtf8().constData()));
            QVERIFY(execOn(m_db->filePath(), "insert into classplan (cclasscode, csjname, nweekly, nperday) "
                                             "select cclasscode, csjname, 1, 1 from classarray"));
        }
        // The index's original statement is kept, both to build the shortened index from it and to
        // put it back afterwards.
        const QString sql = m_db->scalar(QStringLiteral("select sql from sqlite_master where name = ?"), {index}).toString();
        QVERIFY(!sql.isEmpty());
        m_db->closeConnection();
        // The index built without class 1.1, then declared whole again.
        QVERIFY(execOn(m_db->filePath(), QStringLiteral("drop index %1").arg(index).toUtf8().constData()));
        // The where clause makes a partial index without the 50 rows of class 1.1. The update that
        // follows writes the original text into sqlite_master, so the schema claims a full index
        // over a tree that lacks them. Quotes in that text are doubled to keep it inside the SQL
        // string.
        QVERIFY(execOn(m_db->filePath(), (sql + QStringLiteral(" where cclasscode <> '1.1'")).toUtf8().constData()));
        QVERIFY(execOn(m_db->filePath(),
                       QStringLiteral("PRAGMA writable_schema = on; update sqlite_master set sql = '%1' where name = "
                                      "'%2'; PRAGMA writable_schema = off")
                           .arg(QString(sql).replace(QLatin1Char('\''), QStringLiteral("''")), index)
                           .toUtf8()
                           .constData()));
        // quick_check does not match indexes against their tables, so it still says ok. The two
        // counts after it show the damage: 50 rows by the table, 0 through the index.
        QCOMPARE(m_db->scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from %1 not indexed where cclasscode = '1.1'").arg(table)).toInt(), 50);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from %1 indexed by %2 where cclasscode = '1.1'").arg(table, index))
                     .toInt(),
                 0);
        // Closed again, because the queries above opened it and the snapshot needs a file at rest.
        m_db->closeConnection();
        const auto before = folderState(m_db->folder());
        expectRefused(QStringLiteral("已损坏"), before);
        QVERIFY2(m_ui.lastText().contains(index), qPrintable(m_ui.lastText()));
    }

    // A trigger put into the file by hand runs on the school's next change:
    // refused at start-up, named, the file left as it was.
    void aTriggerOfItsOwnIsRefused()
    {
        fillSchool(3);
        m_db->closeConnection();
        // The next teacher added would empty the class weeks. Nothing in this test adds one: the
        // start-up has to refuse because the trigger is there, not because it ran.
        QVERIFY(execOn(m_db->filePath(), "create trigger t after insert on teacher begin delete from classarray; end"));
        const auto before = folderState(m_db->folder());
        expectRefused(QStringLiteral("不认识的触发器 t"), before);
    }

    // A backup copied in as dataUse.mdb beside the -wal the old file left:
    // the journal is refused and no file changes. The file's own journal,
    // left by a crash, is taken as always.
    void leftJournal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("another file's journal") << QStringLiteral("foreign");
        QTest::newRow("another file's journal, its pages of another size") << QStringLiteral("page size");
        QTest::newRow("the file's own journal") << QStringLiteral("own");
        QTest::newRow("the file's own journal, writing past its commit") << QStringLiteral("past commit");
    }

    void leftJournal()
    {
        QFETCH(QString, kind);
        // Two kinds put the backup under the journal of the grown file; the other two keep the
        // file that the journal belongs to.
        const bool foreign = kind == QLatin1String("foreign") || kind == QLatin1String("page size");
        QCOMPARE(m_db->scalar(QStringLiteral("PRAGMA journal_mode = wal")).toString(), QStringLiteral("wal"));
        fillSchool(20);
        // Closing the last connection carries the journal into the file, so the backup is complete
        // without a -wal.
        m_db->closeConnection();
        const QString backup = QDir(m_db->folder()).filePath(QStringLiteral("backup.mdb"));
        QVERIFY(QFile::copy(m_db->filePath(), backup));
        // SQLite does not change the page size of a database in WAL mode, so that mode is left,
        // the file rebuilt by VACUUM and the mode set again.
        if (kind == QLatin1String("page size"))
            QVERIFY(execOn(backup, "PRAGMA journal_mode = delete; PRAGMA page_size = 8192; VACUUM; PRAGMA journal_mode = wal"));
        // The old file went on growing after the backup was taken...
        fillSchool(60);
        m_db->closeConnection();
        // ...and was left with saves in its journal when the program died.
        QVERIFY(m_db->exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
        QVERIFY(m_db->exec(QStringLiteral("update teacher set cTrName = cTrName || '改'")));
        QVERIFY(m_db->exec(QStringLiteral("delete from classarray where cclasscode = '2.5'")));
        QVERIFY(m_db->exec(QStringLiteral("insert into classarray values ('2.5', 1, 1, '数学')")));
        const QString crashed = QDir(m_db->folder()).filePath(QStringLiteral("crashed"));
        QVERIFY(QDir().mkpath(crashed));
        // Copied while the connection is still open: closing it would carry the journal into the
        // file and delete it, and the state after a crash would be gone.
        for (const char *suffix : {"", "-wal", "-shm"})
            QVERIFY2(copyFile(m_db->filePath() + QLatin1String(suffix), crashed + QStringLiteral("/dataUse.mdb") + QLatin1String(suffix)), suffix);
        m_db->closeConnection();
        // The close above used up the journal, so the saved one is put back. The database file set
        // beside it is then the backup or the file as it was at the crash, depending on the kind.
        for (const char *suffix : {"-wal", "-shm"})
            QVERIFY(copyFile(crashed + QStringLiteral("/dataUse.mdb") + QLatin1String(suffix), m_db->filePath() + QLatin1String(suffix)));
        QVERIFY(copyFile(foreign ? backup : crashed + QStringLiteral("/dataUse.mdb"), m_db->filePath()));
        // The helpers go before the snapshot, so that the folder holds the database and its
        // journal files and nothing else.
        QVERIFY(QDir(crashed).removeRecursively());
        QVERIFY(QFile::remove(backup));
        if (kind == QLatin1String("past commit"))
            QVERIFY(appendPageBeyondCommit(m_db->filePath() + QStringLiteral("-wal")));
        const auto before = folderState(m_db->folder());

        if (kind != QLatin1String("own")) {
            expectRefused(QStringLiteral("日志文件不属于这个数据库"), before);
            // For the reason that holds, named.
            if (kind == QLatin1String("page size"))
                QVERIFY2(m_ui.lastText().contains(QStringLiteral("pages are 4096 bytes, the file's 8192")), qPrintable(m_ui.lastText()));
            if (kind == QLatin1String("past commit"))
                QVERIFY2(m_ui.lastText().contains(QStringLiteral("beyond the size of its commit")), qPrintable(m_ui.lastText()));
            return;
        }
        QVERIFY(shell::forms().show(QStringLiteral("fmloading")));
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        // The program's connections close first, so the counts below show what it left in the
        // file.
        discardAllWindows();
        // Both numbers come from the journal: without it there would be 0 names ending in 改 and 50
        // lessons for 2.5.
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from teacher where cTrName like '%改'")).toInt(), 120);
        QCOMPARE(m_db->scalar(QStringLiteral("select count(*) from classarray where cclasscode = '2.5'")).toInt(), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    // The file renamed over, deleted, or its journal removed while the
    // program runs: no Save goes anywhere, the user hears why, and the file
    // now at the path is left as it was, also when the program ends.
    void fileReplacedWhileRunning_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a backup renamed in") << QStringLiteral("rename");
        QTest::newRow("a backup copied over it") << QStringLiteral("copy");
        // The save before it ends with a checkpoint, which writes the file
        // itself: what the program last saw must be the file after it.
        QTest::newRow("a backup copied over it after a checkpoint") << QStringLiteral("copyAfterCheckpoint");
        QTest::newRow("the file deleted") << QStringLiteral("delete");
        QTest::newRow("the journal deleted") << QStringLiteral("journal");
        // Another file of the same length and time of change, renamed in.
        QTest::newRow("a backup of the same size and time renamed in") << QStringLiteral("sameSizeAndTime");
    }

    void fileReplacedWhileRunning()
    {
        QFETCH(QString, how);
        QVERIFY(m_db->exec(QStringLiteral("insert into subject values ('语文')")));
        m_db->closeConnection();
        const QString backup = QDir(m_db->folder()).filePath(QStringLiteral("backup.mdb"));
        // The backup holds 语文 alone, so the subjects found at the end tell which file is at the
        // path: 语文 is the backup, 历史 the edited backup and 数学 the program's own save.
        QVERIFY(QFile::copy(m_db->filePath(), backup));

        QVERIFY(shell::forms().show(QStringLiteral("fmloading")));
        auto *form = openSubjects();
        const bool checkpoint = how == QLatin1String("copyAfterCheckpoint");
        if (checkpoint) {
            db::forEachOpenSession([](db::Session &session) {
                session.run(QStringLiteral("PRAGMA wal_autocheckpoint = 1")).finish();
            });
        }
        const QByteArray before = digestOf(m_db->filePath());
        saveSubjects(form, {"数学"}); // goes through: the file is the one opened
        QVERIFY2(m_ui.messages.isEmpty(), qPrintable(m_ui.lastText()));
        // Shows that the checkpoint did write the file; otherwise this row would merely repeat the
        // plain copy.
        if (checkpoint)
            QVERIFY(digestOf(m_db->filePath()) != before);

        // ::rename puts another file under the name in one step while the program keeps the old
        // one open. QFile::rename would not replace an existing file.
        if (how == QLatin1String("rename"))
            QVERIFY(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(m_db->filePath()).constData()) == 0);
        else if (how == QLatin1String("delete"))
            QVERIFY(QFile::remove(m_db->filePath()));
        else if (how == QLatin1String("copy") || checkpoint) {
            // cp onto the file: the same file, new bytes.
            QFile from(backup);
            // Truncating keeps the same inode, so the path still leads to the file the program
            // opened. What differs is its content, size or time.
            QFile onto(m_db->filePath());
            QVERIFY(from.open(QIODevice::ReadOnly) && onto.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(onto.write(from.readAll()) > 0);
        }
        else if (how == QLatin1String("journal"))
            QVERIFY(QFile::remove(m_db->filePath() + QStringLiteral("-wal")));
        else if (how == QLatin1String("sameSizeAndTime")) {
            // 历史 takes as many bytes as 语文, so the size stays equal while the content differs.
            QVERIFY(execOn(backup, "update subject set csjname = '历史'"));
            QCOMPARE(QFileInfo(backup).size(), QFileInfo(m_db->filePath()).size());
            const QByteArray live = QFile::encodeName(m_db->filePath());
            struct stat was {};
            QCOMPARE(::stat(live.constData(), &was), 0);
            // To the nanosecond, as a copying tool that keeps times leaves it.
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(backup).constData(), times, 0), 0);
            QVERIFY(::rename(QFile::encodeName(backup).constData(), live.constData()) == 0);
            // Size and time of change now match those of the old file to the nanosecond, so
            // neither gives the swap away. The file's identity still differs, as another inode is
            // now under the name.
            struct stat now {};
            QCOMPARE(::stat(live.constData(), &now), 0);
            QCOMPARE(now.st_size, was.st_size);
            QCOMPARE(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
            QCOMPARE(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
        }
        // What lies at the path now. In the rows that put another file there, nothing the program
        // does from here on may alter it.
        const QByteArray placed = digestOf(m_db->filePath());

        // The one message expected comes from this save, as the first gave none. It has to say
        // both what happened to the file and that the program must be started again.
        saveSubjects(form, {"英语"});
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("被替换、移走或删除")), qPrintable(m_ui.lastText()));
        QVERIFY(m_ui.lastText().contains(QStringLiteral("重新启动")));
        discardAllWindows(); // the program ends: every connection closes

        // Closing is the last chance for old pages to be written into the new file, so the digests
        // are compared after it.
        if (how == QLatin1String("sameSizeAndTime")) {
            QCOMPARE(digestOf(m_db->filePath()), placed);
            QCOMPARE(subjectsIn(m_db->filePath()), QStringList{QStringLiteral("历史")});
        } else if (how == QLatin1String("rename") || how == QLatin1String("copy") || checkpoint) {
            QCOMPARE(digestOf(m_db->filePath()), placed);
            QCOMPARE(subjectsIn(m_db->filePath()), QStringList{QStringLiteral("语文")});
        } else if (how == QLatin1String("delete")) {
            // The file must not come back: neither the refused save nor the closing may create
            // one.
            QVERIFY(!QFileInfo::exists(m_db->filePath()));
        } else {
            // What was saved before the journal went is in the file.
            QCOMPARE(subjectsIn(m_db->filePath()), QStringList{QStringLiteral("数学")});
        }
    }

    // Runs as an ordinary user (see CMakeLists): the folder refuses writes.
    void readOnlyFolder()
    {
        // The file as the program leaves it: kept with a -wal, which even
        // reading needs an index beside for.
        QCOMPARE(m_db->scalar(QStringLiteral("PRAGMA journal_mode = wal")).toString(), QStringLiteral("wal"));
        QVERIFY(m_db->exec(QStringLiteral("insert into subject values ('语文'), ('数学')")));
        m_db->closeConnection();
        // Without write permission on the folder no -wal or -shm can be created in it, while the
        // database file itself can still be read.
        QVERIFY(QFile::setPermissions(m_db->folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // Runs also when a check below returns early; without the permission the temporary folder
        // could not be emptied and removed.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(m_db->folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        if (::access(QFile::encodeName(m_db->folder()).constData(), W_OK) == 0)
            QSKIP("permissions do not bind this user (root); the unprivileged run checks this case");
        const auto before = folderState(m_db->folder());

        // Unlike the other faults at start-up this one does not end the program: there is one
        // message, no call to end, and Form1 is loaded.
        QVERIFY(shell::forms().show(QStringLiteral("fmloading")));
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("只读")), qPrintable(m_ui.lastText()));
        QCOMPARE(m_ui.endCalls, 0);
        QVERIFY(shell::forms().loadedNames().contains(QStringLiteral("Form1")));

        auto *form = openSubjects();
        // Txt counts from 0, so index 1 is the second subject stored.
        QCOMPARE(form->Txt[1]->text(), QStringLiteral("数学"));
        saveSubjects(form, {"英语"});
        QCOMPARE(m_ui.messages.size(), 2);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("只读")), qPrintable(m_ui.lastText()));
        db::Recordset &staff = domain::DataEnv::instance().run(QStringLiteral("TeacherCom"));
        // Zero is the right answer, as this test adds no teacher. What counts is that the reports'
        // data source can run its query without write access.
        QCOMPARE(staff.RecordCount(), 0);
        // Released here and not left to cleanup, so that whatever closing does to the folder falls
        // within the comparison.
        discardAllWindows();
        domain::DataEnv::release();
        QCOMPARE(folderState(m_db->folder()), before);
    }

    void lockHeldAtStartUp()
    {
        m_db->closeConnection();
        QProcess other;
        // A process of its own holds the lock, as another program would. "holding" is printed
        // after BEGIN EXCLUSIVE and the insert have run, so once it is read the lock is in place;
        // waiting for the process to start would not show that.
        other.start(QStringLiteral("sqlite3"), {m_db->filePath()});
        QVERIFY(other.waitForStarted(5000));
        other.write("PRAGMA locking_mode=EXCLUSIVE;\nBEGIN EXCLUSIVE;\nINSERT INTO subject VALUES ('未提交');\nSELECT 'holding';\n");
        QByteArray said;
        // Output can come in pieces. Each wait has five seconds, and the check after the loop
        // catches a tool that never answered.
        while (!said.contains("holding") && other.waitForReadyRead(5000))
            said += other.readAll();
        QVERIFY2(said.contains("holding"), said.constData());

        QVERIFY(!shell::forms().show(QStringLiteral("fmloading")));
        // The first entry has to switch the busy sign on. The refusal then has to name another
        // program as the cause and not permissions, which would send the user looking in the wrong
        // place.
        QVERIFY(!m_ui.busyLog.isEmpty() && m_ui.busyLog.first());
        QCOMPARE(m_ui.messages.size(), 1);
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("正被其他程序使用，现在无法打开")), qPrintable(m_ui.lastText()));
        QVERIFY(!m_ui.lastText().contains(QStringLiteral("权限")));

        // The rollback drops the uncommitted row and .quit ends the tool, so the file is free
        // before cleanup removes it.
        other.write("ROLLBACK;\n.quit\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(5000));
    }

    void fullDiskAtStartUp()
    {
        // WAL mode is needed here: opening such a file asks for the journal index, which is the
        // call that FullDiskVfs makes fail.
        QCOMPARE(m_db->scalar(QStringLiteral("PRAGMA journal_mode = wal")).toString(), QStringLiteral("wal"));
        m_db->closeConnection();
        // Installed after the test's own connection is closed and before the start, so that the
        // program's connections open through it. The guard puts the real file system back on every
        // way out, or later tests would meet the full disk too.
        FullDiskVfs::install();
        const auto restore = qScopeGuard([] { FullDiskVfs::remove(); });
        QVERIFY2(!shell::forms().show(QStringLiteral("fmloading")), qPrintable(m_ui.lastText()));
        QVERIFY(!m_ui.busyLog.isEmpty() && m_ui.busyLog.first());
        QCOMPARE(m_ui.messages.size(), 1);
        // The engine's own code says I/O error; that the disk is full can be told from the system
        // error alone, so the message shows that the start-up looked there.
        QVERIFY2(m_ui.lastText().contains(QStringLiteral("磁盘空间不足")), qPrintable(m_ui.lastText()));
        QVERIFY(!m_ui.lastText().contains(QStringLiteral("权限")));
        QVERIFY(m_ui.lastText().contains(QDir::toNativeSeparators(m_db->filePath())));
    }

    // Columns the office added to teacher keep their defaults and values.
    void extraTeacherColumns()
    {
        // cRoom refuses null and has a default; cNote allows null and has a default. An insert
        // that passed null for columns it does not know would fail on the first and lose the
        // default of the second.
        QVERIFY(m_db->exec(QStringLiteral("alter table teacher add column cRoom text not null default '未定'")));
        QVERIFY(m_db->exec(QStringLiteral("alter table teacher add column cNote text default '无'")));
        QVERIFY(m_db->exec(QStringLiteral("insert into teacher values ('林书言', '40', '', '201', '班主任')")));
        db::Connection conn;
        conn.Open(db::windowConnectionString(m_db->folder()));
        domain::StaffStore store(conn);
        db::Recordset rows;
        store.openRows(rows);
        // Values for the three known columns alone, so 未定 and 无 have to come from the table's
        // defaults.
        store.add(rows, {QStringLiteral("周明远"), QStringLiteral("35"), QVariant()});
        // Two ways of changing a row. Through the recordset, field 1, counted from 0, turns 40
        // into 41 for 林书言. Then changeSave on row 1, the second row, turns 35 into 36 for 周明远 and
        // fills the third column.
        rows.MoveFirst();
        rows.setValue(1, QStringLiteral("41"));
        rows.Update();
        store.changeSave(rows, 1, {QStringLiteral("周明远"), QStringLiteral("36"), QStringLiteral("数学组")});
        // select * brings the added columns along, so a row that was deleted and written anew
        // without 201 and 班主任 would show.
        QCOMPARE(m_db->rows(QStringLiteral("select * from teacher order by rowid")),
                 (QList<QVariantList>{{"林书言", "41", "", "201", "班主任"}, {"周明远", "36", "数学组", "未定", "无"}}));
    }
};

TARNWELL_TEST_MAIN(TestFileFaults)
#include "tst_file_faults.moc"
