#pragma once

#include "data/DbError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <memory>

namespace db {

class Connection;
class Session;

enum class CursorType { ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };
enum class LockType { Unspecified = -1, ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };

// A set of rows in the manner of ADO's Recordset. Every cursor here is a
// snapshot taken when the set is opened: scrollable both ways, with an exact
// count, and not refreshed by other connections' changes. Over
// "select * from T [where ...]" with an updatable lock, rows can be added,
// changed and deleted; each change is written to T when it is made.
//
// The position is one of: before the first row (bof), on a row, after the
// last row (eof), or on the place of a row just deleted (no current row).
class Recordset
{
public:
    Recordset();
    ~Recordset();
    Recordset(Recordset &&) noexcept;
    Recordset &operator=(Recordset &&) noexcept;
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    // Runs the source statement on the connection and keeps its rows.
    // Throws DbError.
    void Open(const QString &source, Connection &connection, CursorType cursor, LockType lock,
              const QVariantList &params = {});

    // Ends the row set. Returns false when it was not open.
    bool Close() noexcept;
    bool isOpen() const { return m_open; }

    // True before the first row / after the last; both true with no rows.
    bool bof() const;
    bool eof() const;
    bool hasCurrentRecord() const;

    int RecordCount() const;

    // Moves; each throws DbError when the move is impossible (MoveFirst and
    // MoveLast on an empty set, MoveNext at eof, MovePrevious at bof).
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();

    int fieldCount() const;
    QString fieldName(int index) const;
    int fieldIndex(const QString &name) const; // case-insensitive; -1 if none

    // Field values of the current row (of the new row after AddNew). Throw
    // DbError without a current row or for an unknown field.
    QVariant value(int index) const;
    QVariant value(const QString &name) const;
    // The same as text; a null reads as the empty text.
    QString text(int index) const;
    QString text(const QString &name) const;

    void setValue(int index, const QVariant &value);
    void setValue(const QString &name, const QVariant &value);

    bool isUpdatable() const { return !m_table.isEmpty(); }

    // Begins a new row; its fields start null. Update writes it at the end
    // of the table and of this set, and makes it current.
    void AddNew();
    // Writes the new row, or the current row with every field as it now
    // stands (the row is found by its row key, not by its old values).
    void Update();
    // Drops a new row or changes not yet written; the position is restored.
    void CancelUpdate();
    bool editPending() const { return m_editMode != EditMode::None; }

    // Deletes the current row only. The position stays on its place with no
    // current row: MoveNext goes to the row after it, MovePrevious before it.
    void Delete();

private:
    void checkOpen() const;
    void checkCurrent() const;
    void leaveEdit();
    std::shared_ptr<Session> writableSession() const;
    const QVector<QVariant> &currentRow() const;
    QString stillAsReadCondition() const;
    DbError staleRow() const;

    enum class EditMode { None, New, Change };

    bool m_open = false;
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
    QVector<qint64> m_rowIds;   // only for an updatable set
    QString m_table;            // only for an updatable set
    int m_pos = 0;              // -1 = bof, m_rows.size() = eof
    bool m_onDeleted = false;
    EditMode m_editMode = EditMode::None;
    QVector<QVariant> m_editRow;
    // The fields given a value in the edit: only these are written, so that
    // columns the program does not know keep what the table gives them.
    QVector<bool> m_assigned;
    int m_posBeforeEdit = 0;
    bool m_onDeletedBeforeEdit = false;
    std::weak_ptr<Session> m_session;
    QString m_path;
};

} // namespace db
