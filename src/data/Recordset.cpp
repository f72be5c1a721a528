/*
 * Runs a statement, copies its whole result into memory and lets the caller walk, read and edit
 * that copy. Open fills the rows and, for an updatable set, a parallel list of row keys. An edit
 * gathers in a separate row, begun by AddNew or the first setValue, until Update writes it or
 * CancelUpdate or a move drops it. Changes and deletes reach the table first and the copy
 * afterwards, and only if the stored row still equals the copy. The session is held weakly:
 * writing needs it alive, reading does not.
 */
#include "data/Recordset.h"

#include "data/Connection.h"
#include "data/Engine.h"
#include "data/JetDialect.h"

namespace db {

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset &&) noexcept = default;
Recordset &Recordset::operator=(Recordset &&) noexcept = default;

void Recordset::Open(const QString &source, Connection &connection, CursorType cursor, LockType lock,
                     const QVariantList &params)
{
    // Closed before anything can fail: if the statement throws, the set is left closed, not
    // showing the previous rows.
    Close();
    Session &session = connection.session();
    const Dialect &dialect = session.dialect();
    const bool wantsUpdates = cursor != CursorType::ForwardOnly && lock != LockType::ReadOnly
                              && lock != LockType::Unspecified;
    // An empty table name marks the set as read-only from here on: no key column is selected, no
    // row keys are kept, and writableSession refuses every write.
    const QString table = wantsUpdates ? singleTableOfSelectAll(source) : QString();

    QString sql = dialect.translate(source);
    if (!table.isEmpty()) {
        // The hidden first column names each row for later changes.
        const qsizetype star = sql.indexOf(QLatin1Char('*'));
        // The first star is the select list itself, since the table name is only found for "select
        // * from T". With rowid as the key, "select * from T" becomes "select rowid, * from T".
        sql = sql.left(star) + dialect.rowKey() + QStringLiteral(", *") + sql.mid(star + 1);
    }

    Query &query = session.run(sql, params);
    const bool isSelect = query.isSelect();
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    QVector<qint64> rowIds;
    if (isSelect) {
        // Skips the key column, so field 0 is the table's first column whether or not the set is
        // updatable.
        const int first = table.isEmpty() ? 0 : 1;
        for (int i = first; i < query.columnCount(); ++i)
            fields << query.columnName(i);
        const int width = int(fields.size());
        while (query.next()) {
            QVector<QVariant> row(width);
            for (int i = 0; i < width; ++i)
                row[i] = query.value(first + i);
            rows.append(std::move(row));
            if (!table.isEmpty())
                rowIds.append(query.value(0).toLongLong());
        }
    }

    // The members are replaced only once every row has been read, so an error halfway leaves no
    // partial set behind.
    m_fields = std::move(fields);
    m_rows = std::move(rows);
    m_rowIds = std::move(rowIds);
    m_table = table;
    m_pos = 0;
    m_onDeleted = false;
    m_editMode = EditMode::None;
    m_session = connection.sessionRef();
    m_path = connection.filePath();
    // A statement that returns no rows by nature, such as a delete, has run by now but leaves the
    // set closed.
    m_open = isSelect;
}

bool Recordset::Close() noexcept
{
    if (!m_open)
        return false;
    // The path is kept, so that a later "not open" error can still name the file. The position is
    // left too; Open resets it.
    m_open = false;
    m_rows.clear();
    m_rowIds.clear();
    m_fields.clear();
    m_table.clear();
    m_editMode = EditMode::None;
    m_session.reset();
    return true;
}

void Recordset::checkOpen() const
{
    if (!m_open)
        throw DbError(DbError::Kind::NotOpen, QStringLiteral("the row set is not open"), m_path);
}

bool Recordset::bof() const
{
    checkOpen();
    // On the place of a deleted row neither bof nor eof holds, unless that was the last row left:
    // then both do.
    return m_rows.isEmpty() || (!m_onDeleted && m_pos < 0);
}

bool Recordset::eof() const
{
    checkOpen();
    return m_rows.isEmpty() || (!m_onDeleted && m_pos >= m_rows.size());
}

bool Recordset::hasCurrentRecord() const
{
    return m_open && !m_onDeleted && m_pos >= 0 && m_pos < m_rows.size();
}

int Recordset::RecordCount() const
{
    checkOpen();
    return int(m_rows.size());
}

void Recordset::leaveEdit()
{
    // A move abandons an edit not yet written rather than writing it behind
    // the caller's back.
    if (m_editMode != EditMode::None)
        CancelUpdate();
}

void Recordset::MoveFirst()
{
    checkOpen();
    // An abandoned edit restores its old position, so this has to come before the position is
    // examined or changed.
    leaveEdit();
    if (m_rows.isEmpty())
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("MoveFirst on a row set without rows"), m_path);
    m_pos = 0;
    m_onDeleted = false;
}

void Recordset::MoveLast()
{
    checkOpen();
    leaveEdit();
    if (m_rows.isEmpty())
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("MoveLast on a row set without rows"), m_path);
    m_pos = int(m_rows.size()) - 1;
    m_onDeleted = false;
}

void Recordset::MoveNext()
{
    checkOpen();
    leaveEdit();
    if (m_onDeleted) {
        // The rows after the deleted one have moved up into its place.
        m_onDeleted = false;
        // The position already points at the following row. With rows A, B, C and B deleted at
        // position 1, C now stands at 1. Had C been deleted at 2, position 2 equals the new count,
        // which is eof.
        return;
    }
    if (eof())
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("MoveNext after the last row"), m_path);
    ++m_pos;
}

void Recordset::MovePrevious()
{
    checkOpen();
    leaveEdit();
    if (m_onDeleted) {
        m_onDeleted = false;
        // The row before the deleted one has not moved, so one step back reaches it; from position
        // 0 this gives -1, which is bof.
        --m_pos;
        return;
    }
    if (bof())
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("MovePrevious before the first row"), m_path);
    --m_pos;
}

int Recordset::fieldCount() const
{
    return int(m_fields.size());
}

QString Recordset::fieldName(int index) const
{
    // An index out of range gives an empty name rather than an error.
    return m_fields.value(index);
}

int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Recordset::checkCurrent() const
{
    checkOpen();
    // A row begun by AddNew is not in m_rows yet, but counts as current, even in an empty set.
    if (m_editMode == EditMode::New)
        return;
    if (!hasCurrentRecord())
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("no current record"), m_path);
}

const QVector<QVariant> &Recordset::currentRow() const
{
    checkCurrent();
    // During an edit the caller reads back its own unwritten values; m_rows keeps what was read,
    // which Update needs for its comparison.
    if (m_editMode != EditMode::None)
        return m_editRow;
    return m_rows.at(m_pos);
}

QVariant Recordset::value(int index) const
{
    const auto &row = currentRow();
    if (index < 0 || index >= row.size())
        throw DbError(DbError::Kind::Statement, QStringLiteral("no field %1").arg(index), m_path);
    return row.at(index);
}

QVariant Recordset::value(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0) {
        // A closed set has no field names, so any name would seem unknown; checking first reports
        // the closed set or the missing row instead.
        checkCurrent();
        throw DbError(DbError::Kind::Statement, QStringLiteral("no field %1").arg(name), m_path);
    }
    return value(index);
}

QString Recordset::text(int index) const
{
    const QVariant v = value(index);
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

QString Recordset::text(const QString &name) const
{
    const QVariant v = value(name);
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

// Gate for every write. The returned shared pointer keeps the session alive while the caller uses
// it, even if the connection lets go of its own.
std::shared_ptr<Session> Recordset::writableSession() const
{
    checkOpen();
    if (m_table.isEmpty())
        throw DbError(DbError::Kind::NotUpdatable, QStringLiteral("the row set is read-only"), m_path);
    std::shared_ptr<Session> session = m_session.lock();
    if (!session)
        throw DbError(DbError::Kind::NotOpen, QStringLiteral("the connection is closed"), m_path);
    return session;
}

void Recordset::setValue(int index, const QVariant &value)
{
    // Called for its checks alone; the session is not needed until Update.
    writableSession();
    if (index < 0 || index >= m_fields.size())
        throw DbError(DbError::Kind::Statement, QStringLiteral("no field %1").arg(index), m_path);
    // The first assignment turns the current row into a pending change by copying it. Later ones,
    // and those after AddNew, go straight into the edit row. The index was checked above, so a bad
    // one starts no edit.
    if (m_editMode == EditMode::None) {
        checkCurrent();
        m_editRow = m_rows.at(m_pos);
        m_posBeforeEdit = m_pos;
        m_onDeletedBeforeEdit = false;
        m_assigned = QVector<bool>(m_fields.size(), false);
        m_editMode = EditMode::Change;
    }
    m_editRow[index] = value;
    m_assigned[index] = true;
}

void Recordset::setValue(const QString &name, const QVariant &value)
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(DbError::Kind::Statement, QStringLiteral("no field %1").arg(name), m_path);
    setValue(index, value);
}

void Recordset::AddNew()
{
    writableSession();
    // Any earlier edit goes first, so the position saved below is a settled one for CancelUpdate
    // to return to.
    leaveEdit();
    m_posBeforeEdit = m_pos;
    m_onDeletedBeforeEdit = m_onDeleted;
    m_editRow = QVector<QVariant>(m_fields.size());
    m_assigned = QVector<bool>(m_fields.size(), false);
    m_editMode = EditMode::New;
}

void Recordset::CancelUpdate()
{
    if (m_editMode == EditMode::None)
        return;
    m_editMode = EditMode::None;
    m_editRow.clear();
    m_assigned.clear();
    m_pos = m_posBeforeEdit;
    m_onDeleted = m_onDeletedBeforeEdit;
}

void Recordset::Update()
{
    // If a write below throws, the edit stays pending with its values, and the caller can try
    // again or cancel.
    const std::shared_ptr<Session> session = writableSession();
    if (m_editMode == EditMode::None)
        return;
    QStringList fields;
    QVariantList values;
    // Only assigned fields enter the statement. With fields a, b, c and only b set, a new row is
    // written as "insert into T (b) values (?)".
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_assigned.value(i)) {
            fields << m_fields.at(i);
            values << m_editRow.at(i);
        }
    }

    if (m_editMode == EditMode::New) {
        const QString sql = fields.isEmpty()
                                ? QStringLiteral("insert into %1 default values").arg(m_table)
                                : QStringLiteral("insert into %1 (%2) values (%3)")
                                      .arg(m_table, fields.join(QStringLiteral(", ")),
                                           QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        session->run(sql, values);
        const qint64 id = session->lastInsertId();
        // The columns left unset took the table's defaults: the snapshot holds
        // the row as stored, so that a later change still finds it as read.
        Query &stored = session->run(QStringLiteral("select * from %1 where %2 = ?").arg(m_table, session->dialect().rowKey()),
                                     {id});
        if (stored.next()) {
            for (int c = 0; c < stored.columnCount() && c < m_editRow.size(); ++c)
                m_editRow[c] = stored.value(c);
        }
        stored.finish();
        // The new row joins the end of the set without being tested against the where clause of
        // the source statement.
        m_rows.append(m_editRow);
        m_rowIds.append(id);
        m_pos = int(m_rows.size()) - 1;
        m_onDeleted = false;
    } else {
        if (!fields.isEmpty()) {
            QStringList assignments;
            for (const QString &field : std::as_const(fields))
                assignments << field + QStringLiteral(" = ?");
            // With fields a and b, a assigned and rowid as the key, this reads "update T set a = ?
            // where rowid = ? and a is not distinct from ? and b is not distinct from ? returning
            // rowid". The values must follow that order: new a, key, old a, old b. A returned row
            // is the sign that the stored row still matched.
            const QString sql = QStringLiteral("update %1 set %2 where %3 = ?%4 returning %3")
                                    .arg(m_table, assignments.join(QStringLiteral(", ")), session->dialect().rowKey(),
                                         stillAsReadCondition());
            values << m_rowIds.at(m_pos);
            values << QVariantList(m_rows.at(m_pos).cbegin(), m_rows.at(m_pos).cend());
            Query &changed = session->run(sql, values);
            const bool found = changed.next();
            changed.finish();
            if (!found)
                throw staleRow();
        }
        m_rows[m_pos] = m_editRow;
    }
    m_editMode = EditMode::None;
    m_editRow.clear();
    m_assigned.clear();
}

// The row's key alone may name another row by now (another copy of the
// program deleted it and the key was given again): a change or delete also
// asks that every field still holds what was read.
QString Recordset::stillAsReadCondition() const
{
    QString condition;
    // Unlike "=", this comparison holds between two nulls; with "=" a row containing a null could
    // never be changed or deleted. One placeholder per field, in field order, matches the order in
    // which callers append the old row.
    for (const QString &field : std::as_const(m_fields))
        condition += QStringLiteral(" and %1 is not distinct from ?").arg(field);
    return condition;
}

DbError Recordset::staleRow() const
{
    DbError error(DbError::Kind::Stale, QStringLiteral("the row was changed by another program"), m_path);
    error.setUserMessage(QStringLiteral("这一行已被其他电脑或程序修改或删除，这次没有改动任何内容。"));
    return error;
}

void Recordset::Delete()
{
    const std::shared_ptr<Session> session = writableSession();
    // After AddNew this returns to the row that was current before, and that row is the one
    // deleted.
    if (m_editMode != EditMode::None)
        CancelUpdate();
    checkCurrent();
    QVariantList values{m_rowIds.at(m_pos)};
    values << QVariantList(m_rows.at(m_pos).cbegin(), m_rows.at(m_pos).cend());
    Query &deleted = session->run(QStringLiteral("delete from %1 where %2 = ?%3 returning %2")
                                      .arg(m_table, session->dialect().rowKey(), stillAsReadCondition()),
                                  values);
    const bool found = deleted.next();
    deleted.finish();
    if (!found)
        throw staleRow();
    // Both lists lose the same index, since a row and its key are paired by position. m_pos stays,
    // and the flag tells the moves that it names a gap.
    m_rows.removeAt(m_pos);
    m_rowIds.removeAt(m_pos);
    m_onDeleted = true;
}

} // namespace db
