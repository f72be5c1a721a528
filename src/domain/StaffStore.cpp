#include "domain/StaffStore.h"

#include "data/Connection.h"

namespace domain {

const QString &StaffStore::namesSql()
{
    static const QString sql = QStringLiteral("select ctrname from teacher");
    return sql;
}

QStringList StaffStore::names() const
{
    db::Recordset rows = m_connection.Execute(namesSql());
    QStringList names;
    names.reserve(rows.RecordCount());
    for (; !rows.eof(); rows.MoveNext())
        names << rows.text(0);
    return names;
}

} // namespace domain
