#pragma once

#include "data/DbError.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// One prepared statement on the engine's own interface, kept by its
// connection for as long as it lives: binding and stepping it again costs
// next to nothing, which matters where a window runs sixty lookups a click.
class Statement
{
public:
    // Prepares the text; throws DbError naming the file.
    Statement(sqlite3 *handle, const QString &sql, const QString &path);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds the values in order. A statement that yields no columns runs at
    // once; one that yields rows runs as next() is called. Throws DbError.
    void run(const QVariantList &params);
    // Moves to the next row; false when there is none. Throws DbError.
    bool next();
    // Ends the current run, releasing any read it holds.
    void finish();

    bool isSelect() const { return m_columns > 0; }
    int columnCount() const { return m_columns; }
    QString columnName(int column) const;
    // Null reads as an invalid QVariant; integers as qlonglong.
    QVariant value(int column) const;
    qint64 lastInsertId() const;

private:
    [[noreturn]] void fail(int code) const;
    void bind(int index, const QVariant &value);

    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    QString m_path;
    int m_columns = 0;
};

// The failure an engine result code stands for.
DbError::Kind errorKindOf(int engineCode);

} // namespace db
