#include "data/SqliteEngine.h"

#include "data/DbError.h"
#include "data/JetDialect.h"

#include "data/FileIdentity.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <unordered_map>

namespace db {

namespace {

class SqliteDialect final : public Dialect
{
public:
    QString translate(const QString &jetSql) const override { return toSqliteDialect(jetSql); }
    QString rowKey() const override { return QStringLiteral("rowid"); }
    QString caseBlind(const QString &expression) const override
    {
        return expression + QStringLiteral(" collate nocase");
    }
    QString trimmed(const QString &expression) const override
    {
        // The very characters QString::trimmed() removes.
        return QStringLiteral("trim(%1, char(9, 10, 11, 12, 13, 32, 133, 160, 5760, 8192, 8193, 8194, 8195, "
                              "8196, 8197, 8198, 8199, 8200, 8201, 8202, 8232, 8233, 8239, 8287, 12288))")
            .arg(expression);
    }
};

// Sessions of this process on each file, to know which closes last.
QHash<QString, int> &sessionsOn()
{
    static QHash<QString, int> counts;
    return counts;
}

// How each file looked when this process last wrote or checked it, shared
// by its sessions: any of them may be the one to notice, or to close last.
QHash<QString, FileState> &lastSeen()
{
    static QHash<QString, FileState> states;
    return states;
}

const SqliteDialect &dialectInstance()
{
    static const SqliteDialect dialect;
    return dialect;
}

// The stored bytes as text when they are well-formed UTF-8 holding none of
// the two characters the engine's conversion to UTF-16 replaces (U+FFFE,
// U+FFFF): read either way, such text gives the same characters. Null
// otherwise, for that conversion to read.
QString plainUtf8(const char *text, int size)
{
    QStringDecoder decode(QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decode(QByteArrayView(text, size));
    if (decode.hasError() || decoded.contains(QChar(0xfffe)) || decoded.contains(QChar(0xffff)))
        return QString();
    return decoded.isNull() ? QString(QLatin1String("")) : decoded;
}

// One prepared statement on the engine's own interface: binding and
// stepping it again costs next to nothing, which matters where a window
// runs sixty lookups a click.
class SqliteQuery final : public Query
{
public:
    SqliteQuery(sqlite3 *handle, const QString &sql, const QString &path)
        : m_handle(handle), m_sql(sql), m_path(path)
    {
        const int rc = sqlite3_prepare16_v3(m_handle, sql.utf16(), int(sql.size() * sizeof(char16_t)),
                                            SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            fail(rc);
        }
        m_columns = sqlite3_column_count(m_stmt);
    }
    ~SqliteQuery() override { sqlite3_finalize(m_stmt); }
    bool writes() const { return m_stmt && !sqlite3_stmt_readonly(m_stmt); }
    SqliteQuery(const SqliteQuery &) = delete;
    SqliteQuery &operator=(const SqliteQuery &) = delete;

    void run(const QVariantList &params) override
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        for (qsizetype i = 0; i < params.size(); ++i)
            bind(int(i) + 1, params.at(i));
        if (m_columns == 0) {
            const int rc = sqlite3_step(m_stmt);
            sqlite3_reset(m_stmt);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW)
                fail(rc);
        }
    }

    bool next() override
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE)
            fail(rc);
        return false;
    }

    void finish() override { sqlite3_reset(m_stmt); }
    int columnCount() const override { return m_columns; }

    QString columnName(int column) const override
    {
        return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_name16(m_stmt, column)));
    }

    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(m_stmt, column));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, column)),
                                       sqlite3_column_bytes(m_stmt, column)));
        default: {
            // The stored bytes straight, when they are text the engine's own
            // conversion would read the same way; anything odd goes through
            // that conversion, as it always did.
            const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
            const int size = sqlite3_column_bytes(m_stmt, column);
            if (utf8) {
                if (QString plain = plainUtf8(utf8, size); !plain.isNull())
                    return QVariant(plain);
            }
            const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column));
            const int bytes = sqlite3_column_bytes16(m_stmt, column);
            return QVariant(QString::fromUtf16(text, bytes / qsizetype(sizeof(char16_t))));
        }
        }
    }

private:
    [[noreturn]] void fail(int code) const
    {
        const int extended = sqlite3_extended_errcode(m_handle);
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
        throw DbError(sqliteFailureKind(m_handle, extended ? extended : code), m_sql + QStringLiteral(": ") + message,
                      m_path);
    }

    void bind(int index, const QVariant &value)
    {
        int rc = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            // A null text is meant as the empty text; only an invalid value is NULL.
            if (value.typeId() == QMetaType::QString)
                rc = sqlite3_bind_text16(m_stmt, index, u"", 0, SQLITE_STATIC);
            else
                rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Through UTF-8: Qt turns a lone surrogate into "?", where the
                // engine's own UTF-16 reading would pair it with the next character.
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }

    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    QString m_path;
    int m_columns = 0;
};

class SqliteSession final : public Session
{
public:
    // Opens with the engine's own call: the handle is ours from the first
    // byte, not borrowed from a driver that may have loaded another copy of
    // the library.
    SqliteSession(const QString &path, int flags, const QByteArray &uri = {})
        : m_path(path)
    {
        const QByteArray name = uri.isEmpty() ? path.toUtf8() : uri;
        const int rc = sqlite3_open_v2(name.constData(), &m_handle, flags, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle))
                                             : QStringLiteral("out of memory");
            const bool full = m_handle && isDiskFull(sqlite3_system_errno(m_handle));
            sqlite3_close_v2(m_handle);
            m_handle = nullptr;
            DbError::Kind kind = sqliteErrorKind(rc);
            if (full)
                kind = DbError::Kind::DiskFull;
            if (kind == DbError::Kind::Statement)
                kind = DbError::Kind::FileUnreadable;
            throw DbError(kind, message, path);
        }
        sqlite3_extended_result_codes(m_handle, 1);
        sqlite3_busy_timeout(m_handle, 5000);
        if (path != QLatin1String(":memory:")) {
            m_fileName = QFile::encodeName(path);
            m_journalName = QFile::encodeName(path + QStringLiteral("-wal"));
            m_fileId = FileIdentity::ofLocal(m_fileName);
        }
        if (m_fileId.valid())
            ++sessionsOn()[m_path];
    }
    ~SqliteSession() override { close(); }

    const Dialect &dialect() const override { return dialectInstance(); }
    const QString &location() const override { return m_path; }

    Query &run(const QString &sql, const QVariantList &params) override
    {
        if (!m_handle)
            throw DbError(DbError::Kind::NotOpen, QStringLiteral("the connection is not open"), m_path);
        SqliteQuery &query = prepared(sql);
        const bool changesAlone = query.writes() && !inTransaction();
        if (changesAlone) {
            restoreSynchronous();
            checkSameFile();
        }
        query.run(params);
        noteJournal();
        if (changesAlone)
            noteOwnChange();
        return query;
    }

    qint64 lastInsertId() const override { return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0; }

    void releaseCachedPages() override
    {
        if (m_handle)
            sqlite3_db_release_memory(m_handle);
    }

    // Read and write versions 2 in the file's header: kept with a -wal.
    static bool keptWithWal(sqlite3_file *file)
    {
        unsigned char versions[2] = {0, 0};
        return file->pMethods->xRead(file, versions, 2, 18) == SQLITE_OK && versions[0] == 2 && versions[1] == 2;
    }

    // A commit changes the file's header (its change counter) or, with a
    // -wal, the journal index's header (the last frame, its checksum and
    // the salts of a journal started anew); a checkpoint moves the index's
    // copied mark. The index is read as the engine reads it: its header is
    // kept twice, and two copies that differ mean a commit is being written.
    QByteArray commitMark() noexcept override
    {
        if (!m_handle || !m_fileId.valid() || inTransaction())
            return {};
        sqlite3_file *file = nullptr;
        if (sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
            || !file->pMethods)
            return {};
        char head[100];
        if (file->pMethods->xRead(file, head, int(sizeof head), 0) != SQLITE_OK)
            return {};
        QByteArray mark = m_fileId.bytes() + QByteArray(head, int(sizeof head));
        // Only a file kept with a -wal (read and write versions 2) has an
        // index: asking for one otherwise would make it.
        const bool wal = head[18] == 2 && head[19] == 2;
        if (wal && (file->pMethods->iVersion < 2 || !file->pMethods->xShmMap))
            return {};
        if (wal) {
            void volatile *index = nullptr;
            if (file->pMethods->xShmMap(file, 0, 32768, 0, &index) == SQLITE_OK && index) {
                const char *bytes = const_cast<const char *>(static_cast<volatile char *>(index));
                const QByteArray first(bytes, 48);
                const QByteArray second(bytes + 48, 48);
                if (first != second)
                    return {};
                mark += first + QByteArray(bytes + 96, 4);
            } else {
                // Not read yet: nothing to compare with.
                return {};
            }
        }
        return mark;
    }

    void begin(Durability durability) override
    {
        if (!m_handle)
            throw DbError(DbError::Kind::NotOpen, QStringLiteral("the connection is not open"), m_path);
        restoreSynchronous();
        checkSameFile();
        if (durability == Durability::Scratch)
            lowerSynchronous();
        try {
            exec(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            restoreSynchronousNoThrow();
            throw;
        }
        m_durability = durability;
    }
    void commit() override
    {
        exec(QStringLiteral("COMMIT"));
        m_durability = Durability::Durable;
        restoreSynchronousNoThrow();
        if (m_journalId.valid())
            noteOwnChange();
    }
    void rollback() noexcept override
    {
        try {
            if (inTransaction())
                exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The engine has rolled back on its own after a failed commit.
        }
        m_durability = Durability::Durable;
        restoreSynchronousNoThrow();
    }
    bool inTransaction() const override { return m_handle && sqlite3_get_autocommit(m_handle) == 0; }
    Durability durability() const override { return inTransaction() ? m_durability : Durability::Durable; }

    QStringList columnsOf(const QString &table) override
    {
        Query &info = run(QStringLiteral("PRAGMA table_info(%1)").arg(table), {});
        QStringList columns;
        while (info.next())
            columns << info.value(1).toString();
        return columns;
    }

    void close() noexcept override
    {
        if (!m_handle)
            return;
        // Every statement goes before the engine may close the file.
        m_prepared.clear();
        // A file moved or deleted under the session takes no closing
        // checkpoint (the engine would refuse it); the journal it leaves at
        // the path is this file's, and would be another's to the next file
        // put there, so the last session on the path takes it away.
        const QString journal = m_path + QStringLiteral("-wal");
        const bool moved = m_fileId.valid()
                           && (!m_fileId.stillAt(m_path) || (m_journalId.valid() && readState().writtenOver(lastSeen().value(m_path))));
        if (moved)
            sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        const bool last = m_fileId.valid() && --sessionsOn()[m_path] == 0;
        if (last)
            lastSeen().remove(m_path);
        if (moved && last && m_journalId.stillAt(journal)) {
            QFile::remove(journal);
            if (m_indexId.stillAt(m_path + QStringLiteral("-shm")))
                QFile::remove(m_path + QStringLiteral("-shm"));
        }
    }

private:
    SqliteQuery &prepared(const QString &sql)
    {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            // Preparing is when the engine takes a new setting (see below).
            if (sql.contains(QLatin1String("synchronous"), Qt::CaseInsensitive))
                m_level = -1;
            it = m_prepared.emplace(sql, std::make_unique<SqliteQuery>(m_handle, sql, m_path)).first;
        }
        return *it->second;
    }

    // A scratch transaction commits without waiting for the disk, which
    // only the journal (-wal) makes safe: a power cut then loses the last
    // commits, never the file. With a rollback journal every commit stays
    // as the connection set it.
    void lowerSynchronous()
    {
        SqliteQuery &mode = prepared(QStringLiteral("PRAGMA journal_mode"));
        mode.run({});
        const bool wal = mode.next() && mode.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        mode.finish();
        if (!wal)
            return;
        const int level = synchronousLevel();
        if (level <= kNormal)
            return;
        setSynchronous(kNormal);
        m_restoreLevel = level;
    }

    // The engine reads and sets this pragma while it prepares the
    // statement, so neither is kept prepared; the level is known from the
    // last time this session read or set it, until a statement naming the
    // pragma is prepared.
    int synchronousLevel()
    {
        if (m_level >= 0)
            return m_level;
        sqlite3_stmt *stmt = nullptr;
        int level = -1;
        const int rc = sqlite3_prepare_v2(m_handle, "PRAGMA synchronous", -1, &stmt, nullptr);
        if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            level = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK)
            failOn(rc, QStringLiteral("PRAGMA synchronous"));
        m_level = level;
        return level;
    }
    void setSynchronous(int level)
    {
        const QByteArray sql = "PRAGMA synchronous=" + QByteArray::number(level);
        m_level = -1;
        const int rc = sqlite3_exec(m_handle, sql.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            failOn(rc, QString::fromLatin1(sql));
        m_level = level;
    }
    [[noreturn]] void failOn(int rc, const QString &sql) const
    {
        throw DbError(sqliteFailureKind(m_handle, rc), sql + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_handle)),
                      m_path);
    }

    // Back to the connection's own setting once a scratch transaction
    // ended, before any other change is made.
    void restoreSynchronous()
    {
        if (m_restoreLevel < 0)
            return;
        setSynchronous(m_restoreLevel);
        m_restoreLevel = -1;
    }
    void restoreSynchronousNoThrow() noexcept
    {
        try {
            restoreSynchronous();
        } catch (...) {
            // Tried again before the next change.
        }
    }

    // The file's header and the journal index's checkpoint mark through the
    // engine's own handles, the file's size and time from the look at the
    // path the check has just taken, the journal's header through the
    // engine's handle on it (it never locks the journal: reading it by its
    // path would do as well, at the cost of opening it each time).
    // journalChecked: the journal at the path was just found to be the one
    // the session knows, and so the one the engine holds open.
    FileState readState(const FileStamp &stamp, bool journalChecked) const
    {
        FileState state;
        sqlite3_file *file = nullptr;
        if (m_handle && sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
            && file->pMethods) {
            char head[100];
            if (file->pMethods->xRead(file, head, int(sizeof head), 0) == SQLITE_OK)
                state.head = QByteArray(head, int(sizeof head));
        }
        state.indexMarks = indexMarks(&state.copiedMark);
        state.size = stamp.size;
        state.changedNs = stamp.changedNs;
        state.journalHead = journalHead(journalChecked);
        return state;
    }
    FileState readState() const { return readState(FileStamp::of(m_path), false); }

    QByteArray journalHead(bool journalChecked) const
    {
        sqlite3_file *journal = nullptr;
        const bool engineHoldsIt = journalChecked || m_journalId.stillAtLocal(m_journalName);
        if (engineHoldsIt && m_handle
            && sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK && journal
            && journal->pMethods) {
            unsigned char head[32];
            // Only the engine's -wal begins so; a rollback journal, or a
            // shorter journal (just made, not yet written), is read by its
            // path below, which says how much there is.
            if (journal->pMethods->xRead(journal, head, int(sizeof head), 0) == SQLITE_OK && head[0] == 0x37
                && head[1] == 0x7f && head[2] == 0x06 && (head[3] & 0xfe) == 0x82)
                return QByteArray(reinterpret_cast<const char *>(head), int(sizeof head));
        }
        QFile file(m_path + QStringLiteral("-wal"));
        if (file.open(QIODevice::ReadOnly))
            return file.read(32);
        return {};
    }

    // From the journal index, which the engine keeps mapped: the salts of
    // the journal's header (new with every fresh start of the journal) and
    // how far a checkpoint has copied it into the file. Empty without one.
    QByteArray indexMarks(QByteArray *copiedMark = nullptr) const
    {
        sqlite3_file *file = nullptr;
        if (!m_handle || sqlite3_file_control(m_handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
            || !file || !file->pMethods || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
            return {};
        // A file with a rollback journal has no index: asking for one would
        // make it (a -shm beside the file, kept open until the end).
        if (!keptWithWal(file))
            return {};
        void volatile *index = nullptr;
        if (file->pMethods->xShmMap(file, 0, 32768, 0, &index) != SQLITE_OK || !index)
            return {};
        const char *bytes = const_cast<const char *>(static_cast<volatile char *>(index));
        if (copiedMark)
            *copiedMark = QByteArray(bytes + 96, 4);
        return QByteArray(bytes + 32, 8) + QByteArray(bytes + 96, 4);
    }

    // After this session's own change: what this process last saw of the
    // file must describe the file as the change left it. A commit writes
    // only the journal; the file itself changes only by a checkpoint, and
    // the journal's header only by its fresh start, and either moves the
    // index's marks. While they stand, what was seen still holds.
    void noteOwnChange()
    {
        const auto seen = lastSeen().constFind(m_path);
        if (seen != lastSeen().cend() && !seen->indexMarks.isEmpty() && indexMarks() == seen->indexMarks)
            return;
        lastSeen()[m_path] = readState();
    }

    // The journal is made with the first read; from then on it is part of
    // the file the session opened.
    void noteJournal()
    {
        if (!m_journalId.valid() && m_fileId.valid()) {
            m_journalId = FileIdentity::ofLocal(m_journalName);
            m_indexId = FileIdentity::of(m_path + QStringLiteral("-shm"));
            if (m_journalId.valid() && !lastSeen().contains(m_path))
                lastSeen()[m_path] = readState(FileStamp::of(m_path), true);
        }
    }

    // A change goes only into the file this session opened: a file renamed
    // or copied into its place, deleted, or its journal removed, takes none.
    void checkSameFile()
    {
        if (!m_fileId.valid())
            return;
        QString what;
        FileStamp stamp;
        const FileIdentity now = FileIdentity::ofLocal(m_fileName, &stamp);
        if (now != m_fileId)
            what = now.valid() ? QStringLiteral("the file was replaced") : QStringLiteral("the file was removed");
        else if (m_journalId.valid() && !m_journalId.stillAtLocal(m_journalName))
            what = QStringLiteral("the journal (-wal) was removed or replaced");
        else if (m_journalId.valid()) {
            const FileState state = readState(stamp, true);
            if (state.writtenOver(lastSeen().value(m_path)))
                what = QStringLiteral("the file was written over in place");
            else
                lastSeen()[m_path] = state;
        }
        if (!what.isEmpty())
            throw DbError(DbError::Kind::Replaced, what, m_path);
    }

    // Begin, commit and roll back: they change nothing by themselves (the
    // engine counts BEGIN IMMEDIATE as a write, for the lock it takes), and
    // begin() has checked the file just before.
    void exec(const QString &sql)
    {
        if (!m_handle)
            throw DbError(DbError::Kind::NotOpen, QStringLiteral("the connection is not open"), m_path);
        SqliteQuery &query = prepared(sql);
        query.run({});
        noteJournal();
    }

    static constexpr int kNormal = 1;

    QString m_path;
    QByteArray m_fileName;
    QByteArray m_journalName;
    sqlite3 *m_handle = nullptr;
    std::unordered_map<QString, std::unique_ptr<SqliteQuery>> m_prepared;
    Durability m_durability = Durability::Durable;
    int m_restoreLevel = -1;
    int m_level = -1;
    FileIdentity m_fileId;
    FileIdentity m_journalId;
    FileIdentity m_indexId;
};

class SqliteEngine final : public Engine
{
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    const Dialect &dialect() const override { return dialectInstance(); }
    std::unique_ptr<Session> open(const QString &location) const override
    {
        // Read-write, never create: a missing file is an error.
        const QFileInfo file(location);
        if (QFileInfo(file.absolutePath()).isWritable())
            return std::make_unique<SqliteSession>(location, SQLITE_OPEN_READWRITE);
        // A folder that refuses writes refuses the journal's index too, which
        // even reading needs; without one in place the file is read as it
        // lies, which nobody can change while the folder stays closed.
        QByteArray uri = QUrl::fromLocalFile(file.absoluteFilePath()).toEncoded() + "?mode=ro";
        if (!QFileInfo::exists(location + QStringLiteral("-shm")))
            uri += "&immutable=1";
        return std::make_unique<SqliteSession>(location, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, uri);
    }
};

} // namespace

DbError::Kind sqliteErrorKind(int engineCode)
{
    switch (engineCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError::Kind::Locked;
    case SQLITE_READONLY:
        return DbError::Kind::ReadOnly;
    case SQLITE_FULL:
        return DbError::Kind::DiskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError::Kind::NotADatabase;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
    case SQLITE_PERM:
        return DbError::Kind::FileUnreadable;
    default:
        return DbError::Kind::Statement;
    }
}

bool isDiskFull(int systemErrno)
{
    return systemErrno == ENOSPC
#ifdef EDQUOT
           || systemErrno == EDQUOT
#endif
        ;
}

DbError::Kind sqliteFailureKind(sqlite3 *handle, int engineCode)
{
    // The engine names a full disk only where it writes the file itself;
    // growing the journal's index it says "I/O error" and the system says why.
    if ((engineCode & 0xff) == SQLITE_IOERR && handle && isDiskFull(sqlite3_system_errno(handle)))
        return DbError::Kind::DiskFull;
    return sqliteErrorKind(engineCode);
}

const Engine &sqliteEngine()
{
    static const SqliteEngine engine;
    return engine;
}

std::unique_ptr<Session> openSqliteInMemory()
{
    return std::make_unique<SqliteSession>(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

std::unique_ptr<Session> createSqliteFile(const QString &path)
{
    return std::make_unique<SqliteSession>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

} // namespace db
