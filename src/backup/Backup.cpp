#include "backup/Backup.h"

#include "data/AppFolder.h"
#include "data/FileCheck.h"
#include "data/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace backup {

namespace {

// Pages copied per step: small enough for a moving progress bar and a
// prompt cancel, large enough that the steps cost nothing on their own.
constexpr int kChunkPages = 64;
// How long a busy file is waited for before giving up.
constexpr int kBusyMs = 5000;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// One engine handle of our own, closed on every way out.
class Handle
{
public:
    Handle() = default;
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    // Never creates a file: a missing one is an error.
    int open(const QString &path, bool readOnly, int busyMs)
    {
        close();
        const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, busyMs);
        return rc;
    }
    int close()
    {
        const int rc = m_db ? sqlite3_close(m_db) : SQLITE_OK;
        m_db = nullptr;
        return rc;
    }
    sqlite3 *get() const { return m_db; }
    QString message() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }

    int exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

    // The first column of every row of sql, with one text bound when given.
    int rows(const char *sql, QStringList *out, const QString *bound = nullptr)
    {
        out->clear();
        sqlite3_stmt *stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        if (rc != SQLITE_OK)
            return rc;
        if (bound) {
            const QByteArray text = bound->toUtf8();
            sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            *out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

private:
    sqlite3 *m_db = nullptr;
};

QString engineReason(int code, const QString &detail)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("磁盘空间不足");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("没有写入权限或无法打开文件（%1）").arg(detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被其他程序占用");
    case SQLITE_NOTADB:
        return QStringLiteral("不是数据库文件");
    case SQLITE_CORRUPT:
        return QStringLiteral("文件已损坏");
    default:
        return detail;
    }
}

// Copies every page of source into destination through the online backup
// API. Both handles must be open; the caller holds what read transaction it
// wants on the source. Returns the engine's code (SQLITE_DONE on success,
// SQLITE_INTERRUPT when cancelled).
int copyPages(Handle &source, Handle &destination, const Progress &progress, const CancelCheck &cancel,
              QString *detail)
{
    sqlite3_backup *copy = sqlite3_backup_init(destination.get(), "main", source.get(), "main");
    if (!copy) {
        *detail = destination.message();
        return sqlite3_errcode(destination.get());
    }
    QElapsedTimer busySince;
    int rc = SQLITE_OK;
    for (;;) {
        if (cancel && cancel()) {
            rc = SQLITE_INTERRUPT;
            break;
        }
        rc = sqlite3_backup_step(copy, kChunkPages);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (!busySince.isValid())
                busySince.start();
            if (busySince.elapsed() > kBusyMs)
                break;
            sqlite3_sleep(10);
            continue;
        }
        busySince.invalidate();
        if (progress) {
            const int total = sqlite3_backup_pagecount(copy);
            if (!progress(total - sqlite3_backup_remaining(copy), total) && rc == SQLITE_OK) {
                rc = SQLITE_INTERRUPT;
                break;
            }
        }
        if (rc != SQLITE_OK)
            break;
    }
    const int finished = sqlite3_backup_finish(copy);
    if (rc == SQLITE_DONE && finished != SQLITE_OK)
        rc = finished;
    if (rc != SQLITE_DONE && rc != SQLITE_INTERRUPT)
        *detail = destination.message();
    return rc;
}

QString integrityOf(Handle &handle)
{
    QStringList lines;
    const int rc = handle.rows("PRAGMA integrity_check", &lines);
    if (rc != SQLITE_OK)
        return engineReason(rc, handle.message());
    if (lines == QStringList{QStringLiteral("ok")})
        return {};
    return lines.isEmpty() ? QStringLiteral("完整性检查没有结果") : lines.first();
}

void removeWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

Outcome copyTo(const QString &sourceDbPath, const QString &targetFile, const Progress &progress,
               const CancelCheck &cancel, int busyMs)
{
    Outcome outcome;
    const QFileInfo sourceInfo(sourceDbPath);
    if (!sourceInfo.isFile()) {
        outcome.error = QStringLiteral("找不到数据库文件：\n%1").arg(native(sourceDbPath));
        return outcome;
    }
    const QString targetDir = QFileInfo(targetFile).absolutePath();
    const auto failed = [&](const QString &why) {
        outcome.error = QStringLiteral("备份没有写成：\n%1\n\n%2").arg(native(targetFile), why);
        return outcome;
    };
    // Renaming a copy over the live file would pull it from under every
    // open connection.
    const QString canonicalTarget = QFileInfo(targetFile).canonicalFilePath();
    if (!canonicalTarget.isEmpty() && canonicalTarget == sourceInfo.canonicalFilePath())
        return failed(QStringLiteral("目标文件就是正在使用的数据库，请另选一个文件。"));

    Handle source;
    if (source.open(sourceInfo.absoluteFilePath(), false, busyMs) != SQLITE_OK)
        return failed(QStringLiteral("无法打开数据库文件 %1：%2").arg(native(sourceDbPath), source.message()));
    source.exec("PRAGMA query_only=1");
    // One read transaction over the whole copy: the copy is the state of
    // this moment, whatever other connections commit meanwhile.
    QStringList ignored;
    if (source.exec("BEGIN") != SQLITE_OK)
        return failed(source.message());
    if (const int rc = source.rows("SELECT count(*) FROM sqlite_master", &ignored); rc != SQLITE_OK)
        return failed(engineReason(rc, source.message()));

    QString tempPath;
    {
        QTemporaryFile reserve(targetDir + QLatin1Char('/') + QLatin1Char('.') + QFileInfo(targetFile).fileName()
                               + QStringLiteral(".XXXXXX.part"));
        reserve.setAutoRemove(false);
        if (!reserve.open())
            return failed(QStringLiteral("无法在文件夹 %1 中写入文件：%2").arg(native(targetDir), reserve.errorString()));
        tempPath = reserve.fileName();
    }
    struct TempGuard
    {
        QString path;
        bool keep = false;
        ~TempGuard()
        {
            if (!keep)
                removeWithCompanions(path);
        }
    } guard{tempPath};

    Handle destination;
    if (destination.open(tempPath, false, busyMs) != SQLITE_OK)
        return failed(engineReason(sqlite3_errcode(destination.get()), destination.message()));

    QString detail;
    const int rc = copyPages(source, destination, progress, cancel, &detail);
    source.exec("COMMIT");
    source.close();
    if (rc == SQLITE_INTERRUPT) {
        outcome.cancelled = true;
        return outcome;
    }
    if (rc != SQLITE_DONE)
        return failed(engineReason(rc, detail));

    // A backup is one file on its own, without a write-ahead log beside it.
    QStringList mode;
    if (const int set = destination.rows("PRAGMA journal_mode=DELETE", &mode); set != SQLITE_OK)
        return failed(engineReason(set, destination.message()));
    if (const QString damage = integrityOf(destination); !damage.isEmpty())
        return failed(QStringLiteral("备份副本没有通过完整性检查：%1").arg(damage));
    if (destination.close() != SQLITE_OK)
        return failed(QStringLiteral("无法关闭备份副本"));

    std::error_code error;
    std::filesystem::rename(std::filesystem::path(tempPath.toStdU16String()),
                            std::filesystem::path(targetFile.toStdU16String()), error);
    if (error)
        return failed(QStringLiteral("无法把副本改名为目标文件：%1").arg(QString::fromLocal8Bit(error.message())));
    guard.keep = true;
    outcome.ok = true;
    return outcome;
}

QRegularExpression dailyPattern(const QString &dbPath)
{
    return QRegularExpression(QStringLiteral("^%1-(\\d{4}-\\d{2}-\\d{2})\\.mdb$")
                                  .arg(QRegularExpression::escape(QFileInfo(dbPath).completeBaseName())),
                              QRegularExpression::CaseInsensitiveOption);
}

} // namespace

Outcome backupTo(const QString &sourceDbPath, const QString &targetFile, const Progress &progress,
                 const CancelCheck &cancel)
{
    return copyTo(sourceDbPath, targetFile, progress, cancel, kBusyMs);
}

QString checkBackup(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("找不到备份文件 %1。").arg(native(file));
    if (!info.isFile())
        return QStringLiteral("%1 不是文件。").arg(native(file));
    if (info.size() == 0)
        return QStringLiteral("备份文件 %1 是空的。").arg(native(file));

    Handle handle;
    if (handle.open(info.absoluteFilePath(), true, kBusyMs) != SQLITE_OK)
        return QStringLiteral("无法打开备份文件 %1：%2。").arg(native(file), handle.message());
    QStringList lines;
    const int rc = handle.rows("PRAGMA integrity_check", &lines);
    if ((rc & 0xff) == SQLITE_NOTADB)
        return QStringLiteral("%1 不是本程序的数据库文件。").arg(native(file));
    if (rc != SQLITE_OK)
        return QStringLiteral("备份文件 %1 已损坏：%2。").arg(native(file), engineReason(rc, handle.message()));
    if (lines != QStringList{QStringLiteral("ok")})
        return QStringLiteral("备份文件 %1 已损坏（完整性检查：%2）。")
            .arg(native(file), lines.isEmpty() ? QString() : lines.first());

    // Restored, a trigger of the backup's own would run on the school's
    // next change (and delete what it likes); a view or table of its own is
    // nothing the program wrote. Refused, naming it, before anything is touched.
    QStringList objects;
    if (handle.rows("SELECT type || ' ' || name FROM sqlite_master WHERE type IN ('table', 'view', 'trigger') "
                    "ORDER BY type, name",
                    &objects)
        != SQLITE_OK)
        return QStringLiteral("无法读取备份文件 %1：%2。").arg(native(file), handle.message());
    QList<std::pair<QString, QString>> typed;
    for (const QString &object : std::as_const(objects))
        typed.append({object.section(QLatin1Char(' '), 0, 0), object.section(QLatin1Char(' '), 1)});
    if (const QStringList unknown = db::unknownSchemaObjects(typed); !unknown.isEmpty())
        return QStringLiteral("备份文件 %1 里有本程序不认识的%2，不能恢复。")
            .arg(native(file), unknown.join(QStringLiteral("、")));

    for (const db::TableShape &table : db::expectedTables()) {
        QStringList columns;
        if (const int found = handle.rows("SELECT name FROM pragma_table_info(?) ORDER BY cid", &columns, &table.name);
            found != SQLITE_OK)
            return QStringLiteral("无法读取备份文件 %1：%2。").arg(native(file), handle.message());
        if (columns.isEmpty())
            return QStringLiteral("备份文件 %1 缺少表 %2。").arg(native(file), table.name);
        for (int i = 0; i < table.columns.size(); ++i) {
            if (i >= columns.size() || columns.at(i).compare(table.columns.at(i), Qt::CaseInsensitive) != 0)
                return QStringLiteral("备份文件 %1 的表 %2 缺少列 %3。").arg(native(file), table.name, table.columns.at(i));
        }
    }
    return {};
}

QString stampedCopyPath(const QString &dbPath, const QString &purpose, const QDateTime &when)
{
    const QDir folder(backupsFolder(dbPath));
    const QString stem = QStringLiteral("%1-%2-%3")
                             .arg(QFileInfo(dbPath).completeBaseName(), purpose,
                                  when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")));
    QString path = folder.filePath(stem + QStringLiteral(".mdb"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1-%2.mdb").arg(stem).arg(n));
    return path;
}

QString backupsFolder(const QString &dbPath)
{
    return QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral("backups"));
}

QString dailyBackupPath(const QString &dbPath, const QDate &day)
{
    return QDir(backupsFolder(dbPath))
        .filePath(QStringLiteral("%1-%2.mdb").arg(QFileInfo(dbPath).completeBaseName(), day.toString(Qt::ISODate)));
}

DailyResult dailyBackup(const QString &dbPath, const DailyOptions &options)
{
    DailyResult result;
    try {
        QElapsedTimer spent;
        spent.start();
        if (!options.copy && !QFileInfo(dbPath).isFile()) {
            result.status = DailyResult::Status::NoDatabase;
            return result;
        }
        const QDate today = (options.clock ? options.clock() : QDateTime::currentDateTime()).date();
        const QString folder = backupsFolder(dbPath);
        result.file = dailyBackupPath(dbPath, today);
        const QString goesOn = QStringLiteral("\n\n程序照常运行，只是今天没有新的自动备份。");
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            result.warning = QStringLiteral("无法建立备份文件夹：\n%1%2").arg(native(folder), goesOn);
            return result;
        }

        removeLeftoverParts(folder, options.clock ? options.clock() : QDateTime::currentDateTime());

        if (QFileInfo::exists(result.file)) {
            result.status = DailyResult::Status::AlreadyToday;
        } else {
            const int budget = std::max(0, options.budgetMs);
            const CancelCheck overBudget = [&] {
                return spent.elapsed() >= budget || (options.stop && options.stop());
            };
            const Outcome copy = options.copy ? options.copy(result.file, overBudget)
                                              : copyTo(dbPath, result.file, {}, overBudget, std::min(budget, kBusyMs));
            if (copy.cancelled && options.stop && options.stop())
                return result;
            if (copy.cancelled) {
                result.warning = QStringLiteral("今天的自动备份用时过长，已跳过：\n%1%2").arg(native(result.file), goesOn);
                return result;
            }
            if (!copy.ok) {
                result.warning = copy.error + goesOn;
                return result;
            }
            result.status = DailyResult::Status::Written;
        }

        // Only the program's own daily copies are looked at, by their name's
        // date: those of the last days are kept, however many there are and
        // whatever else lies in the folder.
        const QRegularExpression pattern = dailyPattern(dbPath);
        QList<std::pair<QDate, QString>> copies;
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            const QRegularExpressionMatch match = pattern.match(name);
            const QDate day = match.hasMatch() ? QDate::fromString(match.captured(1), Qt::ISODate) : QDate();
            if (day.isValid())
                copies.append({day, name});
        }
        const QDate oldestKept = today.addDays(1 - std::max(1, options.keep));
        QStringList notRemoved;
        for (const auto &[day, name] : std::as_const(copies)) {
            if (day >= oldestKept)
                continue;
            const QString path = QDir(folder).filePath(name);
            if (QFile::remove(path))
                result.removed << path;
            else
                notRemoved << native(path);
        }
        if (!notRemoved.isEmpty())
            result.warning = QStringLiteral("无法删除旧的自动备份：\n%1").arg(notRemoved.join(QLatin1Char('\n')));
    } catch (...) {
        result.status = DailyResult::Status::Skipped;
        result.warning = QStringLiteral("今天的自动备份没有完成。程序照常运行。");
    }
    return result;
}

QStringList removeLeftoverParts(const QString &folder, const QDateTime &now)
{
    // The names the copies above and the server's copy give their work in
    // progress, with the engine's companions of it.
    static const QRegularExpression part(QStringLiteral("^\\..+\\.mdb\\.[A-Za-z0-9]{6}\\.part(-journal|-wal|-shm)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A copy in progress writes all the time; one untouched this long was cut off.
    constexpr qint64 kQuietSecs = 10 * 60;
    QStringList removed;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!part.match(entry.fileName()).hasMatch())
            continue;
        if (entry.isDir()) {
            // The server's copy: a folder holding one database and its
            // companions, written to inside.
            const QFileInfoList inside =
                QDir(entry.filePath()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            const bool ours = std::all_of(inside.begin(), inside.end(), [&](const QFileInfo &file) {
                const QString name = file.fileName();
                return file.isFile() && file.lastModified().secsTo(now) >= kQuietSecs
                       && (name.compare(QLatin1String(db::kDatabaseFileName), Qt::CaseInsensitive) == 0
                           || name.startsWith(QLatin1String(db::kDatabaseFileName) + QLatin1Char('-'), Qt::CaseInsensitive));
            });
            if (ours && QDir(entry.filePath()).removeRecursively())
                removed << entry.filePath();
        } else if (entry.lastModified().secsTo(now) >= kQuietSecs && QFile::remove(entry.filePath())) {
            removed << entry.filePath();
        }
    }
    return removed;
}

QString safetyCopyPath(const QString &dbPath, const QDateTime &when, QString *error)
{
    const QString folder = backupsFolder(dbPath);
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法建立备份文件夹 %1，当前数据无法先行备份。").arg(native(folder));
        return {};
    }
    const QString base = QFileInfo(dbPath).completeBaseName();
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString safety = QDir(folder).filePath(QStringLiteral("%1-before-restore-%2.mdb").arg(base, stamp));
    for (int n = 2; QFileInfo::exists(safety); ++n)
        safety = QDir(folder).filePath(QStringLiteral("%1-before-restore-%2-%3.mdb").arg(base, stamp).arg(n));
    return safety;
}

Holding whatBackupHolds(const QString &file)
{
    Holding holding;
    Handle handle;
    if (handle.open(QFileInfo(file).absoluteFilePath(), true, kBusyMs) != SQLITE_OK)
        return holding;
    QStringList count;
    if (handle.rows("SELECT count(*) FROM teacher", &count) == SQLITE_OK)
        holding.teachers = count.value(0).toInt();
    if (handle.rows("SELECT count(*) FROM (SELECT cclasscode FROM trclass UNION SELECT cclasscode FROM classarray)", &count)
        == SQLITE_OK)
        holding.classes = count.value(0).toInt();
    if (handle.rows("SELECT count(*) FROM classarray", &count) == SQLITE_OK)
        holding.lessons = count.value(0).toInt();
    return holding;
}

RestoreResult restoreFrom(const QString &backupFile, const QString &liveDbPath, const Progress &progress,
                          const CancelCheck &cancel, const std::function<QDateTime()> &clock)
{
    RestoreResult result;
    const auto refused = [&](const QString &why) {
        result.error = QStringLiteral("没有恢复，现有数据未改动。\n\n%1").arg(why);
        return result;
    };

    if (const QString reason = checkBackup(backupFile); !reason.isEmpty())
        return refused(reason);
    const QFileInfo live(liveDbPath);
    if (!live.isFile())
        return refused(QStringLiteral("找不到数据库文件 %1。").arg(native(liveDbPath)));
    if (QFileInfo(backupFile).canonicalFilePath() == live.canonicalFilePath())
        return refused(QStringLiteral("所选的文件就是正在使用的数据库。"));

    Handle source;
    if (source.open(QFileInfo(backupFile).absoluteFilePath(), true, kBusyMs) != SQLITE_OK)
        return refused(QStringLiteral("无法打开备份文件：%1").arg(source.message()));
    Handle destination;
    if (destination.open(live.absoluteFilePath(), false, kBusyMs) != SQLITE_OK)
        return refused(QStringLiteral("无法打开数据库文件：%1").arg(destination.message()));

    // The engine copies into a database kept in write-ahead-log mode only
    // page for page of one size; say so before anything is touched.
    QStringList sourcePage, livePage, liveMode;
    source.rows("PRAGMA page_size", &sourcePage);
    destination.rows("PRAGMA page_size", &livePage);
    destination.rows("PRAGMA journal_mode", &liveMode);
    if (liveMode == QStringList{QStringLiteral("wal")} && sourcePage != livePage)
        return refused(QStringLiteral("备份文件的页面大小（%1）与数据库（%2）不同，无法在程序运行时恢复。")
                           .arg(sourcePage.value(0), livePage.value(0)));

    // The state before the restore is kept first; without it nothing is restored.
    QString noFolder;
    const QString safety = safetyCopyPath(liveDbPath, clock ? clock() : QDateTime::currentDateTime(), &noFolder);
    if (safety.isEmpty())
        return refused(noFolder);
    const Outcome kept = backupTo(liveDbPath, safety);
    if (!kept.ok)
        return refused(QStringLiteral("当前数据无法先行备份：\n%1").arg(kept.error));
    result.safetyCopy = safety;

    QStringList ignored;
    if (source.exec("BEGIN") != SQLITE_OK || source.rows("SELECT count(*) FROM sqlite_master", &ignored) != SQLITE_OK)
        return refused(QStringLiteral("无法读取备份文件：%1").arg(source.message()));
    QString detail;
    const int rc = copyPages(source, destination, progress, cancel, &detail);
    source.exec("COMMIT");
    if (rc == SQLITE_INTERRUPT) {
        result.cancelled = true;
        return result;
    }
    if (rc != SQLITE_DONE)
        return refused(QStringLiteral("复制到数据库时出错：%1").arg(engineReason(rc, detail)));
    if (const QString damage = integrityOf(destination); !damage.isEmpty()) {
        result.error = QStringLiteral("恢复后数据库没有通过完整性检查：%1\n恢复前的数据保存在：\n%2")
                           .arg(damage, native(safety));
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace backup
