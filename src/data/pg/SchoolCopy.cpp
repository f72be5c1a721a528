#include "data/pg/SchoolCopy.h"

#include "data/AddedTables.h"
#include "data/AppFolder.h"
#include "data/Connection.h"
#include "data/Recordset.h"
#include "data/Schema.h"
#include "data/Transaction.h"
#include "data/pg/PgSchema.h"
#include "data/pg/PgSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace pg {

namespace {

using Row = QVariantList;
using Refuse = std::function<PgError(const QString &)>;

// One table a copy carries: one of the six, or one the office added.
struct CopyTable
{
    db::TableShape shape;
    const db::AddedTable *added = nullptr;

    bool sortedByContents() const { return added && added->order == db::AddedTable::Order::None; }
    bool isInteger(const QString &column) const
    {
        // Of the six, only the periods are whole numbers in both engines.
        static const QSet<QString> periods = {QStringLiteral("itimew"), QStringLiteral("itimen")};
        return added ? added->isInteger(column) : periods.contains(column.toLower());
    }
};

// Each value spelt out with its kind and length, so that no two different
// rows hash alike ("a" + "bc" against "ab" + "c"; NULL against "").
QByteArray encodeRow(const CopyTable &table, const Row &row)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QVariant &v = row.at(i);
        if (!v.isValid() || v.isNull())
            bytes += "N;";
        else if (table.isInteger(table.shape.columns.at(i)))
            bytes += "I" + QByteArray::number(v.toLongLong()) + ";";
        else {
            const QByteArray text = v.toString().toUtf8();
            bytes += "T" + QByteArray::number(text.size()) + ":" + text + ";";
        }
    }
    return bytes + "\n";
}

// One placeholder per column: three columns give "?, ?, ?". The key that selectSql sorts by is not
// set here, so rows must be inserted in the order they were read.
QString insertSql(const db::TableShape &shape)
{
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(shape.name, shape.columns.join(QStringLiteral(", ")),
             QStringList(shape.columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}

// Both sides read and write through these, so one copy loop serves both ways.
class Side
{
public:
    virtual ~Side() = default;
    virtual QList<Row> rows(const CopyTable &table) = 0;
    virtual void insert(const db::TableShape &shape, const Row &row) = 0;
    virtual qint64 count(const QString &table) = 0;
    virtual QString name() const = 0;
    virtual QStringList columnsOf(const QString &table) = 0;
    // Makes an added table where the side has none; a refusal names it.
    virtual void create(const db::AddedTable &table, const Refuse &refuse) = 0;
    // After the rows of a table were put in with their own keys.
    virtual void afterInsert(const CopyTable &) {}

    bool has(const QString &table) { return !columnsOf(table).isEmpty(); }
};

QString selectSql(const CopyTable &table, const QString &order)
{
    QString sql = QStringLiteral("select %1 from %2").arg(table.shape.columns.join(QStringLiteral(", ")), table.shape.name);
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    return sql;
}

class ServerSide : public Side
{
public:
    explicit ServerSide(PgSession &s) : m_s(s) {}
    QList<Row> rows(const CopyTable &table) override
    {
        QString order;
        if (!table.added || table.added->order == db::AddedTable::Order::Stored)
            order = QStringLiteral("id");
        else if (table.added->order == db::AddedTable::Order::Key)
            order = table.shape.columns.first();
        if (table.added && order == QLatin1String("id") && !columnsOf(table.shape.name).contains(order))
            throw PgError(Failure::CopyRefused,
                          QStringLiteral("服务器上的表 %1 没有记下行的次序（缺少 id 列）：请先运行 tarnwell-pgadmin update。")
                              .arg(table.shape.name),
                          m_s.location());
        PgQuery &q = m_s.run(selectSql(table, order));
        QList<Row> out;
        out.reserve(q.rowCount());
        while (q.next()) {
            Row row;
            for (int i = 0; i < q.columnCount(); ++i)
                row << q.value(i);
            out << row;
        }
        q.finish();
        return out;
    }
    void insert(const db::TableShape &shape, const Row &row) override { m_s.run(insertSql(shape), row).finish(); }
    qint64 count(const QString &table) override
    {
        PgQuery &q = m_s.run(QStringLiteral("select count(*) from %1").arg(table));
        q.next();
        const qint64 n = q.value(0).toLongLong();
        q.finish();
        return n;
    }
    QString name() const override { return m_s.location(); }
    QStringList columnsOf(const QString &table) override { return m_s.columnsOf(table); }
    void create(const db::AddedTable &table, const Refuse &refuse) override
    {
        PgQuery &q = m_s.run(QStringLiteral("select has_schema_privilege('public', 'create')"));
        const bool may = q.next() && q.value(0).toBool();
        q.finish();
        if (!may)
            throw refuse(QStringLiteral("服务器上没有表 %1，用户 %2 不能建表：请由管理员运行 tarnwell-pgadmin update 后再试。")
                             .arg(table.name(), m_s.user()));
        // Said through the server's dialect, as a seat makes it with consent.
        for (const QString &statement : table.createStatements(true))
            m_s.run(statement).finish();
    }
    void afterInsert(const CopyTable &table) override
    {
        // Rows put in with their own numbers leave the server's numbering
        // behind; the next one recorded takes the number after the highest.
        if (!table.added || table.added->order != db::AddedTable::Order::Key)
            return;
        const QString key = table.shape.columns.first();
        m_s.execute(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), greatest(coalesce(max(%2), 0), 1), "
                                   "max(%2) is not null) from %1")
                        .arg(table.shape.name, key));
    }

private:
    PgSession &m_s;
};

class FileSide : public Side
{
public:
    explicit FileSide(db::Connection &c) : m_c(c) {}
    QList<Row> rows(const CopyTable &table) override
    {
        QString order = QStringLiteral("rowid");
        if (table.added && table.added->order == db::AddedTable::Order::Key)
            order = table.shape.columns.first();
        else if (table.sortedByContents())
            order.clear();
        db::Recordset rs = m_c.Execute(selectSql(table, order));
        QList<Row> out;
        out.reserve(rs.RecordCount());
        for (; !rs.eof(); rs.MoveNext()) {
            Row row;
            for (int i = 0; i < rs.fieldCount(); ++i)
                row << rs.value(i);
            out << row;
        }
        rs.Close();
        return out;
    }
    void insert(const db::TableShape &shape, const Row &row) override { m_c.Execute(insertSql(shape), row); }
    qint64 count(const QString &table) override
    {
        db::Recordset rs = m_c.Execute(QStringLiteral("select count(*) from %1").arg(table));
        const qint64 n = rs.eof() ? 0 : rs.value(0).toLongLong();
        rs.Close();
        return n;
    }
    QString name() const override { return m_c.filePath(); }
    QStringList columnsOf(const QString &table) override { return m_c.session().columnsOf(table); }
    void create(const db::AddedTable &table, const Refuse &) override
    {
        for (const QString &statement : table.createStatements(false))
            m_c.Execute(statement);
    }

private:
    db::Connection &m_c;
};

// The six, and every added table the side holds.
QList<CopyTable> tablesOn(Side &side)
{
    QList<CopyTable> tables;
    for (const db::TableShape &shape : db::expectedTables())
        tables << CopyTable{shape, nullptr};
    for (const db::AddedTable &added : db::addedTables()) {
        if (side.has(added.name()))
            tables << CopyTable{added.shape, &added};
    }
    return tables;
}

CopyReport tally(Side &side, const QList<CopyTable> &tables)
{
    CopyReport report;
    QCryptographicHash all(QCryptographicHash::Sha256);
    for (const CopyTable &table : tables) {
        QList<QByteArray> encoded;
        for (const Row &row : side.rows(table))
            encoded << encodeRow(table, row);
        // Rows without a kept order compare as a set, in either engine.
        if (table.sortedByContents())
            std::sort(encoded.begin(), encoded.end());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QByteArray &row : std::as_const(encoded))
            hash.addData(row);
        TableTally t{table.shape.name, encoded.size(), hash.result().toHex()};
        // An added table that is there but empty holds nothing of the
        // school: the school is the same with it or without it.
        if (!table.added || t.rows > 0)
            all.addData(table.shape.name.toUtf8() + " " + QByteArray::number(t.rows) + " " + t.checksum + "\n");
        report.tables << t;
    }
    report.checksum = all.result().toHex();
    return report;
}

CopyReport tally(Side &side)
{
    return tally(side, tablesOn(side));
}

// A target that holds any row is never written over.
void refuseOccupied(Side &target, const Refuse &refuse)
{
    QStringList occupied;
    for (const CopyTable &table : tablesOn(target)) {
        if (target.count(table.shape.name) > 0)
            occupied << table.shape.name;
    }
    if (!occupied.isEmpty())
        throw refuse(QStringLiteral("目标 %1 不是空的（%2 中已有数据），不会覆盖。")
                         .arg(target.name(), occupied.join(QStringLiteral(", "))));
}

// An added table's columns as this program knows them, in order at its start.
void checkColumns(Side &side, const CopyTable &table, const Refuse &refuse)
{
    const QStringList actual = side.columnsOf(table.shape.name);
    for (qsizetype i = 0; i < table.shape.columns.size(); ++i) {
        if (i >= actual.size() || actual.at(i).compare(table.shape.columns.at(i), Qt::CaseInsensitive) != 0)
            throw refuse(QStringLiteral("%1 的表 %2 与本程序的不同（第 %3 列应为 %4），没有复制。")
                             .arg(side.name(), table.shape.name)
                             .arg(i + 1)
                             .arg(table.shape.columns.at(i)));
    }
}

// Fills target from source; the caller holds the target's transaction.
CopyReport copyRows(Side &source, Side &target, const CopyProgress &progress, const Refuse &refuse)
{
    refuseOccupied(target, refuse);

    const QList<CopyTable> tables = tablesOn(source);
    for (const CopyTable &table : tables) {
        if (!table.added)
            continue;
        checkColumns(source, table, refuse);
        if (!target.has(table.shape.name))
            target.create(*table.added, refuse);
        checkColumns(target, table, refuse);
    }
    const CopyReport before = tally(source, tables);
    for (const CopyTable &table : tables) {
        const QList<Row> rows = source.rows(table);
        for (const Row &row : rows)
            target.insert(table.shape, row);
        target.afterInsert(table);
        if (progress && !progress(table.shape.name, rows.size()))
            throw refuse(QStringLiteral("复制已取消，目标 %1 没有改动。").arg(target.name()));
    }
    const CopyReport after = tally(target, tables);
    for (qsizetype i = 0; i < before.tables.size(); ++i) {
        const TableTally &a = before.tables.at(i);
        const TableTally &b = after.tables.at(i);
        if (a.rows != b.rows || a.checksum != b.checksum)
            throw refuse(QStringLiteral("复制后核对不符：表 %1 原有 %2 行，复制后 %3 行%4。目标 %5 没有改动。")
                             .arg(a.table)
                             .arg(a.rows)
                             .arg(b.rows)
                             .arg(a.checksum != b.checksum ? QStringLiteral("，内容不同") : QString())
                             .arg(target.name()));
    }
    // The whole school as the target holds it, added tables it had already included.
    return tally(target);
}

// Seats believe a change notice only while its sender is still connected
// (anyone may send one; only the sender's role says whether it could change
// the table), so a session that changed the school for every seat at once
// stays until the listeners have taken its notices from the server's queue,
// and a moment longer for them to look the sender up.
void stayUntilNoticesAreRead(PgSession &session)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        PgQuery &q = session.run(QStringLiteral("select pg_notification_queue_usage() = 0"));
        const bool read = q.next() && q.value(0).toBool();
        q.finish();
        if (read)
            break;
        QThread::msleep(50);
    }
    QThread::msleep(1000);
}

db::Connection &openFile(db::Connection &c, const QString &folder)
{
    c.Open(db::windowConnectionString(folder));
    return c;
}

} // namespace

CopyReport copyFileToServer(const QString &folder, PgSession &target, const CopyProgress &progress)
{
    db::Connection file;
    openFile(file, folder);
    FileSide source(file);
    ServerSide server(target);
    verifyServerSchema(target);
    target.begin();
    try {
        const CopyReport report = copyRows(source, server, progress, [&](const QString &why) {
            return PgError(Failure::CopyRefused, why, target.location());
        });
        target.commit();
        file.Close();
        return report;
    } catch (...) {
        target.rollback();
        file.Close();
        throw;
    }
}

CopyReport copyServerToNewFile(PgSession &source, const QString &path, const CopyProgress &progress)
{
    verifyServerSchema(source);
    const QString target = QFileInfo(path).absoluteFilePath();
    const auto refuse = [&](const QString &why) { return PgError(Failure::CopyRefused, why, target); };
    // The file is made and filled in a hidden folder of its own beside the
    // target (.dataUse.mdb.ab12Cd.part): a copy cut off, even by a kill,
    // never lies under the target's name looking like a school.
    const QDir beside = QFileInfo(target).absoluteDir();
    QString part;
    for (int attempt = 0; attempt < 100 && part.isEmpty(); ++attempt) {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        QString tag;
        for (int i = 0; i < 6; ++i)
            tag += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
        const QString name = QStringLiteral(".%1.%2.part").arg(QFileInfo(target).fileName(), tag);
        if (beside.mkdir(name))
            part = beside.filePath(name);
    }
    if (part.isEmpty())
        throw db::DbError(db::DbError::Kind::ReadOnly, QStringLiteral("cannot write in the folder"), target);
    struct PartGuard
    {
        QString folder;
        ~PartGuard() { QDir(folder).removeRecursively(); }
    } guard{part};

    db::createDatabase(part);
    CopyReport report;
    try {
        db::Connection file;
        openFile(file, part);
        FileSide written(file);
        ServerSide server(source);
        {
            // The server's rows as of one moment, even while seats work on.
            source.begin();
            source.execute(QStringLiteral("set transaction isolation level repeatable read, read only"));
            db::Transaction tx(file);
            report = copyRows(server, written, progress, refuse);
            tx.commit();
            source.rollback();
        }
        file.Close();
    } catch (...) {
        source.rollback();
        throw;
    }
    // Read back once more from the closed file, as anyone opening it will.
    const CopyReport onDisk = tallyFile(part);
    if (onDisk.checksum != report.checksum)
        throw refuse(QStringLiteral("复制后核对不符：写入的文件与服务器上的数据不同。%1 没有改动。").arg(target));
    {
        // One file on its own, with no journal beside it, wherever it is
        // carried; the program takes it back to a -wal when it opens it.
        // Through a plain engine handle: nothing of the program's sessions
        // is needed to set one pragma on a file no one else has open.
        sqlite3 *handle = nullptr;
#ifdef Q_OS_WIN
        // SQLite takes UTF-8 file names on Windows, not the code page's.
        const QByteArray name = db::databaseFilePath(part).toUtf8();
#else
        const QByteArray name = QFile::encodeName(db::databaseFilePath(part));
#endif
        int rc = sqlite3_open_v2(name.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(handle, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        const QString why = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QString();
        sqlite3_close(handle);
        if (rc != SQLITE_OK)
            throw db::DbError(db::DbError::Kind::FileUnreadable, why, target);
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(db::databaseFilePath(part).toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error)
        throw db::DbError(db::DbError::Kind::ReadOnly, QString::fromLocal8Bit(error.message()), target);
    return report;
}

CopyReport copyServerToFile(PgSession &source, const QString &folder, const CopyProgress &progress)
{
    const QString path = db::databaseFilePath(folder);
    if (QFileInfo::exists(path)) {
        // An empty school file (as an install leaves one) may be replaced; one
        // that holds rows, or that a program has open, is left alone.
        db::Connection file;
        openFile(file, folder);
        FileSide existing(file);
        refuseOccupied(existing, [&](const QString &why) { return PgError(Failure::CopyRefused, why, path); });
        file.Close();
        if (QFileInfo::exists(path + QStringLiteral("-wal")))
            throw PgError(Failure::CopyRefused, QStringLiteral("目标 %1 正被其他程序使用，不会覆盖。").arg(path), path);
    }
    return copyServerToNewFile(source, path, progress);
}

CopyReport restoreServerFromFile(PgSession &target, const QString &backupFile, const QString &safetyFile,
                                 const CopyProgress &progress)
{
    verifyServerSchema(target);
    // Read from a private copy: the backup is never opened for writing, and
    // what is put back is what was there when the restore began.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QFile::copy(backupFile, db::databaseFilePath(scratch.path())))
        throw db::DbError(db::DbError::Kind::FileUnreadable, QStringLiteral("the backup could not be read"), backupFile);
    // The server's school as it stands is kept first; without it nothing is replaced.
    copyServerToNewFile(target, safetyFile);

    db::Connection file;
    openFile(file, scratch.path());
    FileSide source(file);
    ServerSide server(target);
    const auto refuse = [&](const QString &why) { return PgError(Failure::CopyRefused, why, target.location()); };
    target.begin();
    try {
        // No seat writes while the rows are replaced; they read the old
        // school until the commit, and the change triggers tell every seat then.
        // The tables the office added are the backup's too: each is emptied
        // and refilled from the backup, and one the backup does not hold
        // stays empty (the server's rows of it are in the safety copy).
        QStringList names;
        for (const CopyTable &table : tablesOn(server))
            names << table.shape.name;
        target.execute(QStringLiteral("lock table %1 in exclusive mode").arg(names.join(QStringLiteral(", "))));
        for (const QString &name : std::as_const(names))
            target.execute(QStringLiteral("delete from %1").arg(name));
        const CopyReport report = copyRows(source, server, progress, refuse);
        target.commit();
        file.Close();
        stayUntilNoticesAreRead(target);
        return report;
    } catch (...) {
        target.rollback();
        file.Close();
        throw;
    }
}

CopyReport tallyServer(PgSession &session)
{
    ServerSide side(session);
    return tally(side);
}

CopyReport tallyFile(const QString &folder)
{
    db::Connection file;
    openFile(file, folder);
    FileSide side(file);
    CopyReport report = tally(side);
    file.Close();
    return report;
}

} // namespace pg
