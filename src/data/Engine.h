#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

namespace db {

// The one path from the program to a database engine.
//
//   Engine   opens a Session on an existing database; it never creates one.
//   Session  one open database: prepares each statement text once and keeps
//            it for the session's life (the windows run the same few texts
//            again and again), runs it with bound values, and begins, commits
//            and rolls back. A Connection owns exactly one Session; Recordset,
//            Transaction and the schema check all go through it.
//   Query    one prepared statement of a session: run(values) binds in order
//            (a statement yielding no columns runs at once), next() steps,
//            value(i) reads a column of the current row.
//   Dialect  everything an engine spells differently, in one place per
//            engine: the statements' Jet spellings translated, the column
//            naming a row's storage order, case-blind comparison, and the
//            trim expression that matches QString::trimmed().
//
// Values: an invalid QVariant binds as NULL, a null QString as the empty
// text; NULL reads back as an invalid QVariant, integers as qlonglong, text
// as QString. Every failure is a DbError whose kind says what went wrong
// (Locked, ReadOnly, DiskFull, NotADatabase, FileUnreadable, Statement...).
// A second engine (a database server) implements these four classes beside
// the SQLite ones; nothing above Connection names an engine.
class Query
{
public:
    virtual ~Query() = default;

    // Binds the values in order and runs. Throws DbError.
    virtual void run(const QVariantList &params) = 0;
    // Moves to the next row; false when there is none. Throws DbError.
    virtual bool next() = 0;
    // Ends the current run, releasing any read it holds.
    virtual void finish() = 0;

    virtual int columnCount() const = 0;
    bool isSelect() const { return columnCount() > 0; }
    virtual QString columnName(int column) const = 0;
    virtual QVariant value(int column) const = 0;
};

class Dialect
{
public:
    virtual ~Dialect() = default;

    // A statement as the windows write it, in this engine's words: "delete *
    // from T" and a one-table select without order read in storage order.
    virtual QString translate(const QString &jetSql) const = 0;
    // The column that names a row and orders rows as they were stored.
    virtual QString rowKey() const = 0;
    // The expression compared without regard to case.
    virtual QString caseBlind(const QString &expression) const = 0;
    // The expression trimmed of exactly what QString::trimmed() removes.
    virtual QString trimmed(const QString &expression) const = 0;
};

// What a transaction's commit promises. Durable: once commit() returns, the
// change survives a power cut. Scratch: the change may be lost to a power
// cut (never half of it, and never at the cost of the database), for rows
// the program rewrites from the lessons before each use, such as the report
// work tables; the next durable commit makes it lasting too.
enum class Durability { Durable, Scratch };

class Session
{
public:
    Session();
    virtual ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    virtual const Dialect &dialect() const = 0;
    // The database this session reaches (the file, for SQLite).
    virtual const QString &location() const = 0;

    // Runs the text, prepared on first use and kept. The query stays valid
    // until the session closes. Throws DbError.
    virtual Query &run(const QString &sql, const QVariantList &params = {}) = 0;
    // The row key of the row the last insert on this session added.
    virtual qint64 lastInsertId() const = 0;

    // begin() takes the write lock at once, so that a busy database fails
    // here and not half way through a rewrite. A change outside any
    // transaction is durable. Throws DbError.
    virtual void begin(Durability durability = Durability::Durable) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual bool inTransaction() const = 0;
    // What the open transaction's commit promises (Durable when none is open).
    virtual Durability durability() const = 0;

    // The table's columns in table order; empty when there is no such table.
    virtual QStringList columnsOf(const QString &table) = 0;

    // Lets go of every statement and then of the database.
    virtual void close() noexcept = 0;

    // True when this session may read but never change (a look-only
    // server role); a file's write rights are the connection's to judge.
    virtual bool refusesWrites() { return false; }
    // Inside a transaction: waits until no other session saves the same unit
    // (a class's timetable, the subject list) before this one reads it for
    // its stale check. The file's begin() already holds the whole database.
    virtual void lockUnit(const QString &unit) { Q_UNUSED(unit) }
    // Gives back the pages kept from earlier reads; the next read fetches
    // them again. An engine that keeps none does nothing.
    virtual void releaseCachedPages() {}
    // What has been committed to the database this session reads, in a few
    // bytes: two equal marks, taken by any sessions of this process on the
    // same database, mean that nothing was committed between them. Empty
    // when the engine cannot tell, which the caller takes as a change.
    // Never throws.
    virtual QByteArray commitMark() noexcept { return {}; }
};

class Engine
{
public:
    virtual ~Engine() = default;

    virtual QString name() const = 0;
    virtual const Dialect &dialect() const = 0;
    // Opens an existing database for reading and writing (read only when
    // the location refuses writes). Never creates it. Throws DbError.
    virtual std::unique_ptr<Session> open(const QString &location) const = 0;
};

// The engine of the office's file, dataUse.mdb.
const Engine &sqliteEngine();

// Sessions alive in this process, of every engine: what a test checks to see
// that a window let go of its database, or uses to reach the windows' own
// sessions (say, to make the disk look full).
int openSessionCount();
void forEachOpenSession(const std::function<void(Session &)> &visit);

// Has every open session give back the pages it keeps from its earlier
// reads (up to 512 KiB per window on the file); the engine reads them again
// from the system's file cache when next needed, and a write by any other
// window discards them anyway. For when the program is idle.
void releaseCachedPages();

} // namespace db
