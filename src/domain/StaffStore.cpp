#include "domain/StaffStore.h"

#include "data/Connection.h"
#include "data/Engine.h"
#include "data/Transaction.h"

namespace domain {

namespace {

const auto kSelectTeachers = QStringLiteral("select * from teacher");
const auto kTeachersByName = QStringLiteral("select * from teacher where cTrName = ?");

void moveTo(db::Recordset &rows, int index)
{
    rows.MoveFirst();
    for (int i = 0; i < index; ++i)
        rows.MoveNext();
}

void setFields(db::Recordset &rows, const StaffStore::Fields &fields)
{
    for (int k = 0; k < int(fields.size()); ++k)
        rows.setValue(k, fields[k]);
}

} // namespace

const QString StaffStore::kUnit = QStringLiteral("teacher");

const QString &StaffStore::namesSql()
{
    static const QString sql = QStringLiteral("select ctrname from teacher order by rowid");
    return sql;
}

QStringList StaffStore::names() const
{
    // Straight from the statement into the list: a long staff is not held
    // twice on the way.
    db::Query &query = m_connection.run(namesSql());
    QStringList names;
    while (query.next()) {
        const QVariant name = query.value(0);
        names << (name.isNull() ? QString(QLatin1String("")) : name.toString());
    }
    query.finish();
    return names;
}

} // namespace domain

namespace domain {

void StaffStore::openRows(db::Recordset &rows) const
{
    rows.Open(kSelectTeachers, m_connection, db::CursorType::Static, db::LockType::Optimistic);
}

std::optional<std::array<QString, 3>> StaffStore::lookup(const QString &name) const
{
    db::Recordset found;
    try {
        found.Open(kTeachersByName, m_connection, db::CursorType::Static, db::LockType::Unspecified, {name});
        if (found.RecordCount() == 0)
            return std::nullopt;
        found.MoveFirst();
        std::array<QString, 3> texts;
        for (int k = 0; k < int(texts.size()); ++k)
            texts[k] = found.text(k);
        return texts;
    } catch (const db::DbError &) {
        return std::nullopt;
    }
}

void StaffStore::add(db::Recordset &rows, const Fields &fields) const
{
    if (!rows.editPending())
        rows.AddNew();
    setFields(rows, fields);
    db::Transaction transaction(m_connection);
    m_connection.session().lockUnit(kUnit);
    rows.Update();
    transaction.commit();
}

void StaffStore::changeSave(db::Recordset &rows, int index, const Fields &fields) const
{
    bool rowsTouched = false;
    try {
        db::Transaction transaction(m_connection);
        rows.AddNew();
        setFields(rows, fields);
        rows.Update();
        rowsTouched = true;
        moveTo(rows, index);
        rows.Delete();
        rows.MoveLast();
        transaction.commit();
    } catch (const db::DbError &) {
        // The transaction has been rolled back by now. The rows in hand may
        // already show the new row (or lack the old one), so they are read
        // again, with the teacher under change current as before.
        rows.CancelUpdate();
        if (rowsTouched) {
            try {
                openRows(rows);
                if (index >= 0 && index < rows.RecordCount())
                    moveTo(rows, index);
            } catch (const db::DbError &) {
                rows.Close();
            }
        }
        throw;
    }
}

} // namespace domain
