/*
 * Runs one prepared SQLite statement, which can be bound and stepped again and again without being
 * compiled anew. The constructor compiles it; run() binds the values and at once executes a
 * statement without result columns, while one with columns waits for next() to fetch each row for
 * value(). Engine failures in preparing, binding and stepping go through fail(), which throws a
 * DbError.
 */
#include "data/Statement.h"

#include "data/DbError.h"

#include <sqlite3.h>

namespace db {

DbError::Kind errorKindOf(int engineCode)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff gives 10, SQLITE_IOERR.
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

Statement::Statement(sqlite3 *handle, const QString &sql, const QString &path)
    : m_handle(handle), m_sql(sql), m_path(path)
{
    if (!m_handle)
        throw DbError(DbError::Kind::NotOpen, QStringLiteral("the connection is not open"), m_path);
    // The length is in bytes, not characters: "BEGIN" passes 10.
    const int rc = sqlite3_prepare16_v3(m_handle, sql.utf16(), int(sql.size() * sizeof(char16_t)),
                                        SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The destructor does not run for a constructor that throws, so the statement is released
        // here.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        fail(rc);
    }
    m_columns = sqlite3_column_count(m_stmt);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::fail(int code) const
{
    // Reads the connection's latest error, so no other engine call on the handle may come between
    // the failure and this one, except the reset after a failed step, which reports the same error
    // again.
    const int extended = sqlite3_extended_errcode(m_handle);
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_handle));
    throw DbError(errorKindOf(extended ? extended : code), m_sql + QStringLiteral(": ") + message, m_path);
}

void Statement::bind(int index, const QVariant &value)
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
            // SQLITE_TRANSIENT makes the engine take its own copy, since the local array is gone
            // before the statement is stepped.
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

void Statement::run(const QVariantList &params)
{
    // The engine refuses to bind to a statement still in the middle of its rows. Clearing comes
    // next because a reset keeps the old values; a parameter left out of params is then NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (qsizetype i = 0; i < params.size(); ++i)
        bind(int(i) + 1, params.at(i));
    // A statement with columns, even an INSERT with RETURNING, does nothing until next().
    if (m_columns == 0) {
        const int rc = sqlite3_step(m_stmt);
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(rc);
    }
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // The values stay bound, so calling next() again after false would start over from the first
    // row.
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE)
        fail(rc);
    return false;
}

void Statement::finish()
{
    // Ends a read left before its last row, which would otherwise stay open on the connection.
    sqlite3_reset(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_name16(m_stmt, column)));
}

QVariant Statement::value(int column) const
{
    // The type belongs to the stored value, not the column, so it can differ from row to row. It
    // is asked first, as a conversion may change it.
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
        const auto *text = static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column));
        // Asked after the text, so that it counts UTF-16 bytes: "abc" gives 6, hence 3 characters.
        const int bytes = sqlite3_column_bytes16(m_stmt, column);
        return QVariant(QString::fromUtf16(text, bytes / qsizetype(sizeof(char16_t))));
    }
    }
}

qint64 Statement::lastInsertId() const
{
    // Kept per connection: an insert by another statement on the same handle changes it too.
    return sqlite3_last_insert_rowid(m_handle);
}

} // namespace db
