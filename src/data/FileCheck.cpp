#include "data/FileCheck.h"

#include "data/AddedTables.h"
#include "data/DbError.h"
#include "data/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtEndian>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace db {

namespace {

constexpr int kWalHeader = 32;
constexpr int kFrameHeader = 24;

quint32 be32(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The journal's running checksum, in the byte order its magic number names.
void walChecksum(bool bigEndian, const char *data, int size, quint32 &s1, quint32 &s2)
{
    for (int i = 0; i + 8 <= size; i += 8) {
        const quint32 a = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 b = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s1 += a + s2;
        s2 += b + s1;
    }
}

[[noreturn]] void foreign(const QString &path, const QString &why)
{
    throw DbError(DbError::Kind::ForeignJournal, why, path);
}

// What the file's header says: page size and whether it is kept with a -wal.
struct FileHeader
{
    bool sqlite = false;
    int pageSize = 0;
    bool walMode = false;
};

FileHeader readHeader(const QString &path)
{
    FileHeader header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    const QByteArray head = file.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return header;
    const int raw = qFromBigEndian<quint16>(head.constData() + 16);
    header.pageSize = raw == 1 ? 65536 : raw;
    if (header.pageSize < 512)
        return header;
    header.sqlite = true;
    header.walMode = head.at(18) == 2 && head.at(19) == 2;
    return header;
}

// Checks a journal left behind (no program holds it) against the file: a
// journal that is no journal is ignored by the engine and does no harm; one
// whose committed frames do not fit the file would be copied into it.
// Returns whether there are committed frames to apply.
bool checkLeftJournal(const QString &path, const FileHeader &file)
{
    QFile wal(path + QStringLiteral("-wal"));
    if (!wal.open(QIODevice::ReadOnly))
        throw DbError(DbError::Kind::FileUnreadable, wal.errorString(), wal.fileName());
    const QByteArray head = wal.read(kWalHeader);
    if (head.size() < kWalHeader)
        return false;
    const quint32 magic = be32(head, 0);
    if ((magic & 0xFFFFFFFEu) != 0x377f0682u || be32(head, 4) != 3007000u)
        return false;
    const bool bigEndian = magic & 1u;
    quint32 s1 = 0;
    quint32 s2 = 0;
    walChecksum(bigEndian, head.constData(), 24, s1, s2);
    if (s1 != be32(head, 24) || s2 != be32(head, 28))
        return false;
    const int pageSize = int(be32(head, 8));
    const quint32 salt1 = be32(head, 16);
    const quint32 salt2 = be32(head, 20);

    // Only committed frames with the header's salts and an unbroken checksum count.
    quint32 largestInCommit = 0; // the largest page of the transaction being read
    quint32 misfit = 0;
    bool committed = false;
    for (;;) {
        const QByteArray frameHead = wal.read(kFrameHeader);
        const QByteArray page = wal.read(pageSize);
        if (frameHead.size() < kFrameHeader || page.size() < pageSize)
            break;
        if (be32(frameHead, 8) != salt1 || be32(frameHead, 12) != salt2)
            break;
        walChecksum(bigEndian, frameHead.constData(), 8, s1, s2);
        walChecksum(bigEndian, page.constData(), pageSize, s1, s2);
        if (s1 != be32(frameHead, 16) || s2 != be32(frameHead, 20))
            break;
        largestInCommit = std::max(largestInCommit, be32(frameHead, 0));
        if (const quint32 size = be32(frameHead, 4); size != 0) {
            committed = true;
            if (largestInCommit > size && misfit == 0)
                misfit = largestInCommit;
            largestInCommit = 0;
        }
    }
    if (!committed)
        return false;
    if (pageSize != file.pageSize)
        foreign(path, QStringLiteral("the journal's pages are %1 bytes, the file's %2").arg(pageSize).arg(file.pageSize));
    if (!file.walMode)
        foreign(path, QStringLiteral("the file is not kept with a -wal journal"));
    // The engine never writes a page beyond the size its commit gives.
    if (misfit != 0)
        foreign(path, QStringLiteral("the journal writes page %1 beyond the size of its commit").arg(misfit));
    return true;
}

// True while another program has the file open through its journal index.
bool journalInUse(const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray shm = QFile::encodeName(path + QStringLiteral("-shm"));
    const int fd = ::open(shm.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The engine holds a shared lock on this byte for as long as a
    // connection is open; asking does not take or drop any lock.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 128;
    probe.l_len = 1;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
#else
    Q_UNUSED(path)
    return QFileInfo::exists(path + QStringLiteral("-shm"));
#endif
}

class ReadOnlyLook
{
public:
    ReadOnlyLook(const QString &uriPath, bool immutable, const QString &shownPath)
        : m_shown(shownPath)
    {
        QByteArray uri = QUrl::fromLocalFile(uriPath).toEncoded() + "?mode=ro";
        if (immutable)
            uri += "&immutable=1";
        const int rc = sqlite3_open_v2(uri.constData(), &m_handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK)
            fail(rc, QStringLiteral("open"));
        sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    ~ReadOnlyLook() { sqlite3_close_v2(m_handle); }
    ReadOnlyLook(const ReadOnlyLook &) = delete;
    ReadOnlyLook &operator=(const ReadOnlyLook &) = delete;

    // Rows of a statement, each column as text; stops short (false) when
    // the budget runs out.
    bool rows(const QString &sql, QStringList &out, const QElapsedTimer &clock, int budgetMs)
    {
        struct Budget
        {
            const QElapsedTimer *clock;
            int ms;
        } budget{&clock, budgetMs};
        sqlite3_progress_handler(
            m_handle, 20000, [](void *b) -> int {
                auto *limit = static_cast<Budget *>(b);
                return limit->clock->elapsed() > limit->ms ? 1 : 0;
            },
            &budget);
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
            fail(rc, sql);
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_progress_handler(m_handle, 0, nullptr, nullptr);
        if (rc == SQLITE_INTERRUPT)
            return false;
        if (rc != SQLITE_DONE)
            fail(rc, sql);
        return true;
    }

private:
    [[noreturn]] void fail(int rc, const QString &what)
    {
        const QString message = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString();
        const int primary = rc & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            throw DbError(DbError::Kind::Damaged, what + QStringLiteral(": ") + message, m_shown);
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw DbError(DbError::Kind::Locked, QStringLiteral("opening"), m_shown);
        throw DbError(DbError::Kind::FileUnreadable, what + QStringLiteral(": ") + message, m_shown);
    }

    sqlite3 *m_handle = nullptr;
    QString m_shown;
};

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The pages and the lookups: every page readable and well formed, every
// index of the program's tables (the six and those the office added)
// holding one entry per row, and nothing in
// the schema that the program did not put there.
bool lookAtPages(ReadOnlyLook &look, const QString &shown, int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    QStringList verdict;
    const bool whole = look.rows(QStringLiteral("PRAGMA quick_check(20)"), verdict, clock, budgetMs);
    if (whole && verdict != QStringList{QStringLiteral("ok")})
        throw DbError(DbError::Kind::Damaged, verdict.join(QStringLiteral("; ")), shown);
    // The schema is read whatever the pages' budget left: it is small.
    QElapsedTimer schemaClock;
    schemaClock.start();
    QStringList objects;
    look.rows(QStringLiteral("select type || ' ' || name from sqlite_master where type in ('table', 'view', 'trigger') "
                             "order by type, name"),
              objects, schemaClock, std::max(budgetMs, 1000));
    QList<std::pair<QString, QString>> typed;
    for (const QString &object : std::as_const(objects))
        typed.append({object.section(QLatin1Char(' '), 0, 0), object.section(QLatin1Char(' '), 1)});
    if (const QStringList unknown = unknownSchemaObjects(typed); !unknown.isEmpty()) {
        DbError refused(DbError::Kind::Damaged, QStringLiteral("unknown schema objects: ") + unknown.join(QStringLiteral(", ")),
                        shown);
        refused.setUserMessage(QStringLiteral("数据库文件里有本程序不认识的%1，程序不会打开它：\n%2\n\n"
                                              "程序没有改动这个文件。%3")
                                   .arg(unknown.join(QStringLiteral("、")), QDir::toNativeSeparators(shown),
                                        restoreAdvice(shown)));
        throw refused;
    }
    if (!whole)
        return false;
    QList<TableShape> tables = expectedTables();
    for (const AddedTable &added : addedTables())
        tables << added.shape;
    for (const TableShape &shape : std::as_const(tables)) {
        QStringList indexes;
        if (!look.rows(QStringLiteral("select name from sqlite_master where type = 'index' and tbl_name = '%1' collate nocase "
                                      "order by name")
                           .arg(shape.name),
                       indexes, clock, budgetMs))
            return false;
        if (indexes.isEmpty())
            continue;
        QStringList rows;
        if (!look.rows(QStringLiteral("select count(*) from %1 not indexed").arg(quoted(shape.name)), rows, clock, budgetMs))
            return false;
        for (const QString &index : std::as_const(indexes)) {
            QStringList entries;
            if (!look.rows(QStringLiteral("select count(*) from %1 indexed by %2").arg(quoted(shape.name), quoted(index)),
                           entries, clock, budgetMs))
                return false;
            if (entries != rows)
                throw DbError(DbError::Kind::Damaged,
                              QStringLiteral("wrong # of entries in index %1 (%2 rows, %3 entries)")
                                  .arg(index, rows.value(0), entries.value(0)),
                              shown);
        }
    }
    return true;
}

} // namespace

QStringList unknownSchemaObjects(const QList<std::pair<QString, QString>> &typeAndName)
{
    // The six tables, and those a user agreed to add beside them.
    QStringList known;
    for (const AddedTable &table : addedTables())
        known << table.name();
    for (const TableShape &shape : expectedTables())
        known << shape.name;
    QStringList unknown;
    for (const auto &[type, name] : typeAndName) {
        const QString kind = type.toLower();
        if (kind == QLatin1String("table")) {
            // The engine's own (sqlite_sequence, sqlite_stat1) come with its work.
            if (known.contains(name, Qt::CaseInsensitive) || name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            unknown << QStringLiteral("表 %1").arg(name);
        } else if (kind == QLatin1String("view")) {
            unknown << QStringLiteral("视图 %1").arg(name);
        } else if (kind == QLatin1String("trigger")) {
            unknown << QStringLiteral("触发器 %1").arg(name);
        }
    }
    return unknown;
}

FileCheckResult checkFileBeforeUse(const QString &path, int budgetMs)
{
    FileCheckResult result;
    const FileHeader header = readHeader(path);
    if (!header.sqlite)
        return result; // Connection names what it is instead
    const QString walPath = path + QStringLiteral("-wal");
    const bool walThere = QFileInfo(walPath).size() > 0;

    if (!walThere) {
        // Nothing but the file: read it as it lies, with no lock and no journal made.
        ReadOnlyLook look(path, true, path);
        result.complete = lookAtPages(look, path, budgetMs);
        return result;
    }
    result.journalLeft = true;
    if (journalInUse(path)) {
        // Another copy of the program has it open and keeps the journal whole.
        ReadOnlyLook look(path, false, path);
        result.complete = lookAtPages(look, path, budgetMs);
        return result;
    }
    if (!checkLeftJournal(path, header)) {
        ReadOnlyLook look(path, true, path);
        result.complete = lookAtPages(look, path, budgetMs);
        return result;
    }
    // The file as the journal would make it, looked at in a copy: the
    // engine's own reading of a journal writes its index beside it.
    QTemporaryDir scratch;
    const QString copy = QDir(scratch.path()).filePath(QStringLiteral("check.db"));
    if (!scratch.isValid() || !QFile::copy(path, copy) || !QFile::copy(walPath, copy + QStringLiteral("-wal")))
        throw DbError(DbError::Kind::FileUnreadable, QStringLiteral("could not copy the file to look at it"), path);
    try {
        ReadOnlyLook look(copy, false, path);
        result.complete = lookAtPages(look, path, budgetMs);
    } catch (const DbError &error) {
        if (error.kind() == DbError::Kind::Damaged)
            throw DbError(DbError::Kind::ForeignJournal, QStringLiteral("with its journal: ") + error.detail(), path);
        throw;
    }
    return result;
}

} // namespace db
